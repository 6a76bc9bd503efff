#include "core/ui/qtprogress.h"

#include <QAccessible>
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

namespace zep {

namespace {
// Often enough for a click to feel answered, seldom enough to cost nothing.
constexpr int kPumpEveryMs = 30;
}  // namespace

QtProgress::QtProgress(QWidget* over, const QString& text) : over_(over), text_(text)
{
    started_.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // What a closed dialog left on the screen is painted over before the work starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QtProgress::~QtProgress()
{
    if (dialog_)
        delete dialog_.data();
    QApplication::restoreOverrideCursor();
}

bool QtProgress::step(qint64 done, qint64 total)
{
    if (cancelled_)
        return false;
    if (lastPump_.isValid() && lastPump_.elapsed() < kPumpEveryMs && (total <= 0 || done < total))
        return true;
    if (!dialog_ && started_.elapsed() >= kShowAfterMs) {
        dialog_ = new QProgressDialog(text_, QStringLiteral("İptal"), 0, 0, over_);
        dialog_->setObjectName(QStringLiteral("progressDialog"));
        dialog_->setWindowTitle(QStringLiteral("Lütfen Bekleyiniz"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        // The busy cursor is for the windows under it, not for "İptal".
        dialog_->setCursor(Qt::ArrowCursor);
        QObject::connect(dialog_, &QProgressDialog::canceled, dialog_, [this] { cancelled_ = true; });
        dialog_->show();
        QAccessibleEvent shown(dialog_.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
    }
    if (dialog_) {
        // Sizes past an int (rows of a very large registry) are shown in proportion.
        const int scale = total > 1000000 ? int(total / 1000000) + 1 : 1;
        dialog_->setMaximum(int(qMax<qint64>(0, total) / scale));
        dialog_->setValue(int(qBound<qint64>(0, done, qMax<qint64>(0, total)) / scale));
    }
    pump();
    return !cancelled_;
}

void QtProgress::pump()
{
    lastPump_.start();
    // Until the progress window stands over it, a click on the window doing
    // the work waits for the work's end instead of starting it a second time.
    QCoreApplication::processEvents(dialog_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

}  // namespace zep

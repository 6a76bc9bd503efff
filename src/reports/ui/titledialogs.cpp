/*
 * Asks for a report title in a small dialog that remembers the last text. The window works on a
 * TitleEntry held by reference: the constructor fills the edit from it, typed characters pass
 * through its filter, a click on the caption empties both, and closing writes the edit back. The
 * two concrete dialogs differ in the entry they pass, each a static of its own, so the two titles
 * are remembered separately.
 */
#include "reports/ui/titledialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep::reports {

void ClickableLabel::mousePressEvent(QMouseEvent* e)
{
    QLabel::mousePressEvent(e);
    emit clicked();
}

TitleDialogWindow::TitleDialogWindow(TitleEntry& entry, QWidget* parent) : QDialog(parent), entry_(entry)
{
    setWindowTitle(QStringLiteral("Rapor Başlığı Girişi"));
    caption_ = new ClickableLabel(QStringLiteral("Başlık"), this);
    caption_->setObjectName(QStringLiteral("captionLabel"));
    caption_->setCursor(Qt::PointingHandCursor);
    caption_->setToolTip(QStringLiteral("Başlığı temizlemek için tıklayınız"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("titleEdit"));
    edit_->setMinimumWidth(380);
    edit_->setText(entry_.text());
    ok_ = new QPushButton(QStringLiteral("Tamam"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    // Enter on the focused "Tamam" presses it; Enter in the edit only moves here.
    ok_->setAutoDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(caption_);
    row->addWidget(edit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(caption_, &ClickableLabel::clicked, this, [this] {
        entry_.clearText();
        edit_->clear();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    edit_->installEventFilter(this);
}

QString TitleDialogWindow::text() const
{
    return edit_->text();
}

// Sees the edit's keys before the edit does; returning true swallows a key. Enter is swallowed so
// that it cannot go on to the dialog and press the default button.
bool TitleDialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ok_->setFocus();
            return true;
        }
        const QString typed = k->text();
        // Only single printable characters are filtered. When the filter changes one, say 'a' to
        // 'A', the new one is inserted over any selection and the original key is dropped.
        if (typed.size() == 1 && typed[0].isPrint()) {
            const QChar c = entry_.filterKey(typed[0]);
            if (c != typed[0]) {
                edit_->insert(QString(c));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TitleDialogWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The kept title comes back selected, so typing replaces it.
    edit_->setFocus();
    edit_->selectAll();
}

// Accepting and rejecting both pass through here, so one place saves the title for either.
void TitleDialogWindow::done(int r)
{
    // The caller reads the edit however the dialog was closed.
    entry_.setText(edit_->text());
    QDialog::done(r);
}

TBaslik1::TBaslik1(QWidget* parent) : TitleDialogWindow(entry(), parent)
{
    setObjectName(QStringLiteral("TBaslik1"));
}

// Made on first use, which is in time for the base constructor to bind its reference.
TitleEntry& TBaslik1::entry()
{
    static TitleEntry e(TitleDialog::GeneralList);
    return e;
}

TBaslik2::TBaslik2(QWidget* parent) : TitleDialogWindow(entry(), parent)
{
    setObjectName(QStringLiteral("TBaslik2"));
}

TitleEntry& TBaslik2::entry()
{
    static TitleEntry e(TitleDialog::Registry);
    return e;
}

}  // namespace zep::reports

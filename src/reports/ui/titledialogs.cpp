/*
 * Lets the user enter a report title on top of a TitleEntry that outlives the window. Showing the
 * dialog copies the kept title into the edit, selected; keys and clicks then pass through
 * eventFilter, where the entry may swap a typed character. Closing goes through done, which either
 * stores the edit's text in the entry or puts the kept title back into the edit. The two concrete
 * dialogs differ only in the static entry they hand to the base.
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
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // Keeps "İptal" from becoming the default button when it gets the focus, so "Tamam" stays the
    // one Enter presses.
    cancel_->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(caption_);
    row->addWidget(edit_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    // The kept title changes only when the dialog is accepted.
    connect(caption_, &ClickableLabel::clicked, this, [this] {
        keepSelection_ = false;
        edit_->clear();
        edit_->setFocus();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // As the edit's filter, the window sees keys and clicks before the edit does.
    edit_->installEventFilter(this);
}

QString TitleDialogWindow::text() const
{
    return edit_->text();
}

bool TitleDialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The first click after showing is swallowed while the whole text is selected. The flag is
    // cleared before the test, so a second click places the cursor as usual.
    if (watched == edit_ && event->type() == QEvent::MouseButtonPress && keepSelection_) {
        keepSelection_ = false;
        if (edit_->hasSelectedText() && edit_->selectedText() == edit_->text()) {
            edit_->setFocus();
            return true;
        }
    }
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        keepSelection_ = false;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
        const QString typed = k->text();
        // Keys without a single printable character (arrows, Backspace) go on to the edit. When
        // the entry changes the character, the changed one is inserted over the selection and the
        // event ends here, or the typed one would follow it.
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
    edit_->setText(entry_.text());
    edit_->setFocus();
    edit_->selectAll();
    // An empty edit has no selection to keep, so its first click goes straight through.
    keepSelection_ = !edit_->text().isEmpty();
}

// accept and reject both end here, Escape included. The entry is written before the base closes
// the window, so whoever waits for the result already finds the new title.
void TitleDialogWindow::done(int r)
{
    if (r == QDialog::Accepted)
        entry_.setText(edit_->text());
    else
        edit_->setText(entry_.text());
    QDialog::done(r);
}

TBaslik1::TBaslik1(QWidget* parent) : TitleDialogWindow(entry(), parent)
{
    setObjectName(QStringLiteral("TBaslik1"));
}

TitleEntry& TBaslik1::entry()
{
    // Made on first use and kept until the program ends, so the title survives the window and is
    // shared by each later TBaslik1.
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

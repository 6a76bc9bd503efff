/*
 * Maps text to Turkish upper case before QLineEdit inserts it, for key presses, the paste shortcut
 * and input-method commits. The base class still does the inserting, so cursor, selection and undo
 * behave as usual.
 */
#include "person/ui/details/upperlineedit.h"

#include "core/text.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>

namespace zep::person::ui {

UpperLineEdit::UpperLineEdit(QWidget* parent) : QLineEdit(parent) {}

void UpperLineEdit::keyPressEvent(QKeyEvent* e)
{
    // Must come before the general key handling, where the base class would paste the clipboard
    // unmapped.
    if (e == QKeySequence::Paste) {
        insertFromFilter(QApplication::clipboard()->text());
        e->accept();
        return;
    }
    const QString typed = e->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString mapped = turkishUpper(typed);
        if (mapped != typed) {
            QKeyEvent filtered(e->type(), e->key(), e->modifiers(), mapped, e->isAutoRepeat(), e->count());
            QLineEdit::keyPressEvent(&filtered);
            // The base class judged the copy, so its answer is carried back to the event Qt is
            // delivering.
            e->setAccepted(filtered.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void UpperLineEdit::insertFromFilter(const QString& text)
{
    // insert() also changes a read-only edit, so the check has to be made here.
    if (!isReadOnly())
        insert(turkishUpper(text));
}

void UpperLineEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (!e->commitString().isEmpty()) {
        QInputMethodEvent filtered(e->preeditString(), e->attributes());
        filtered.setCommitString(turkishUpper(e->commitString()), e->replacementStart(), e->replacementLength());
        QLineEdit::inputMethodEvent(&filtered);
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

}  // namespace zep::person::ui

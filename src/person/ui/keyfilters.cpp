/*
 * Three event filters that act on key presses and let other events pass. The first swallows a key
 * and sends a mapped one in its place, the second only changes the selection and lets the key go
 * on, and the third turns a key into a move of the focus.
 */
#include "person/ui/keyfilters.h"

#include "core/text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace zep::person::ui {

bool UpperCaseFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The key sent below runs through this filter again; the flag lets it go on to the edit.
    if (event->type() != QEvent::KeyPress || sending_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    if (typed.isEmpty())
        return false;
    QString mapped;
    for (QChar ch : typed)
        mapped += turkishUpperKey(ch);
    if (mapped == typed)
        return false;
    QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier, mapped, key->isAutoRepeat(),
                    ushort(key->count()));
    sending_ = true;
    // sendEvent delivers before it returns, so the event can live on the stack and the flag covers
    // just this delivery.
    QCoreApplication::sendEvent(watched, &upper);
    sending_ = false;
    // Swallows the original key, which would otherwise be typed as well.
    return true;
}

bool StandInZeroFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    if (!edit || edit->isReadOnly() || typed.isEmpty() || !typed.front().isDigit())
        return false;
    // Once the first digit has replaced the "0" the text no longer matches, so the next digit is
    // appended as usual.
    if (edit->text() == QStringLiteral("0") && !edit->hasSelectedText())
        edit->selectAll();  // the key then types over it, as an edit the user made
    return false;
}

NavigationFilter::NavigationFilter(QWidget* window, std::function<bool()> paused)
    : QObject(window), window_(window), paused_(std::move(paused))
{}

bool NavigationFilter::eventFilter(QObject* watched, QEvent* event)
{
    // An empty paused function counts as not paused.
    if (event->type() != QEvent::KeyPress || (paused_ && paused_()))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    auto move = [&](bool next) {
        QWidget* target = next ? w->nextInFocusChain() : w->previousInFocusChain();
        // Skip what cannot take the focus (hidden, disabled, labels).
        for (int guard = 0; target && target != w && guard < 500; ++guard) {
            if (target->isVisible() && target->isEnabled() && (target->focusPolicy() & Qt::TabFocus) &&
                window_->isAncestorOf(target))
                break;
            target = next ? target->nextInFocusChain() : target->previousInFocusChain();
        }
        // Coming round to the starting widget means no other control can take the focus, so it
        // stays put.
        if (target && target != w)
            target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // The key is swallowed even when the focus did not move.
        return true;
    };
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            return move(true);
        case Qt::Key_Up:
            return move(false);
        default:
            return false;
    }
}

}  // namespace zep::person::ui

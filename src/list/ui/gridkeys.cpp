/*
 * Filters the grid's key events before the view sees them. A key arrives first as a
 * ShortcutOverride, where just Ctrl+Tab is claimed, then as a KeyPress, which is matched to
 * opening, toggling or leaving. A matched press is swallowed, even without a current row; other
 * keys go on to the view.
 */
#include "list/ui/gridkeys.h"

#include <QKeyEvent>
#include <QTableView>
#include <QTimer>

namespace zep::list {

GridKeys::GridKeys(QTableView* grid, std::function<void(int)> open, std::function<void(int)> toggle)
    : QObject(grid), grid_(grid), open_(std::move(open)), toggle_(std::move(toggle))
{
    grid->setTabKeyNavigation(false);
    grid->installEventFilter(this);
}

bool GridKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != grid_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries KeypadModifier, which would fail the NoModifier test below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int row = grid_->currentIndex().row();
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
    const bool space = key->key() == Qt::Key_Space && mods == Qt::NoModifier;
    const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                     (mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) == Qt::NoModifier;
    if (event->type() == QEvent::ShortcutOverride) {
        // Ctrl+Tab is ours here, not a shortcut's.
        if (tab && (mods & Qt::ControlModifier))
            event->accept();
        // Accepting is enough: Qt then delivers the key as a KeyPress, handled further down.
        return false;
    }
    // The row is captured at the press, so a later move of the current cell does not change who is
    // opened.
    if (enter) {
        // After the key has been handled: the person's form is a modal window.
        if (row >= 0)
            QTimer::singleShot(0, grid_, [this, row] { open_(row); });
        return true;
    }
    if (space) {
        if (row >= 0)
            toggle_(row);
        return true;
    }
    if (tab) {
        const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        QWidget* w = grid_;
        // The next control that takes the focus, as Tab would reach it.
        for (int guard = 0; guard < 500; ++guard) {
            w = back ? w->previousInFocusChain() : w->nextInFocusChain();
            // The focus chain is a ring: back at the grid, no other control qualified and the
            // focus stays.
            if (!w || w == grid_)
                break;
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                w->window() == grid_->window() && !w->focusProxy()) {
                w->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                break;
            }
        }
        return true;
    }
    return false;
}

}  // namespace zep::list

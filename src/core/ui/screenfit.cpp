/*
 * Keeps a window and its frame within the screen it opens on. The screen is found first, then the
 * size is cut to its free area less the frame, and only that final size is centred and pushed back
 * inside the edges. Without a screen the window just gets the size it wants.
 */
#include "core/ui/screenfit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zep {

QScreen* openingScreen(const QWidget* window)
{
    if (const QWidget* parent = window->parentWidget())
        if (QScreen* s = parent->window()->screen())
            return s;
    if (QScreen* s = QGuiApplication::screenAt(QCursor::pos()))
        return s;
    return QGuiApplication::primaryScreen();
}

QSize frameAllowance(const QWidget* window)
{
    // A shown window knows its frame; before that, a title bar and borders
    // of the usual size at the screen's scale.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (window->isVisible() && frame.width() > 0 && frame.height() > 0)
        return frame;
    return {8, 36};
}

void fitToScreen(QWidget* window, QSize wanted)
{
    QScreen* screen = openingScreen(window);
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect room = screen->availableGeometry();
    const QSize most = room.size() - frameAllowance(window);
    const QSize minimum = window->minimumSize();
    if (minimum.width() > most.width() || minimum.height() > most.height())
        window->setMinimumSize(minimum.boundedTo(most));
    // The screen's limit is applied last, so it wins over both the wanted and the minimum size.
    const QSize size = wanted.expandedTo(window->minimumSize()).boundedTo(most);
    window->resize(size);
    // Wholly on the screen, centred over its parent where it has one.
    QRect frame(QPoint(), size + frameAllowance(window));
    if (const QWidget* parent = window->parentWidget())
        frame.moveCenter(parent->window()->frameGeometry().center());
    else
        frame.moveCenter(room.center());
    // right() is the last pixel inside, hence the 1: in a room from 0 to 1919 a frame 808 wide may
    // start at 1112 at most and then ends at 1919.
    frame.moveLeft(qBound(room.left(), frame.left(), room.right() - frame.width() + 1));
    frame.moveTop(qBound(room.top(), frame.top(), room.bottom() - frame.height() + 1));
    window->move(frame.topLeft());
}

void fitToScreen(QWidget* window)
{
    fitToScreen(window, window->size());
}

}  // namespace zep

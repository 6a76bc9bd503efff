#include "core/ui/screenfit.h"

#include <QScreen>
#include <QWidget>

namespace zep {

void fitToScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize room = free.size() - QSize(16, 48);
    if (room.isEmpty() || (window->width() <= room.width() && window->height() <= room.height()))
        return;
    window->resize(window->size().boundedTo(room));
    window->move(free.center() - QPoint(window->width() / 2, (window->height() + 32) / 2));
}

}  // namespace zep

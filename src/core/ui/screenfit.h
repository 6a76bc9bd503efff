#pragma once

#include <QSize>

class QScreen;
class QWidget;

namespace zep {

// The screen a window opens on: its parent's, else the one under the mouse,
// else the primary screen.
QScreen* openingScreen(const QWidget* window);

// Room the window system's frame (title bar, borders) takes around a window.
QSize frameAllowance(const QWidget* window);

// Sizes a window to what it wants, as far as the screen it opens on allows
// (its frame included), lowering a minimum size that would not fit, and
// moves it wholly onto that screen. Windows call it when they first show:
// at a large scale (1.5, 2) a window made for a plain screen fits there too.
void fitToScreen(QWidget* window, QSize wanted);
// The same for a window that already has the size it wants.
void fitToScreen(QWidget* window);

}  // namespace zep

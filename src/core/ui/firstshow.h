#pragma once

#include <functional>

class QWidget;

namespace zep {

// Every window of the program is created at start-up, before the login, but
// most are seen only later. Such a window is created as a cheap shell (what
// its logic and the page events touch while it is hidden) and gives the rest
// (decoration, icons, style sheets, widgets nobody reads before it shows) to
// fillOnFirstShow: the fill runs once, right before the window is first
// polished for showing, or earlier where fillNow asks for it. A window joins
// with one line:
//     fillOnFirstShow(window, [window] { window->fill(); });
void fillOnFirstShow(QWidget* window, std::function<void()> fill);

// Runs a window's pending fill now (code about to read the filled widgets
// before the window shows). Nothing happens when it has none or it ran.
void fillNow(QWidget* window);

// Whether the window still waits for its fill.
bool fillPending(const QWidget* window);

}  // namespace zep

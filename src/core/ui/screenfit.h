#pragma once

class QWidget;

namespace zep {

// Shrinks a window that is larger than its screen's free area (with room
// for the frame and a panel) to that area, and centres it there, so that its
// buttons stay reachable at any scale factor. A window that fits is left as
// it is.
void fitToScreen(QWidget* window);

}  // namespace zep

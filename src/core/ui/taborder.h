#pragma once

#include <QList>

class QWidget;

namespace zep {

// The controls that take the focus by Tab, in the order the window's layouts
// show them: a box layout's items one after the other, a grid's in the order
// they were placed, a tab page's controls after its tab bar, a scroll area's
// content. Hidden controls are listed too (Tab skips them while hidden).
QList<QWidget*> layoutFocusOrder(QWidget* root);

// Makes the Tab order the order above, so that Tab and Enter (which moves to
// the next control) follow what the eye sees, also after rows were moved
// from one column to another.
void orderTabsByLayout(QWidget* root);

}  // namespace zep

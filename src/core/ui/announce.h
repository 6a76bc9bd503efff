#pragma once

#include <QString>

class QWidget;

namespace zep {

// Tells a screen reader what just happened in a window (a count, a result,
// the end of a backup) where only a label changed: an alert event for the
// bridges that speak alerts, and the text as the description of the control
// with the focus in that window, which a screen reader reads out when the
// description of the focused control changes. The control's own description
// stays in front of it.
void announce(QWidget* window, const QString& text);

// The last text announced in the window (tests).
QString lastAnnouncement(const QWidget* window);

}  // namespace zep

/*
 * Turns each UTF-16 unit of a text into a key press and a key release, delivered to the widget
 * before the call returns.
 */
#include "support/typing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace zep::test {

void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

}  // namespace zep::test

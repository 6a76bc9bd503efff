#pragma once

#include <QString>

class QWidget;

namespace zep::test {

// Types a text key by key into a widget, Turkish letters included
// (QTest::keyClicks takes only ASCII), so key filters see every key.
void typeText(QWidget* w, const QString& text);

}  // namespace zep::test

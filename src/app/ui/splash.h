#pragma once

#include <QSplashScreen>

namespace zep::app {

inline const QString kProgramTitle = QStringLiteral("Sporcu Bilgi ve Sicil Programı");

// The splash window of the start: borderless, on top, in the screen's centre,
// with the federation's emblem, its name, the program's title and "Yükleniyor ...".
class Splash : public QSplashScreen {
    Q_OBJECT
public:
    Splash();
};

}  // namespace zep::app

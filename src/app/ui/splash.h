#pragma once

#include <QPixmap>
#include <QSize>
#include <QSplashScreen>

namespace zep::app {

inline const QString kProgramTitle = QStringLiteral("Sporcu Bilgi ve Sicil Programı");
inline constexpr QSize kSplashSize(520, 300);

// The splash picture drawn now: the gradient, the gold frame, the emblem, the
// federation's name, the program's title and "Yükleniyor ...". The splash
// shows the same picture prepared ahead (splash.qrc says how it is made).
QPixmap drawSplashPicture();

// The splash window of the start: borderless, on top, in the screen's centre,
// with the federation's emblem, its name, the program's title and "Yükleniyor ...".
class Splash : public QSplashScreen {
    Q_OBJECT
public:
    Splash();
};

}  // namespace zep::app

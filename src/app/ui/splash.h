#pragma once

#include <QPixmap>
#include <QSize>
#include <QWindow>
#include <memory>

class QBackingStore;

namespace zep::app {

inline const QString kProgramTitle = QStringLiteral("Sporcu Bilgi ve Sicil Programı");
inline constexpr QSize kSplashSize(520, 300);

// The splash picture drawn now: the gradient, the gold frame, the emblem, the
// federation's name, the program's title and "Yükleniyor ...". The splash
// shows the same picture prepared ahead (splash.qrc says how it is made).
QPixmap drawSplashPicture();

// The splash window of the start: borderless, on top, in the screen's centre,
// with the federation's emblem, its name, the program's title and "Yükleniyor ...".
// A bare window that paints its picture itself: a widget's first showing would
// also start the toolkit's accessibility support, which waits for the desktop's
// session bus before anything else can go on.
class Splash : public QWindow {
    Q_OBJECT
public:
    Splash();
    ~Splash() override;

    // Shows the window and paints it at once; it paints again whenever it is exposed.
    void showNow();
    const QPixmap& picture() const { return picture_; }

protected:
    void exposeEvent(QExposeEvent* e) override;

private:
    void paint();

    QPixmap picture_;
    std::unique_ptr<QBackingStore> store_;
    bool painted_ = false;
};

}  // namespace zep::app

#include "app/ui/splash.h"

#include <QImage>
#include <QPixmap>
#include <QResource>

// The picture lives in a static library: its resource is registered by hand,
// since nothing else pulls that object file into the program.
static void registerSplashPicture()
{
    Q_INIT_RESOURCE(splash);
}

namespace zep::app {

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 300;

// The picture is prepared ahead (the emblem, the gradient and the three lines
// drawn once) and kept as bare RGB pixels, which the resource compiler packs:
// drawing it at every start would cost the first font set-up and the emblem's
// paths, and a picture file would have the image reader load its format
// plugins, all before anything is on the screen.
QPixmap splashPicture()
{
    registerSplashPicture();
    const QResource resource(QStringLiteral(":/app/splash.rgb"));
    const QByteArray pixels = resource.uncompressedData();
    if (pixels.size() != qsizetype(kWidth) * kHeight * 3)
        return {};
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), kWidth, kHeight, kWidth * 3,
                       QImage::Format_RGB888);
    return QPixmap::fromImage(image);
}

}  // namespace

Splash::Splash() : QSplashScreen(splashPicture(), Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("splash"));
}

}  // namespace zep::app

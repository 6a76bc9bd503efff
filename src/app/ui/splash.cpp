#include "app/ui/splash.h"

#include "login/ui/widgets.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QScreen>

// The picture lives in a static library: its resource is registered by hand,
// since nothing else pulls that object file into the program.
static void registerSplashPicture()
{
    Q_INIT_RESOURCE(splash);
}

namespace zep::app {

namespace {

// The prepared picture (splash.rgb32, see splash.qrc): drawSplashPicture's
// result kept as bare pixels in the form the window paints from, stored
// uncompressed. The pixmap then reads them where they lie in the program file:
// nothing is unpacked, converted or copied before the splash shows. Drawing it
// at every start would cost the first font set-up and the emblem's paths, and
// a picture file would have the image reader load its format plugins.
QPixmap splashPicture()
{
    registerSplashPicture();
    const QResource resource(QStringLiteral(":/app/splash.rgb32"));
    const qsizetype size = qsizetype(kSplashSize.width()) * kSplashSize.height() * 4;
    if (resource.compressionAlgorithm() != QResource::NoCompression || resource.size() != size)
        return drawSplashPicture();
    QImage image(resource.data(), kSplashSize.width(), kSplashSize.height(), kSplashSize.width() * 4,
                 QImage::Format_RGB32);
    return QPixmap::fromImage(std::move(image));
}

}  // namespace

QPixmap drawSplashPicture()
{
    const QSize size = kSplashSize;
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x0d, 0x2b, 0x5c));
    g.setColorAt(1, QColor(0x1c, 0x56, 0x9e));
    p.fillRect(pm.rect(), g);
    p.setPen(QPen(QColor(0xf2, 0xc9, 0x4c), 3));
    p.drawRect(pm.rect().adjusted(1, 1, -2, -2));
    p.drawPixmap(QPoint((size.width() - 110) / 2, 24), login::drawEmblem(110));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(22);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 146, size.width(), 34), Qt::AlignCenter, QStringLiteral("TÜRKİYE ZORVAN FEDERASYONU"));
    f.setBold(false);
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(QColor(0xdd, 0xe6, 0xf5));
    p.drawText(QRect(0, 184, size.width(), 26), Qt::AlignCenter, kProgramTitle);
    f.setItalic(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(QColor(0xf2, 0xc9, 0x4c));
    p.drawText(QRect(0, 240, size.width(), 26), Qt::AlignCenter, QStringLiteral("Yükleniyor ..."));
    return pm;
}

Splash::Splash() : picture_(splashPicture()), store_(std::make_unique<QBackingStore>(this))
{
    setObjectName(QStringLiteral("splash"));
    setFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QRect place(QPoint(), kSplashSize);
    if (const QScreen* s = screen())
        place.moveCenter(s->geometry().center());
    setGeometry(place);
}

Splash::~Splash() = default;

void Splash::showNow()
{
    painted_ = false;
    show();
    // The display answers the showing with the window's exposure, which paints
    // it; its events pass here as a splash's own would.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!painted_ && isExposed())
        paint();
}

void Splash::exposeEvent(QExposeEvent* e)
{
    Q_UNUSED(e);
    if (isExposed())
        paint();
}

void Splash::paint()
{
    const QRect whole(QPoint(), size());
    store_->resize(size());
    store_->beginPaint(whole);
    {
        QPainter p(store_->paintDevice());
        p.drawPixmap(0, 0, picture_);
    }
    store_->endPaint();
    store_->flush(whole);
    painted_ = true;
}

}  // namespace zep::app

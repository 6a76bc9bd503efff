/*
 * Draws a busy animation from one of two sources: a QMovie once loadFile() has accepted a file,
 * else a ring of dots moved on by a timer. Whether movie_ is null decides the source in start(),
 * running(), sizeHint() and paintEvent(). Both sources only ask for a repaint, and paintEvent()
 * then draws the current frame or works out the ring from step_.
 */
#include "backup/ui/busyanimation.h"

#include <QMovie>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace zep::backup {

namespace {
constexpr int kDots = 12;
}

BusyAnimation::BusyAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    // With 12 dots, one turn of the ring takes 12 * 80 = 960 ms.
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kDots;
        update();
    });
}

bool BusyAnimation::loadFile(const QString& hostPath)
{
    // The new movie is tried before the old one is deleted, so a file that cannot be read leaves
    // the present animation as it was.
    auto* movie = new QMovie(hostPath, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        return false;
    }
    delete movie_;
    movie_ = movie;
    connect(movie_, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    updateGeometry();
    return true;
}

void BusyAnimation::start()
{
    if (movie_)
        movie_->start();
    else
        timer_->start();
}

void BusyAnimation::stop()
{
    if (movie_)
        movie_->stop();
    // Stopped in either case: a ring started before loadFile() took a file would otherwise go on
    // ticking.
    timer_->stop();
    step_ = 0;
}

bool BusyAnimation::running() const
{
    return movie_ ? movie_->state() == QMovie::Running : timer_->isActive();
}

QSize BusyAnimation::sizeHint() const
{
    if (movie_) {
        // An empty pixmap means there is no frame to measure yet; the fixed size below then stands
        // in.
        const QSize s = movie_->currentPixmap().size();
        if (!s.isEmpty())
            return s;
    }
    return QSize(64, 64);
}

void BusyAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (movie_) {
        const QPixmap frame = movie_->currentPixmap();
        p.drawPixmap((width() - frame.width()) / 2, (height() - frame.height()) / 2, frame);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal radius = side * 0.35;
    const qreal dot = side * 0.07;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QColor colour = palette().color(QPalette::Highlight);
    for (int i = 0; i < kDots; ++i) {
        // The dot at the current step is the brightest; the ones behind it fade.
        const int age = (step_ - i + kDots) % kDots;
        QColor c = colour;
        // At step 2, dot 2 has age 0 and is opaque, while dot 11 has age (2 - 11 + 12) % 12 = 3
        // and alpha 0.75. The oldest dot, age 11, keeps 1/12.
        c.setAlphaF(1.0 - age / qreal(kDots));
        const qreal angle = 2 * M_PI * i / kDots;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Sine for x and minus cosine for y put dot 0 at the top and run clockwise, since y grows
        // downwards: dot 3 stands at the right.
        p.drawEllipse(centre + QPointF(radius * qSin(angle), -radius * qCos(angle)), dot, dot);
    }
}

}  // namespace zep::backup

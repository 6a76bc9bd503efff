/*
 * Draws a centred movie when loadFile accepted one, otherwise three sheets flying between two
 * folders. movie_ decides in start, running, sizeHint and paintEvent which of the two is in use;
 * the timer advances frame_ for the drawn one, while the movie triggers its own repaints.
 * loadAnimationFile wraps loadFile and deletes a file that is neither playable nor an AVI.
 */
#include "core/ui/busyanimation.h"

#include "core/files.h"

#include <QFile>
#include <QMovie>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace zep {

BusyAnimation::BusyAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("animation"));
    timer_->setInterval(60);
    connect(timer_, &QTimer::timeout, this, [this] {
        // 24 frames of 60 ms make one round of 1.44 seconds.
        frame_ = (frame_ + 1) % 24;
        update();
    });
}

bool BusyAnimation::loadFile(const QString& hostPath)
{
    if (!QFile::exists(hostPath))
        return false;
    auto* m = new QMovie(hostPath, QByteArray(), this);
    if (!m->isValid()) {
        delete m;
        return false;
    }
    // The old movie goes only after the new one proved valid, so a failed load keeps the former
    // picture.
    delete movie_;
    movie_ = m;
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
    // loadFile does not stop a running timer, so it is stopped here even when a movie has taken
    // over.
    timer_->stop();
    frame_ = 0;
    update();
}

bool BusyAnimation::running() const
{
    return movie_ ? movie_->state() == QMovie::Running : timer_->isActive();
}

QSize BusyAnimation::sizeHint() const
{
    if (movie_) {
        const QSize s = movie_->currentPixmap().size();
        if (!s.isEmpty())
            return s;
    }
    return {200, 56};
}

void BusyAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (movie_) {
        const QPixmap px = movie_->currentPixmap();
        p.drawPixmap(QPoint((width() - px.width()) / 2, (height() - px.height()) / 2), px);
        return;
    }
    const int h = height();
    const QRectF from(8, h * 0.25, h * 0.6, h * 0.5);
    const QRectF to(width() - 8 - h * 0.6, h * 0.25, h * 0.6, h * 0.5);
    p.setPen(QPen(QColor(0x8a, 0x6d, 0x1f), 1.5));
    p.setBrush(QColor(0xf3, 0xd3, 0x6b));
    p.drawRoundedRect(from, 3, 3);
    p.drawRoundedRect(to, 3, 3);
    // Three sheets on their way, each a third of the way behind the other.
    for (int i = 0; i < 3; ++i) {
        // At frame 12 the sheets are at t = 0.5, 0.83 and 0.17, where 0 is the left folder and 1
        // the right; fmod wraps 1.17 to 0.17.
        const qreal t = std::fmod(frame_ / 24.0 + i / 3.0, 1.0);
        const qreal x = from.right() + t * (to.left() - from.right()) - h * 0.15;
        const qreal y = from.top() - std::sin(t * M_PI) * h * 0.2;
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x, y, h * 0.3, h * 0.38));
    }
}

void loadAnimationFile(BusyAnimation& animation, const QString& hostPath)
{
    if (!QFile::exists(hostPath) || animation.loadFile(hostPath))
        return;
    QFile f(hostPath);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly))
        head = f.read(12);
    f.close();
    // A RIFF header keeps its size in bytes 4 to 7, so the type is read at byte 8.
    const bool avi = head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "AVI ";
    if (!avi)
        files::remove(hostPath);
}

}  // namespace zep

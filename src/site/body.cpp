// The body of a request the server took over (an upload): streamed to a file through a small buffer.
#include "site/guard.h"

#include <QFile>
#include <QTcpSocket>

namespace zep::site {

namespace {

// What a connection reads of a taken-over body at a time: memory does not grow with the uploads in flight.
constexpr qint64 kBodyBlock = 64 * 1024;

}  // namespace

void ConnectionGuard::receiveBody(std::unique_ptr<QFile> file, std::function<void(bool)> done)
{
    sink_ = std::move(file);
    sinkDone_ = std::move(done);
    streamBody();
    if (sinkDone_ && bodyLeft_ > 0 && socket_->state() != QAbstractSocket::ConnectedState)
        bodyBrokeOff();
    arm();
}

void ConnectionGuard::streamBody()
{
    if (!sink_ || refused_)
        return;
    while (bodyLeft_ > 0 && socket_->bytesAvailable() > 0) {
        const QByteArray block = socket_->read(std::min(kBodyBlock, bodyLeft_));
        if (block.isEmpty())
            break;
        if (sink_->write(block) != block.size()) {
            // A full disk: the client is told at once instead of being left to wait.
            refuse(507);
            return;
        }
        bodyBytes(block.size());
    }
    if (bodyLeft_ == 0 && sinkDone_) {
        const bool flushed = sink_->flush();
        sink_->close();
        sink_.reset();
        auto done = std::move(sinkDone_);
        sinkDone_ = nullptr;
        if (!flushed) {
            done(false);
            refuse(507);
            return;
        }
        done(true);
    }
}

void ConnectionGuard::bodyBrokeOff()
{
    inBody_ = false;
    if (sinkDone_) {
        sink_.reset();
        auto done = std::move(sinkDone_);
        sinkDone_ = nullptr;
        done(false);
    }
}

}  // namespace zep::site

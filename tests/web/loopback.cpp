/*
 * Serves one HTTP answer per request head and measures how much of it was sent, while a folder
 * watch measures what reached the disk. Each answer resets the count of body bytes. In Endless
 * mode the socket's own bytesWritten signal asks for the next block, so the flow stops when the
 * peer stops reading; the other modes send nothing more from there. Both classes work from the
 * event loop, so the caller must let it run.
 */
#include "loopback.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace zep::test {

namespace {
constexpr qint64 kBlock = 64 * 1024;
}

EndlessServer::EndlessServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
            connect(s, &QTcpSocket::bytesWritten, this, [this, s] { more(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // Silent and HeadOnly do not work towards the bound, so an end below it says
                // nothing about the peer there.
                if (sent_ < bound && mode != Mode::Silent && mode != Mode::HeadOnly)
                    cutOff_ = true;
                trickle_.stop();
                s->deleteLater();
            });
        }
    });
}

EndlessServer::~EndlessServer() = default;

bool EndlessServer::start()
{
    return server_->listen(QHostAddress::LocalHost, 0);
}

QString EndlessServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path);
}

void EndlessServer::readFrom(QTcpSocket* s)
{
    pending_ += s->readAll();
    if (!pending_.contains("\r\n\r\n"))
        return;
    pending_.clear();
    ++requests_;
    if (mode == Mode::Silent)
        return;  // the connection stays open and nothing ever comes
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
    if (!contentLength.isEmpty())
        head += "Content-Length: " + contentLength + "\r\n";
    head += "Connection: close\r\n\r\n";
    s->write(head + prefix);
    sent_ = prefix.size();
    if (mode == Mode::Trickle) {
        connect(&trickle_, &QTimer::timeout, s, [this, s] {
            s->write("x");
            ++sent_;
        });
        trickle_.start(trickleMs);
    }
}

void EndlessServer::more(QTcpSocket* s)
{
    // Waiting for an empty write buffer keeps the filler to one queued block at a time.
    if (mode != Mode::Endless || s->bytesToWrite() > 0 || s->state() != QAbstractSocket::ConnectedState)
        return;
    if (sent_ >= bound) {
        s->disconnectFromHost();
        return;
    }
    const qint64 n = qMin(kBlock, bound - sent_);
    s->write(QByteArray(n, 'x'));
    sent_ += n;
}

FolderWatch::FolderWatch(const QString& folder, QObject* parent) : QObject(parent), folder_(folder)
{
    // The first measurement sets the base, so it comes before the timer.
    check();
    base_ = peak_;
    connect(&timer_, &QTimer::timeout, this, &FolderWatch::check);
    timer_.start(0);
}

void FolderWatch::check()
{
    qint64 total = 0;
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& f : files)
        total += f.size();
    peak_ = qMax(peak_, total);
}

}  // namespace zep::test

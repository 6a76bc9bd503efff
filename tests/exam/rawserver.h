#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zep::test {

// A loopback site that is no ordinary web site. Each behaviour is one way a
// federation's upload page can fail a club:
// - Silent: takes connections and never answers;
// - DropAfterHead: drops each connection as soon as a request's head has come
//   (a large body cannot have gone out whole by then);
// - DropAfterRequest: drops each connection once the whole request (head and
//   body) has come, without a word of answer;
// - Late: answers with a page only a while after the whole request has come,
//   as a site that stores the package before it answers.
// Runs on the test's event loop; its connections end with it.
class RawServer : public QObject {
public:
    enum class Behaviour { Silent, DropAfterHead, DropAfterRequest, Late };

    explicit RawServer(Behaviour behaviour, int lateMs = 0) : behaviour_(behaviour), lateMs_(lateMs)
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                s->setParent(this);
                ++connections_;
                sockets_.append(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    ~RawServer() override
    {
        for (QTcpSocket* s : sockets_)
            if (s)
                s->abort();
    }

    bool start() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    int connections() const { return connections_; }
    // Everything any connection sent, in the order it came.
    const QByteArray& received() const { return received_; }
    // Requests that came whole (head and the body its Content-Length gives).
    int wholeRequests() const { return wholeRequests_; }
    // Answers sent (Late).
    int answered() const { return answered_; }
    // The page a late answer carries.
    void setAnswer(const QByteArray& title) { title_ = title; }

    // A loopback address nobody listens on: a port the system gave out and took back.
    static QString closedSite()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return {};
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

private:
    void read(QTcpSocket* s)
    {
        const QByteArray bytes = s->readAll();
        received_ += bytes;
        QByteArray& buffer = pending_[s];
        buffer += bytes;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        if (behaviour_ == Behaviour::DropAfterHead) {
            s->abort();
            return;
        }
        qint64 length = 0;
        for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headEnd + 4 + length)
            return;
        buffer.clear();
        ++wholeRequests_;
        if (behaviour_ == Behaviour::DropAfterRequest) {
            s->abort();
        } else if (behaviour_ == Behaviour::Late) {
            QPointer<QTcpSocket> socket(s);
            QTimer::singleShot(lateMs_, this, [this, socket] {
                if (!socket)
                    return;
                const QByteArray page = "<html><head><title>" + title_ + "</title></head><body>tamam</body></html>";
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                    "Content-Length: " +
                    QByteArray::number(page.size()) + "\r\n\r\n" + page);
                socket->disconnectFromHost();
                ++answered_;
            });
        }
    }

    Behaviour behaviour_;
    int lateMs_;
    QTcpServer server_;
    QList<QPointer<QTcpSocket>> sockets_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QByteArray received_;
    QByteArray title_ = "Geç Gelen Cevap";
    int connections_ = 0;
    int wholeRequests_ = 0;
    int answered_ = 0;
};

}  // namespace zep::test

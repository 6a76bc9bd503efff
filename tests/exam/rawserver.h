#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace zep::test {

// A loopback site that is no web site: it takes connections and either keeps
// them without ever answering, or drops each one as soon as a request's head
// has come. Runs on the test's event loop; its connections end with it.
class RawServer : public QObject {
public:
    enum class Behaviour { Silent, Drop };

    explicit RawServer(Behaviour behaviour) : behaviour_(behaviour)
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                s->setParent(this);
                ++connections_;
                sockets_.append(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    received_ += s->readAll();
                    if (behaviour_ == Behaviour::Drop && received_.contains("\r\n\r\n"))
                        s->abort();
                });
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
    Behaviour behaviour_;
    QTcpServer server_;
    QList<QPointer<QTcpSocket>> sockets_;
    QByteArray received_;
    int connections_ = 0;
};

}  // namespace zep::test

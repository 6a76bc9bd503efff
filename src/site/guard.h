#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <optional>

class QTcpSocket;

namespace zep::site {

struct GuardLimits {
    qint64 maxHeadBytes = 16 * 1024;
    qint64 maxBodyBytes = 64ll << 20;
    int idleTimeoutMs = 30000;
    int requestTimeoutMs = 600000;
    int maxConnections = 1024;
};

// Watches one connection's bytes before the HTTP server reads them: it sees
// each request's head and body go by (the server reads inside a transaction,
// so what the guard peeks at is exactly what arrived since), and refuses a
// request whose head is too long, whose body is chunked or larger than the
// cap, or that takes too long, by answering with an error page and closing
// the connection, so the server never buffers it.
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket* socket, const GuardLimits& limits);

    // Answers with this status and closes; the server reads nothing more.
    void refuse(int status, const QByteArray& reason);

private:
    void bytesArrived();
    bool takeHead();

    QTcpSocket* socket_;
    GuardLimits limits_;
    QByteArray head_;
    qint64 bodyLeft_ = 0;
    bool inBody_ = false;
    bool refused_ = false;
    QTimer idle_;
    QTimer request_;
};

// A TCP server whose connections each get a guard before the HTTP server
// sees them, and speak TLS when configured.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    GuardedTcpServer(const GuardLimits& limits, std::optional<QSslConfiguration> tls, QObject* parent = nullptr);
    int openConnections() const { return open_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    GuardLimits limits_;
    std::optional<QSslConfiguration> tls_;
    int open_ = 0;
};

}  // namespace zep::site

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QTcpSocket;

namespace zep::site {

struct GuardLimits {
    qint64 maxHeadBytes = 16 * 1024;
    // The body of a request the server takes over (an upload): the cap it declares against.
    qint64 maxBodyBytes = 64ll << 20;
    // The body of any other request, which the HTTP server would hold in memory.
    qint64 maxOtherBodyBytes = 64 * 1024;
    // The whole head must arrive within this time of its first byte.
    int headTimeoutMs = 5000;
    // A connection that sends nothing for this long (between requests, or in the middle of one) is closed.
    int idleTimeoutMs = 5000;
    // A body must arrive at least this fast, counted from a grace time after its head.
    qint64 minBodyBytesPerSecond = 4096;
    int bodyGraceMs = 5000;
    // One whole body, however fast, within this time.
    int requestTimeoutMs = 600000;
    int maxConnections = 1024;
    int maxPerAddress = 16;
    // Proxies in front of the site: for their connections the client is the last address they name in
    // X-Forwarded-For (the per-address limits of secrets and the log count the client, not the proxy).
    QList<QHostAddress> trustedProxies;
};

// A request head as the guard read it.
struct RequestHead {
    QByteArray method;
    QByteArray target;
    QByteArray version;
    QList<std::pair<QByteArray, QByteArray>> fields;  // names in lower case
    qint64 length = 0;
    bool close = false;  // Connection: close, or HTTP/1.0
    QByteArray field(const QByteArray& lowerName) const;
    // The path of the target without its query, as the access log shows it.
    QByteArray route() const;
};

// A head read: the head, or the status it is refused with (0: none).
struct HeadRead {
    RequestHead head;
    int refuse = 0;
};
// Reads the request line and header fields of a head (its bytes up to the
// empty line, without it). Refused: no request line of three parts with an
// HTTP/1.x version (400), a Transfer-Encoding (411), a Content-Length that is
// no plain number or given twice differently (400), a POST or PUT without
// one (411).
HeadRead readRequestHead(const QByteArray& bytes);

// The client a request comes from: the peer, or, when the peer is a trusted proxy, the last address of the
// request's X-Forwarded-For (the one the proxy itself added).
QHostAddress clientOf(const QHostAddress& peer, const RequestHead& head, const QList<QHostAddress>& trustedProxies);

// One answer of the site.
struct Answer {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");
    QByteArray body;
    QString file;             // when set, this file is sent instead of the body
    QByteArray extraHeaders;  // whole header lines, each ended by CRLF
};

// One line of the access log.
struct AccessEntry {
    QHostAddress peer;
    QByteArray method;
    QByteArray route;
    int status = 0;
    qint64 bytes = 0;
    qint64 ms = 0;
};

// What the server lends every connection's guard.
struct GuardHooks {
    // The server may take a request from its head on (an upload): it then
    // answers it through the guard. True when it took it.
    std::function<bool(class ConnectionGuard*, const RequestHead&)> takeOver;
    std::function<void(const AccessEntry&)> log;
};

// Watches one connection's bytes before the HTTP server reads them: it sees
// each request's head and body go by (the server reads inside a transaction,
// so what the guard peeks at is exactly what arrived since), and refuses a
// request whose head is too long or too slow, whose body is chunked, larger
// than the cap or too slow, by answering with an error page and closing the
// connection, so the server never buffers it. The server's answers go out
// through the guard in the order of their requests, however late each is
// ready; after an answer to a request that asked for the connection to close
// (or spoke HTTP/1.0) the connection is closed.
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket* socket, const GuardLimits& limits, const GuardHooks* hooks);
    ~ConnectionGuard() override;

    QTcpSocket* socket() const { return socket_; }
    QHostAddress peer() const { return peer_; }

    // Whether the connection only waits for a head (idle, or a head coming in), and for how long it has:
    // when every place is taken, the one that has waited longest makes room for a new connection.
    bool waitingForHead() const;
    qint64 waitingMs() const { return since_.elapsed(); }

    // Answers with this status (and page, else one for the status) and closes; the server reads nothing more.
    void refuse(int status, const QByteArray& html = {});

    // The place of the oldest request the HTTP server has not yet taken, to
    // be answered through answer(); 0 when there is none.
    quint64 takeNextRequest();
    void answer(quint64 request, Answer a);

    // After a takeover: the body streams into the file (opened for writing),
    // through a small buffer; done(true) once whole, done(false) when the
    // client broke off or was too slow (the file then holds a part).
    void receiveBody(std::unique_ptr<QFile> file, std::function<void(bool)> done);
    // The place of the request taken over.
    quint64 takenRequest() const { return taken_; }

private:
    struct Pending {
        quint64 id = 0;
        RequestHead head;
        QElapsedTimer started;
        std::optional<Answer> answer;
        bool claimed = false;
    };

    void bytesArrived();
    bool takeHead(qsizetype headEndInChunk);
    void bodyBytes(qint64 n);
    void bodyTick();
    void streamBody();
    void bodyBrokeOff();
    void writeReady();
    void sendFileChunk();
    void answerDone(Pending& p, qint64 bytes);
    void closeGently(int abortAfterMs);
    void logRefusal(int status, qint64 bytes);

    QTcpSocket* socket_;
    QHostAddress peer_;
    GuardLimits limits_;
    const GuardHooks* hooks_;
    QByteArray head_;
    RequestHead current_;
    bool haveCurrent_ = false;
    qint64 bodyLeft_ = 0;
    qint64 bodyTotal_ = 0;
    bool inBody_ = false;
    bool refused_ = false;
    bool closing_ = false;
    QTimer idle_;
    QTimer head_timer_;
    QTimer request_;
    QTimer rate_;
    QElapsedTimer bodyClock_;
    QElapsedTimer headClock_;
    QElapsedTimer since_;  // since the connection came or its last answer went

    quint64 nextId_ = 1;
    std::deque<Pending> pending_;
    quint64 taken_ = 0;

    // The body of a request taken over.
    std::unique_ptr<QFile> sink_;
    std::function<void(bool)> sinkDone_;

    // The file being sent.
    std::unique_ptr<QFile> sending_;
    qint64 sentOfAnswer_ = 0;
};

// A TCP server whose connections each get a guard before the HTTP server
// sees them, and speak TLS when configured. One address holds at most a few
// connections; the rest of the world is still served meanwhile.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    GuardedTcpServer(const GuardLimits& limits, std::optional<QSslConfiguration> tls, const GuardHooks* hooks,
                     QObject* parent = nullptr);
    int openConnections() const { return open_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    GuardLimits limits_;
    std::optional<QSslConfiguration> tls_;
    const GuardHooks* hooks_;
    int open_ = 0;
    QHash<QHostAddress, int> perAddress_;
};

// The page of an error status, as the guard and the server answer it.
QByteArray errorHtml(int status);

}  // namespace zep::site

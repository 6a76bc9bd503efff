#pragma once

#include "site/answers.h"
#include "site/head.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QSocketNotifier;
class QTcpSocket;

namespace zep::site {

struct GuardLimits {
    qint64 maxHeadBytes = 16 * 1024;
    // The body of a request the server takes over (an upload): the cap it declares against.
    qint64 maxBodyBytes = 64ll << 20;
    // The body of any other request (read and dropped: no other page takes one).
    qint64 maxOtherBodyBytes = 64 * 1024;
    // The whole head must arrive within this time of its first byte.
    int headTimeoutMs = 5000;
    // A connection that sends nothing for this long (between requests, or in the middle of one) is closed;
    // so is one that reads nothing of its answer for this long.
    int idleTimeoutMs = 5000;
    // A body must arrive at least this fast, counted from a grace time after its head; so a body may take as
    // long as its size asks at that rate, and never less than requestTimeoutMs.
    qint64 minBodyBytesPerSecond = 4096;
    int bodyGraceMs = 5000;
    int requestTimeoutMs = 600000;
    // The server's answer to a request (a worker reading the registry, an upload being checked) within this.
    int answerTimeoutMs = 120000;
    // A connection refused or answered for the last time is given this long to take its answer.
    int lingerMs = 5000;
    // Connections at once; 0: as many as the process may open files, less a reserve.
    int maxConnections = 0;
    int maxPerAddress = 16;
    // Proxies in front of the site: for their connections the client is the last address they name in
    // X-Forwarded-For (the per-address limits of secrets and the log count the client, not the proxy), and
    // the per-address limit of connections does not apply to them (the proxy keeps its own).
    QList<QHostAddress> trustedProxies;
    // Connections refused without a word are counted and told in one log line at most this often.
    int refusalLogIntervalMs = 10000;
};

// One line of the access log.
struct AccessEntry {
    QHostAddress peer;
    QByteArray method;
    QByteArray route;
    int status = 0;  // 499: the client broke the request off
    qint64 bytes = 0;
    qint64 ms = 0;
};

// Requests one connection holds read and not yet answered, and the bytes of answers it may hold unsent: past
// either, it reads nothing more until its client takes its answers (the rest waits in the network).
inline constexpr int kMostQueuedRequests = 8;
inline constexpr qint64 kMostUnsentBytes = 256 * 1024;

// What the server lends every connection's guard.
struct GuardHooks {
    // A request has come whole (its body, if any, read and dropped): the server answers it through
    // answer(request, ...), in its own time; the answers go out in the order of the requests.
    std::function<void(class ConnectionGuard*, quint64 request, const RequestHead&)> request;
    // The server may take a request from its head on (an upload): it then
    // answers it through the guard. True when it took it.
    std::function<bool(class ConnectionGuard*, const RequestHead&)> takeOver;
    std::function<void(const AccessEntry&)> log;
    // Lines of the log that are no request's (the count of refused connections).
    std::function<void(const QByteArray&)> note;
    // A connection that ended before a whole head came (too slow, malformed, too long, broken off): no request,
    // so counted with the refusals rather than given a line of its own.
    std::function<void(int status)> headless;
};

// The one reader of a connection: it reads each request's head with the strict
// reader and hands the request to the server only once it came whole, and
// refuses a request whose head is not strictly well formed, too long or too
// slow, whose body is chunked, larger than the cap or too slow, by answering
// with an error page and closing the connection. No other reader sees the
// bytes, so no two readings of one stream can disagree. The server's answers
// go out through the guard in the order of their requests, however late each
// is ready; a client that sends requests ahead gets only a few of them read at
// a time (kMostQueuedRequests, kMostUnsentBytes). After an answer to a request
// that asked for the connection to close (or spoke HTTP/1.0) the connection is
// closed. Every state of the connection has a deadline: one timer, set again at
// every change.
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket* socket, const GuardLimits& limits, std::shared_ptr<const GuardHooks> hooks);
    ~ConnectionGuard() override;

    QTcpSocket* socket() const { return socket_; }
    QHostAddress peer() const { return peer_; }

    // Whether the connection only waits for a head (idle, or a head coming in), and for how long it has:
    // when every place is taken, the one that has waited longest makes room for a new connection.
    bool waitingForHead() const;
    qint64 waitingMs() const { return since_.elapsed(); }

    // Answers with this status (and page, else one for the status) and closes; the server reads nothing more.
    // logged: false for a refusal the listener counts instead of logging.
    void refuse(int status, const QByteArray& html = {}, bool logged = true);

    // Answers a request the server was handed (GuardHooks::request).
    void answer(quint64 request, Answer a);
    // Requests read and not yet answered whole.
    int queuedRequests() const { return int(pending_.size()); }

    // After a takeover: the body streams into the file (opened for writing),
    // through a small buffer; done(true) once whole, done(false) when the
    // client broke off or was too slow (the file then holds a part). A file
    // that cannot be written is answered 507 at once.
    void receiveBody(std::unique_ptr<QFile> file, std::function<void(bool)> done);
    // The place of the request taken over.
    quint64 takenRequest() const { return taken_; }

    // Closes at once, without an answer or a log line (a connection that made room for another).
    void cutOff();

    // Called once, when the connection stops counting against the limits: when it is refused or answered for
    // the last time (it then asks to linger a moment, to take its answer), or gone. It answers whether the
    // connection may linger.
    std::function<bool(bool wantsToLinger)> released;

private:
    struct Pending {
        quint64 id = 0;
        RequestHead head;
        QElapsedTimer started;
        std::optional<Answer> answer;
    };

    void bytesArrived();
    void readRequests();
    void readLater();
    bool mayReadMore() const;
    void consume(qint64 n);
    bool takeHead();
    void handOn(const Pending& p);
    void bodyBytes(qint64 n);
    void streamBody();
    void bodyBrokeOff();
    void writeReady();
    void sendFileChunk();
    void answerDone(Pending& p, qint64 bytes, int status);
    void closeGently();
    bool release(bool wantsToLinger);
    void logRequest(const RequestHead* head, int status, qint64 bytes, qint64 ms);
    // The deadline of the state the connection is in.
    void arm();
    void deadlinePassed();
    qint64 bodyDeadlineMs() const;

    QTcpSocket* socket_;
    QHostAddress peer_;
    GuardLimits limits_;
    // Shared with the listener, which empties them when it goes: a connection outliving it calls nothing.
    std::shared_ptr<const GuardHooks> hooks_;
    HeadScanner head_;
    RequestHead current_;
    bool haveCurrent_ = false;
    // Empty lines since the last request: part of the next head's time, not of its bytes.
    qint64 blank_ = 0;
    bool readQueued_ = false;
    qint64 bodyLeft_ = 0;
    qint64 bodyTotal_ = 0;
    bool inBody_ = false;
    bool refused_ = false;
    bool closing_ = false;
    bool released_ = false;
    QTimer deadline_;
    QElapsedTimer lastArrival_;
    QElapsedTimer bodyClock_;
    QElapsedTimer headClock_;
    QElapsedTimer since_;  // since the connection came or its last answer went
    QElapsedTimer sendClock_;

    quint64 nextId_ = 1;
    std::deque<Pending> pending_;
    quint64 taken_ = 0;

    // The body of a request taken over.
    std::unique_ptr<QFile> sink_;
    std::function<void(bool)> sinkDone_;

    // The file being sent: what is left of it.
    std::unique_ptr<QFile> sending_;
    qint64 sendOffset_ = 0;
    qint64 sendLeft_ = 0;
    QSocketNotifier* writable_ = nullptr;
    qint64 sentOfAnswer_ = 0;
};

}  // namespace zep::site

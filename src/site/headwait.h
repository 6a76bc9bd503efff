#pragma once

#include "site/guard.h"
#include "site/head.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>

class QSocketNotifier;

namespace zep::site {

// A plain connection before its first whole head, kept as its bare descriptor: the bytes stay in the kernel and
// are looked at (MSG_PEEK) as they come, the wake-up asked for only once more bytes are there than were seen, so
// that a connection that trickles a head, or never sends one, costs neither a socket object nor a buffer. Only
// once a head has come whole and passed the one reader does the connection get a socket and its guard, which
// reads it from the start.
class HeadWait : public QObject {
    Q_OBJECT
public:
    HeadWait(qintptr descriptor, QHostAddress peer, QByteArray key, const GuardLimits& limits, QObject* parent);
    ~HeadWait() override;

    const QHostAddress& peer() const { return peer_; }
    const QByteArray& key() const { return key_; }
    // Since the connection came: when every place is taken, the one waiting longest makes room.
    qint64 waitingMs() const { return since_.elapsed(); }
    bool answered() const { return answered_; }

    // A head came whole: the descriptor is handed on and is no longer this one's.
    std::function<void(HeadWait*, qintptr descriptor)> whole;
    // It ended without a whole head and gave up its place: the status the listener counts (408 too slow, 400
    // malformed, 431 too long, 499 broken off; 0 when nothing came at all). It answers whether a connection
    // that was answered may linger a moment, to take the answer.
    std::function<bool(HeadWait*, int status)> ended;

    // Closes at once, without an answer (it made room for another).
    void cutOff();

private:
    void readable();
    void arm();
    void deadlinePassed();
    void refuse(int status);
    void finish(int status);
    void close();

    int fd_;
    QHostAddress peer_;
    QByteArray key_;
    GuardLimits limits_;
    QSocketNotifier* read_;
    QTimer timer_;
    HeadScanner scanner_;
    qsizetype skipped_ = 0;  // empty lines before the request line
    qsizetype fed_ = 0;
    qsizetype seen_ = 0;  // the bytes the last look found
    bool answered_ = false;
    bool done_ = false;
    QElapsedTimer since_, head_, last_;
};

}  // namespace zep::site

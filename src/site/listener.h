#pragma once

#include "site/guard.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <memory>
#include <optional>

namespace zep::site {

// What the process may hold open at once: the soft limit of open files, raised to the hard limit first.
int raiseOpenFileLimit();

// A TCP server whose connections each get a guard, their one reader of HTTP,
// and speak TLS when configured. One address holds at most a few
// connections: one more is closed as it is accepted, with no answer and no
// buffer, and counted in the log instead of written there one line each. A
// connection refused or answered for the last time frees its place at once.
// When every place is taken, the connection that has waited longest for a head
// makes room; the rest of the world is still served meanwhile.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    GuardedTcpServer(const GuardLimits& limits, std::optional<QSslConfiguration> tls, const GuardHooks* hooks,
                     QObject* parent = nullptr);
    ~GuardedTcpServer() override;
    // Connections that hold a place.
    int openConnections() const { return open_; }
    int maxConnections() const { return limits_.maxConnections; }
    // Requests read and not yet answered, over every connection.
    int queuedRequests() const;
    // Connections refused since the start: at accept (an address over its limit) and with every place taken.
    qint64 refusedAtAccept() const { return refusedAddress_ + refusedBusy_; }
    // Writes the count of refusals not yet told.
    void tellRefusals();
    // Counts a connection that ended before a whole head.
    void countHeadless(int status) { ++headless_[status]; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void adopt(qintptr descriptor, const QHostAddress& peer, const QByteArray& key);
    void takePlace(const QByteArray& key);
    void givePlace(const QByteArray& key);
    bool mayLinger(QObject* connection, const QByteArray& key);

    GuardLimits limits_;
    std::optional<QSslConfiguration> tls_;
    const GuardHooks* hooks_;
    int open_ = 0;
    QHash<QByteArray, int> perAddress_;
    QHash<QByteArray, int> lingering_;
    QSet<ConnectionGuard*> guards_;
    QSet<class HeadWait*> waits_;
    qint64 refusedAddress_ = 0, refusedBusy_ = 0, madeRoom_ = 0;
    qint64 toldAddress_ = 0, toldBusy_ = 0, toldRoom_ = 0;
    // Connections that ended before a whole head, by status, not yet told.
    QHash<int, qint64> headless_;
    std::shared_ptr<GuardHooks> hooks_own_ = std::make_shared<GuardHooks>();
    QSet<ConnectionGuard*> allGuards_;
    QElapsedTimer sinceTold_;
    QTimer tell_;
};

}  // namespace zep::site

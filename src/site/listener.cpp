#include "site/listener.h"

#include "site/headwait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDateTime>
#include <QSslSocket>
#include <QTcpSocket>
#include <csignal>

namespace zep::site {

namespace {

// Files the process needs besides its connections: registries, records files being made, uploads, the log.
constexpr int kReservedFiles = 128;

QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return {};
    QHostAddress a(reinterpret_cast<const sockaddr*>(&ss));
    // An IPv4 client of a dual-stack socket is counted as itself.
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4) : a;
}

}  // namespace

int raiseOpenFileLimit()
{
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0)
        return 1024;
    if (r.rlim_cur < r.rlim_max) {
        rlimit raised = r;
        raised.rlim_cur = r.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            r = raised;
    }
    return r.rlim_cur == RLIM_INFINITY || r.rlim_cur > (1 << 30) ? (1 << 30) : int(r.rlim_cur);
}

GuardedTcpServer::GuardedTcpServer(const GuardLimits& limits, std::optional<QSslConfiguration> tls,
                                   const GuardHooks* hooks, QObject* parent)
    : QTcpServer(parent), limits_(limits), tls_(std::move(tls)), hooks_(hooks)
{
    // The guards are lent the server's hooks, and this one's count of connections without a whole head.
    if (hooks)
        *hooks_own_ = *hooks;
    hooks_own_->headless = [this](int status) { countHeadless(status); };
    if (limits_.maxConnections <= 0) {
        // The cost of a held connection is its memory only: as many as the process may open.
        rlimit r{};
        const qint64 files =
            ::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY ? qint64(r.rlim_cur) : (1 << 20);
        limits_.maxConnections = int(std::clamp<qint64>(files - kReservedFiles, 64, 1 << 20));
    }
    // Files go out by sendfile(), which, unlike the sockets' own writes, raises SIGPIPE when a client has gone:
    // the error it returns is enough.
    std::signal(SIGPIPE, SIG_IGN);
    // Many clients may connect in the same moment; the kernel keeps them waiting rather than dropping them.
    setListenBacklogSize(4096);
    tell_.setInterval(std::max(1, limits_.refusalLogIntervalMs));
    connect(&tell_, &QTimer::timeout, this, &GuardedTcpServer::tellRefusals);
    tell_.start();
    sinceTold_.start();
}

GuardedTcpServer::~GuardedTcpServer()
{
    // Connections may outlive this object a moment (children go after it, a socket's deletion may be queued):
    // from here they call nothing back, and log nothing.
    *hooks_own_ = GuardHooks{};
    for (ConnectionGuard* g : std::as_const(allGuards_))
        g->released = nullptr;
    for (HeadWait* w : findChildren<HeadWait*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->whole = nullptr;
        w->ended = nullptr;
    }
}

void GuardedTcpServer::tellRefusals()
{
    const qint64 a = refusedAddress_ - toldAddress_, b = refusedBusy_ - toldBusy_, c = madeRoom_ - toldRoom_;
    qint64 d = 0;
    for (const qint64 n : std::as_const(headless_))
        d += n;
    if (a + b + c + d == 0 || !hooks_ || !hooks_->note)
        return;
    QByteArray heads;
    qint64 named = 0;
    for (const auto& [status, what] : {std::pair{408, "too slow"}, std::pair{400, "malformed"},
                                       std::pair{431, "too long"}, std::pair{499, "broken off"}}) {
        const qint64 n = headless_.value(status);
        named += n;
        heads += (heads.isEmpty() ? "" : ", ") + QByteArray::number(n) + ' ' + what + ' ' + QByteArray::number(status);
    }
    if (d > named)
        heads += ", " + QByteArray::number(d - named) + " other";
    hooks_->note(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + " - refused " +
                 QByteArray::number(a + b) + " connections in " + QByteArray::number(sinceTold_.elapsed()) + " ms (" +
                 QByteArray::number(a) + " over the per-address limit, " + QByteArray::number(b) +
                 " with every place taken; " + QByteArray::number(c) + " waiting longest closed to make room); " +
                 QByteArray::number(d) + " ended before a whole head (" + heads + ")");
    toldAddress_ = refusedAddress_;
    toldBusy_ = refusedBusy_;
    toldRoom_ = madeRoom_;
    headless_.clear();
    sinceTold_.start();
}

void GuardedTcpServer::takePlace(const QByteArray& key)
{
    ++open_;
    ++perAddress_[key];
}

void GuardedTcpServer::givePlace(const QByteArray& key)
{
    --open_;
    if (auto it = perAddress_.find(key); it != perAddress_.end() && --it.value() <= 0)
        perAddress_.erase(it);
}

bool GuardedTcpServer::mayLinger(QObject* connection, const QByteArray& key)
{
    // A refused connection may take its answer for a moment, but an address gets no more such moments at once
    // than places.
    int& l = lingering_[key];
    if (l >= limits_.maxPerAddress)
        return false;
    ++l;
    connect(connection, &QObject::destroyed, this, [this, key] {
        if (auto it = lingering_.find(key); it != lingering_.end() && --it.value() <= 0)
            lingering_.erase(it);
    });
    return true;
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    const QHostAddress peer = peerOf(descriptor);
    const QByteArray key = addressKey(peer);
    const bool proxy = isTrustedProxy(peer, limits_.trustedProxies);
    if (!proxy && perAddress_.value(key) >= limits_.maxPerAddress) {
        // No answer, no buffer, no place: the address already holds all it may.
        ::close(int(descriptor));
        ++refusedAddress_;
        return;
    }
    if (open_ >= limits_.maxConnections) {
        // Every place is taken: the connection that has waited longest for a head of its own (idle, or
        // trickling one in) makes room, so that slow clients cannot keep everyone else out.
        ConnectionGuard* longest = nullptr;
        HeadWait* longestWait = nullptr;
        qint64 waited = -1;
        for (HeadWait* w : std::as_const(waits_))
            if (w->waitingMs() > waited) {
                waited = w->waitingMs();
                longestWait = w;
            }
        for (ConnectionGuard* g : std::as_const(guards_))
            if (g->waitingForHead() && g->waitingMs() > waited) {
                waited = g->waitingMs();
                longest = g;
                longestWait = nullptr;
            }
        if (longestWait) {
            ++madeRoom_;
            waits_.remove(longestWait);
            givePlace(longestWait->key());
            longestWait->cutOff();
        } else if (longest) {
            ++madeRoom_;
            longest->cutOff();
        }
    }
    if (!tls_ && open_ < limits_.maxConnections) {
        // Plain connections wait for their first head as bare descriptors.
        auto* wait = new HeadWait(descriptor, peer, key, limits_, this);
        takePlace(key);
        waits_.insert(wait);
        wait->whole = [this, peer, key](HeadWait* w, qintptr fd) {
            waits_.remove(w);
            givePlace(key);
            adopt(fd, peer, key);
        };
        wait->ended = [this, key](HeadWait* w, int status) {
            waits_.remove(w);
            givePlace(key);
            if (status)
                countHeadless(status);
            return w->answered() && mayLinger(w, key);
        };
        return;
    }
    adopt(descriptor, peer, key);
}

void GuardedTcpServer::adopt(qintptr descriptor, const QHostAddress&, const QByteArray& key)
{
    QTcpSocket* socket;
    if (tls_) {
        auto* ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(descriptor)) {
            delete ssl;
            ::close(int(descriptor));
            return;
        }
        ssl->setSslConfiguration(*tls_);
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            ::close(int(descriptor));
            return;
        }
    }
    auto* guard = new ConnectionGuard(socket, limits_, hooks_own_);
    allGuards_.insert(guard);
    connect(guard, &QObject::destroyed, this, [this, guard] { allGuards_.remove(guard); });
    const bool busy = open_ >= limits_.maxConnections;
    takePlace(key);
    guards_.insert(guard);
    guard->released = [this, guard, key](bool wantsToLinger) {
        guards_.remove(guard);
        givePlace(key);
        return wantsToLinger && mayLinger(guard, key);
    };
    if (busy) {
        // Too many at once, and nobody to make room: answered and closed before a request is read, and
        // counted rather than logged.
        ++refusedBusy_;
        guard->refuse(503, {}, false);
    }
}

int GuardedTcpServer::queuedRequests() const
{
    int n = 0;
    for (const ConnectionGuard* g : allGuards_)
        n += g->queuedRequests();
    return n;
}

}  // namespace zep::site

#include "site/guard.h"

#include "site/pages.h"

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <QFile>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <cerrno>

namespace zep::site {

namespace {

constexpr qint64 kSendBlock = 64 * 1024;

}  // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, const GuardLimits& limits, std::shared_ptr<const GuardHooks> hooks)
    : QObject(socket), socket_(socket), peer_(socket->peerAddress()), limits_(limits), hooks_(std::move(hooks))
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &ConnectionGuard::deadlinePassed);
    // What a client sends ahead stays in the network, not in this process, until its turn comes.
    socket_->setReadBufferSize(kSendBlock);
    connect(socket_, &QIODevice::readyRead, this, &ConnectionGuard::bytesArrived);
    connect(socket_, &QIODevice::bytesWritten, this, [this] {
        // A long download to a slow client is no idle connection: each block it takes moves its deadline on.
        sendClock_.start();
        if (sending_)
            sendFileChunk();
        // Requests it sent ahead are read once its answers have gone.
        if (!sending_ && socket_->bytesAvailable() > 0)
            readLater();
        arm();
    });
    connect(socket_, &QAbstractSocket::disconnected, this, [this] {
        if (taken_ && bodyLeft_ > 0)
            bodyBrokeOff();
    });
    connect(socket_, &QAbstractSocket::disconnected, socket_, &QObject::deleteLater);
    lastArrival_.start();
    since_.start();
    sendClock_.start();
    arm();
}

ConnectionGuard::~ConnectionGuard()
{
    if (sinkDone_) {
        auto done = std::move(sinkDone_);
        sinkDone_ = nullptr;
        sink_.reset();
        done(false);
    }
    // A request that got no whole answer is still one line of the log: the client broke it off (or it was cut).
    if (!refused_) {
        if (!pending_.empty())
            logRequest(&pending_.front().head, 499, sentOfAnswer_, pending_.front().started.elapsed());
        else if (!head_.isEmpty())
            logRequest(nullptr, 499, 0, headClock_.isValid() ? headClock_.elapsed() : 0);
    }
    release(false);
}

bool ConnectionGuard::release(bool wantsToLinger)
{
    if (released_)
        return false;
    released_ = true;
    return released ? released(wantsToLinger) : wantsToLinger;
}

void ConnectionGuard::cutOff()
{
    refused_ = true;
    pending_.clear();
    head_.clear();
    release(false);
    socket_->abort();
}

// True between requests or partway through a head, when nothing is owed to the client.
// incomingConnection drops only such connections to make room.
bool ConnectionGuard::waitingForHead() const
{
    return !refused_ && !closing_ && !taken_ && !inBody_ && pending_.empty() && !sending_;
}

void ConnectionGuard::bytesArrived()
{
    if (refused_ || closing_)
        return;
    lastArrival_.start();
    readRequests();
}

void ConnectionGuard::readLater()
{
    if (readQueued_)
        return;
    readQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            readQueued_ = false;
            readRequests();
        },
        Qt::QueuedConnection);
}

bool ConnectionGuard::mayReadMore() const
{
    if (refused_ || closing_ || taken_)
        return false;
    // The body of the request in hand is read on; a new request waits while the client has not taken enough of
    // its answers.
    return inBody_ || (int(pending_.size()) < kMostQueuedRequests && socket_->bytesToWrite() < kMostUnsentBytes);
}

void ConnectionGuard::consume(qint64 n)
{
    // Read, not skipped: reading is what lets the socket fetch more once its bounded buffer was full.
    char scratch[4096];
    while (n > 0) {
        const qint64 got = socket_->read(scratch, std::min<qint64>(n, sizeof scratch));
        if (got <= 0)
            break;
        n -= got;
    }
}

void ConnectionGuard::readRequests()
{
    while (mayReadMore()) {
        const qint64 available = socket_->bytesAvailable();
        if (available <= 0)
            break;
        if (inBody_) {
            // The body of a request answered from its head alone: read and dropped.
            const qint64 n = std::min(bodyLeft_, available);
            consume(n);
            bodyBytes(n);
            if (!inBody_)
                handOn(pending_.back());
            continue;
        }
        const QByteArray chunk = socket_->peek(std::min<qint64>(available, kSendBlock));
        qsizetype pos = 0;
        if (head_.isEmpty()) {
            // The next head's time runs from its first byte, empty lines before it included.
            if (blank_ == 0)
                headClock_.start();
            // Empty lines before a request line are skipped, as HTTP allows (some clients end a body with one).
            while (pos < chunk.size() && (chunk[pos] == '\r' || chunk[pos] == '\n'))
                ++pos;
            blank_ += pos;
            if (blank_ > limits_.maxHeadBytes) {
                consume(pos);
                refuse(400);
                break;
            }
            if (pos == chunk.size()) {
                consume(pos);
                continue;
            }
        }
        const qsizetype room = limits_.maxHeadBytes + 4 - head_.size();
        const qsizetype used = head_.feed(chunk.constData() + pos, std::min(chunk.size() - pos, room));
        consume(pos + used);
        if (head_.refusal()) {
            // Read for the log as far as it goes.
            const HeadRead read = readRequestHead(head_.head());
            current_ = read.head;
            haveCurrent_ = !current_.method.isEmpty();
            refuse(head_.refusal());
            break;
        }
        if (!head_.ended()) {
            if (head_.size() > limits_.maxHeadBytes) {
                refuse(431);
                break;
            }
            continue;
        }
        blank_ = 0;
        const bool goOn = takeHead();
        head_.clear();
        if (!goOn)
            break;
    }
    arm();
}

void ConnectionGuard::handOn(const Pending& p)
{
    if (hooks_ && hooks_->request)
        hooks_->request(this, p.id, p.head);
}

bool ConnectionGuard::takeHead()
{
    HeadRead read = readRequestHead(head_.head());
    current_ = read.head;
    haveCurrent_ = true;
    if (read.refuse) {
        refuse(read.refuse);
        return false;
    }
    RequestHead h = std::move(read.head);
    if (h.length > limits_.maxBodyBytes) {
        refuse(413);
        return false;
    }

    Pending p;
    p.id = nextId_++;
    p.head = h;
    p.started = headClock_;
    pending_.push_back(p);
    if (hooks_ && hooks_->takeOver && hooks_->takeOver(this, h)) {
        if (refused_)
            return false;
        taken_ = p.id;
        // From here the connection's bytes are the body, streamed to the server's file as they come.
        QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
        connect(socket_, &QIODevice::readyRead, this, [this] {
            lastArrival_.start();
            streamBody();
            arm();
        });
        bodyLeft_ = h.length;
        bodyTotal_ = h.length;
        inBody_ = bodyLeft_ > 0;
        if (inBody_)
            bodyClock_.start();
        return false;
    }
    if (h.length > limits_.maxOtherBodyBytes) {
        pending_.pop_back();
        refuse(413);
        return false;
    }
    bodyLeft_ = h.length;
    bodyTotal_ = h.length;
    inBody_ = bodyLeft_ > 0;
    if (inBody_)
        bodyClock_.start();
    else
        handOn(pending_.back());
    return true;
}

void ConnectionGuard::bodyBytes(qint64 n)
{
    bodyLeft_ -= n;
    if (bodyLeft_ == 0)
        inBody_ = false;
}

qint64 ConnectionGuard::bodyDeadlineMs() const
{
    const qint64 elapsed = bodyClock_.elapsed();
    qint64 left = limits_.idleTimeoutMs - lastArrival_.elapsed();
    qint64 whole = limits_.requestTimeoutMs;
    if (limits_.minBodyBytesPerSecond > 0) {
        // As many bytes by now as the least rate asks, counted from the grace time on; and the whole body
        // within the time its size asks at that rate (a large upload on a slow line is no attack).
        const qint64 received = bodyTotal_ - bodyLeft_;
        left = std::min(left, limits_.bodyGraceMs + received * 1000 / limits_.minBodyBytesPerSecond + 1 - elapsed);
        whole = std::max(whole, limits_.bodyGraceMs + bodyTotal_ * 1000 / limits_.minBodyBytesPerSecond);
    }
    return std::min(left, whole - elapsed);
}

void ConnectionGuard::arm()
{
    if (refused_ || closing_)
        return;
    qint64 ms;
    if (inBody_)
        ms = bodyDeadlineMs();
    else if (sending_ || socket_->bytesToWrite() > 0)
        ms = limits_.idleTimeoutMs - sendClock_.elapsed();
    else if (!pending_.empty())
        ms = limits_.answerTimeoutMs - pending_.front().started.elapsed();
    else if (!head_.isEmpty() || blank_ > 0)
        ms = std::min(limits_.headTimeoutMs - headClock_.elapsed(), limits_.idleTimeoutMs - lastArrival_.elapsed());
    else
        ms = limits_.idleTimeoutMs - lastArrival_.elapsed();
    deadline_.start(int(std::clamp<qint64>(ms, 0, 24 * 3600 * 1000)));
}

void ConnectionGuard::deadlinePassed()
{
    if (refused_ || closing_) {
        // The answer had its time to go.
        socket_->abort();
        return;
    }
    if (inBody_) {
        if (bodyDeadlineMs() > 0)
            return arm();
        return refuse(408);
    }
    if (sending_ || socket_->bytesToWrite() > 0) {
        if (limits_.idleTimeoutMs - sendClock_.elapsed() > 0)
            return arm();
        // The client takes nothing of its answer: the line tells how far it got.
        if (sending_)
            logRequest(&pending_.front().head, 408, sentOfAnswer_, pending_.front().started.elapsed());
        pending_.clear();
        refused_ = true;
        release(false);
        socket_->abort();
        return;
    }
    if (!pending_.empty()) {
        if (limits_.answerTimeoutMs - pending_.front().started.elapsed() > 0)
            return arm();
        current_ = pending_.front().head;
        haveCurrent_ = true;
        return refuse(503);
    }
    if (!head_.isEmpty() || blank_ > 0) {
        if (std::min(limits_.headTimeoutMs - headClock_.elapsed(), limits_.idleTimeoutMs - lastArrival_.elapsed()) > 0)
            return arm();
        // Nothing but empty lines is no request: closed as an idle connection is.
        if (head_.isEmpty()) {
            refused_ = true;
            release(false);
            socket_->abort();
            return;
        }
        return refuse(408);
    }
    if (limits_.idleTimeoutMs - lastArrival_.elapsed() > 0)
        return arm();
    // Idle between requests: no request, no line.
    refused_ = true;
    release(false);
    socket_->abort();
}

void ConnectionGuard::answer(quint64 request, Answer a)
{
    if (refused_ || closing_)
        return;
    for (Pending& p : pending_)
        if (p.id == request) {
            p.answer = std::move(a);
            break;
        }
    writeReady();
    arm();
}

void ConnectionGuard::answerDone(Pending& p, qint64 bytes, int status)
{
    logRequest(&p.head, status, bytes, p.started.isValid() ? p.started.elapsed() : 0);
    const bool close = p.head.close || p.id == taken_;
    pending_.pop_front();
    sentOfAnswer_ = 0;
    since_.start();
    lastArrival_.start();
    if (close) {
        closing_ = true;
        pending_.clear();
        closeGently();
        return;
    }
    // A request sent ahead may be read now that this one is answered.
    if (socket_->bytesAvailable() > 0)
        readLater();
}

void ConnectionGuard::logRequest(const RequestHead* head, int status, qint64 bytes, qint64 ms)
{
    if (!hooks_)
        return;
    if (!head || head->method.isEmpty()) {
        if (hooks_->headless)
            hooks_->headless(status);
        return;
    }
    if (!hooks_->log)
        return;
    AccessEntry e;
    e.peer = head ? clientOf(peer_, *head, limits_.trustedProxies) : peer_;
    e.status = status;
    e.bytes = bytes;
    e.ms = ms;
    if (head && !head->method.isEmpty()) {
        e.method = head->method;
        e.route = head->route();
    } else {
        e.route = QByteArrayLiteral("-");
    }
    hooks_->log(e);
}

void ConnectionGuard::refuse(int status, const QByteArray& html, bool logged)
{
    if (refused_)
        return;
    refused_ = true;
    sending_.reset();
    delete writable_;
    writable_ = nullptr;
    if (sinkDone_)
        bodyBrokeOff();
    // Nothing more of this connection is read as a request; what it still sends is dropped.
    QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
    socket_->setReadBufferSize(0);
    socket_->skip(socket_->bytesAvailable());
    qint64 drained = 0;
    connect(socket_, &QIODevice::readyRead, this, [this, drained]() mutable {
        drained += socket_->skip(socket_->bytesAvailable());
        // A client that goes on sending a refused body is cut off.
        if (drained > limits_.maxHeadBytes * 64)
            socket_->abort();
    });
    const QByteArray body = html.isEmpty() ? errorHtml(status) : html;
    const QByteArray bytes =
        answerHead(status, QByteArrayLiteral("text/html; charset=utf-8"), body.size(), true) + body;
    socket_->write(bytes);
    if (logged)
        logRequest(haveCurrent_ ? &current_ : nullptr, status, bytes.size(),
                   headClock_.isValid() ? headClock_.elapsed() : 0);
    pending_.clear();
    closeGently();
}

void ConnectionGuard::closeGently()
{
    // A refused or last answer frees its place at once; where too many of an address linger already, it
    // is cut off instead of given time.
    const bool linger = release(true);
    // The answer goes first, then our side is shut while the rest of the client's bytes are
    // read and dropped, so the client sees the answer instead of a reset.
    if (!refused_) {
        QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
        connect(socket_, &QIODevice::readyRead, this, [this] { socket_->skip(socket_->bytesAvailable()); });
    }
    auto* s = socket_;
    if (qobject_cast<QSslSocket*>(s)) {
        s->disconnectFromHost();
    } else {
        auto halfClose = [s] {
            if (s->bytesToWrite() == 0 && s->state() == QAbstractSocket::ConnectedState)
                ::shutdown(int(s->socketDescriptor()), SHUT_WR);
        };
        connect(s, &QIODevice::bytesWritten, this, halfClose);
        s->flush();
        halfClose();
    }
    if (!linger) {
        s->abort();
        return;
    }
    deadline_.start(limits_.lingerMs);
}

}  // namespace zep::site

/*
 * Stands between the sockets and the HTTP server and limits the time, memory and connections a
 * client can use. GuardedTcpServer counts the sockets it accepts and gives each a ConnectionGuard,
 * which peeks at arriving bytes, finds the requests in them and queues an entry for each. A hook
 * may take a request over, and the guard then reads its body into a file itself; other bodies are
 * left to the server and only counted. Answers come back by request id and leave in the order of
 * the requests. A refusal sends one error page, drops further input and closes.
 */
#include "site/guard.h"

#include "site/pages.h"

#include <sys/socket.h>
#include <QFile>
#include <QSslSocket>
#include <QTcpSocket>

namespace zep::site {

namespace {

// What a connection reads of a taken-over body at a time, and what it keeps buffered: memory does not grow
// with the uploads in flight.
constexpr qint64 kBodyBlock = 64 * 1024;
// One read from a file being sent; sendFileChunk stops reading once four of these, 256 KiB, wait
// in the socket.
constexpr qint64 kSendBlock = 64 * 1024;
constexpr int kRateTickMs = 250;

const char* reasonOf(int status)
{
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

// Has a sentence for each status the guard itself refuses with, except 400, which takes the
// default one.
QString messageOf(int status)
{
    switch (status) {
        case 408:
            return QStringLiteral("İstek zamanında tamamlanmadı.");
        case 411:
            return QStringLiteral("Gönderimin uzunluğu bildirilmedi.");
        case 413:
            return QStringLiteral("Gönderilen dosya izin verilen boyutu aşıyor.");
        case 431:
            return QStringLiteral("İstek başlığı çok uzun.");
        case 503:
            return QStringLiteral("Sunucu şu anda çok meşgul. Lütfen daha sonra tekrar deneyiniz.");
        default:
            return QStringLiteral("İstek anlaşılamadı.");
    }
}

// Each line in extra must end with its own line break, because the empty line that closes the head
// follows directly.
QByteArray answerHead(int status, const QByteArray& contentType, qint64 length, bool close,
                      const QByteArray& extra = {})
{
    return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reasonOf(status) +
           QByteArrayLiteral("\r\nContent-Type: ") + contentType + QByteArrayLiteral("\r\nContent-Length: ") +
           QByteArray::number(length) +
           QByteArrayLiteral("\r\nCache-Control: no-store, no-cache\r\nPragma: no-cache\r\n") +
           (close ? QByteArrayLiteral("Connection: close\r\n") : QByteArray()) + extra + QByteArrayLiteral("\r\n");
}

}  // namespace

QByteArray errorHtml(int status)
{
    return errorPage(status, messageOf(status)).html();
}

// Names are compared exactly, which works because readRequestHead stores them in lower case. The
// first of repeated fields wins, and a missing field looks the same as an empty one.
QByteArray RequestHead::field(const QByteArray& lowerName) const
{
    for (const auto& f : fields)
        if (f.first == lowerName)
            return f.second;
    return {};
}

// The query is cut off before logging: "/list?name=x" gives "/list". Control characters, spaces
// and bytes outside ASCII become '?', so a target cannot break up a log line.
QByteArray RequestHead::route() const
{
    QByteArray r = target;
    const qsizetype q = r.indexOf('?');
    if (q >= 0)
        r.truncate(q);
    // The log shows a route, never what a stranger chose to write into it beyond a sane length.
    r.truncate(120);
    for (char& c : r)
        if (uchar(c) < 0x21 || uchar(c) >= 0x7f)
            c = '?';
    return r;
}

// The forwarded field counts only when the peer is a listed proxy, since any client can send one.
// The last entry is taken because the nearest proxy appends it, while earlier ones may come from
// the client. The tolerant comparison lets an IPv4 proxy match when it shows up as an IPv4-mapped
// IPv6 address. An entry that does not parse falls back to the peer.
QHostAddress clientOf(const QHostAddress& peer, const RequestHead& head, const QList<QHostAddress>& trustedProxies)
{
    bool trusted = false;
    for (const QHostAddress& p : trustedProxies)
        if (p.isEqual(peer, QHostAddress::TolerantConversion))
            trusted = true;
    if (!trusted)
        return peer;
    const QByteArray forwarded = head.field("x-forwarded-for");
    const QHostAddress client(QString::fromLatin1(forwarded.mid(forwarded.lastIndexOf(',') + 1).trimmed()));
    return client.isNull() ? peer : client;
}

// The socket is the parent, so the guard is deleted with it. An idle connection is aborted without
// a word, while a head or body that takes too long is answered with 408.
ConnectionGuard::ConnectionGuard(QTcpSocket* socket, const GuardLimits& limits, const GuardHooks* hooks)
    : QObject(socket), socket_(socket), peer_(socket->peerAddress()), limits_(limits), hooks_(hooks)
{
    idle_.setSingleShot(true);
    idle_.setInterval(limits_.idleTimeoutMs);
    connect(&idle_, &QTimer::timeout, socket_, &QTcpSocket::abort);
    head_timer_.setSingleShot(true);
    head_timer_.setInterval(limits_.headTimeoutMs);
    connect(&head_timer_, &QTimer::timeout, this, [this] { refuse(408); });
    request_.setSingleShot(true);
    request_.setInterval(limits_.requestTimeoutMs);
    connect(&request_, &QTimer::timeout, this, [this] { refuse(408); });
    rate_.setInterval(kRateTickMs);
    connect(&rate_, &QTimer::timeout, this, &ConnectionGuard::bodyTick);
    // Connected before the HTTP server connects its own reader, so this runs first on every arrival.
    connect(socket_, &QIODevice::readyRead, this, &ConnectionGuard::bytesArrived);
    // Drives file downloads: whenever the socket has sent something, more of the file is read.
    connect(socket_, &QIODevice::bytesWritten, this, [this] {
        if (sending_)
            sendFileChunk();
        // A long download to a slow client is no idle connection.
        if (!refused_ && !closing_)
            idle_.start();
    });
    connect(socket_, &QAbstractSocket::disconnected, this, [this] {
        if (taken_ && bodyLeft_ > 0)
            bodyBrokeOff();
    });
    idle_.start();
    since_.start();
}

// True between requests or partway through a head, when nothing is owed to the client.
// incomingConnection drops only such connections to make room.
bool ConnectionGuard::waitingForHead() const
{
    return !refused_ && !closing_ && !taken_ && !inBody_ && pending_.empty() && !sending_;
}

// An upload still open when the socket goes away is reported as failed, after its file object has
// been released.
ConnectionGuard::~ConnectionGuard()
{
    if (sinkDone_) {
        auto done = std::move(sinkDone_);
        sinkDone_ = nullptr;
        sink_.reset();
        done(false);
    }
}

void ConnectionGuard::bytesArrived()
{
    if (refused_ || closing_)
        return;
    idle_.start();
    // Peeking leaves the bytes for the HTTP server to read. pos walks through this copy, which may
    // hold the end of one request and the start of the next.
    const QByteArray chunk = socket_->peek(socket_->bytesAvailable());
    qsizetype pos = 0;
    while (pos < chunk.size() && !refused_ && !taken_) {
        // Counted only to find where the next head begins.
        if (inBody_) {
            const qint64 take = std::min<qint64>(bodyLeft_, chunk.size() - pos);
            bodyBytes(take);
            pos += take;
            continue;
        }
        if (head_.isEmpty()) {
            // Empty lines before a request line are skipped, as HTTP allows (some clients end a body with one).
            while (pos < chunk.size() && (chunk[pos] == '\r' || chunk[pos] == '\n'))
                ++pos;
            if (pos == chunk.size())
                break;
            // The whole head within its time, however the bytes trickle in.
            headClock_.start();
            head_timer_.start();
        }
        const qsizetype before = head_.size();
        head_.append(chunk.constData() + pos, chunk.size() - pos);
        // The end mark can be split between arrivals, so the search starts three bytes back: with
        // 100 bytes held and "\r\n\r" at 97 to 99, a '\n' arriving now is found from 97.
        const qsizetype end = head_.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
        if (end < 0) {
            if (head_.size() > limits_.maxHeadBytes)
                refuse(431);
            pos = chunk.size();
            continue;
        }
        // A head that arrives complete does not pass the length check above, so it is measured
        // here.
        if (end > limits_.maxHeadBytes) {
            refuse(431);
            break;
        }
        // Steps over only this chunk's share of the head: with before 100 and end 97 that is 97 +
        // 4 - 100 = 1 byte. What follows is a body or another head.
        pos += end + 4 - before;
        head_.truncate(end);
        head_timer_.stop();
        if (!takeHead(pos))
            break;
        head_.clear();
    }
    // While the server works on an answer the client rightly waits in silence.
    if (!pending_.empty())
        idle_.stop();
}

// Counts both kinds of body. At zero the limits on body time and speed end, and the next byte
// belongs to a new request.
void ConnectionGuard::bodyBytes(qint64 n)
{
    bodyLeft_ -= n;
    if (bodyLeft_ == 0) {
        inBody_ = false;
        request_.stop();
        rate_.stop();
    }
}

// Takes the head without its closing empty line; splitting at '\n' and trimming also removes the
// '\r'. A nonzero refuse is the status to answer with, and head is then only partly filled.
HeadRead readRequestHead(const QByteArray& bytes)
{
    HeadRead out;
    RequestHead& h = out.head;
    const QList<QByteArray> lines = bytes.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].toUpper().startsWith("HTTP/1.")) {
        out.refuse = 400;
        return out;
    }
    h.method = requestLine[0].toUpper();
    h.target = requestLine[1];
    h.version = requestLine[2].toUpper();
    // An HTTP/1.0 connection closes after its answer; no field read below turns that back.
    h.close = h.version == "HTTP/1.0";
    std::optional<qint64> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        h.fields.append({name, value});
        if (name == "transfer-encoding") {
            // A body without a declared length could be endless: the program always declares it.
            out.refuse = 411;
            return out;
        }
        if (name == "connection") {
            for (const QByteArray& token : value.split(','))
                if (token.trimmed().toLower() == "close")
                    h.close = true;
        }
        if (name == "content-length") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            // toLongLong accepts a leading plus sign, so that is turned down separately. Repeated
            // lengths must agree: 10 and 10 pass, 10 and 12 give 400, since they would place the
            // next request differently.
            if (!ok || n < 0 || value.isEmpty() || value.front() == '+' || (length && *length != n)) {
                out.refuse = 400;
                return out;
            }
            length = n;
        }
    }
    // POST and PUT must declare a length, even if it is 0; other methods without one count as
    // having no body.
    if (!length && (h.method == "POST" || h.method == "PUT")) {
        out.refuse = 411;
        return out;
    }
    h.length = length.value_or(0);
    return out;
}

// Decides what happens to a complete head. True lets bytesArrived go on scanning, with the body
// left to the server; false stops it, because the request was refused or taken over.
bool ConnectionGuard::takeHead(qsizetype)
{
    HeadRead read = readRequestHead(head_);
    if (read.refuse) {
        refuse(read.refuse);
        return false;
    }
    RequestHead h = std::move(read.head);
    if (h.length > limits_.maxBodyBytes) {
        // Set before refusing, so that logRefusal can name the method and the route.
        current_ = h;
        haveCurrent_ = true;
        refuse(413);
        return false;
    }
    current_ = h;
    haveCurrent_ = true;

    // Queued in order of arrival, which is the order the answers must keep. The copied clock
    // started with the head's first byte, so the logged time includes receiving the request.
    Pending p;
    p.id = nextId_++;
    p.head = h;
    p.started = headClock_;
    pending_.push_back(p);
    if (hooks_ && hooks_->takeOver && hooks_->takeOver(this, h)) {
        // The hook may have refused the request itself, and then the connection is already on its
        // way to closing.
        if (refused_)
            return false;
        // A taken-over request is the last one of its connection: answerDone closes after it, so
        // nothing behind its body is parsed.
        taken_ = p.id;
        pending_.back().claimed = true;
        // From here this connection's bytes are the guard's alone: the HTTP server has seen none of this
        // request (what it read of the head inside its transaction goes back), and reads nothing more.
        QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
        if (socket_->isTransactionStarted())
            socket_->rollbackTransaction();
        // The head is still in the socket because it was only peeked at. It is skipped here with
        // any empty lines before it, so that the next read starts at the body.
        const QByteArray buffered = socket_->peek(socket_->bytesAvailable());
        qsizetype start = 0;
        while (start < buffered.size() && (buffered[start] == '\r' || buffered[start] == '\n'))
            ++start;
        const qsizetype end = buffered.indexOf("\r\n\r\n", start);
        socket_->skip(end < 0 ? buffered.size() : end + 4);
        // When this buffer is full the socket stops reading and TCP holds the sender back until
        // streamBody makes room.
        socket_->setReadBufferSize(kBodyBlock);
        connect(socket_, &QIODevice::readyRead, this, [this] {
            idle_.start();
            streamBody();
        });
        bodyLeft_ = h.length;
        bodyTotal_ = h.length;
        inBody_ = bodyLeft_ > 0;
        idle_.stop();
        if (inBody_) {
            bodyClock_.start();
            request_.start();
            rate_.start();
        }
        return false;
    }
    // A request that no hook took has a body limit of its own. Its entry is removed again because
    // the refusal is its answer.
    if (h.length > limits_.maxOtherBodyBytes) {
        pending_.pop_back();
        refuse(413);
        return false;
    }
    bodyLeft_ = h.length;
    bodyTotal_ = h.length;
    inBody_ = bodyLeft_ > 0;
    if (inBody_) {
        bodyClock_.start();
        request_.start();
        rate_.start();
    }
    return true;
}

void ConnectionGuard::bodyTick()
{
    if (!inBody_ || refused_) {
        rate_.stop();
        return;
    }
    // The grace time is taken off the clock, but bytes received during it count. With 5000 ms of
    // grace and a minimum of 1000 bytes a second, 10000 bytes must be there after 15000 ms.
    // Multiplying by 1000 avoids the rounding of a division.
    const qint64 elapsed = bodyClock_.elapsed() - limits_.bodyGraceMs;
    if (elapsed <= 0)
        return;
    const qint64 received = bodyTotal_ - bodyLeft_;
    if (received * 1000 < limits_.minBodyBytesPerSecond * elapsed)
        refuse(408);
}

// Gives a taken-over body its file and callback. Bytes that came earlier are still in the socket,
// since streamBody does nothing without a file, so it runs at once; an empty body is finished
// right here. If the client has already left, its disconnect signal has passed and the break must
// be reported now.
void ConnectionGuard::receiveBody(std::unique_ptr<QFile> file, std::function<void(bool)> done)
{
    sink_ = std::move(file);
    sinkDone_ = std::move(done);
    streamBody();
    if (sinkDone_ && bodyLeft_ > 0 && socket_->state() != QAbstractSocket::ConnectedState)
        bodyBrokeOff();
}

void ConnectionGuard::streamBody()
{
    if (!sink_ || refused_)
        return;
    while (bodyLeft_ > 0 && socket_->bytesAvailable() > 0) {
        // Never reads past the end of the body, even if the client has sent more.
        const QByteArray block = socket_->read(std::min(kBodyBlock, bodyLeft_));
        if (block.isEmpty())
            break;
        // A short write, as on a full disk, ends the upload as failed.
        if (sink_->write(block) != block.size()) {
            bodyBrokeOff();
            return;
        }
        bodyBytes(block.size());
    }
    // The file is closed before the callback runs, and the callback learns whether the flush
    // worked. It is moved out first, so that the guard no longer shows an upload in progress
    // during the call.
    if (bodyLeft_ == 0 && sinkDone_) {
        const bool flushed = sink_->flush();
        sink_->close();
        sink_.reset();
        auto done = std::move(sinkDone_);
        sinkDone_ = nullptr;
        done(flushed);
    }
}

// Ends an upload as failed. Since sinkDone_ is emptied before the call, a later disconnect,
// refusal or destruction does not report it again.
void ConnectionGuard::bodyBrokeOff()
{
    inBody_ = false;
    rate_.stop();
    request_.stop();
    if (sinkDone_) {
        sink_.reset();
        auto done = std::move(sinkDone_);
        sinkDone_ = nullptr;
        done(false);
    }
}

// Gives the id of the oldest unclaimed request, which answer takes later. Taken-over requests are
// claimed already and passed over; 0 means there is none.
quint64 ConnectionGuard::takeNextRequest()
{
    for (Pending& p : pending_)
        if (!p.claimed) {
            p.claimed = true;
            return p.id;
        }
    return 0;
}

// Answers may come in any order: each is stored with its request and waits until those before it
// are sent. One with an unknown id is dropped.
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
}

// Sends from the front only, because an HTTP/1.1 client matches answers to requests by their
// order. A file interrupts the loop; sendFileChunk calls back here after its last block.
void ConnectionGuard::writeReady()
{
    while (!pending_.empty() && pending_.front().answer && !sending_ && !closing_ && !refused_) {
        Pending& p = pending_.front();
        Answer& a = *p.answer;
        const bool close = p.head.close || p.id == taken_;
        if (!a.file.isEmpty()) {
            auto file = std::make_unique<QFile>(a.file);
            if (file->open(QIODevice::ReadOnly)) {
                const QByteArray head =
                    answerHead(a.status, QByteArrayLiteral("application/octet-stream"), file->size(), close);
                socket_->write(head);
                sentOfAnswer_ = head.size();
                sending_ = std::move(file);
                sendFileChunk();
                return;
            }
            // A file that cannot be opened becomes a 404 page, sent the ordinary way below.
            a.status = 404;
            a.contentType = QByteArrayLiteral("text/html; charset=utf-8");
            a.body = notFoundPage().html();
            a.file.clear();
        }
        const QByteArray bytes = answerHead(a.status, a.contentType, a.body.size(), close, a.extraHeaders) + a.body;
        socket_->write(bytes);
        // This removes p from the queue, so neither p nor a may be used afterwards.
        answerDone(p, bytes.size());
    }
}

// Tops up the socket and returns, so a large file is never held in memory whole; bytesWritten
// brings it back here for more.
void ConnectionGuard::sendFileChunk()
{
    if (!sending_)
        return;
    while (socket_->bytesToWrite() < 4 * kSendBlock && !sending_->atEnd()) {
        const QByteArray block = sending_->read(kSendBlock);
        if (block.isEmpty())
            break;
        socket_->write(block);
        sentOfAnswer_ += block.size();
    }
    // The last block has been handed to the socket by now, though the client may not have received
    // it yet.
    if (sending_->atEnd()) {
        sending_.reset();
        answerDone(pending_.front(), sentOfAnswer_);
        writeReady();
    }
}

void ConnectionGuard::answerDone(Pending& p, qint64 bytes)
{
    if (hooks_ && hooks_->log)
        hooks_->log({clientOf(peer_, p.head, limits_.trustedProxies), p.head.method, p.head.route(),
                     p.answer ? p.answer->status : 0, bytes, p.started.isValid() ? p.started.elapsed() : 0});
    // Must be worked out before pop_front destroys p.
    const bool close = p.head.close || p.id == taken_;
    pending_.pop_front();
    since_.start();
    if (close) {
        closing_ = true;
        closeGently(5000);
    } else if (pending_.empty()) {
        idle_.start();
    }
}

// Without a head that could be read there is no method, and the entry shows the socket's own peer
// and "-" as the route.
void ConnectionGuard::logRefusal(int status, qint64 bytes)
{
    if (!hooks_ || !hooks_->log)
        return;
    AccessEntry e;
    e.peer = haveCurrent_ ? clientOf(peer_, current_, limits_.trustedProxies) : peer_;
    e.status = status;
    e.bytes = bytes;
    if (haveCurrent_) {
        e.method = current_.method;
        e.route = current_.route();
    } else {
        e.route = QByteArrayLiteral("-");
    }
    e.ms = headClock_.isValid() ? headClock_.elapsed() : 0;
    hooks_->log(e);
}

void ConnectionGuard::refuse(int status, const QByteArray& html)
{
    if (refused_)
        return;
    // Set before anything else, so that the upload callback run by bodyBrokeOff cannot answer or
    // refuse a second time. Only the first refusal takes effect.
    refused_ = true;
    request_.stop();
    head_timer_.stop();
    rate_.stop();
    sending_.reset();
    if (sinkDone_)
        bodyBrokeOff();
    // Nobody else reads this connection from here on; what the server holds of it is dropped.
    QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
    if (socket_->isTransactionStarted())
        socket_->commitTransaction();
    socket_->setReadBufferSize(0);
    socket_->skip(socket_->bytesAvailable());
    // The count lives in the lambda and adds up over all arrivals. With a maxHeadBytes of 16384
    // the cut comes beyond 1 MiB.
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
    logRefusal(status, bytes.size());
    closeGently(5000);
}

void ConnectionGuard::closeGently(int abortAfterMs)
{
    // The answer goes first, then our side is shut while the rest of the client's bytes are
    // read and dropped, so the client sees the answer instead of a reset.
    idle_.stop();
    // After a refusal the counting reader set up there stays in place; otherwise a plain one
    // replaces the current readers.
    if (!refused_) {
        QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
        connect(socket_, &QIODevice::readyRead, this, [this] { socket_->skip(socket_->bytesAvailable()); });
    }
    auto* s = socket_;
    // With TLS, disconnectFromHost sends what is still waiting before it closes, so the half close
    // below is for plain sockets only.
    if (qobject_cast<QSslSocket*>(s)) {
        s->disconnectFromHost();
    } else {
        // Shuts only the sending side, and only when nothing is left to send. It runs after each
        // write and once directly, because the flush may already have emptied the buffer.
        auto halfClose = [s] {
            if (s->bytesToWrite() == 0 && s->state() == QAbstractSocket::ConnectedState)
                ::shutdown(int(s->socketDescriptor()), SHUT_WR);
        };
        connect(s, &QIODevice::bytesWritten, this, halfClose);
        connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater, Qt::UniqueConnection);
        s->flush();
        halfClose();
    }
    // For a client that keeps its side open. The timer is bound to the socket, so it does nothing
    // if the socket is gone by then.
    QTimer::singleShot(abortAfterMs, s, &QTcpSocket::abort);
}

GuardedTcpServer::GuardedTcpServer(const GuardLimits& limits, std::optional<QSslConfiguration> tls,
                                   const GuardHooks* hooks, QObject* parent)
    : QTcpServer(parent), limits_(limits), tls_(std::move(tls)), hooks_(hooks)
{}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket* socket;
    if (tls_) {
        auto* ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(descriptor)) {
            delete ssl;
            return;
        }
        ssl->setSslConfiguration(*tls_);
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    ++open_;
    const QHostAddress peer = socket->peerAddress();
    const int fromPeer = ++perAddress_[peer];
    // Counted down on destruction, however the connection ended. The address is captured because
    // the destroyed socket can no longer be asked for it.
    connect(socket, &QObject::destroyed, this, [this, peer] {
        --open_;
        auto it = perAddress_.find(peer);
        if (it != perAddress_.end() && --it.value() <= 0)
            perAddress_.erase(it);
    });
    auto* guard = new ConnectionGuard(socket, limits_, hooks_);
    // With a maximum of 100, the 101st connection comes here. If its address is already over its
    // own share it pushes nobody out and is refused below.
    if (open_ > limits_.maxConnections && fromPeer <= limits_.maxPerAddress) {
        // Every place is taken: the connection that has waited longest for a head of its own (idle, or
        // trickling one in) makes room, so that slow clients cannot keep everyone else out.
        ConnectionGuard* longest = nullptr;
        for (QTcpSocket* other : findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
            auto* g = other->findChild<ConnectionGuard*>(QString(), Qt::FindDirectChildrenOnly);
            if (g && g != guard && g->waitingForHead() && (!longest || g->waitingMs() > longest->waitingMs()))
                longest = g;
        }
        if (longest) {
            QTcpSocket* victim = longest->socket();
            victim->abort();
            victim->deleteLater();
            addPendingConnection(socket);
            return;
        }
    }
    if (open_ > limits_.maxConnections || fromPeer > limits_.maxPerAddress) {
        // Too many at once (or from one address): this one is answered and closed before the server takes it.
        guard->refuse(503);
        // This socket is not handed to the server, so it has to see to its own deletion.
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    addPendingConnection(socket);
}

}  // namespace zep::site

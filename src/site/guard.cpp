#include "site/guard.h"

#include "site/pages.h"

#include <sys/socket.h>
#include <QSslSocket>
#include <QTcpSocket>

namespace zep::site {

namespace {

const char* reasonOf(int status)
{
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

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

QByteArray rawAnswer(int status)
{
    const QByteArray body = errorPage(status, messageOf(status)).html();
    return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reasonOf(status) +
           QByteArrayLiteral("\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ") +
           QByteArray::number(body.size()) +
           QByteArrayLiteral("\r\nCache-Control: no-store, no-cache\r\nConnection: close\r\n\r\n") + body;
}

}  // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, const GuardLimits& limits)
    : QObject(socket), socket_(socket), limits_(limits)
{
    idle_.setSingleShot(true);
    idle_.setInterval(limits_.idleTimeoutMs);
    connect(&idle_, &QTimer::timeout, socket_, &QTcpSocket::abort);
    request_.setSingleShot(true);
    request_.setInterval(limits_.requestTimeoutMs);
    connect(&request_, &QTimer::timeout, this, [this] { refuse(408, {}); });
    // Connected before the HTTP server connects its own reader, so this runs first on every arrival.
    connect(socket_, &QIODevice::readyRead, this, &ConnectionGuard::bytesArrived);
    // A long download to a slow client is no idle connection.
    connect(socket_, &QIODevice::bytesWritten, this, [this] {
        if (!refused_)
            idle_.start();
    });
    idle_.start();
}

void ConnectionGuard::bytesArrived()
{
    if (refused_)
        return;
    idle_.start();
    const QByteArray chunk = socket_->peek(socket_->bytesAvailable());
    qsizetype pos = 0;
    while (pos < chunk.size() && !refused_) {
        if (inBody_) {
            const qint64 take = std::min<qint64>(bodyLeft_, chunk.size() - pos);
            bodyLeft_ -= take;
            pos += take;
            if (bodyLeft_ == 0) {
                inBody_ = false;
                request_.stop();
            }
            continue;
        }
        if (head_.isEmpty()) {
            // Empty lines before a request line are skipped, as HTTP allows (some clients end a body with one).
            while (pos < chunk.size() && (chunk[pos] == '\r' || chunk[pos] == '\n'))
                ++pos;
            if (pos == chunk.size())
                break;
            request_.start();
        }
        const qsizetype before = head_.size();
        head_.append(chunk.constData() + pos, chunk.size() - pos);
        const qsizetype end = head_.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
        if (end < 0) {
            if (head_.size() > limits_.maxHeadBytes)
                refuse(431, {});
            pos = chunk.size();
            continue;
        }
        if (end > limits_.maxHeadBytes) {
            refuse(431, {});
            break;
        }
        pos += end + 4 - before;
        head_.truncate(end);
        if (!takeHead())
            break;
        head_.clear();
    }
}

bool ConnectionGuard::takeHead()
{
    const QList<QByteArray> lines = head_.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3) {
        refuse(400, {});
        return false;
    }
    std::optional<qint64> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding") {
            // A body without a declared length could be endless: the program always declares it.
            refuse(411, {});
            return false;
        }
        if (name == "content-length") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (!ok || n < 0 || value.isEmpty() || value.front() == '+' || (length && *length != n)) {
                refuse(400, {});
                return false;
            }
            length = n;
        }
    }
    const QByteArray method = requestLine.first().toUpper();
    if (!length && (method == "POST" || method == "PUT")) {
        refuse(411, {});
        return false;
    }
    const qint64 body = length.value_or(0);
    if (body > limits_.maxBodyBytes) {
        refuse(413, {});
        return false;
    }
    bodyLeft_ = body;
    inBody_ = body > 0;
    if (!inBody_)
        request_.stop();
    return true;
}

void ConnectionGuard::refuse(int status, const QByteArray&)
{
    if (refused_)
        return;
    refused_ = true;
    request_.stop();
    // Nobody else reads this connection from here on; what the server holds of it is dropped.
    QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
    if (socket_->isTransactionStarted())
        socket_->commitTransaction();
    socket_->skip(socket_->bytesAvailable());
    qint64 drained = 0;
    connect(socket_, &QIODevice::readyRead, this, [this, drained]() mutable {
        drained += socket_->skip(socket_->bytesAvailable());
        // A client that goes on sending a refused body is cut off.
        if (drained > limits_.maxHeadBytes * 64)
            socket_->abort();
    });
    socket_->write(rawAnswer(status));
    // The answer goes first, then our side is shut while the rest of the client's bytes are
    // read and dropped, so the client sees the answer instead of a reset.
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
    idle_.stop();
    QTimer::singleShot(5000, s, &QTcpSocket::abort);
}

GuardedTcpServer::GuardedTcpServer(const GuardLimits& limits, std::optional<QSslConfiguration> tls, QObject* parent)
    : QTcpServer(parent), limits_(limits), tls_(std::move(tls))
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
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    auto* guard = new ConnectionGuard(socket, limits_);
    if (open_ > limits_.maxConnections) {
        // Too many at once: this one is answered and closed before the server takes it.
        guard->refuse(503, {});
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    addPendingConnection(socket);
}

}  // namespace zep::site

/*
 * Collects the bytes of each connection in pending_ until a whole request is there, records it,
 * announces it and answers it. Everything is driven by socket signals, so nothing moves unless the
 * test's event loop runs. An answer comes from the page set for the path, else from the handler,
 * else it is a 404.
 */
#include "support/httpserver.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace zep::test {

QByteArray HttpServer::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray HttpServer::Request::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QByteArray HttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpServer::HttpServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so all are taken.
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            pending_.insert(s, {});
            connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                pending_.remove(s);
                // The socket is still emitting this signal, so it must not be deleted at once.
                s->deleteLater();
            });
        }
    });
}

HttpServer::~HttpServer() = default;

bool HttpServer::start()
{
    return server_->listen(QHostAddress::LocalHost, 0);
}

void HttpServer::close()
{
    server_->close();
}

quint16 HttpServer::port() const
{
    return server_->serverPort();
}

QString HttpServer::base() const
{
    // Needs a successful start() first: while the server is not listening the port is 0.
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QByteArray HttpServer::htmlPage(const QString& title, const QString& body)
{
    // Title and body go in unescaped, so they may hold markup and the caller must escape a literal
    // "<" or "&".
    return QByteArrayLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>") + title.toUtf8() +
           QByteArrayLiteral("</title></head>\r\n<body>") + body.toUtf8() + QByteArrayLiteral("</body></html>\r\n");
}

void HttpServer::setPage(const QString& path, const QString& title, const QString& body)
{
    Response r;
    r.body = htmlPage(title, body);
    pages_.insert(path, r);
}

void HttpServer::setResponse(const QString& path, const Response& response)
{
    pages_.insert(path, response);
}

QList<HttpServer::Request> HttpServer::requestsFor(const QString& path) const
{
    QList<Request> out;
    // Paths are compared as sent, without percent-decoding: "/a%20b" does not match "/a b".
    for (const Request& r : requests_)
        if (QString::fromUtf8(r.path()) == path)
            out.append(r);
    return out;
}

bool HttpServer::waitForRequests(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // qWait runs the event loop in short slices, which lets the server receive. Requests from
    // before the call count too, unless clearRequests() dropped them.
    while (requests_.size() < count && !deadline.hasExpired())
        QTest::qWait(10);
    return requests_.size() >= count;
}

void HttpServer::readFrom(QTcpSocket* s)
{
    // A reference into the hash. It must not be used once the signal or answer() has run, as
    // either may change pending_.
    QByteArray& buf = pending_[s];
    buf += s->readAll();
    // A head can arrive in pieces; until its blank line is there, the bytes wait for the next
    // readyRead.
    const qsizetype headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request r;
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    // value() gives an empty array for a missing part, so a malformed first line leaves method or
    // target empty.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        r.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With headEnd 100 and a Content-Length of 20, 124 bytes
    // must be there. Until then the head is parsed afresh on each arrival.
    if (buf.size() < headEnd + 4 + length)
        return;  // the body is still coming
    r.body = buf.mid(headEnd + 4, length);
    r.raw = buf.left(headEnd + 4 + length);
    buf.clear();
    requests_.append(r);
    // Recorded before and answered after the signal, so a directly connected slot finds the
    // request in requests() and can still set the page that answers it.
    emit requestReceived(r);
    answer(s, r);
}

void HttpServer::answer(QTcpSocket* s, const Request& r)
{
    Response resp;
    const QString path = QString::fromUtf8(r.path());
    if (pages_.contains(path)) {
        resp = pages_.value(path);
    } else if (handler_) {
        resp = handler_(r);
    } else {
        resp.status = 404;
        resp.body = htmlPage(QStringLiteral("404 Not Found"), QStringLiteral("Not Found"));
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + (resp.status < 400 ? " OK" : " Error") + "\r\n";
    out += "Content-Type: " + resp.contentType + "\r\n";
    // A stalled answer with a 200-byte body promises 1000200 bytes. An endless one names no
    // length, so its end is the closing of the connection.
    if (resp.stall)
        out += "Content-Length: " + QByteArray::number(resp.body.size() + 1000000) + "\r\n";
    else if (resp.endlessBytes <= 0)
        out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
    if (noCache_)
        out += "Cache-Control: no-store, no-cache, must-revalidate\r\nPragma: no-cache\r\nExpires: 0\r\n";
    // These are added to the headers above and do not replace them.
    for (const auto& h : resp.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += resp.body;
    s->write(out);
    if (resp.stall)
        return;
    if (resp.endlessBytes > 0) {
        // More filler each time the last block has gone out, up to the bound.
        auto sent = std::make_shared<qint64>(out.size());
        const qint64 bound = resp.endlessBytes;
        connect(s, &QTcpSocket::bytesWritten, s, [s, sent, bound](qint64) {
            // Waiting until the buffer is empty keeps at most one block in memory.
            if (s->bytesToWrite() > 0 || s->state() != QAbstractSocket::ConnectedState)
                return;
            if (*sent >= bound) {
                s->disconnectFromHost();
                return;
            }
            // With a bound of 100000 and 500 bytes sent first, the blocks are 65536 and then 33964
            // bytes, which meets the bound exactly.
            const qint64 n = qMin<qint64>(64 * 1024, bound - *sent);
            s->write(QByteArray(n, 'x'));
            *sent += n;
        });
        return;
    }
    // Qt closes the socket only after the buffered answer has gone out.
    s->disconnectFromHost();
}

}  // namespace zep::test

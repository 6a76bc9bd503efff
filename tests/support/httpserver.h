#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace zep::test {

// A small web server on 127.0.0.1 (a free port) that answers like the
// federation site: each configured path gets its page, every request is kept
// byte for byte. Answers carry no-cache headers and close the connection, so
// each request arrives on its own connection. Runs on the test's event loop.
class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray raw;                                    // everything received, head and body
        QByteArray method;                                 // "GET", "POST"
        QByteArray target;                                 // path and query as sent: "/db/klfile.asp?x=1"
        QList<std::pair<QByteArray, QByteArray>> headers;  // in order, as sent
        QByteArray body;

        QByteArray path() const;   // target without the query
        QByteArray query() const;  // after "?", empty when none
        // The first header of that name (case-insensitive); null when absent.
        QByteArray header(const QByteArray& name) const;
    };

    struct Response {
        int status = 200;
        QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;  // extra headers
        // Over 0: an answer without a length that goes on after the body with
        // filler until this many bytes in all have gone (then it closes), as an
        // endless page would; the bound keeps the test's run short.
        qint64 endlessBytes = 0;
        // The head promises more than the body; the rest never comes and the
        // connection stays open (until the server is closed or destroyed).
        bool stall = false;
    };

    explicit HttpServer(QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1 with a port of the system's choice.
    bool start();
    // Stops listening; connections already made are answered.
    void close();
    quint16 port() const;
    // "http://127.0.0.1:<port>": the site address to hand to the program.
    QString base() const;
    QString url(const QString& pathAndQuery) const { return base() + pathAndQuery; }

    // An HTML page with that title and body (UTF-8) for the path (no query).
    void setPage(const QString& path, const QString& title, const QString& body);
    void setResponse(const QString& path, const Response& response);
    // Answers every path that has no page of its own; without it such paths get 404.
    void setHandler(std::function<Response(const Request&)> handler) { handler_ = std::move(handler); }
    // Whether answers carry "Cache-Control: no-store, no-cache" and "Pragma: no-cache" (on by default).
    void setNoCacheHeaders(bool on) { noCache_ = on; }

    static QByteArray htmlPage(const QString& title, const QString& body);

    const QList<Request>& requests() const { return requests_; }
    // The requests of one path (without query).
    QList<Request> requestsFor(const QString& path) const;
    void clearRequests() { requests_.clear(); }
    // Runs the event loop until count requests have arrived in all; false on timeout.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestReceived(const zep::test::HttpServer::Request& request);

private:
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer* server_;
    QHash<QString, Response> pages_;
    std::function<Response(const Request&)> handler_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<Request> requests_;
    bool noCache_ = true;
};

}  // namespace zep::test

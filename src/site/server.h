#pragma once

#include "core/clock.h"
#include "site/office.h"
#include "site/records.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QSslConfiguration>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

namespace zep::site {

struct SiteOptions {
    QString officeDb;    // the office registry (host path)
    QString dataFolder;  // destek/ (the release), records/ (made files), inbox/ (uploads)
    // An upload larger than this is refused before its body is read.
    qint64 maxUploadBytes = 64ll << 20;
    // The request line and headers of one request.
    qint64 maxHeadBytes = 16 * 1024;
    // A connection that sends nothing for this long is closed (an idle keep-alive among them).
    int idleTimeoutMs = 5000;
    // The whole head of a request within this time of its first byte.
    int headTimeoutMs = 5000;
    // A body at least this fast, counted from a grace time after its head.
    qint64 minBodyBytesPerSecond = 4096;
    int bodyGraceMs = 5000;
    // One body must arrive within this time.
    int requestTimeoutMs = 10 * 60 * 1000;
    int maxConnections = 1024;
    // Connections one address may hold at once (behind a proxy: raise it for the proxy's address).
    int maxPerAddress = 16;
    // Proxies whose X-Forwarded-For names the client.
    QList<QHostAddress> trustedProxies;
    // Requests for a club's data with a wrong or missing secret one address may make within the window;
    // past them it is answered 429 until the window has passed.
    int maxFailedSecrets = 10;
    int failedSecretWindowMs = 10 * 60 * 1000;
    // Threads that read the registry and make the answers, so that the connections are served meanwhile.
    int workerThreads = 4;
    // Takes one line of the access log (no line break at its end); none: no log.
    std::function<void(const QByteArray&)> accessLog;
    // With a configuration, every connection speaks TLS.
    std::optional<QSslConfiguration> tls;
    const Clock* clock = nullptr;  // today's date of the club list; the system's when null
};

// The folders below the data folder.
QString releaseFolder(const QString& dataFolder);
QString recordsFolder(const QString& dataFolder);
QString inboxFolder(const QString& dataFolder);

// The TLS configuration of a PEM certificate chain and its private key (RSA
// or EC); none, with the reason, when either cannot be read.
std::optional<QSslConfiguration> tlsFromFiles(const QString& certificateFile, const QString& keyFile, QString* error);

class GuardedTcpServer;
class ConnectionGuard;
struct Answer;
struct RequestHead;

// The federation site: the pages the program asks for, laid out as it reads
// them, served from the office registry and the data folder. Every path is
// matched against the fixed pages (case ignored, as the federation's server
// does); no part of a request ever becomes a file name except the four digits
// of a club key and the six of a period, so nothing outside the data folder
// can be reached. Requests are guarded before they are parsed: heads and
// bodies are bounded, an upload that declares more than the cap is refused
// unread, chunked bodies are refused, idle and endless connections are closed.
class SiteServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit SiteServer(SiteOptions options, QObject* parent = nullptr);
    ~SiteServer() override;

    // Listens on the address; port 0 takes a free one. Returns the port, 0 on failure.
    quint16 start(const QHostAddress& address, quint16 port);
    quint16 port() const;
    QString errorText() const { return error_; }

    const SiteOptions& options() const { return options_; }
    const RecordsStore& records() const { return records_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Call {
        QString path;
        QString query;
        bool get = false;
        bool post = false;
        QByteArray secret;
        QHostAddress peer;
    };
    QDate today() const;
    QString resultsHtml(const Club& club) const;
    Answer answerFor(const Call& call);
    // Whether the call carries the club's secret; counts a failure against the address when not.
    bool authorized(const Call& call, const Club& club);
    bool addressBlocked(const QHostAddress& peer);
    bool takeUpload(ConnectionGuard* guard, const RequestHead& head);
    void logAccess(const struct AccessEntry& e) const;

    SiteOptions options_;
    OfficeRegistry office_;
    RecordsStore records_;
    GuardedTcpServer* tcp_ = nullptr;
    QString error_;
    QString runId_;
    QString work_;  // this run's working folder below inbox/.partial
    int runLock_ = -1;
    std::unique_ptr<struct GuardHooks> hooks_;
    QThreadPool pool_;
    QMutex failuresLock_;
    struct Failures {
        int count = 0;
        qint64 since = 0;
    };
    QHash<QHostAddress, Failures> failures_;
};

}  // namespace zep::site

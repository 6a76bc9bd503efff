#pragma once

#include "core/clock.h"
#include "site/lockout.h"
#include "site/office.h"
#include "site/quota.h"
#include "site/records.h"
#include "site/upload.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QPointer>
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
    // One body must arrive within this time, or within the time its size asks at the least rate if longer.
    int requestTimeoutMs = 10 * 60 * 1000;
    // The site's answer to a request within this time, or 503.
    int answerTimeoutMs = 2 * 60 * 1000;
    // A refused or last answer is given this long to go before the connection is cut.
    int lingerMs = 5000;
    // Connections at once; 0: as many as the process may open files, less a reserve.
    int maxConnections = 0;
    // Connections one address may hold at once (a trusted proxy is not held to it: it keeps its own).
    int maxPerAddress = 16;
    // Proxies whose X-Forwarded-For names the client.
    QList<QHostAddress> trustedProxies;
    // Wrong secrets for one club one address may send within the window; past them its wrong secrets for
    // that club are answered 429 until the window has passed (a right secret never is).
    int maxFailedSecrets = 10;
    int failedSecretWindowMs = 10 * 60 * 1000;
    int maxFailureEntries = 100000;
    // What one club may store in the inbox, and the free space the data folder keeps.
    UploadQuota quota;
    // Connections refused without a word are counted and told in one log line at most this often.
    int refusalLogIntervalMs = 10000;
    // Threads that read the registry and make the answers, so that the connections are served meanwhile.
    int workerThreads = 4;
    // Takes one line of the access log (no line break at its end), and the lines that count refused
    // connections; none: no log.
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
struct OfficeSnapshot;

// The federation site: the pages the program asks for, laid out as it reads
// them, served from the office registry and the data folder. Each connection's
// guard is its one reader of HTTP: it hands on each request that came whole and
// passed the strict reader, and sends the answers back in order. Every path is
// matched against the fixed pages (case ignored, as the federation's server
// does); no part of a request ever becomes a file name except the four digits
// of a club key and the six of a period, so nothing outside the data folder
// can be reached. Requests are guarded before they are parsed: heads and
// bodies are bounded, an upload that declares more than the cap is refused
// unread, chunked bodies are refused, idle and endless connections are closed.
class SiteServer : public QObject {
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
    const OfficeRegistry& office() const { return office_; }
    // Connections that hold a place, and the most there may be.
    int openConnections() const;
    int maxConnections() const;
    // Connections closed at accept or refused with every place taken, since the start.
    qint64 refusedConnections() const;
    // Writes the count of refused connections not yet told (before the site stops).
    void tellRefusals();
    // Requests read and not yet answered, over every connection.
    int queuedRequests() const;

private:
    struct Call {
        QString path;
        QString query;
        bool get = false;  // GET or HEAD
        QByteArray secret;
        QHostAddress peer;
    };
    enum class Access { Granted, Unauthorized, Locked };
    QDate today() const;
    QString resultsHtml(const Club& club) const;
    Answer answerFor(const Call& call);
    Answer clubListAnswer(const std::shared_ptr<const OfficeSnapshot>& snapshot);
    // Whether the call carries the club's secret. The same answer, and the same work, whether the club exists
    // or not (`name` is what the request names it by); a wrong secret is counted against the client for it.
    Access access(const Call& call, const QByteArray& name, const std::optional<Club>& club,
                  const OfficeSnapshot& snapshot);
    void dispatch(ConnectionGuard* guard, quint64 ticket, const RequestHead& head);
    bool takeUpload(ConnectionGuard* guard, const RequestHead& head);
    void receiveTaken(QPointer<ConnectionGuard> g, UploadRequest u);
    void answerLater(QPointer<ConnectionGuard> g, quint64 ticket, Answer a);
    void logAccess(const struct AccessEntry& e) const;

    SiteOptions options_;
    OfficeRegistry office_;
    RecordsStore records_;
    QByteArray digestKey_;
    GuardedTcpServer* tcp_ = nullptr;
    QString error_;
    QString runId_;
    QString work_;  // this run's working folder below inbox/.partial
    int runLock_ = -1;
    std::unique_ptr<struct GuardHooks> hooks_;
    QThreadPool pool_;
    SecretFailures failures_;
    // The club list as last made: the same bytes while the registry and the date stay.
    QMutex listLock_;
    std::shared_ptr<const OfficeSnapshot> listSnapshot_;
    QDate listDate_;
    QByteArray listHtml_;
};

}  // namespace zep::site

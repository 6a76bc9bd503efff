#include "site/server.h"

#include "data/db.h"
#include "site/guard.h"
#include "site/listener.h"
#include "site/replies.h"
#include "site/secrets.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUuid>
#include <algorithm>

namespace zep::site {

QString releaseFolder(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("destek"));
}

QString recordsFolder(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("records"));
}

// Two kinds of folder lie below it: one per federation key, whose period folders resultsHtml
// reads, and .partial with the working files of the running sites.
QString inboxFolder(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("inbox"));
}

std::optional<QSslConfiguration> tlsFromFiles(const QString& certificateFile, const QString& keyFile, QString* error)
{
    QFile cf(certificateFile), kf(keyFile);
    if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Sertifika ya da anahtar okunamadı.");
        return std::nullopt;
    }
    // fromDevice reads all the certificates in the file, so intermediate ones can stand in it
    // after the site's own.
    const QList<QSslCertificate> chain = QSslCertificate::fromDevice(&cf, QSsl::Pem);
    const QByteArray pem = kf.readAll();
    // QSslKey must be told the algorithm beforehand, so the same bytes are tried as RSA and, if
    // that gives a null key, as EC. They are read into memory once because the second try needs
    // them again.
    QSslKey key(pem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        *error = QStringLiteral("Sertifika ya da anahtar geçersiz.");
        return std::nullopt;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate of their own; a club proves itself by the bearer
    // secret instead.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

namespace {

// Paths as given may be relative to where the site was started: taken whole, so that no answer or log line
// depends on it, and a message that names a working file names it whole (and is cut out of the answer).
SiteOptions absolute(SiteOptions o)
{
    if (!o.dataFolder.isEmpty())
        o.dataFolder = QDir::cleanPath(QFileInfo(o.dataFolder).absoluteFilePath());
    if (!o.officeDb.isEmpty() && !db::isServerString(o.officeDb))
        o.officeDb = QDir::cleanPath(QFileInfo(o.officeDb).absoluteFilePath());
    return o;
}

}  // namespace

SiteServer::SiteServer(SiteOptions options, QObject* parent)
    : QObject(parent),
      options_(absolute(std::move(options))),
      office_(options_.officeDb),
      records_(office_, recordsFolder(options_.dataFolder)),
      hooks_(std::make_unique<GuardHooks>()),
      failures_(options_.maxFailedSecrets, options_.failedSecretWindowMs, options_.maxFailureEntries)
{
    pool_.setMaxThreadCount(std::max(1, options_.workerThreads));
    // The workers stay, and with them each one's connection to the registry.
    pool_.setExpiryTimeout(-1);
    hooks_->request = [this](ConnectionGuard* g, quint64 ticket, const RequestHead& h) { dispatch(g, ticket, h); };
    hooks_->takeOver = [this](ConnectionGuard* g, const RequestHead& h) { return takeUpload(g, h); };
    hooks_->log = [this](const AccessEntry& e) { logAccess(e); };
    hooks_->note = [this](const QByteArray& line) {
        if (options_.accessLog)
            options_.accessLog(line);
    };
    QDir().mkpath(inboxFolder(options_.dataFolder));
    try {
        digestKey_ = officeDigestKey(options_.dataFolder);
    } catch (const db::DbError& e) {
        // Without it no club's secret can be checked: every club route answers 401 until it is mended.
        error_ = e.text();
        qWarning("zepsite: %s", qPrintable(e.text()));
    }
    // Several sites may share the data folder: each keeps its working files in a folder of its own, which it
    // holds locked while it runs. Working files a stopped run left behind are no package and no records file:
    // they go, and those of a site still running stay.
    const QDir partial(QDir(inboxFolder(options_.dataFolder)).filePath(QStringLiteral(".partial")));
    QDir().mkpath(partial.path());
    runId_ = QUuid::createUuid().toString(QUuid::Id128).left(16);
    work_ = partial.filePath(runId_);
    QDir().mkpath(work_);
    runLock_ = ::open(QFile::encodeName(QDir(work_).filePath(QStringLiteral(".lock"))).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (runLock_ >= 0)
        ::flock(runLock_, LOCK_EX);
    QStringList running{runId_};
    for (const QString& f : partial.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(partial.filePath(f));
    for (const QString& d : partial.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (d == runId_)
            continue;
        const int fd =
            ::open(QFile::encodeName(partial.filePath(d + QStringLiteral("/.lock"))).constData(), O_RDWR | O_CLOEXEC);
        const bool stale = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale)
            QDir(partial.filePath(d)).removeRecursively();
        else
            running.append(d);
        if (fd >= 0)
            ::close(fd);
    }
    const QDir records(recordsFolder(options_.dataFolder));
    for (const QString& f : records.entryList({QStringLiteral(".partial-*")}, QDir::Files | QDir::Hidden)) {
        const QString owner = f.mid(9, 16);
        if (!running.contains(owner) || f.mid(25, 1) != QLatin1String("-"))
            QFile::remove(records.filePath(f));
    }
    records_.setPartialPrefix(QStringLiteral(".partial-") + runId_ + u'-');
}

SiteServer::~SiteServer()
{
    // Workers use the registry, the records store and the failure table through this object, so
    // they must finish before anything is taken down.
    pool_.waitForDone();
    // The connections go while everything they may still call is there.
    delete tcp_;
    tcp_ = nullptr;
    QDir(work_).removeRecursively();
    // Closed after the folder has been removed, so that until then another site starting up still
    // sees this run as alive.
    if (runLock_ >= 0)
        ::close(runLock_);
}

quint16 SiteServer::start(const QHostAddress& address, quint16 port)
{
    GuardLimits limits;
    limits.maxHeadBytes = options_.maxHeadBytes;
    limits.maxBodyBytes = options_.maxUploadBytes;
    limits.idleTimeoutMs = options_.idleTimeoutMs;
    limits.headTimeoutMs = options_.headTimeoutMs;
    limits.minBodyBytesPerSecond = options_.minBodyBytesPerSecond;
    limits.bodyGraceMs = options_.bodyGraceMs;
    limits.requestTimeoutMs = options_.requestTimeoutMs;
    limits.answerTimeoutMs = options_.answerTimeoutMs;
    limits.lingerMs = options_.lingerMs;
    limits.maxConnections = options_.maxConnections;
    limits.maxPerAddress = options_.maxPerAddress;
    limits.trustedProxies = options_.trustedProxies;
    limits.refusalLogIntervalMs = options_.refusalLogIntervalMs;
    auto* tcp = new GuardedTcpServer(limits, options_.tls, hooks_.get(), this);
    if (!tcp->listen(address, port)) {
        error_ = tcp->errorString();
        delete tcp;
        return 0;
    }
    tcp_ = tcp;
    return tcp_->serverPort();
}

quint16 SiteServer::port() const
{
    return tcp_ ? tcp_->serverPort() : 0;
}

int SiteServer::openConnections() const
{
    return tcp_ ? tcp_->openConnections() : 0;
}

int SiteServer::maxConnections() const
{
    return tcp_ ? tcp_->maxConnections() : 0;
}

void SiteServer::tellRefusals()
{
    if (tcp_)
        tcp_->tellRefusals();
}

int SiteServer::queuedRequests() const
{
    return tcp_ ? tcp_->queuedRequests() : 0;
}

qint64 SiteServer::refusedConnections() const
{
    return tcp_ ? tcp_->refusedAtAccept() : 0;
}

QDate SiteServer::today() const
{
    // A clock in the options replaces the system date. The date on the club list and the periods
    // accepted for uploads both follow it.
    return options_.clock ? options_.clock->today() : QDate::currentDate();
}

void SiteServer::dispatch(ConnectionGuard* guard, quint64 ticket, const RequestHead& head)
{
    const QUrl url(QString::fromLatin1(head.target));
    Call call;
    call.path = url.path(QUrl::FullyDecoded);
    call.query = url.query(QUrl::FullyEncoded);
    call.get = head.method == "GET" || head.method == "HEAD";
    call.secret = bearerSecret(head.field("authorization"));
    call.peer = clientOf(guard->peer(), head, options_.trustedProxies);
    QPointer<ConnectionGuard> g(guard);
    // The registry is read on a worker: one big club never holds up the connections of the others.
    pool_.start([this, call, g, ticket] { answerLater(g, ticket, answerFor(call)); });
}

void SiteServer::answerLater(QPointer<ConnectionGuard> g, quint64 ticket, Answer a)
{
    // From a worker: the connection is answered on its own thread, if it is still there.
    QMetaObject::invokeMethod(
        this,
        [g, ticket, a = std::move(a)]() mutable {
            if (g)
                g->answer(ticket, std::move(a));
        },
        Qt::QueuedConnection);
}

void SiteServer::logAccess(const AccessEntry& e) const
{
    // Logging is optional; without a function set, no line is put together.
    if (!options_.accessLog)
        return;
    // Time, address, method and route (never the query: it names clubs), status, bytes, milliseconds.
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + ' ' +
                            e.peer.toString().toLatin1() + ' ' + (e.method.isEmpty() ? "-" : e.method) + ' ' + e.route +
                            ' ' + QByteArray::number(e.status) + ' ' + QByteArray::number(e.bytes) + ' ' +
                            QByteArray::number(e.ms);
    options_.accessLog(line);
}

}  // namespace zep::site

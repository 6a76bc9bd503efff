/*
 * Runs the HTTP site through which clubs fetch lists, keys, results, records files and program
 * files, and send in packages. start() puts a guarded TCP server under Qt's HTTP server; ordinary
 * requests reach handleRequest, which copies what it needs and has answerFor build the answer on a
 * pool thread. Uploads leave that path at the head: takeUpload checks them in stages, passing
 * between the server's thread and the pool until receiveUpload has the body. Answers return to the
 * server's thread by queued calls, where the connection guard is used. The workers share the table
 * of failed secrets under a mutex.
 */
#include "site/server.h"

#include "data/db.h"
#include "data/external.h"
#include "data/nameorder.h"
#include "site/guard.h"
#include "site/multipart.h"
#include "site/pages.h"
#include "site/secrets.h"
#include "site/upload.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLocale>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrlQuery>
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

// A query value by its key, case ignored (the federation's pages read keys so).
QString queryValue(const QUrlQuery& query, const QString& key)
{
    // When a key is given twice, the first one counts. A missing key and an empty value both come
    // back as an empty string.
    for (const auto& item : query.queryItems(QUrl::FullyDecoded))
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return item.second;
    return {};
}

// The club name arrives between double quotes ("?KlAd=\"" + name + "\"").
QString unquoted(QString s)
{
    // Both quotes must be there. The size test keeps a lone quote, which both starts and ends the
    // text, from being taken for a pair.
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        s = s.mid(1, s.size() - 2);
    return s;
}

// A value from a request as the log shows it: no line breaks or other control characters, so a
// request cannot write log lines of its own.
QByteArray logged(QString s)
{
    // Each such character becomes one "?", so "a", line feed, "b" is logged as "a?b" and the
    // length stays the same.
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return s.toUtf8();
}

bool samePath(const QString& path, const QString& page)
{
    return path.compare(page, Qt::CaseInsensitive) == 0;
}

}  // namespace

SiteServer::SiteServer(SiteOptions options, QObject* parent)
    : QAbstractHttpServer(parent),
      options_(std::move(options)),
      office_(options_.officeDb),
      records_(office_, recordsFolder(options_.dataFolder)),
      hooks_(std::make_unique<GuardHooks>())
{
    // A setting of 0 or less still gives one worker; without a thread no queued request would ever
    // be answered.
    pool_.setMaxThreadCount(std::max(1, options_.workerThreads));
    // The hooks are filled in here because start() hands them to the TCP server, whose connections
    // call back through them.
    hooks_->takeOver = [this](ConnectionGuard* g, const RequestHead& h) { return takeUpload(g, h); };
    hooks_->log = [this](const AccessEntry& e) { logAccess(e); };
    QDir().mkpath(inboxFolder(options_.dataFolder));
    // Several sites may share the data folder: each keeps its working files in a folder of its own, which it
    // holds locked while it runs. Working files a stopped run left behind are no package and no records file:
    // they go, and those of a site still running stay.
    const QDir partial(QDir(inboxFolder(options_.dataFolder)).filePath(QStringLiteral(".partial")));
    QDir().mkpath(partial.path());
    // The first 16 of the 32 hexadecimal digits. The clean-up of the records folder below counts
    // on exactly this length.
    runId_ = QUuid::createUuid().toString(QUuid::Id128).left(16);
    work_ = partial.filePath(runId_);
    QDir().mkpath(work_);
    runLock_ = ::open(QFile::encodeName(QDir(work_).filePath(QStringLiteral(".lock"))).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The lock stays on the open descriptor until the destructor closes it. The system also drops
    // it when the process dies, which is how a later start tells a dead run from a live one.
    if (runLock_ >= 0)
        ::flock(runLock_, LOCK_EX);
    QStringList running{runId_};
    // Running sites work inside their own folders, so a file lying directly in .partial belongs to
    // none of them.
    for (const QString& f : partial.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(partial.filePath(f));
    for (const QString& d : partial.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (d == runId_)
            continue;
        const int fd =
            ::open(QFile::encodeName(partial.filePath(d + QStringLiteral("/.lock"))).constData(), O_RDWR | O_CLOEXEC);
        // LOCK_NB makes this a test without waiting: getting the lock means that the owner has
        // gone, and failing means that it still runs. A folder whose lock file cannot be opened
        // counts as left behind too.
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
        // The name is ".partial-" (9 characters), the run id (16) and "-", so the id starts at 9
        // and the dash stands at 25. A name of another form, or with an id not in the list of
        // running sites, is removed.
        const QString owner = f.mid(9, 16);
        if (!running.contains(owner) || f.mid(25, 1) != QLatin1String("-"))
            QFile::remove(records.filePath(f));
    }
    // Must keep the form that the loop above takes apart, or another site starting on the same
    // folder would delete files this one is still making.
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

// Returns the port in use, or 0 with the reason kept in error_. Given port 0 the system picks a
// free one, so the caller should go by the returned number.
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
    limits.maxConnections = options_.maxConnections;
    limits.maxPerAddress = options_.maxPerAddress;
    limits.trustedProxies = options_.trustedProxies;
    auto* tcp = new GuardedTcpServer(limits, options_.tls, hooks_.get(), this);
    if (!tcp->listen(address, port)) {
        error_ = tcp->errorString();
        delete tcp;
        return 0;
    }
    tcp_ = tcp;
    // Bound only once it listens: QAbstractHttpServer takes over a server that is already
    // listening, and a failed listen leaves tcp_ unset.
    bind(tcp_);
    return tcp_->serverPort();
}

quint16 SiteServer::port() const
{
    return tcp_ ? tcp_->serverPort() : 0;
}

QDate SiteServer::today() const
{
    // A clock in the options replaces the system date. The date on the club list and the periods
    // accepted for uploads both follow it.
    return options_.clock ? options_.clock->today() : QDate::currentDate();
}

namespace {

// The result copies of one period folder: the import unpacks a package taken
// from the inbox into a staging folder F<key>-XXXXXX beside it and leaves its
// fed.mdb there; a fed.mdb in the period folder itself (a package database
// imported in place) counts too.
QStringList resultCopies(const QDir& periodFolder)
{
    QStringList out;
    const QString own = periodFolder.filePath(QStringLiteral("fed.mdb"));
    if (QFileInfo(own).isFile())
        out.append(own);
    // Links are left out for both the folders and the files in them, so a link placed here cannot
    // bring in a database from elsewhere. Sorting by name gives the copies a fixed order.
    for (const QString& sub :
         periodFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const QString copy = periodFolder.filePath(sub + QStringLiteral("/fed.mdb"));
        if (QFileInfo(copy).isFile() && !QFileInfo(copy).isSymLink())
            out.append(copy);
    }
    return out;
}

}  // namespace

// Builds one table per exam period from the result databases in the club's inbox folder, reading
// them anew at each call. Periods without a promoted person get no heading, so a club with none at
// all gets an empty text.
QString SiteServer::resultsHtml(const Club& club) const
{
    static const QRegularExpression period(QStringLiteral("^(0[1-9]|1[0-2])[0-9]{4}$"));
    const QDir clubInbox(QDir(inboxFolder(options_.dataFolder)).filePath(club.federationKey()));
    // Folder names are month and year, mmyyyy. The sort turns them round to yyyymm: "122023"
    // compares as "202312" and "012024" as "202401", so January 2024 comes before December 2023.
    QStringList periods;
    for (const QString& p : clubInbox.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (period.match(p).hasMatch())
            periods.append(p);
    // Newest exam first: year, then month.
    std::sort(periods.begin(), periods.end(),
              [](const QString& a, const QString& b) { return a.mid(2) + a.left(2) > b.mid(2) + b.left(2); });
    QString html;
    for (const QString& p : periods) {
        // A package imported twice (or a second upload of the period holding the
        // same persons) lists each promoted person once.
        QList<QStringList> promoted;
        for (const QString& copy : resultCopies(QDir(clubInbox.filePath(p)))) {
            const db::ExternalFile result =
                db::openExternal(copy, true,
                                 {{QStringLiteral("C_MUSTERI"),
                                   {QStringLiteral("Terfi"), QStringLiteral("Ad_Soyad"),
                                    QStringLiteral("Vergi_Numarasi"), QStringLiteral("E25")}}});
            // A copy that cannot be opened, or that fails while being read, is passed over, so
            // that one bad database does not hide the other results of the club.
            if (!result)
                continue;
            try {
                for (const QSqlRecord& r : result.connection->rows(
                         QStringLiteral("select Ad_Soyad, Vergi_Numarasi, E25 from C_MUSTERI where Terfi = 2"))) {
                    const QStringList row{db::text(r, QStringLiteral("Ad_Soyad")),
                                          db::text(r, QStringLiteral("Vergi_Numarasi")),
                                          db::text(r, QStringLiteral("E25"))};
                    // Rows are equal only when name, number and belt all agree; two people of the
                    // same name with different numbers both stay.
                    if (!promoted.contains(row))
                        promoted.append(row);
                }
            } catch (const db::DbError&) {
                continue;
            }
        }
        if (promoted.isEmpty())
            continue;
        db::sortByName(promoted, [](const QStringList& r) -> const QString& { return r[0]; });
        // "032024" is shown as "03.2024".
        html += QStringLiteral("<h3>") + htmlEscape(p.left(2) + u'.' + p.mid(2)) +
                QStringLiteral(
                    " Dönemi</h3>\r\n<table border=\"1\"><tr><th>Adı Soyadı</th><th>Sicil No</th>"
                    "<th>Kuşağı</th></tr>\r\n");
        for (const QStringList& r : promoted)
            html += QStringLiteral("<tr><td>") + htmlEscape(r[0]) + QStringLiteral("</td><td>") + htmlEscape(r[1]) +
                    QStringLiteral("</td><td>") + htmlEscape(r[2]) + QStringLiteral("</td></tr>\r\n");
        html += QStringLiteral("</table>\r\n");
    }
    return html;
}

namespace {

Answer pageAnswer(const Page& page, const QByteArray& extraHeaders = {})
{
    Answer a;
    a.status = page.status;
    a.body = page.html();
    a.extraHeaders = extraHeaders;
    return a;
}

// No answer names a place on the server: a path in a message (a database that could not be opened, a
// working file) is cut out before the page is made.
QString withoutServerPaths(const QString& text)
{
    // A path starts at a slash that follows neither a word character nor a dot, and runs to the
    // next blank, quote or angle bracket. "open /srv/a.db failed" becomes "open … failed", while
    // "multipart/form-data" stays whole.
    static const QRegularExpression path(QStringLiteral("(?<![\\w.])/[^\\s\"'<>]*"));
    QString out = text;
    out.replace(path, QStringLiteral("…"));
    return out;
}

// The reason is the second line. The log of a refused package also reads line index 1, so the
// order matters to whoever builds such lines.
Page uploadRefusal(int status, const QString& why)
{
    Page p;
    p.status = status;
    p.title = QStringLiteral("HATA");
    p.lines = {QStringLiteral("Gönderilen paket alınmadı."), why};
    return p;
}

Page unauthorizedPage()
{
    return errorPage(401, QStringLiteral("Bu kulübün bilgileri için geçerli bir kulüp anahtarı gerekir. Anahtarı "
                                         "federasyondan alıp programa giriniz."));
}

// A 401 answer has to name the scheme it expects. The text is a whole header line and so carries
// its own line end.
const QByteArray kChallenge = QByteArrayLiteral("WWW-Authenticate: Bearer realm=\"zep\"\r\n");

}  // namespace

// The window runs from the first failure, not the latest. Once it is over the entry is dropped and
// the address starts again from nothing. Several workers may ask at once, hence the lock.
bool SiteServer::addressBlocked(const QHostAddress& peer)
{
    QMutexLocker lock(&failuresLock_);
    auto it = failures_.find(peer);
    if (it == failures_.end())
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - it->since > options_.failedSecretWindowMs) {
        failures_.erase(it);
        return false;
    }
    return it->count >= options_.maxFailedSecrets;
}

// Checks the secret and counts a failure against the address; a missing secret counts like a wrong
// one. A success does not lower the count. It does not look at the limit itself, so callers ask
// addressBlocked first.
bool SiteServer::authorized(const Call& call, const Club& club)
{
    bool ok = false;
    if (!call.secret.isEmpty()) {
        auto c = db::Connection::open(office_.path(), db::OpenMode::ReadOnly);
        ok = clubSecretMatches(*c, club.key, call.secret);
    }
    if (!ok) {
        QMutexLocker lock(&failuresLock_);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        Failures& f = failures_[call.peer];
        // A new entry has count 0 and takes this branch, as does one whose window has run out; the
        // increment below then makes it 1. With a limit of 5, the fifth failure brings the count
        // to 5 and the next request is blocked.
        if (f.count == 0 || now - f.since > options_.failedSecretWindowMs)
            f = {0, now};
        ++f.count;
        // The table stays small whatever the number of addresses that try.
        if (failures_.size() > 100000)
            failures_.clear();
    }
    return ok;
}

// Runs on a pool thread and works only from the copied call, never from the connection. Database
// errors from any route end in the one catch below.
Answer SiteServer::answerFor(const Call& call)
{
    // A "+" in a query is a blank, as browsers send form values; the program itself sends %20 and %2B.
    const QUrlQuery query(QString(call.query).replace(u'+', QStringLiteral("%20")));
    const QString& path = call.path;
    static const QRegularExpression recordsPagePath(QStringLiteral("^/db/([A-Za-z0-9_]+)\\.asp$"),
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression recordsFilePath(QStringLiteral("^/db/Fed([0-9]{4})\\.ZIP$"),
                                                    QRegularExpression::CaseInsensitiveOption);
    // An empty result means "go on", both for an authorized club and for no club at all; each
    // route deals with a missing club itself. The block is tested before the secret, so during it
    // even the right secret is refused and no further failure is counted.
    auto clubData = [&](const std::optional<Club>& club) -> std::optional<Answer> {
        if (!club)
            return std::nullopt;
        if (addressBlocked(call.peer))
            return pageAnswer(errorPage(429, QStringLiteral("Çok fazla hatalı deneme yapıldı. Lütfen daha sonra "
                                                            "tekrar deneyiniz.")));
        if (!authorized(call, *club))
            return pageAnswer(unauthorizedPage(), kChallenge);
        return std::nullopt;
    };
    try {
        // Stands before the method test so that any method on this path gets the message about
        // packages. A POST to it is normally taken by takeUpload and does not come this far.
        if (samePath(path, QStringLiteral("/destek/fupload.asp")))
            return pageAnswer(errorPage(405, QStringLiteral("Bu sayfaya yalnızca paket gönderilir.")));
        if (!call.get)
            return pageAnswer(errorPage(405, QStringLiteral("Bu istek türü desteklenmiyor.")));
        if (samePath(path, QStringLiteral("/db/klfile.asp")))
            return pageAnswer(clubListPage(office_.clubs(), today()));
        if (samePath(path, QStringLiteral("/Fed/FedKod.asp"))) {
            const auto club = office_.clubByNameAndRegion(unquoted(queryValue(query, QStringLiteral("KlAd"))),
                                                          queryValue(query, QStringLiteral("BolgeAd")));
            if (auto refused = clubData(club))
                return *refused;
            return pageAnswer(clubKeyPage(club));
        }
        if (samePath(path, QStringLiteral("/Fed/FedSonuclar.asp"))) {
            // The key must name the club of that name and region: a key alone shows no club's results.
            std::optional<Club> club;
            if (const auto key = parseFederationKey(queryValue(query, QStringLiteral("DurumKey")))) {
                club = office_.clubByKey(*key);
                // A key that belongs to another club is treated like an unknown key: the club is
                // dropped and the page is made without one.
                if (club && (club->name != unquoted(queryValue(query, QStringLiteral("KlAd"))) ||
                             club->region != queryValue(query, QStringLiteral("BolgeAd"))))
                    club.reset();
            }
            if (auto refused = clubData(club))
                return *refused;
            return pageAnswer(resultsPage(club, club ? resultsHtml(*club) : QString()));
        }
        if (const auto m = recordsFilePath.match(path); m.hasMatch()) {
            const auto club = office_.clubByKey(m.captured(1).toLongLong());
            // A file route has no page that could say "no such club", so this is answered as not
            // found. The other club routes pass the empty club on to their page.
            if (!club)
                return pageAnswer(notFoundPage());
            if (auto refused = clubData(club))
                return *refused;
            Answer a;
            // May first build the file, so this request can take longer than a page. The guard is
            // given just the path.
            a.file = records_.current(*club).hostPath;
            return a;
        }
        if (const auto m = recordsPagePath.match(path); m.hasMatch()) {
            // The pattern ignores case, so the name is brought to capitals before the look-up.
            const auto club = office_.clubByWebName(m.captured(1).toUpper());
            if (auto refused = clubData(club))
                return *refused;
            std::optional<RecordsFile> file;
            // RecordsStore::current throws for a club without a federation key. Testing here gives
            // such a club a page without a file instead of the 503 of the catch below.
            if (club && !club->federationKey().isEmpty())
                file = records_.current(*club);
            return pageAnswer(recordsPage(club, file));
        }
        const QDir release(releaseFolder(options_.dataFolder));
        if (samePath(path, QStringLiteral("/destek/update.asp"))) {
            const QFileInfo program(release.filePath(QStringLiteral("zep.exe")));
            // -1 stands for "no program file", which keeps it apart from a file of size 0.
            return pageAnswer(updatePage(program.isFile() ? program.size() : -1));
        }
        // The file name comes from this fixed list and not from the request, so nothing else in
        // the release folder can be fetched.
        for (const QString& name :
             {QStringLiteral("zep.exe"), QStringLiteral("zep.exe.sig"), QStringLiteral("zep.exe.manifest"),
              QStringLiteral("zep.exe.manifest.sig"), QStringLiteral("copy.zip")}) {
            if (samePath(path, QStringLiteral("/destek/") + name)) {
                Answer a;
                a.file = release.filePath(name);
                return a;
            }
        }
        return pageAnswer(notFoundPage());
    } catch (const db::DbError& e) {
        // The full message goes to the log only; the client gets a general text, as the message
        // may hold paths.
        qWarning("zepsite: %s", qPrintable(e.text()));
        return pageAnswer(errorPage(503, QStringLiteral("Federasyon kayıtları şu anda okunamıyor. Lütfen daha "
                                                        "sonra tekrar deneyiniz.")));
    }
}

// Runs on the server's thread. The request does not outlive this call, so everything the worker
// needs is copied into the call first.
bool SiteServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    auto* guard = socket->findChild<ConnectionGuard*>(QString(), Qt::FindDirectChildrenOnly);
    if (!guard)
        return true;
    Call call;
    call.path = request.url().path(QUrl::FullyDecoded);
    // The query stays encoded until QUrlQuery has split it: decoded here, a "%26" inside a club
    // name would turn into a separator.
    call.query = request.url().query(QUrl::FullyEncoded);
    call.get = request.method() == QHttpServerRequest::Method::Get;
    call.post = request.method() == QHttpServerRequest::Method::Post;
    call.secret = bearerSecret(request.value(QByteArrayLiteral("authorization")));
    RequestHead head;
    head.fields.append({QByteArrayLiteral("x-forwarded-for"), request.value(QByteArrayLiteral("x-forwarded-for"))});
    call.peer = clientOf(guard->peer(), head, options_.trustedProxies);
    // Taken before the worker starts, in the order of arrival. Workers may finish in another
    // order, and the ticket ties each answer to its request.
    const quint64 ticket = guard->takeNextRequest();
    QPointer<ConnectionGuard> g(guard);
    // The registry is read on a worker: one big club never holds up the connections of the others.
    pool_.start([this, call, g, ticket] {
        Answer a = answerFor(call);
        // Sockets belong to the server's thread, so the answer is handed back there. The
        // connection may have closed meanwhile, and the guarded pointer is then null and the
        // answer is dropped.
        QMetaObject::invokeMethod(
            this,
            [g, ticket, a = std::move(a)]() mutable {
                if (g)
                    g->answer(ticket, std::move(a));
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Answered at once without a worker, as this page needs nothing from the registry.
void SiteServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    if (auto* guard = socket->findChild<ConnectionGuard*>(QString(), Qt::FindDirectChildrenOnly))
        guard->answer(guard->takeNextRequest(), pageAnswer(notFoundPage()));
}

// Returning false leaves the request to the ordinary route; true means that it was refused or is
// now handled here. The stages are the head on this thread, club and secret on a worker, the body
// received on this thread, the package stored on a worker, and the answer given on this thread.
bool SiteServer::takeUpload(ConnectionGuard* guard, const RequestHead& head)
{
    const QUrl url(QString::fromLatin1(head.target));
    if (head.method != "POST" || !samePath(url.path(QUrl::FullyDecoded), QStringLiteral("/destek/fupload.asp")))
        return false;
    // Everything the head can tell is checked before a byte of the body is read.
    const QUrlQuery query(url.query(QUrl::FullyEncoded).replace(u'+', QStringLiteral("%20")));
    UploadRequest u;
    u.kod = queryValue(query, QStringLiteral("kod"));
    u.clubName = queryValue(query, QStringLiteral("klp"));
    u.region = queryValue(query, QStringLiteral("blg"));
    u.period = queryValue(query, QStringLiteral("donem"));
    u.contentType = head.field("content-type");
    const QByteArray secret = bearerSecret(head.field("authorization"));
    static const QRegularExpression period(QStringLiteral("^(0[1-9]|1[0-2])([0-9]{4})$"));
    if (u.kod != QLatin1String("1")) {
        guard->refuse(400, uploadRefusal(400, QStringLiteral("Gönderim türü tanınmadı.")).html());
        return true;
    }
    const auto pm = period.match(u.period);
    const QDate now = today();
    // A text of the wrong form gives an invalid date, and so does the year 0000, which passes the
    // pattern but does not exist for QDate. The test below refuses both.
    const QDate month = pm.hasMatch() ? QDate(pm.captured(2).toInt(), pm.captured(1).toInt(), 1) : QDate();
    const QDate thisMonth(now.year(), now.month(), 1);
    // Whole months are compared, both ends included: on 15.03.2024 the periods 032023 to 032025
    // are accepted.
    if (!month.isValid() || month < thisMonth.addYears(-1) || month > thisMonth.addYears(1)) {
        guard->refuse(400,
                      uploadRefusal(400, QStringLiteral("Dönem ay ve yıl olarak, son bir yıl içinde verilmemiş: ") +
                                             htmlEscape(u.period.left(20)))
                          .html());
        return true;
    }
    // Without a boundary the parts of the body cannot be told apart, so it is refused before it is
    // sent in full.
    if (boundaryOf(u.contentType).isEmpty()) {
        guard->refuse(400, uploadRefusal(400, QStringLiteral("Gönderim multipart/form-data değil.")).html());
        return true;
    }
    if (head.length <= 0) {
        guard->refuse(400, uploadRefusal(400, QStringLiteral("Paket dosyası boş.")).html());
        return true;
    }
    Call call;
    call.secret = secret;
    call.peer = clientOf(guard->peer(), head, options_.trustedProxies);
    QPointer<ConnectionGuard> g(guard);
    // The guard is only carried through the worker and not used there. A status of 0 at the end
    // means that nothing speaks against the upload.
    pool_.start([this, g, u, call]() mutable {
        int status = 0;
        Page refusal;
        try {
            const auto club = office_.clubByNameAndRegion(u.clubName, u.region);
            // The order matters: the secret can be checked only against a known club, and the
            // block must be tested before authorized() counts another failure.
            if (!club || club->federationKey().isEmpty()) {
                status = 404;
                refusal =
                    uploadRefusal(404, QStringLiteral("KULÜP ADI : ") + u.clubName + QStringLiteral(" / BÖLGE : ") +
                                           u.region + QStringLiteral(" Federasyonda kayıtlı değildir."));
            } else if (addressBlocked(call.peer)) {
                status = 429;
                refusal = uploadRefusal(429, QStringLiteral("Çok fazla hatalı deneme yapıldı."));
            } else if (!authorized(call, *club)) {
                status = 401;
                refusal = uploadRefusal(401, QStringLiteral("Kulüp anahtarı geçersiz ya da eksik."));
            }
        } catch (const db::DbError& e) {
            qWarning("zepsite: %s", qPrintable(e.text()));
            status = 503;
            refusal = uploadRefusal(503, QStringLiteral("Federasyon kayıtları şu anda okunamıyor. Lütfen daha sonra "
                                                        "tekrar deneyiniz."));
        }
        QMetaObject::invokeMethod(
            this,
            [this, g, u, status, refusal]() mutable {
                // The connection may have closed while the worker read the registry.
                if (!g)
                    return;
                if (status != 0) {
                    g->refuse(status, refusal.html());
                    return;
                }
                // A random name keeps uploads arriving at the same time apart, and NewOnly makes
                // the open fail rather than write over an existing file.
                const QString bodyFile =
                    QDir(work_).filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".body"));
                auto file = std::make_unique<QFile>(bodyFile);
                if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                    g->refuse(500, uploadRefusal(500, QStringLiteral("Gelen kutusu yazılamıyor.")).html());
                    return;
                }
                const quint64 ticket = g->takenRequest();
                // Called once the body has ended, whole or broken off. From here on this code, not
                // the guard, has to remove the body file.
                g->receiveBody(std::move(file), [this, g, u, bodyFile, ticket](bool whole) mutable {
                    if (!whole) {
                        // An upload that broke off leaves nothing.
                        QFile::remove(bodyFile);
                        return;
                    }
                    pool_.start([this, g, u, bodyFile, ticket]() mutable {
                        UploadReceipt receipt;
                        {
                            QFile body(bodyFile);
                            // The body is mapped instead of read into memory. An empty file cannot
                            // be mapped, so it ends in the same refusal as one that does not open.
                            uchar* bytes =
                                body.open(QIODevice::ReadOnly) && body.size() > 0 ? body.map(0, body.size()) : nullptr;
                            if (!bytes) {
                                receipt.status = 500;
                                receipt.title = QStringLiteral("HATA");
                                receipt.lines = {QStringLiteral("Gönderilen paket alınmadı."),
                                                 QStringLiteral("Gelen kutusu yazılamıyor.")};
                            } else {
                                // fromRawData does not copy: u.body points into the mapping and is
                                // valid only until the unmap. It is therefore emptied first, so
                                // that no reference to the unmapped bytes stays behind.
                                u.body = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes),
                                                                 qsizetype(body.size()));
                                receipt = receiveUpload(office_, inboxFolder(options_.dataFolder), u, work_);
                                u.body = QByteArray();
                                body.unmap(bytes);
                            }
                        }
                        // Removed whether or not the package was accepted, and only after the
                        // block above has closed the file.
                        QFile::remove(bodyFile);
                        if (receipt.ok)
                            qInfo("zepsite: paket alındı: %s",
                                  qPrintable(QDir(options_.dataFolder).relativeFilePath(receipt.storedHost)));
                        else
                            qWarning("zepsite: paket alınmadı: %s", logged(receipt.lines.value(1)).constData());
                        Page page;
                        page.status = receipt.status;
                        page.title = receipt.title;
                        // The page gets its lines without server paths, while the log line above
                        // keeps them for the operator.
                        for (const QString& line : receipt.lines)
                            page.lines.append(withoutServerPaths(line));
                        Answer a = pageAnswer(page);
                        QMetaObject::invokeMethod(
                            this,
                            [g, ticket, a = std::move(a)]() mutable {
                                if (g)
                                    g->answer(ticket, std::move(a));
                            },
                            Qt::QueuedConnection);
                    });
                });
            },
            Qt::QueuedConnection);
    });
    return true;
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

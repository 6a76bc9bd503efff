#include "site/server.h"

#include "data/db.h"
#include "data/external.h"
#include "data/nameorder.h"
#include "site/guard.h"
#include "site/pages.h"
#include "site/upload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLocale>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrlQuery>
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
    const QList<QSslCertificate> chain = QSslCertificate::fromDevice(&cf, QSsl::Pem);
    const QByteArray pem = kf.readAll();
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
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

namespace {

using Status = QHttpServerResponder::StatusCode;

// A query value by its key, case ignored (the federation's pages read keys so).
QString queryValue(const QUrlQuery& query, const QString& key)
{
    for (const auto& item : query.queryItems(QUrl::FullyDecoded))
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return item.second;
    return {};
}

// The club name arrives between double quotes ("?KlAd=\"" + name + "\"").
QString unquoted(QString s)
{
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        s = s.mid(1, s.size() - 2);
    return s;
}

void sendPage(QHttpServerResponder& responder, const Page& page)
{
    responder.write(page.html(),
                    {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/html; charset=utf-8")},
                     {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store, no-cache")},
                     {QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache")}},
                    static_cast<Status>(page.status));
}

void sendFile(QHttpServerResponder& responder, const QString& hostPath)
{
    auto* file = new QFile(hostPath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        sendPage(responder, notFoundPage());
        return;
    }
    // The responder owns the file and streams it.
    responder.write(file,
                    {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")},
                     {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store, no-cache")},
                     {QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache")}},
                    Status::Ok);
}

// A value from a request as the log shows it: no line breaks or other control characters, so a
// request cannot write log lines of its own.
QByteArray logged(QString s)
{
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
      records_(office_, recordsFolder(options_.dataFolder))
{
    QDir().mkpath(inboxFolder(options_.dataFolder));
    // Working files a stopped run left behind are no package and no records file: they go.
    const QDir partial(QDir(inboxFolder(options_.dataFolder)).filePath(QStringLiteral(".partial")));
    for (const QString& f : partial.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(partial.filePath(f));
    const QDir records(recordsFolder(options_.dataFolder));
    for (const QString& f : records.entryList({QStringLiteral(".partial-*")}, QDir::Files | QDir::Hidden))
        QFile::remove(records.filePath(f));
}

SiteServer::~SiteServer() = default;

quint16 SiteServer::start(const QHostAddress& address, quint16 port)
{
    GuardLimits limits;
    limits.maxHeadBytes = options_.maxHeadBytes;
    limits.maxBodyBytes = options_.maxUploadBytes;
    limits.idleTimeoutMs = options_.idleTimeoutMs;
    limits.requestTimeoutMs = options_.requestTimeoutMs;
    limits.maxConnections = options_.maxConnections;
    auto* tcp = new GuardedTcpServer(limits, options_.tls, this);
    if (!tcp->listen(address, port)) {
        error_ = tcp->errorString();
        delete tcp;
        return 0;
    }
    tcp_ = tcp;
    bind(tcp_);
    return tcp_->serverPort();
}

quint16 SiteServer::port() const
{
    return tcp_ ? tcp_->serverPort() : 0;
}

QDate SiteServer::today() const
{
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
    for (const QString& sub :
         periodFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const QString copy = periodFolder.filePath(sub + QStringLiteral("/fed.mdb"));
        if (QFileInfo(copy).isFile() && !QFileInfo(copy).isSymLink())
            out.append(copy);
    }
    return out;
}

}  // namespace

QString SiteServer::resultsHtml(const Club& club) const
{
    static const QRegularExpression period(QStringLiteral("^(0[1-9]|1[0-2])[0-9]{4}$"));
    const QDir clubInbox(QDir(inboxFolder(options_.dataFolder)).filePath(club.federationKey()));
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
            if (!result)
                continue;
            try {
                for (const QSqlRecord& r : result.connection->rows(
                         QStringLiteral("select Ad_Soyad, Vergi_Numarasi, E25 from C_MUSTERI where Terfi = 2"))) {
                    const QStringList row{db::text(r, QStringLiteral("Ad_Soyad")),
                                          db::text(r, QStringLiteral("Vergi_Numarasi")),
                                          db::text(r, QStringLiteral("E25"))};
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

bool SiteServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    const QString path = request.url().path(QUrl::FullyDecoded);
    // A "+" in a query is a blank, as browsers send form values; the program itself sends %20 and %2B.
    const QUrlQuery query(request.url().query(QUrl::FullyEncoded).replace(u'+', QStringLiteral("%20")));
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    const bool post = request.method() == QHttpServerRequest::Method::Post;

    static const QRegularExpression recordsPagePath(QStringLiteral("^/db/([A-Za-z0-9_]+)\\.asp$"),
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression recordsFilePath(QStringLiteral("^/db/Fed([0-9]{4})\\.ZIP$"),
                                                    QRegularExpression::CaseInsensitiveOption);
    try {
        if (samePath(path, QStringLiteral("/destek/fupload.asp"))) {
            if (!post) {
                sendPage(responder, errorPage(405, QStringLiteral("Bu sayfaya yalnızca paket gönderilir.")));
                return true;
            }
            UploadRequest u;
            u.kod = queryValue(query, QStringLiteral("kod"));
            u.clubName = queryValue(query, QStringLiteral("klp"));
            u.region = queryValue(query, QStringLiteral("blg"));
            u.period = queryValue(query, QStringLiteral("donem"));
            u.contentType = request.value(QByteArrayLiteral("content-type"));
            u.body = request.body();
            const UploadReceipt receipt = receiveUpload(office_, inboxFolder(options_.dataFolder), u);
            // The office sees in the server's log what arrived and what was turned away.
            if (receipt.ok)
                qInfo("zepsite: paket alındı: %s (%s / %s, %s)",
                      qPrintable(QDir(options_.dataFolder).relativeFilePath(receipt.storedHost)),
                      logged(u.clubName).constData(), logged(u.region).constData(),
                      qPrintable(request.remoteAddress().toString()));
            else
                qWarning("zepsite: paket alınmadı (%s / %s, %s): %s", logged(u.clubName).constData(),
                         logged(u.region).constData(), qPrintable(request.remoteAddress().toString()),
                         logged(receipt.lines.value(1)).constData());
            Page page;
            page.status = receipt.status;
            page.title = receipt.title;
            page.lines = receipt.lines;
            sendPage(responder, page);
            return true;
        }
        if (!get) {
            sendPage(responder, errorPage(405, QStringLiteral("Bu istek türü desteklenmiyor.")));
            return true;
        }
        if (samePath(path, QStringLiteral("/db/klfile.asp"))) {
            sendPage(responder, clubListPage(office_.clubs(), today()));
            return true;
        }
        if (samePath(path, QStringLiteral("/Fed/FedKod.asp"))) {
            sendPage(responder,
                     clubKeyPage(office_.clubByNameAndRegion(unquoted(queryValue(query, QStringLiteral("KlAd"))),
                                                             queryValue(query, QStringLiteral("BolgeAd")))));
            return true;
        }
        if (samePath(path, QStringLiteral("/Fed/FedSonuclar.asp"))) {
            // The key must name the club of that name and region: a key alone shows no club's results.
            std::optional<Club> club;
            if (const auto key = parseFederationKey(queryValue(query, QStringLiteral("DurumKey")))) {
                club = office_.clubByKey(*key);
                if (club && (club->name != unquoted(queryValue(query, QStringLiteral("KlAd"))) ||
                             club->region != queryValue(query, QStringLiteral("BolgeAd"))))
                    club.reset();
            }
            sendPage(responder, resultsPage(club, club ? resultsHtml(*club) : QString()));
            return true;
        }
        if (const auto m = recordsFilePath.match(path); m.hasMatch()) {
            const auto club = office_.clubByKey(m.captured(1).toLongLong());
            if (!club) {
                sendPage(responder, notFoundPage());
                return true;
            }
            sendFile(responder, records_.current(*club).hostPath);
            return true;
        }
        if (const auto m = recordsPagePath.match(path); m.hasMatch()) {
            const auto club = office_.clubByWebName(m.captured(1).toUpper());
            std::optional<RecordsFile> file;
            if (club && !club->federationKey().isEmpty())
                file = records_.current(*club);
            sendPage(responder, recordsPage(club, file));
            return true;
        }
        const QDir release(releaseFolder(options_.dataFolder));
        if (samePath(path, QStringLiteral("/destek/update.asp"))) {
            const QFileInfo program(release.filePath(QStringLiteral("zep.exe")));
            sendPage(responder, updatePage(program.isFile() ? program.size() : -1));
            return true;
        }
        for (const QString& name :
             {QStringLiteral("zep.exe"), QStringLiteral("zep.exe.sig"), QStringLiteral("zep.exe.manifest"),
              QStringLiteral("zep.exe.manifest.sig"), QStringLiteral("copy.zip")}) {
            if (samePath(path, QStringLiteral("/destek/") + name)) {
                sendFile(responder, release.filePath(name));
                return true;
            }
        }
        sendPage(responder, notFoundPage());
    } catch (const db::DbError& e) {
        qWarning("zepsite: %s", qPrintable(e.text()));
        sendPage(responder, errorPage(503, QStringLiteral("Federasyon kayıtları şu anda okunamıyor. Lütfen daha "
                                                          "sonra tekrar deneyiniz.")));
    }
    return true;
}

void SiteServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    sendPage(responder, notFoundPage());
}

}  // namespace zep::site

// The pages a club's program asks for, answered from the registry's snapshot and the data folder.
#include "data/db.h"
#include "data/external.h"
#include "data/nameorder.h"
#include "site/replies.h"
#include "site/secrets.h"
#include "site/server.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>

namespace zep::site {

namespace {

// The club name arrives between double quotes ("?KlAd=\"" + name + "\"").
QString unquoted(QString s)
{
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        s = s.mid(1, s.size() - 2);
    return s;
}

bool samePath(const QString& path, const QString& page)
{
    return path.compare(page, Qt::CaseInsensitive) == 0;
}

}  // namespace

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

SiteServer::Access SiteServer::access(const Call& call, const QByteArray& name, const std::optional<Club>& club,
                                      const OfficeSnapshot& snapshot)
{
    // A request without a secret is no guess: refused, not counted (a club not yet given its secret, offices
    // behind one address).
    if (call.secret.isEmpty())
        return Access::Unauthorized;
    // A club that does not exist is checked against a digest nobody's secret has, so that neither the answer
    // nor its time tells which clubs exist.
    static const QByteArray none = QByteArrayLiteral("k1:") + QByteArray(64, '0');
    const QByteArray kept = club ? snapshot.secretDigests.value(club->key) : QByteArray();
    if (secretMatchesDigest(kept.isEmpty() ? none : kept, call.secret, digestKey_) && !kept.isEmpty())
        return Access::Granted;
    if (failures_.locked(name, call.peer))
        return Access::Locked;
    failures_.failed(name, call.peer);
    return Access::Unauthorized;
}

Answer SiteServer::clubListAnswer(const std::shared_ptr<const OfficeSnapshot>& snapshot)
{
    const QDate day = today();
    QMutexLocker l(&listLock_);
    if (listSnapshot_ != snapshot || listDate_ != day || listHtml_.isEmpty()) {
        listHtml_ = clubListPage(snapshot->clubs, day).html();
        listSnapshot_ = snapshot;
        listDate_ = day;
    }
    Answer a;
    a.body = listHtml_;
    return a;
}

Answer SiteServer::answerFor(const Call& call)
{
    // A "+" in a query is a blank, as browsers send form values; the program itself sends %20 and %2B.
    const QUrlQuery query(QString(call.query).replace(u'+', QStringLiteral("%20")));
    const QString& path = call.path;
    static const QRegularExpression recordsPagePath(QStringLiteral("^/db/([A-Za-z0-9_]+)\\.asp$"),
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression recordsFilePath(QStringLiteral("^/db/Fed([0-9]{4})\\.ZIP$"),
                                                    QRegularExpression::CaseInsensitiveOption);
    // The club's data, or the refusal every club route gives alike.
    auto refusal = [](Access a) -> std::optional<Answer> {
        if (a == Access::Locked)
            return pageAnswer(lockedPage());
        if (a == Access::Unauthorized)
            return pageAnswer(unauthorizedPage(), kChallenge);
        return std::nullopt;
    };
    try {
        if (samePath(path, QStringLiteral("/destek/fupload.asp")))
            return pageAnswer(errorPage(405, QStringLiteral("Bu sayfaya yalnızca paket gönderilir.")));
        if (!call.get)
            return pageAnswer(errorPage(405, QStringLiteral("Bu istek türü desteklenmiyor.")));
        const QDir release(releaseFolder(options_.dataFolder));
        if (samePath(path, QStringLiteral("/destek/update.asp"))) {
            const QFileInfo program(release.filePath(QStringLiteral("zep.exe")));
            return pageAnswer(updatePage(program.isFile() ? program.size() : -1));
        }
        for (const QString& name :
             {QStringLiteral("zep.exe"), QStringLiteral("zep.exe.sig"), QStringLiteral("zep.exe.manifest"),
              QStringLiteral("zep.exe.manifest.sig"), QStringLiteral("copy.zip")}) {
            if (samePath(path, QStringLiteral("/destek/") + name)) {
                Answer a;
                a.file = release.filePath(name);
                a.ranges = true;
                return a;
            }
        }
        const auto snapshot = office_.snapshot();
        if (samePath(path, QStringLiteral("/db/klfile.asp")))
            return clubListAnswer(snapshot);
        if (samePath(path, QStringLiteral("/Fed/FedKod.asp"))) {
            const QString name = unquoted(queryValue(query, QStringLiteral("KlAd")));
            const QString region = queryValue(query, QStringLiteral("BolgeAd"));
            const auto club = snapshot->byNameAndRegion(name, region);
            if (auto r = refusal(access(call, ("kod:" + name + u'|' + region).toUtf8(), club, *snapshot)))
                return *r;
            return pageAnswer(clubKeyPage(club));
        }
        if (samePath(path, QStringLiteral("/Fed/FedSonuclar.asp"))) {
            // The key must name the club of that name and region: a key alone shows no club's results.
            const QString name = unquoted(queryValue(query, QStringLiteral("KlAd")));
            const QString region = queryValue(query, QStringLiteral("BolgeAd"));
            const QString keyText = queryValue(query, QStringLiteral("DurumKey"));
            std::optional<Club> club;
            if (const auto key = parseFederationKey(keyText)) {
                club = snapshot->byKey(*key);
                if (club && (club->name != name || club->region != region))
                    club.reset();
            }
            if (auto r =
                    refusal(access(call, ("sonuc:" + keyText + u'|' + name + u'|' + region).toUtf8(), club, *snapshot)))
                return *r;
            return pageAnswer(resultsPage(club, resultsHtml(*club)));
        }
        if (const auto m = recordsFilePath.match(path); m.hasMatch()) {
            const auto club = snapshot->byKey(m.captured(1).toLongLong());
            if (auto r = refusal(access(call, "dosya:" + m.captured(1).toLatin1(), club, *snapshot)))
                return *r;
            Answer a;
            a.file = records_.current(*club).hostPath;
            return a;
        }
        if (const auto m = recordsPagePath.match(path); m.hasMatch()) {
            const QString webName = m.captured(1).toUpper();
            const auto club = snapshot->byWebName(webName);
            if (auto r = refusal(access(call, "sayfa:" + webName.toLatin1(), club, *snapshot)))
                return *r;
            std::optional<RecordsFile> file;
            if (!club->federationKey().isEmpty())
                file = records_.current(*club);
            return pageAnswer(recordsPage(club, file));
        }
        return pageAnswer(notFoundPage());
    } catch (const db::DbError& e) {
        qWarning("zepsite: %s", qPrintable(e.text()));
        return pageAnswer(errorPage(503, QStringLiteral("Federasyon kayıtları şu anda okunamıyor. Lütfen daha "
                                                        "sonra tekrar deneyiniz.")));
    }
}

}  // namespace zep::site

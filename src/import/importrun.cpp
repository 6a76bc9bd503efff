#include "import/importrun.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "data/clubs.h"
#include "data/db.h"
#include "data/external.h"
#include "data/nameorder.h"
#include "import/matching.h"
#include "import/merge.h"
#include "import/progress.h"
#include "import/safefiles.h"
#include "import/sport.h"
#include "person/personform.h"
#include "reports/status.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>

namespace zep::import {

using reports::StatusColour;

namespace {

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

const QString kNotDone = QStringLiteral("\rİşlem Tamamlanmadı ...!");

// What the import reads of a package (and writes into its result copy).
QList<db::Requirement> packageRequirements()
{
    return {
        {L("C_MUSTERI"), {}},
        {L("C_UYELIKSURESI"), {L("Durum_Key"), L("Durum"), L("E1"), L("Sokak"), L("Cadde"), L("No1"), L("Ilce")}},
    };
}

// A folder of its own beside the archive for every run, so that nothing of an
// earlier package mixes with this one and nothing outside it is overwritten.
QString freshStagingFolder(const QString& archiveHost)
{
    const QFileInfo info(archiveHost);
    QTemporaryDir dir(info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral("-XXXXXX"));
    if (!dir.isValid())
        return {};
    dir.setAutoRemove(false);
    return dir.path();
}

// Candidates in Turkish alphabetical order of their names (C before Ç, I
// before İ), as the person list orders them, ties by key, so that every run
// lists them alike.
void sortByName(db::Rows& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const QSqlRecord& a, const QSqlRecord& b) {
        const QString na = db::text(a, L("Ad_Soyad")), nb = db::text(b, L("Ad_Soyad"));
        if (db::nameLess(na, nb) || db::nameLess(nb, na))
            return db::nameLess(na, nb);
        return db::integer(a, L("Musteri_Key")) < db::integer(b, L("Musteri_Key"));
    });
}

}  // namespace

archive::Limits packageLimits()
{
    archive::Limits l;
    // The database copy, the list document and a photo for each candidate: a
    // large club's exam fits, and the total stays bounded by the photos' own
    // size limit.
    l.maxEntries = kMaxPackageCandidates + 2;
    l.maxEntrySize = 256ll << 20;
    l.maxTotalSize = (256ll << 20) + qint64(kMaxPackageCandidates) * 100000 + (16ll << 20);
    return l;
}

ImportRun::ImportRun(Context& ctx, db::Connection& office, person::PersonForm& form, reports::StatusReport& status)
    : ctx_(ctx), office_(office), form_(form), status_(status)
{}

QString ImportRun::startFolder() const
{
    // An office that runs the federation site names the site's inbox, so that
    // the packages the clubs uploaded are the first thing the picker shows.
    const QString inbox = ctx_.installSettings.value(kInboxFolderSetting).trimmed();
    if (!inbox.isEmpty()) {
        const QString host = driveLetter(inbox).isNull() ? QDir::cleanPath(inbox) : ctx_.host(inbox);
        if (!host.isEmpty() && QDir::isAbsolutePath(host) && QFileInfo(host).isDir())
            return host;
    }
    return ctx_.host(QStringLiteral("C:"));
}

bool ImportRun::choosePackage()
{
    FileRequest request;
    request.title = QStringLiteral("Lütfen Veritabanı Dosyasını Seçiniz.");
    // The archive as it came from the club is taken too; it is unpacked first.
    request.filter = QStringLiteral("Aktarılacak Veritabanı Dosyası|BG*.mdb;F*.zip");
    request.defaultSuffix = QStringLiteral("mdb");
    request.startFolder = startFolder();
    const QString chosen = ctx_.prompts.openFileName(request);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return false;

    if (!chosen.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
        packageFile_ = QFileInfo(chosen).absoluteFilePath();
        return true;
    }
    const archive::Listing listing = archive::inspect(chosen, limits);
    if (!listing) {
        ctx_.prompts.plain(QStringLiteral("Seçilen arşiv dosyası aktarılamaz ...!\r") + listing.error);
        return false;
    }
    QStringList databases;
    for (const archive::EntryInfo& e : listing.entries)
        if (!e.name.contains(u'/') && e.name.startsWith(QStringLiteral("BG"), Qt::CaseInsensitive) &&
            e.name.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive))
            databases.append(e.name);
    if (databases.size() != 1) {
        ctx_.prompts.plain(QStringLiteral("Arşivde aktarılacak tek bir veritabanı dosyası (BG*.mdb) bulunamadı ...!"));
        return false;
    }
    const QString staging = freshStagingFolder(chosen);
    if (staging.isEmpty()) {
        ctx_.prompts.plain(QStringLiteral("Arşiv dosyasının yanında açma klasörü oluşturulamadı ...!"));
        return false;
    }
    const archive::Result unpacked = archive::unpack(chosen, staging, limits);
    if (!unpacked.ok) {
        QDir(staging).removeRecursively();
        ctx_.prompts.plain(QStringLiteral("Seçilen arşiv dosyası aktarılamaz ...!\r") + unpacked.error);
        return false;
    }
    staging_ = staging;
    packageFile_ = QDir(staging).filePath(databases.first());
    return true;
}

void ImportRun::run()
{
    loopRan_ = false;
    staging_.clear();
    packageFile_.clear();
    statusFile_.clear();
    try {
        body();
    } catch (const db::DbError& e) {
        form_.setImportMode(false);
        ctx_.prompts.error(QStringLiteral("Aktarma sırasında veritabanı hatası oluştu ...!\r") + e.text());
    }
    // The end of the run. The package's connections are gone already (they
    // belong to body()). After the loop the form keeps the last person it
    // wrote, with that person's key, so that a later "Kaydet" cannot store
    // the shown person a second time; otherwise it starts an empty new person.
    form_.setImportMode(false);
    if (!loopRan_)
        form_.setPersonKey(0);
    form_.activated();
}

namespace {

// What the import writes in the package folder before it knows the club: the
// result copy and its journal (the status list is looked at once its name is
// known).
const QStringList kWrittenNames = {QStringLiteral("fed.mdb"), QStringLiteral("fed.mdb-journal")};

// An archive's staging folder, once the run is over: a run that ended before
// the loop leaves nothing of it; after the loop only what the office needs of
// it stays, the result copy and the status list.
void tidyStaging(const QString& staging, bool loopRan, const QString& statusFile)
{
    if (staging.isEmpty())
        return;
    if (!loopRan) {
        QDir(staging).removeRecursively();
        return;
    }
    QDir dir(staging);
    const QString keepStatus = QFileInfo(statusFile).fileName();
    for (const QFileInfo& e :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (e.isFile() && !e.isSymLink() &&
            (e.fileName() == QStringLiteral("fed.mdb") || (!keepStatus.isEmpty() && e.fileName() == keepStatus)))
            continue;
        if (e.isDir() && !e.isSymLink())
            QDir(e.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(e.absoluteFilePath());
    }
}

QString linkRefusal(const QString& name)
{
    return QStringLiteral(
               "Seçilen klasördeki %1 bir bağlantı (kısayol) olduğundan aktarma yapılamaz ...!\r"
               "Lütfen bağlantıyı kaldırınız veya paketi başka bir klasöre alınız.")
        .arg(name);
}

}  // namespace

void ImportRun::body()
{
    struct Tidy {
        ImportRun& run;
        ~Tidy() { tidyStaging(run.staging_, run.loopRan_, run.statusFile_); }
    } tidy{*this};

    // 1.
    const SportSettings sport = SportSettings::forCode(ctx_.edition.sportCode);

    // 2.
    if (!choosePackage())
        return;
    const QString folder = QFileInfo(packageFile_).absolutePath();

    // 3. and 4. The package is checked before anything is written beside it.
    db::ExternalFile pkg = db::openExternal(packageFile_, true, packageRequirements());
    if (!pkg) {
        ctx_.prompts.plain(pkg.error);
        return;
    }
    const QString resultHost = QDir(folder).filePath(QStringLiteral("fed.mdb"));
    // The result copy replaces fed.mdb: a package of that name would be lost.
    if (QFileInfo(packageFile_).fileName().compare(QStringLiteral("fed.mdb"), Qt::CaseInsensitive) == 0) {
        ctx_.prompts.plain(QStringLiteral("Sonuç dosyası (fed.mdb) aktarılacak dosya olarak seçilemez ...!"));
        return;
    }
    // A folder the office did not make may hold links where the import
    // writes; written through, they would overwrite whatever they point at.
    for (const QString& name : kWrittenNames)
        if (safefiles::isLink(QDir(folder).filePath(name))) {
            ctx_.prompts.plain(linkRefusal(name));
            return;
        }
    // The result copy is made afresh, with its journal: a journal left by a
    // stopped run belongs to the copy that goes now (what that run committed
    // is in the registry and its log).
    safefiles::removePlain(resultHost + QStringLiteral("-journal"));
    safefiles::removePlain(resultHost);
    QString why;
    if (!safefiles::copy(packageFile_, resultHost, &why)) {
        ctx_.prompts.plain(QStringLiteral("Sonuç dosyası (fed.mdb) hazırlanamadı ...!\r") + why);
        return;
    }
    {
        db::ExternalFile result = db::openExternal(resultHost, false, packageRequirements());
        if (!result) {
            ctx_.prompts.plain(QStringLiteral("Sonuç dosyası (fed.mdb) hazırlanamadı ...!\r") + result.error);
            return;
        }
    }
    const QString packageId = packageIdentity(packageFile_);

    db::Rows candidates = pkg.connection->rows(QStringLiteral("select * from C_MUSTERI where Terfi = ?"), {1});
    sortByName(candidates);
    const QString examDate = candidates.isEmpty() ? QString() : db::date(candidates.first(), L("M7"));
    const auto commission = db::federationLink(*pkg.connection, QStringLiteral("Sokak, Cadde, No1, Ilce"));
    const auto club = db::clubIdentity(*pkg.connection, QStringLiteral("Durum, E1"));
    auto value = [](const std::optional<QSqlRecord>& r, const char* col) {
        return r ? db::text(*r, L(col)) : QString();
    };
    const QString clubName = value(club, "Durum");
    const QString region = value(club, "E1");
    pkg.connection.reset();

    // 5.
    const db::Rows officeClubs = office_.rows(
        QStringLiteral("select Durum_Key from C_UYELIKSURESI where Durum = ? and E1 = ?"), {clubName, region});
    if (officeClubs.size() != 1) {
        ctx_.prompts.warning(
            QStringLiteral("KULÜP ADI : ") + clubName + QStringLiteral("\rBÖLGE : ") + region +
            QStringLiteral("\r\rYukarıda Belirtilen Kulüp / Bölge Sistemde Kayıtlı Değildir. Aktarma İşlemine Devam "
                           "Edebilmek için Lütfen Yukarıda Belirtilen Ad ve Bölgede Kulüp Tanıtınız.\r\rNOT : Kulüp "
                           "Adı ve Bölgesi Birebir Aynı Olmalıdır ...!"));
        return;
    }

    // 6.
    const QString statusName = QStringLiteral("Rapor%1.rtf").arg(db::integer(officeClubs.first(), L("Durum_Key")));
    if (safefiles::isLink(QDir(folder).filePath(statusName))) {
        ctx_.prompts.plain(linkRefusal(statusName));
        return;
    }
    statusFile_ = QDir(folder).filePath(statusName);
    status_.setFileName(statusFile_);

    // 7.
    Question payment{QStringLiteral("Kulüp Adı: ") + region + QStringLiteral(" / ") + clubName +
                     QStringLiteral("\rSporcu Sayısı: ") + QString::number(candidates.size()) +
                     QStringLiteral("   Tarih: ") + examDate +
                     QStringLiteral("    Lütfen Ödeme Miktarını Kontrol Ediniz.\rDevam Edilsin mi ?")};
    payment.raisePixels = 8;
    if (!ctx_.prompts.confirm(payment))
        return;

    // 8. and 9.
    if (!checkHead(value(commission, "Sokak"), region))
        return;
    const QString members[] = {value(commission, "Cadde"), value(commission, "No1"), value(commission, "Ilce")};
    for (int n = 1; n <= 3; ++n)
        if ((sport.memberRequired(n) || !members[n - 1].isEmpty()) && !checkMember(n, members[n - 1], sport))
            return;

    // 10. The result copy and the run's log join the registry's connection
    // for the loop, so that each candidate commits in all three at once.
    RunFiles files(office_, resultHost, RunFiles::logFileFor(office_.path()), packageId);
    const QHash<qint64, RunFiles::Done> done =
        packageId.isEmpty() ? QHash<qint64, RunFiles::Done>{} : files.done(packageId);
    const int total = int(candidates.size());
    status_.setProgress(0);
    form_.setImportRunning(true);
    loopRan_ = true;
    status_.clear();
    status_.setImportRunning(true);
    if (onLoopStart)
        onLoopStart();
    status_.append(QStringLiteral("Kulüp : ") + clubName, StatusColour::Navy);
    status_.append(QStringLiteral("Bölge : ") + region, StatusColour::Navy);
    status_.append(QStringLiteral("Sisteme Aktarma Tarihi : ") + dates::format(ctx_.clock.today()), StatusColour::Navy);
    Merger merger(ctx_, office_, form_, status_, folder, files, packageId);
    merger.beforeCommit = beforeCommit;
    Matcher matcher(ctx_, office_, status_, sport, merger);
    for (int i = 1; i <= total; ++i) {
        status_.setProgress(i * 100 / total);
        const QSqlRecord& candidate = candidates.at(i - 1);
        const auto earlier = done.constFind(db::integer(candidate, L("Musteri_Key")));
        if (earlier == done.constEnd() || !merger.resume(candidate, *earlier))
            matcher.process(candidate);
        if (onProgress)
            onProgress();
    }
    if (!packageId.isEmpty())
        files.forget(packageId);

    // 11.
    ctx_.prompts.plain(
        QStringLiteral("İşlem Tamamlandı. Hatalı Durumları Tespit Etmek için Lütfen Hatalı Listesini Alınız !"));
    if (!safefiles::write(statusFile_, status_.document().toRtf(), &why))
        ctx_.prompts.error(QStringLiteral("Hatalı Listesi dosyaya yazılamadı:\r%1\r%2").arg(statusFile_, why));
}

std::optional<QSqlRecord> ImportRun::commissionPerson(const QString& prefix, const QString& number,
                                                      const QString& columns)
{
    // An empty number names nobody, also when registry persons have none.
    const db::Rows found = number.isEmpty()
                               ? db::Rows{}
                               : office_.rows(QStringLiteral("select %1 from C_MUSTERI where Vergi_Numarasi = ? "
                                                             "order by Musteri_Key")
                                                  .arg(columns),
                                              {number});
    if (found.size() == 1)
        return found.first();
    ctx_.prompts.plain(prefix +
                       (found.isEmpty() ? QStringLiteral(") Kayıta Rastlanmamıştır ...!")
                                        : QStringLiteral(") Birden Çok Kayıta Rastlanmıştır ...!")) +
                       kNotDone);
    return std::nullopt;
}

bool ImportRun::checkHead(const QString& number, const QString& region)
{
    const auto found =
        commissionPerson(QStringLiteral("Sistemde Komisyon Başkanının Sicil Numarasında (") + number, number,
                         QStringLiteral("Vergi_Numarasi, Vergi_Dairesi, E69, E52, Ad_Soyad, E25"));
    if (!found)
        return false;
    const QSqlRecord& head = *found;
    const QString visa = db::text(head, L("E69"));
    if (visa != QString::number(ctx_.clock.today().year())) {
        ctx_.prompts.plain(QStringLiteral("Sistemde Komisyon Başkanının (") + db::text(head, L("Ad_Soyad")) +
                           QStringLiteral(") Antrenörlük Vize Yılının ") +
                           (visa.isEmpty() ? QStringLiteral("BOŞ") : visa) +
                           QStringLiteral(" Olduğu Tespit Edilmiştir ...!") + kNotDone);
        return false;
    }
    const QString coach = db::text(head, L("E52"));
    if (ctx_.edition.is("028") &&
        (coach == QStringLiteral("MONİTÖR") || coach == QStringLiteral("1.KADEME ANTRENÖR"))) {
        ctx_.prompts.plain(QStringLiteral("Sistemde Komisyon Başkanının Antrenörlük Durumunun ") + coach +
                           QStringLiteral(" Olduğu Tespit Edilmiştir ...!") + kNotDone);
        return false;
    }
    const QString headRegion = db::text(head, L("Vergi_Dairesi"));
    if (headRegion != region) {
        Question q{QStringLiteral("Sistemde Komisyon Başkanının Bölgesinin ") + headRegion +
                   QStringLiteral(" Olduğu Tespit Edilmiştir ...!\rDevam Edilsin mi?")};
        q.raisePixels = 8;
        if (!ctx_.prompts.confirm(q))
            return false;
    }
    return true;
}

bool ImportRun::checkMember(int n, const QString& number, const SportSettings& sport)
{
    const auto found =
        commissionPerson(QStringLiteral("Sistemde %1.Komisyon Üyesinin Sicil Numarasında (").arg(n) + number, number,
                         QStringLiteral("Ad_Soyad, E25"));
    if (!found)
        return false;
    const QString belt = db::text(*found, L("E25"));
    const QString p = QStringLiteral("Sistemde %1.Komisyon Üyesinin (").arg(n) + db::text(*found, L("Ad_Soyad"));
    QString fault;
    if (belt.isEmpty())
        fault = QStringLiteral(") Kuşak Durumunun BOŞ Olduğu Tespit Edilmiştir ...!");
    else if (belt.size() < 4)
        fault = QStringLiteral(") Kuşak Durumunun UYUMSUZ Olduğu Tespit Edilmiştir ...!");
    else if (!belt.endsWith(QStringLiteral("DAN")))
        fault = QStringLiteral(") Kuşak Durumunun DAN Olmadığı Tespit Edilmiştir ...!");
    else if (sport.sportCode == QLatin1String("038")) {
        // A dan grade that does not begin with its number cannot show that it is high enough.
        const QChar first = belt.at(0);
        const bool digit = first >= u'0' && first <= u'9';
        if (!digit || first.unicode() - '0' < 2)
            fault = QStringLiteral(") DAN Durumunun YETERSİZ Olduğu Tespit Edilmiştir ...!");
    }
    if (!fault.isEmpty()) {
        ctx_.prompts.plain(p + fault + kNotDone);
        return false;
    }
    return true;
}

}  // namespace zep::import

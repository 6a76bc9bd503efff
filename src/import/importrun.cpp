#include "import/importrun.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "data/clubs.h"
#include "data/db.h"
#include "data/external.h"
#include "data/nameorder.h"
#include "import/candidate.h"
#include "import/claim.h"
#include "import/held.h"
#include "import/matching.h"
#include "import/merge.h"
#include "import/origin.h"
#include "import/package.h"
#include "import/photos.h"
#include "import/progress.h"
#include "import/safefiles.h"
#include "import/sport.h"
#include "person/personform.h"
#include "reports/status.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>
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
        {L("C_UYELIKSURESI"),
         {L("Durum_Key"), L("Durum"), L("E1"), L("E3"), L("Sokak"), L("Cadde"), L("No1"), L("Ilce")}},
    };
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

QString ImportRun::inboxFolder() const
{
    const QString inbox = ctx_.installSettings.value(kInboxFolderSetting).trimmed();
    if (inbox.isEmpty())
        return {};
    const QString host = driveLetter(inbox).isNull() ? QDir::cleanPath(inbox) : ctx_.host(inbox);
    if (!host.isEmpty() && QDir::isAbsolutePath(host) && QFileInfo(host).isDir())
        return host;
    return {};
}

QString ImportRun::startFolder() const
{
    // An office that runs the federation site names the site's inbox, so that
    // the packages the clubs uploaded are the first thing the picker shows.
    const QString inbox = inboxFolder();
    return inbox.isEmpty() ? ctx_.host(QStringLiteral("C:")) : inbox;
}

void ImportRun::run()
{
    loopRan_ = false;
    lastWritten_ = 0;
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
    // belong to body()). After the loop the form shows the last person the
    // loop wrote, with that person's key, so that a later "Kaydet" cannot
    // store the shown person a second time; otherwise it starts an empty new
    // person.
    form_.setImportMode(false);
    if (!loopRan_) {
        form_.setPersonKey(0);
    } else if (lastWritten_ != 0) {
        form_.setImportMode(true);
        form_.setPersonKey(lastWritten_);
        form_.load();
        form_.setImportMode(false);
    }
    form_.activated();
}

namespace {

// What the import writes in the package folder before it knows the club: the
// result copy and its journal (the status list is looked at once its name is
// known).
const QStringList kWrittenNames = {QStringLiteral("fed.mdb"), QStringLiteral("fed.mdb-journal")};

QString linkRefusal(const QString& name)
{
    return QStringLiteral(
               "Seçilen klasördeki %1 bir bağlantı (kısayol) olduğundan aktarma yapılamaz ...!\r"
               "Lütfen bağlantıyı kaldırınız veya paketi başka bir klasöre alınız.")
        .arg(name);
}

// The status list is written into the package folder, which the office may
// not have made: never through a link planted there, and never by changing
// the mode of a file it points at.
bool writeStatusFile(const QString& hostPath, const QByteArray& bytes, QString* why)
{
    return safefiles::write(hostPath, bytes, why);
}

// The status list on disk while the loop runs, so that a run stopped on the
// way (a kill too) leaves the list of what it did: after the heading, then
// every few seconds, and whatever way the loop is left.
class StatusFile {
public:
    StatusFile(reports::StatusReport& status, const QString& hostPath) : status_(status), path_(hostPath) {}
    ~StatusFile()
    {
        if (!done_)
            write();
    }
    void write()
    {
        writeStatusFile(path_, status_.document().toRtf(), nullptr);
        since_.start();
    }
    void maybeWrite()
    {
        if (!since_.isValid() || since_.elapsed() >= 3000)
            write();
    }
    void done() { done_ = true; }

private:
    reports::StatusReport& status_;
    QString path_;
    QElapsedTimer since_;
    bool done_ = false;
};

}  // namespace

void ImportRun::body()
{
    // 1.
    const SportSettings sport = SportSettings::forCode(ctx_.edition.sportCode);

    // 2. Nothing is written before the package has passed its checks.
    FileRequest request;
    request.title = QStringLiteral("Lütfen Veritabanı Dosyasını Seçiniz.");
    // The archive as it came from the club is taken too.
    request.filter = QStringLiteral("Aktarılacak Veritabanı Dosyası|BG*.mdb;F*.zip");
    request.defaultSuffix = QStringLiteral("mdb");
    request.startFolder = startFolder();
    const QString chosen = ctx_.prompts.openFileName(request);
    if (chosen.isEmpty() || !QFileInfo(chosen).exists())
        return;
    QString message;
    std::unique_ptr<Package> package = Package::open(chosen, limits, &message);
    if (!package) {
        ctx_.prompts.plain(message);
        return;
    }
    packageFile_ = package->chosen();
    // The result copy replaces fed.mdb: a package of that name would be lost.
    if (package->databaseName().compare(QStringLiteral("fed.mdb"), Qt::CaseInsensitive) == 0) {
        ctx_.prompts.plain(QStringLiteral("Sonuç dosyası (fed.mdb) aktarılacak dosya olarak seçilemez ...!"));
        return;
    }

    // 4. The package's values, read from the checked working copy.
    db::Rows candidates;
    QString examDate, clubName, region, federationKey;
    std::optional<QSqlRecord> commission;
    qint64 identityKey = 0;
    {
        db::ExternalFile pkg = db::openExternal(package->workingCopy(), true, packageRequirements());
        if (!pkg) {
            ctx_.prompts.plain(pkg.error);
            return;
        }
        candidates = pkg.connection->rows(QStringLiteral("select * from C_MUSTERI where Terfi = ?"), {1});
        sortByName(candidates);
        examDate = candidates.isEmpty() ? QString() : db::date(candidates.first(), L("M7"));
        commission = db::federationLink(*pkg.connection, QStringLiteral("Sokak, Cadde, No1, Ilce, E3"));
        const auto club = db::clubIdentity(*pkg.connection, QStringLiteral("Durum_Key, Durum, E1"));
        if (club) {
            clubName = db::text(*club, L("Durum"));
            region = db::text(*club, L("E1"));
            identityKey = db::integer(*club, L("Durum_Key"));
        }
        if (commission)
            federationKey = db::text(*commission, L("E3"));
    }
    auto value = [](const std::optional<QSqlRecord>& r, const char* col) {
        return r ? db::text(*r, L(col)) : QString();
    };

    // 5. The club is looked for before anything is written, so that a
    // package that names another club in one of its places is refused with
    // nothing left behind.
    const db::Rows officeClubs = office_.rows(
        QStringLiteral("select Durum_Key from C_UYELIKSURESI where Durum = ? and E1 = ?"), {clubName, region});
    const qint64 officeClub = officeClubs.size() == 1 ? db::integer(officeClubs.first(), L("Durum_Key")) : 0;
    if (officeClub != 0) {
        const PackageOrigin origin{identityKey,       package->databaseName(),
                                   package->chosen(), package->fromArchive(),
                                   federationKey,     inboxFolder()};
        if (const QString refusal = originRefusal(origin, officeClub, clubName, region); !refusal.isEmpty()) {
            ctx_.prompts.plain(refusal);
            return;
        }
    }

    // 3. A folder the office did not make may hold links where the import
    // writes; written through, they would overwrite whatever they point at.
    if (!package->fromArchive())
        for (const QString& name : kWrittenNames)
            if (safefiles::isLink(QDir(package->folder()).filePath(name))) {
                ctx_.prompts.plain(linkRefusal(name));
                return;
            }

    // One process at a time imports a package, and writes the result copy of
    // a folder.
    const QString holder =
        holderText(ctx_.session.userName, QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    const QString claims = QFileInfo(office_.path()).absolutePath();
    // The hold, or its refusal shown (heldText: %1 names the holder).
    auto hold = [&](const QString& what, const QString& heldText, const QString& failedText) {
        QString heldBy, error;
        Claim claim = office_.onServer() ? Claim::takeOnServer(office_, what, &heldBy, &error)
                                         : Claim::take(claims, what, holder, &heldBy, &error);
        if (!claim.held())
            ctx_.prompts.plain(error.isEmpty() ? heldText.arg(heldBy.isEmpty() ? QStringLiteral("bilinmiyor") : heldBy)
                                               : failedText + QStringLiteral(" ...!\r") + error);
        return claim;
    };
    Claim packageClaim = hold(QStringLiteral("paket:") + package->identity(),
                              QStringLiteral("Bu paket şu anda başka bir masada aktarılıyor ...!\rAktaran: %1\rAynı "
                                             "paket aynı anda iki kez aktarılamaz; lütfen o aktarma bittikten "
                                             "sonra tekrar deneyiniz."),
                              QStringLiteral("Paketin aktarılmakta olduğu işaretlenemedi"));
    if (!packageClaim.held())
        return;
    if (!package->makeFolder(&message)) {
        ctx_.prompts.plain(message);
        return;
    }
    staging_ = package->fromArchive() ? package->folder() : QString();
    struct Tidy {
        ImportRun& run;
        Package& package;
        ~Tidy()
        {
            // A run that made a folder and ended before the loop leaves nothing of it.
            if (package.folderMade() && !run.loopRan_)
                QDir(package.folder()).removeRecursively();
        }
    } tidy{*this, *package};
    const QString folder = package->folder();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // On a server the desks share no folder: a result folder is this
    // machine's.
    Claim folderClaim =
        hold(QStringLiteral("klasör:") + (office_.onServer() ? QSysInfo::machineHostName() + u':' : QString()) +
                 canonicalFolder,
             QStringLiteral("Seçilen klasördeki sonuç dosyası (fed.mdb) şu anda başka bir masadaki "
                            "aktarmada kullanılıyor ...!\rAktaran: %1\rLütfen o aktarma bittikten "
                            "sonra tekrar deneyiniz."),
             QStringLiteral("Sonuç klasörünün kullanılmakta olduğu işaretlenemedi"));
    if (!folderClaim.held())
        return;

    // 3. The result copy is made afresh, with its journal: a journal left by
    // a stopped run belongs to the copy that goes now (what that run
    // committed is in the registry and its log).
    const QString resultHost = QDir(folder).filePath(QStringLiteral("fed.mdb"));
    safefiles::removePlain(resultHost + QStringLiteral("-journal"));
    safefiles::removePlain(resultHost);
    QString why;
    if (!safefiles::copy(package->workingCopy(), resultHost, &why)) {
        ctx_.prompts.plain(QStringLiteral("Sonuç dosyası (fed.mdb) hazırlanamadı ...!\r") + why);
        return;
    }
    // The result copy is the checked working copy byte for byte (written
    // and synced under a fresh name, then renamed): it needs no check again.
    package->dropWorkingCopy();
    const QString packageId = package->identity();
    const QString today = dates::format(ctx_.clock.today());

    // What earlier runs of the package wrote is promoted in the new result
    // copy at once, whether or not this run gets to its loop.
    const QString logHost = RunFiles::logFileFor(office_.path());
    std::unique_ptr<RunFiles> files;
    QHash<qint64, RunFiles::Done> done;
    QString finishedOn;
    auto attach = [&] {
        if (!files)
            files = std::make_unique<RunFiles>(office_, resultHost, logHost);
    };
    if (office_.onServer() || QFileInfo::exists(logHost)) {
        attach();
        done = files->done(packageId);
        finishedOn = files->finishedOn(packageId);
        for (auto it = done.begin(); it != done.end();)
            it = files->stillHeld(*it) ? std::next(it) : done.erase(it);
        // Written on a connection of the result copy's own: another desk
        // writing the registry meanwhile is no reason to wait.
        if (!done.isEmpty()) {
            auto result = db::Connection::open(resultHost);
            db::Transaction tx(*result);
            for (auto it = done.cbegin(); it != done.cend(); ++it)
                RunFiles::markResult(*result, QStringLiteral("main"), it.key(), it->registry, it->date);
            tx.commit();
        }
    }

    // 5.
    if (officeClub == 0) {
        ctx_.prompts.warning(
            QStringLiteral("KULÜP ADI : ") + clubName + QStringLiteral("\rBÖLGE : ") + region +
            QStringLiteral("\r\rYukarıda Belirtilen Kulüp / Bölge Sistemde Kayıtlı Değildir. Aktarma İşlemine Devam "
                           "Edebilmek için Lütfen Yukarıda Belirtilen Ad ve Bölgede Kulüp Tanıtınız.\r\rNOT : Kulüp "
                           "Adı ve Bölgesi Birebir Aynı Olmalıdır ...!"));
        return;
    }

    // 6.
    const QString statusName = QStringLiteral("Rapor%1.rtf").arg(officeClub);
    if (safefiles::isLink(QDir(folder).filePath(statusName))) {
        ctx_.prompts.plain(linkRefusal(statusName));
        return;
    }
    statusFile_ = QDir(folder).filePath(statusName);
    status_.setFileName(statusFile_);
    status_.writeFile = writeStatusFile;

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
    // for the loop, so that each candidate commits in all three at once. The
    // matching and the form talk to prompts that hold every box back while
    // a candidate's transaction is open.
    attach();
    HeldPrompts held(ctx_.prompts);
    Context quiet{held, ctx_.clock, ctx_.edition, ctx_.session, ctx_.volumes, ctx_.userSettings, ctx_.installSettings};
    person::FormView view;
    person::PersonForm form(quiet, office_, view);
    form.setImportRunning(true);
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
    status_.append(QStringLiteral("Sisteme Aktarma Tarihi : ") + today, StatusColour::Navy);
    StatusFile statusFile(status_, statusFile_);
    statusFile.write();
    Merger merger(quiet, office_, form, package->photos(), PackageClub{officeClub, clubName}, &held);
    Matcher matcher(quiet, office_, sport, merger);
    CandidateStep step(held, office_, matcher, merger, *files, package->photos(), packageId, today);
    step.beforeCommit = beforeCommit;
    step.afterCommit = afterCommit;
    step.beforeTransaction = beforeTransaction;
    for (int i = 1; i <= total; ++i) {
        status_.setProgress(i * 100 / total);
        const QSqlRecord& candidate = candidates.at(i - 1);
        const qint64 packageKey = db::integer(candidate, L("Musteri_Key"));
        std::optional<QList<reports::StatusLine>> lines;
        if (const auto earlier = done.constFind(packageKey); earlier != done.constEnd())
            lines = step.resume(candidate, *earlier, finishedOn);
        if (!lines)
            lines = step.run(candidate);
        for (const reports::StatusLine& l : *lines)
            status_.append(l.text, l.colour);
        if (step.written() != 0)
            lastWritten_ = step.written();
        statusFile.maybeWrite();
        if (onProgress)
            onProgress();
    }
    {
        db::Transaction tx(office_);
        files->finish(packageId, today);
        tx.commit();
    }
    files.reset();

    // 11.
    statusFile.done();
    ctx_.prompts.plain(
        QStringLiteral("İşlem Tamamlandı. Hatalı Durumları Tespit Etmek için Lütfen Hatalı Listesini Alınız !"));
    if (!writeStatusFile(statusFile_, status_.document().toRtf(), &why))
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

#include "backup/restore.h"

#include "backup/texts.h"
#include "core/files.h"
#include "data/archive.h"
#include "data/clubs.h"
#include "data/filecheck.h"
#include "data/schema.h"
#include "data/servercopy.h"
#include "data/vfs.h"
#include "person/companion.h"

#include <sqlite3.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>

namespace zep::backup {

namespace {

bool isZip(const QString& hostPath)
{
    QFile f(hostPath);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("PK\x03\x04", 4);
}

}  // namespace

Restore::Restore(const Clock& clock, db::Connection* club, QString clubHostPath)
    : clock_(clock),
      club_(club),
      clubHost_(std::move(clubHostPath)),
      server_(db::isServerString(clubHost_)),
      work_(
          server_
              ? QDir(QDir::tempPath())
                    .filePath(
                        QStringLiteral("zep-geri-") +
                        QString::fromLatin1(
                            QCryptographicHash::hash(clubHost_.toUtf8(), QCryptographicHash::Sha256).toHex().left(16)))
              : clubHost_),
      keepFolder_(QDir::currentPath())
{}

Restore::~Restore()
{
    if (!temp_.isEmpty())
        files::remove(temp_);
}

QList<Restore::OnDrive> Restore::backupsOnDrive(const QString& driveRootHost)
{
    QList<OnDrive> out;
    if (driveRootHost.isEmpty())
        return out;
    const QDir root(driveRootHost);
    for (const QString& name : {text::kArchive, text::kPreviousArchive, text::kCopy, text::kPreviousCopy}) {
        // Names on a drive are matched without regard to case.
        for (const QString& found : root.entryList({name}, QDir::Files)) {
            const QString host = root.filePath(found);
            bool whole = false;
            if (isZip(host)) {
                const archive::Listing listing = archive::inspect(host);
                if (listing)
                    for (const archive::EntryInfo& e : listing.entries)
                        whole = whole || e.name.compare(text::kCopy, Qt::CaseInsensitive) == 0;
            } else {
                QFile f(host);
                whole = f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
            }
            if (whole)
                out.append(OnDrive{found, host, QFileInfo(host).lastModified()});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const OnDrive& a, const OnDrive& b) { return a.written > b.written; });
    return out;
}

QString Restore::candidateOnDrive(const QString& driveRootHost)
{
    if (driveRootHost.isEmpty())
        return {};
    const QDir root(driveRootHost);
    for (const QString& name : {text::kArchive, text::kPreviousArchive, text::kCopy, text::kPreviousCopy}) {
        const QStringList found = root.entryList({name}, QDir::Files);
        if (!found.isEmpty())
            return root.filePath(found.first());
    }
    return {};
}

QString Restore::backupOnDrive(const QString& driveRootHost)
{
    const QList<OnDrive> all = backupsOnDrive(driveRootHost);
    return all.isEmpty() ? QString() : all.first().host;
}

namespace {

// The copy of the database of before while it is being written; it takes
// its dated name only once it is whole.
QString keptPartName(const QString& clubHostPath)
{
    return clubHostPath + QStringLiteral(".geri-onceki");
}

}  // namespace

void Restore::removeLeftovers(const QString& clubHostPath)
{
    files::remove(clubHostPath + QStringLiteral(".geri"));
    // A journal left by a restore that was cut off belongs to no file of ours.
    files::remove(clubHostPath + QStringLiteral(".geri-journal"));
    files::remove(keptPartName(clubHostPath));
}

QString Restore::lockName(const QString& clubHostPath)
{
    return clubHostPath + QStringLiteral(".geri.kilit");
}

std::unique_ptr<QLockFile> Restore::lockFile(const QString& hostPath)
{
    auto lock = std::make_unique<QLockFile>(hostPath);
    // Past this age the file's holder must also hold the system's lock of
    // it, which a stopped program no longer does.
    lock->setStaleLockTime(1000);
    return lock;
}

Restore::Found Restore::prepare(const QString& sourceHostPath)
{
    Found out;
    if (!lock_) {
        lock_ = lockFile(lockName(work_));
        if (!lock_->tryLock(0)) {
            lock_.reset();
            out.error = QStringLiteral("Bu veritabanına başka bir programda şu anda yedek geri yükleniyor.");
            return out;
        }
    }
    removeLeftovers(work_);
    temp_ = work_ + QStringLiteral(".geri");
    if (!files::exists(sourceHostPath)) {
        out.error = text::kNoBackup;
        return out;
    }
    if (isZip(sourceHostPath)) {
        // One database entry, bounded like every archive from outside.
        archive::Limits limits;
        limits.maxEntries = 16;
        const archive::Result r = archive::extractEntry(sourceHostPath, text::kCopy, temp_, limits);
        if (!r.ok) {
            files::remove(temp_);
            out.error = QStringLiteral("Yedek arşivi açılamadı: ") + r.error;
            return out;
        }
    } else if (!files::copyOver(sourceHostPath, temp_)) {
        out.error = QStringLiteral("Yedek dosyası okunamadı.");
        return out;
    }

    const db::FileCheck check = db::checkDatabaseFile(temp_, false);
    if (!check) {
        files::remove(temp_);
        out.error = check.message;
        return out;
    }
    try {
        auto c = db::Connection::open(temp_, db::OpenMode::ReadWrite);
        for (const db::TableDef& t : db::schema::clubTables())
            if (!c->hasTable(QLatin1String(t.name)))
                throw db::DbError(QStringLiteral("Yedekte %1 tablosu yok.").arg(QLatin1String(t.name)));
        const auto club = db::clubIdentity(*c, QStringLiteral("Durum"));
        if (!club || db::text(*club, QStringLiteral("Durum")).trimmed().isEmpty())
            throw db::DbError(QStringLiteral("Yedekte kulüp bilgileri yok."));
        out.clubName = db::text(*club, QStringLiteral("Durum"));
        out.persons = c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"));
        // Companion writes the backup had pending belong to its past and are
        // not replayed over today's; what is noted instead is that the
        // companion must lose the members of persons the backup does not
        // hold, at the next replay (the program's own restore runs it at
        // once, "zepadmin restore" leaves it to the next login).
        if (c->hasTable(QStringLiteral("C_VIO_BEKLEYEN"))) {
            c->exec(QStringLiteral("DELETE FROM C_VIO_BEKLEYEN"));
            person::noteResync(*c);
        }
    } catch (const db::DbError& e) {
        files::remove(temp_);
        temp_.clear();
        out.error = e.text();
        out.clubName.clear();
        out.persons = 0;
        return out;
    }
    return out;
}

QString Restore::applyOnServer()
{
    std::unique_ptr<db::Connection> own;
    db::Connection* server = club_;
    try {
        if (!server) {
            own = db::Connection::open(clubHost_, db::OpenMode::ReadWrite);
            server = own.get();
        }
        // What the server holds now is kept first, as a backup would hold it.
        const QString stamp = clock_.now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        QString kept = QDir(keepFolder_).filePath(QStringLiteral("PLT_%1.MDB").arg(stamp));
        for (int n = 2; QFileInfo::exists(kept); ++n)
            kept = QDir(keepFolder_).filePath(QStringLiteral("PLT_%1_%2.MDB").arg(stamp).arg(n));
        server->copyTo(kept);
        if (beforeReplace_ && !beforeReplace_())
            throw db::DbError(QStringLiteral("Yedek yerine konulamadı."));
        // A backup of an older version is brought up to date like any
        // older database, before its rows go over.
        auto file = db::Connection::open(temp_, db::OpenMode::ReadWrite);
        db::schema::ensureClub(*file);
        copied_ = db::copyFileToServer(*file, *server).summary();
        file.reset();
        files::remove(temp_);
        temp_.clear();
        kept_ = kept;
    } catch (const db::DbError& e) {
        return e.text();
    }
    return {};
}

QString Restore::apply()
{
    if (server_)
        return temp_.isEmpty() || !files::exists(temp_) ? text::kNoBackup : applyOnServer();
    if (temp_.isEmpty() || !files::exists(temp_))
        return text::kNoBackup;
    const QFileInfo club(clubHost_);
    const QString stamp = clock_.now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString kept = club.absoluteDir().filePath(club.completeBaseName() + u'_' + stamp + u'.' + club.suffix());
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = club.absoluteDir().filePath(club.completeBaseName() + u'_' + stamp + u'_' + QString::number(n) + u'.' +
                                           club.suffix());

    // The backup goes into the file that is there, as one transaction of the
    // engine: other programs may have it open (a second desk, the site), and
    // a file renamed over it would leave them writing to the one put aside.
    // They see the restore as a commit; a stop halfway is rolled back.
    std::unique_ptr<db::Connection> own;
    db::Connection* into = club_;
    try {
        if (!into) {
            own = db::Connection::open(clubHost_, db::OpenMode::ReadWrite);
            into = own.get();
        }
    } catch (const db::DbError& e) {
        return e.text();
    }
    if (into->readOnly())
        return db::readOnlyText();
    if (into->transactionDepth() > 0)
        return QStringLiteral("Açık bir işlem varken yedek geri yüklenemez.");
    QString error;
    {
        std::unique_ptr<db::Connection> from;
        try {
            from = db::Connection::open(temp_, db::OpenMode::ReadOnly);
        } catch (const db::DbError& e) {
            return e.text();
        }
        sqlite3* to = into->handle();
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from->handle(), "main");
        if (!b)
            return QString::fromUtf8(sqlite3_errmsg(to));
        // The first step takes the file's lock and copies nothing: with every
        // writer kept out, the database of before is kept byte for byte (a
        // crash's journal rolled back first, by the engine).
        int rc = sqlite3_backup_step(b, 0);
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            error = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED ? db::lockedText(clubHost_)
                                                                               : QString::fromUtf8(sqlite3_errstr(rc));
        } else if (!db::vfs::copyFile(to, keptPartName(clubHost_)) || !files::rename(keptPartName(clubHost_), kept)) {
            files::remove(keptPartName(clubHost_));
            error = QStringLiteral("Şu anki veritabanının kopyası alınamadı.");
        } else if (beforeReplace_ && !beforeReplace_()) {
            error = QStringLiteral("Yedek dosyası yerine konulamadı.");
        } else if ((rc = sqlite3_backup_step(b, -1)) != SQLITE_DONE) {
            error = QStringLiteral("Yedek dosyası yerine konulamadı: ") + QString::fromUtf8(sqlite3_errstr(rc));
        }
        rc = sqlite3_backup_finish(b);
        if (error.isEmpty() && rc != SQLITE_OK)
            error = QString::fromUtf8(sqlite3_errstr(rc));
    }
    if (!error.isEmpty()) {
        files::remove(kept);
        return error;
    }
    files::remove(temp_);
    temp_.clear();
    kept_ = kept;
    try {
        // A backup of an older version is brought up to date like any older
        // database.
        db::schema::ensureClub(*into);
    } catch (const db::DbError& e) {
        return e.text();
    }
    return {};
}

QString Restore::applyAsNew(const Place& place)
{
    if (temp_.isEmpty() || !files::exists(temp_))
        return text::kNoBackup;
    // A server's registry is always there: its rows are replaced.
    if (server_)
        return applyOnServer();
    if (!place(temp_, clubHost_))
        return QStringLiteral("Yedek dosyası yerine konulamadı.");
    temp_.clear();
    kept_.clear();
    try {
        // A backup of an older version is brought up to date like any older
        // database.
        auto placed = db::Connection::open(clubHost_, db::OpenMode::ReadWrite);
        db::schema::ensureClub(*placed);
    } catch (const db::DbError& e) {
        return e.text();
    }
    return {};
}

}  // namespace zep::backup

#include "backup/restore.h"

#include "backup/texts.h"
#include "core/files.h"
#include "data/archive.h"
#include "data/clubs.h"
#include "data/filecheck.h"
#include "data/schema.h"
#include "data/servercopy.h"
#include "person/companion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zep::backup {

namespace {

// Replaces to by from in one step: there is never a moment without a file
// of that name.
bool renameOver(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    return files::remove(to) && files::rename(from, to);
#endif
}

// A second name for the current file, byte for byte the same; a hard link
// where the file system has them, else a copy.
bool keepAs(const QString& current, const QString& kept)
{
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(current).constData(), QFile::encodeName(kept).constData()) == 0)
        return true;
#endif
    return files::copyOver(current, kept);
}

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
      keepFolder_(QDir::currentPath()),
      server_(db::isServerString(clubHost_)),
      rename_(renameOver)
{}

Restore::~Restore()
{
    if (!temp_.isEmpty())
        files::remove(temp_);
}

QString Restore::backupOnDrive(const QString& driveRootHost)
{
    if (driveRootHost.isEmpty())
        return {};
    const QDir root(driveRootHost);
    for (const QString& name : {text::kArchive, text::kCopy}) {
        // Names on a drive are matched without regard to case.
        const QStringList found = root.entryList({name}, QDir::Files);
        if (!found.isEmpty())
            return root.filePath(found.first());
    }
    return {};
}

Restore::Found Restore::prepare(const QString& sourceHostPath)
{
    Found out;
    if (!temp_.isEmpty())
        files::remove(temp_);
    // A server's checked file waits in the temporary folder of this machine.
    temp_ = server_ ? QDir(QDir::tempPath())
                          .filePath(QStringLiteral("zep-geri-%1-%2.mdb")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(clock_.now().toMSecsSinceEpoch()))
                    : clubHost_ + QStringLiteral(".geri");
    files::remove(temp_);
    // A journal left by a restore that was cut off belongs to no file of ours.
    files::remove(temp_ + QStringLiteral("-journal"));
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
    if (temp_.isEmpty() || !files::exists(temp_))
        return text::kNoBackup;
    if (server_)
        return applyOnServer();
    const QFileInfo club(clubHost_);
    const QString stamp = clock_.now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString kept = club.absoluteDir().filePath(club.completeBaseName() + u'_' + stamp + u'.' + club.suffix());
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = club.absoluteDir().filePath(club.completeBaseName() + u'_' + stamp + u'_' + QString::number(n) + u'.' +
                                           club.suffix());

    QString error;
    try {
        if (club_)
            club_->close();
    } catch (const db::DbError& e) {
        return e.text();
    }
    const bool current = QFileInfo::exists(clubHost_);
    // A transaction the current file had open when the program stopped
    // (its journal beside it) belongs to that file: it goes with the kept
    // copy, whose next opening rolls it back, and none of it stays beside the
    // restored file, whose next opening would roll it into the backup's data.
    const QString journal = clubHost_ + QStringLiteral("-journal");
    const QString keptJournal = kept + QStringLiteral("-journal");
    const bool withJournal = current && QFileInfo::exists(journal);
    if (current && !keepAs(clubHost_, kept)) {
        files::remove(kept);
        error = QStringLiteral("Şu anki veritabanının kopyası alınamadı.");
    } else if (withJournal && !files::rename(journal, keptJournal)) {
        files::remove(kept);
        error = QStringLiteral("Şu anki veritabanının yarım kalmış işleminin günlüğü kopyasının yanına konulamadı.");
    } else if (!rename_(temp_, clubHost_)) {
        if (withJournal && !files::rename(keptJournal, journal))
            qWarning() << "restore: the journal of the current database stays as" << keptJournal;
        else
            files::remove(kept);
        error = QStringLiteral("Yedek dosyası yerine konulamadı.");
    } else {
        temp_.clear();
        kept_ = current ? kept : QString();
    }
    if (club_) {
        try {
            club_->reopen();
            // A backup of an older version is brought up to date like any
            // older database.
            if (error.isEmpty() && !club_->readOnly())
                db::schema::ensureClub(*club_);
        } catch (const db::DbError& e) {
            if (error.isEmpty())
                error = e.text();
        }
    }
    return error;
}

}  // namespace zep::backup

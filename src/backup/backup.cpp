#include "backup/backup.h"

#include "backup/restore.h"
#include "backup/texts.h"
#include "core/files.h"
#include "core/paths.h"
#include "person/companion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtDebug>

namespace zep::backup {

Backup::Backup(Context& ctx, db::Connection& club, QObject* parent)
    : Backup(ctx, ClubConnection([&club] { return &club; }), parent)
{}

Backup::Backup(Context& ctx, ClubConnection club, QObject* parent)
    : QObject(parent), ctx_(ctx), club_(std::move(club)), folder_(ctx.dataFolder())
{}

Backup::~Backup()
{
    // The worker writes into this object's result: it must end first.
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

QString Backup::driveName(QChar letter)
{
    return QString(letter.toUpper()) + u':';
}

void Backup::open()
{
    ++opening_;
    closeCheckArmed_ = true;
    backupStarted_ = false;
    written_ = false;
    archiveHost_.clear();
    copyHost_.clear();
    resultLine_.clear();
    setInstruction(text::kChooseDrive, Tone::Black);
    setStatus(QString(), Tone::Green);
    controlsEnabled_ = true;
    animationRunning_ = false;
    // A stick plugged in since the last opening is offered, one pulled out is not.
    ctx_.volumes.refreshRemovable();
    offerChosenFolder();
    drives_ = ctx_.volumes.letters();
    drive_ = !drives_.isEmpty() && drives_.first() == u'A' ? QChar(u'A') : QChar();
    listBackups();
    emit changed();
}

void Backup::listBackups()
{
    backups_ = drive_.isNull() ? QList<Restore::OnDrive>()
                               : Restore::backupsOnDrive(ctx_.host(QString(drive_) + QStringLiteral(":\\")));
    chosenBackup_ = backups_.isEmpty() ? -1 : 0;
}

QString Backup::backupText(const Restore::OnDrive& b)
{
    return QStringLiteral("%1 (%2)").arg(b.name, b.written.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

void Backup::chooseBackup(int index)
{
    if (index < 0 || index >= backups_.size() || index == chosenBackup_)
        return;
    chosenBackup_ = index;
    emit changed();
}

void Backup::chooseDrive(QChar letter)
{
    const QChar d = letter.toUpper();
    if (!d.isNull() && !drives_.contains(d))
        return;
    if (drive_ == d)
        return;
    drive_ = d;
    listBackups();
    emit changed();
}

QString Backup::onDrive(const QString& name) const
{
    return ctx_.host(QString(drive_) + QStringLiteral(":\\") + name);
}

QString Backup::inFolder(const QString& name) const
{
    return ctx_.host(joinLogical(folder_, name));
}

bool Backup::writeProbe(const QString& hostPath) const
{
    if (hostPath.isEmpty())
        return false;
    files::clearReadOnly(hostPath);
    QFile probe(hostPath);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    probe.close();
    return true;
}

void Backup::save()
{
    if (!controlsEnabled_)
        return;
    if (drive_.isNull()) {
        ctx_.prompts.plain(text::kNoDrive);
        return;
    }
    // An archive of an earlier opening may still be being written (the window
    // was closed while it ran); this one must not rotate files under it.
    waitForArchiver();

    // The archiver is built in, so there is no "archiver missing" state.
    const QString probe = onDrive(text::kProbe);
    if (!writeProbe(probe)) {
        setStatus(text::kFailed, Tone::Red);
        setInstruction(onFloppy() ? text::kNotWritableA : text::kNotWritable, Tone::Red);
        controlsEnabled_ = false;
        emit changed();
        return;
    }

    // Nor may another program's backup of the same folder.
    files::makeFolder(ctx_.host(folder_));
    lock_ = Restore::lockFile(inFolder(text::kCopy) + QStringLiteral(".kilit"));
    if (!lock_->tryLock(0)) {
        const bool other = lock_->error() == QLockFile::LockFailedError;
        lock_.reset();
        if (other) {
            files::remove(probe);
            setStatus(text::kFailed, Tone::Red);
            setInstruction(text::kOtherBackup, Tone::Red);
            controlsEnabled_ = false;
            emit changed();
            return;
        }
    }
    removeLeftovers();

    animationRunning_ = true;
    controlsEnabled_ = false;
    backupStarted_ = true;
    emit changed();

    // The earlier archive moves aside before the new one is written, so that a
    // full floppy has the room of Vud_1.zip and a failure still leaves the
    // earlier archive whole as Vud_1.zip. Vud_1.zip goes only for a whole
    // Vud.zip: after a failed attempt there is no Vud.zip, and Vud_1.zip is
    // then the only earlier backup, kept until a new one is whole. When the
    // archive cannot be moved aside it is kept as Vud.zip (deleting it would
    // lose the only earlier archive); the new archive then takes its place
    // only once it is whole.
    archiveHost_ = onDrive(text::kArchive);
    const QString previous = onDrive(text::kPreviousArchive);
    if (files::exists(archiveHost_)) {
        if (!files::exists(previous) || archive::inspect(archiveHost_)) {
            files::remove(previous);
            if (!files::rename(archiveHost_, previous))
                qWarning() << "backup: the earlier archive stays as" << archiveHost_;
        } else {
            // Not an archive one can restore from; the one before it stays.
            files::remove(archiveHost_);
        }
    }
    files::remove(probe);

    QString copy;
    switch (takeCopy(copy)) {
        case Copy::Made:
            break;
        case Copy::Failed:
            conclude(false);
            return;
        case Copy::Damaged:
            conclude(false);
            setInstruction(text::kDamaged, Tone::Red);
            emit changed();
            return;
    }
    copyHost_ = copy;

    const QString archive = archiveHost_;
    workerOpening_ = opening_;
    QThread* worker =
        QThread::create([this, archive, copy] { result_ = archive::packFile(archive, text::kCopy, copy); });
    worker_ = worker;
    connect(worker, &QThread::finished, this, [this, worker] {
        if (worker_ == worker)
            archiverEnded();
    });
    worker->start();
}

bool Backup::restore()
{
    if (!controlsEnabled_)
        return false;
    if (drive_.isNull()) {
        ctx_.prompts.plain(text::kNoDrive);
        return false;
    }
    waitForArchiver();
    db::Connection* club = club_ ? club_() : nullptr;
    listBackups();
    emit changed();
    // None whole: a backup that is there but damaged is prepared all the
    // same, for the refusal to say what is wrong with it.
    const QString source = !backups_.isEmpty()
                               ? backups_.at(std::max(0, chosenBackup_)).host
                               : Restore::candidateOnDrive(ctx_.host(QString(drive_) + QStringLiteral(":\\")));
    if (!club || source.isEmpty()) {
        ctx_.prompts.plain(text::kNoBackup);
        return false;
    }
    Restore r(ctx_.clock, club, club->path());
    if (club->onServer())
        r.setKeepFolder(ctx_.host(ctx_.dataFolder()));
    const Restore::Found found = r.prepare(source);
    if (!found) {
        ctx_.prompts.error(text::kRestoreRefused + found.error);
        return false;
    }
    Question q{text::kRestoreQuestion.arg(found.clubName).arg(found.persons)};
    q.noByDefault = true;  // the registry as it is now is replaced
    if (!ctx_.prompts.confirm(q))
        return false;
    const QString error = r.apply();
    if (!error.isEmpty()) {
        ctx_.prompts.error(text::kRestoreFailed + error);
        return false;
    }
    // The companion is brought in step with the restored persons now.
    try {
        person::replayPendingCompanion(ctx_, *club);
    } catch (const db::DbError& e) {
        qWarning() << "restore: companion not brought in step:" << e.text();
    }
    ctx_.prompts.plain(text::kRestored);
    emit restored();
    return true;
}

// What a backup or a restore that was cut off left behind: the temporary
// archive on the drive (and the archiver's own temporary files beside it),
// the copy's temporary file and its journal in the backup folder, a restore's
// checked file beside the club database. Removed under the lock of this
// folder's backups; the restore's only when no restore of the file holds
// its own lock.
void Backup::removeLeftovers()
{
    const QString archive = onDrive(text::kArchive);
    const QString partial = archive::partialName(archive);
    files::remove(partial);
    if (!partial.isEmpty()) {
        const QFileInfo info(partial);
        const QDir drive = info.absoluteDir();
        for (const QString& name :
             drive.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
            files::remove(drive.filePath(name));
    }
    const QString copy = inFolder(text::kCopy) + QStringLiteral(".part");
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        files::remove(copy + suffix);
    db::Connection* club = club_ ? club_() : nullptr;
    const QString clubHost = club ? club->path() : ctx_.host(fixed::kClubDatabase);
    if (!clubHost.isEmpty()) {
        const std::unique_ptr<QLockFile> restoring = Restore::lockFile(Restore::lockName(clubHost));
        if (restoring->tryLock(0))
            Restore::removeLeftovers(clubHost);
    }
}

Backup::Copy Backup::takeCopy(QString& copyHostPath)
{
    const QString folder = ctx_.host(folder_);
    db::Connection* club = club_ ? club_() : nullptr;
    if (folder.isEmpty() || !club)
        return Copy::Failed;
    files::makeFolder(folder);
    copyHostPath = inFolder(text::kCopy);
    const QString previous = inFolder(text::kPreviousCopy);

    // VACUUM INTO gives a whole, consistent copy while the connection stays
    // open. It cannot run inside a transaction of that connection, and a copy
    // taken there would carry a change that may still be rolled back, so an
    // open transaction sends the copy through a reader of the file, which sees
    // the last committed state.
    const QString partial = copyHostPath + QStringLiteral(".part");
    try {
        if (club->transactionDepth() == 0) {
            club->copyTo(partial);
        } else {
            auto reader = db::Connection::open(club->path(), db::OpenMode::ReadOnly);
            reader->copyTo(partial);
        }
    } catch (const db::DbError& e) {
        qWarning() << "backup: copy failed:" << e.text();
        files::remove(partial);
        // A full disk and a damaged database fail alike; the engine's own
        // check of the live file tells them apart. A server's registry is
        // the server's to check.
        if (club->onServer())
            return Copy::Failed;
        try {
            if (club->scalar(QStringLiteral("PRAGMA quick_check(1)")).toString() != QLatin1String("ok"))
                return Copy::Damaged;
        } catch (const db::DbError& check) {
            if (!check.text().contains(QLatin1String("full")))
                return Copy::Damaged;
        }
        return Copy::Failed;
    }
    // The earlier copies rotate only now that the new one is whole: a copy
    // that fails (a full disk, a file-size limit) leaves both as they were.
    if (files::exists(copyHostPath)) {
        files::remove(previous);
        if (!files::rename(copyHostPath, previous))
            qWarning() << "backup: the earlier copy is replaced" << copyHostPath;
    }
    if (!files::remove(copyHostPath) || !files::rename(partial, copyHostPath)) {
        files::remove(partial);
        return Copy::Failed;
    }
    return Copy::Made;
}

bool Backup::archiveHolds(const QString& archiveHostPath, const QString& copyHostPath)
{
    const qint64 size = files::size(copyHostPath);
    if (size < 0)
        return false;
    const archive::Listing listing = archive::inspect(archiveHostPath);
    if (!listing || listing.entries.size() != 1)
        return false;
    const archive::EntryInfo& e = listing.entries.first();
    return e.name.compare(text::kCopy, Qt::CaseInsensitive) == 0 && e.size == size;
}

void Backup::archiverEnded()
{
    if (!worker_)
        return;
    worker_->wait();
    worker_->deleteLater();
    worker_ = nullptr;
    if (!result_.ok)
        qWarning() << "backup: archive not written:" << result_.error;
    if (workerOpening_ != opening_)
        return;  // the window was opened again since; its state is its own
    // Success is what the drive holds, not what the archiver said.
    conclude(result_.ok && archiveHolds(archiveHost_, copyHost_));
}

void Backup::conclude(bool written)
{
    lock_.reset();
    written_ = written;
    listBackups();
    animationRunning_ = false;
    if (written) {
        setStatus(onFloppy() ? text::kDoneStatusA : QString(), Tone::Green);
        setInstruction(onFloppy() ? text::kDoneA : text::kDone, Tone::Black);
        resultLine_ = writtenLine();
    } else {
        setStatus(text::kFailed, Tone::Red);
        setInstruction(onFloppy() ? text::kMissingA : text::kMissing, Tone::Black);
    }
    // One backup per opening of the window.
    controlsEnabled_ = false;
    emit changed();
    emit finished(written);
}

void Backup::waitForArchiver()
{
    if (worker_) {
        worker_->wait();
        archiverEnded();
    }
}

bool Backup::archiveWritten() const
{
    return written_ && files::exists(archiveHost_);
}

bool Backup::requestClose()
{
    if (!backupStarted_ || archiveWritten())
        return true;
    setStatus(text::kFailed, Tone::Red);
    setInstruction(onFloppy() ? text::kMissingAtCloseA : text::kMissingAtClose, Tone::Black);
    controlsEnabled_ = false;
    emit changed();
    if (closeCheckArmed_) {
        closeCheckArmed_ = false;
        return false;
    }
    return true;
}

void Backup::setStatus(const QString& text, Tone tone)
{
    status_ = text;
    statusTone_ = tone;
}

void Backup::setInstruction(const QString& text, Tone tone)
{
    instruction_ = text;
    instructionTone_ = tone;
}

}  // namespace zep::backup

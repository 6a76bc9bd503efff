#pragma once

#include "core/clock.h"
#include "data/db.h"

#include <QDateTime>
#include <QList>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

namespace zep::backup {

// Puts a backup back in place of the club database: Backup.mdb taken from a
// Vud.zip (or a Backup.mdb itself), checked as a file from outside (whole,
// the program's own schema, the club identity record), the current database
// kept as a dated copy beside it, byte for byte, and the backup's pages
// written into the club database by the engine in one transaction, under the
// file's lock. The file is never renamed or replaced: other programs that
// have it open read the restored database next, as after any commit, and a
// stop halfway leaves the current one (its journal is rolled back). The
// companion database is not touched at all.
//
// A registry on a server (its connection string in place of the path) gets
// the same checks; the current registry is kept as a dated copy in the keep
// folder (the file a backup holds), and the checked file's rows take the place
// of the server's in one server transaction.
class Restore {
public:
    // club: the shared connection to the club database, closed for the swap
    // and opened again after it (null when nothing holds the file open).
    // clubHostPath: the file, or the server's connection string.
    Restore(const Clock& clock, db::Connection* club, QString clubHostPath);

    // Where the dated copy of a server's registry goes (default: the current
    // folder); a file's copy stays beside the file.
    void setKeepFolder(const QString& hostFolder) { keepFolder_ = hostFolder; }
    // The rows the last apply() put on the server, by table.
    const QString& copied() const { return copied_; }
    ~Restore();
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

    // What a checked backup holds, for the confirmation.
    struct Found {
        QString error;  // why the backup cannot be restored; empty when it can
        QString clubName;
        qint64 persons = 0;
        explicit operator bool() const { return error.isEmpty(); }
    };
    // Takes the database out of the archive (or the file) into a temporary
    // file beside the club database and checks it. Nothing else is written.
    Found prepare(const QString& sourceHostPath);

    // After the confirmation: keeps the current database as a dated copy and
    // writes the checked backup into it. Empty on success, else why it
    // failed, with the current database as it was and still in use.
    QString apply();

    // Where there is no club database yet (a first start): puts the checked
    // backup in its place through `place`, which must never replace a file
    // another program put there meanwhile. Empty on success, else why not.
    using Place = std::function<bool(const QString& from, const QString& to)>;
    QString applyAsNew(const Place& place);

    // The dated copy the last apply() kept ("PLT_20261221_103000.MDB").
    const QString& keptCopy() const { return kept_; }

    // Called with the lock taken and the copy kept, just before the backup's
    // pages go in; false makes that fail (a seam for the failure tests).
    void setBeforeReplace(std::function<bool()> f) { beforeReplace_ = std::move(f); }

    // The backups a drive offers, newest first: its Vud.zip and Vud_1.zip
    // when they are whole archives holding a Backup.mdb, and a Backup.mdb or
    // Backup_1.mdb when they are database files; each with the time it was
    // written. What they hold is checked when one is prepared.
    struct OnDrive {
        QString name;
        QString host;
        QDateTime written;
    };
    static QList<OnDrive> backupsOnDrive(const QString& driveRootHost);
    // The newest of them; empty when none.
    static QString backupOnDrive(const QString& driveRootHost);
    // A file of a backup's name on the drive, whole or not (Vud.zip first);
    // empty when there is none.
    static QString candidateOnDrive(const QString& driveRootHost);

    // What a restore cut off leaves beside the club database, removed by the
    // next run that holds the lock of the file's restores (lockName()).
    static void removeLeftovers(const QString& clubHostPath);
    static QString lockName(const QString& clubHostPath);
    // A lock file of the backups or the restores, as every program takes it:
    // its holder also holds the system's lock of the file, which ends with
    // the holder. A file whose holder is gone (or that was left empty by a
    // program stopped before it wrote who holds it) is taken over once it is
    // a second old, never while its holder lives, however old it is.
    static std::unique_ptr<QLockFile> lockFile(const QString& hostPath);

private:
    QString applyOnServer();
    const Clock& clock_;
    db::Connection* club_;
    QString clubHost_;
    // A server's registry: the checked file, the lock and the leftovers are
    // named after this path in the temporary folder of this machine.
    bool server_ = false;
    QString work_;
    QString keepFolder_;
    QString copied_;
    QString temp_;  // the checked file, until it is in place
    QString kept_;
    std::function<bool()> beforeReplace_;
    // Held from prepare() on: one restore of the file at a time, and what a
    // restore that was cut off left beside the file is removed under it.
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace zep::backup

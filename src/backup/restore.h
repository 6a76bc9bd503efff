#pragma once

#include "core/clock.h"
#include "data/db.h"

#include <QString>
#include <functional>

namespace zep::backup {

// Puts a backup back in place of the club database: Backup.mdb taken from a
// Vud.zip (or a Backup.mdb itself), checked as a file from outside (whole,
// the program's own schema, the club identity record), the current database
// kept as a dated copy beside it (with the journal of a transaction a crash
// cut off, which goes with it), and the restored file moved into place by
// rename. Until that rename the current database is untouched and stays in
// use; the companion database is not touched at all.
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

    // Where the dated copy of a server's registry goes (default: the
    // current folder); a file's copy stays beside the file.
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
    // renames the checked file into its place. Empty on success, else why it
    // failed, with the current database still in place and open again.
    QString apply();

    // The dated copy the last apply() kept ("PLT_20261221_103000.MDB").
    const QString& keptCopy() const { return kept_; }

    // The rename that puts the file in place (a seam for the failure tests).
    using Rename = std::function<bool(const QString& from, const QString& to)>;
    void setRename(Rename r) { rename_ = std::move(r); }

    // The backup a drive offers: its Vud.zip, else its Backup.mdb; empty when none.
    static QString backupOnDrive(const QString& driveRootHost);

private:
    const Clock& clock_;
    db::Connection* club_;
    QString clubHost_;
    QString applyOnServer();
    QString temp_;  // the checked file, until it is in place
    QString kept_;
    QString keepFolder_;
    QString copied_;
    bool server_ = false;
    Rename rename_;
};

}  // namespace zep::backup

#pragma once

#include "backup/backup.h"
#include "data/db.h"
#include "support/fixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zep::test {

// A program folder with the demo club database, as the backup window finds it
// at start-up: region mode still off.
struct BackupFolder {
    BackupFolder();
    ProgramFolder pf;
    db::Connection* club = nullptr;

    // Host path of a file on a drive ("Vud.zip" on D).
    QString onDrive(QChar letter, const QString& name) const;
    // A further drive on a folder of its own; returns its host root.
    QString addDrive(QChar letter);
    QTemporaryDir extra;
};

// Presses "Kaydet" and waits until the archiver has ended. True when the
// window then says the archive was written.
bool runBackup(backup::Backup& b);

// The names in a ZIP archive; empty when it does not open as one.
QStringList zipEntries(const QString& zipPath);
// Unpacks one entry into a file; false when that fails.
bool unpack(const QString& zipPath, const QString& entry, const QString& outPath);
// The persons of a database file (-1 when it does not open or fails its
// integrity check).
qint64 personsIn(const QString& dbPath);
// The persons of the Backup.mdb inside an archive, or -1.
qint64 personsInArchive(const QString& zipPath);
QByteArray fileHash(const QString& path);
// Files left in a folder (names only).
QStringList filesIn(const QString& folder);

// A small tmpfs mounted on a folder for the length of a test; mounted() is
// false where the test may not mount (not root, no mount rights).
class SmallFilesystem {
public:
    SmallFilesystem(const QString& folder, qint64 bytes);
    ~SmallFilesystem();
    bool mounted() const { return mounted_; }
    QString error() const { return error_; }
    bool makeReadOnly();

private:
    QString folder_;
    bool mounted_ = false;
    QString error_;
};

}  // namespace zep::test

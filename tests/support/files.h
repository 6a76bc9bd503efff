#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File helpers of the tests: archives, databases and folders as a test looks at them.
namespace zep::test {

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
// A file's bytes, empty when it cannot be read.
QByteArray readAll(const QString& path);
// Writes a file whole, making its folder first; false when that fails.
bool writeFile(const QString& path, const QByteArray& bytes);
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

// A file-size limit on this process for the length of a scope, with SIGXFSZ
// ignored as the program ignores it, so that a write past it fails (as on a
// full drive) instead of ending the process. ok() is false where there is no
// such limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    quint64 old_ = 0;
    quint64 oldMax_ = 0;
    void (*handler_)(int) = nullptr;
    bool ok_ = false;
};

}  // namespace zep::test

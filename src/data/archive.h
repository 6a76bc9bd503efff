#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The built-in archiver (ZIP). Archives are written under a temporary name
// beside the target and renamed to the target only once they are complete and
// on disk, so a file with the target's name is always a whole archive. Archives
// from outside are read with every entry checked before anything is written.
namespace zep::archive {

struct Result {
    bool ok = false;
    QString error;  // the archiver's or the file system's text
};

// The temporary name used for a target while it is being written.
QString partialName(const QString& targetHostPath);

enum class Method {
    Auto,     // stored for formats that are compressed already (JPEG, ZIP), else Fast
    Fast,     // deflate at level 1: databases shrink almost as much as at level 9, many times faster
    Store,    // no compression
    Deflate,  // deflate at libzip's default level
};

struct Entry {
    QString name;        // the name inside the archive
    QString sourceHost;  // the file to pack
    Method method = Method::Auto;
};

// Writes a new archive with the given entries. A missing source, a full disk
// or a failed rename leaves the target as it was and removes the temporary file.
Result pack(const QString& targetHostPath, const QList<Entry>& entries);
Result packFile(const QString& targetHostPath, const QString& entryName, const QString& sourceHostPath,
                Method method = Method::Auto);

// Bounds for an archive from outside.
struct Limits {
    int maxEntries = 2000;
    qint64 maxEntrySize = 512ll << 20;   // uncompressed bytes of one entry
    qint64 maxTotalSize = 2048ll << 20;  // uncompressed bytes of all entries
};

struct EntryInfo {
    QString name;
    qint64 size = 0;    // uncompressed, as the archive declares it
    qint64 index = -1;  // position in the archive
};

struct Listing {
    QList<EntryInfo> entries;  // files only; folder entries are left out
    QString error;             // empty when every entry passed the checks
    explicit operator bool() const { return error.isEmpty(); }
};

// Reads the archive's table of contents and checks every entry: a name that is
// relative and stays inside the archive (no absolute path, no drive letter, no
// "..", no empty component), no two entries of the same name (case ignored),
// no links or other special files, no encryption, and the bounds. Nothing is
// written.
Listing inspect(const QString& archiveHostPath, const Limits& limits = {});

// Unpacks an archive that passed inspect() into a folder (created when
// missing). Every entry is checked first; while unpacking, an entry that holds
// more bytes than it declared fails. On failure the files this call wrote are
// removed again.
Result unpack(const QString& archiveHostPath, const QString& folderHostPath, const Limits& limits = {});

// Writes one entry (name compared without regard to case) to a file, through a
// temporary name beside it; the archive is checked as by inspect() first.
Result extractEntry(const QString& archiveHostPath, const QString& entryName, const QString& targetHostPath,
                    const Limits& limits = {});

// Reads entries of an archive from outside in place, without writing them
// anywhere: the archive is opened and checked as by inspect() once, and each
// entry read is handed to the caller piece by piece, so that a reader bounds
// what it keeps by itself.
class EntryReader {
public:
    explicit EntryReader(const QString& archiveHostPath, const Limits& limits = {});
    ~EntryReader();
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // Why the archive cannot be read; empty when it is open.
    const QString& error() const { return error_; }
    // The entries (files only), as inspect() lists them.
    const QList<EntryInfo>& entries() const { return entries_; }
    // The entry of that name, compared without regard to case; null when none.
    const EntryInfo* find(const QString& name) const;

    // Hands the entry's bytes to the sink in pieces of at most 64 KiB; the
    // sink returns false to stop early (the result is then ok). Fails when
    // the entry is missing, declares or holds more than maxBytes, holds more
    // or fewer bytes than it declares, or is damaged.
    Result read(const QString& name, qint64 maxBytes, const std::function<bool(const char* data, qint64 size)>& sink);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    QList<EntryInfo> entries_;
    QString error_;
};

}  // namespace zep::archive

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFile;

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

// An archive from outside held open, so that its entries are read one at a
// time when they are needed (nothing is unpacked beside it). Every entry is
// checked as by inspect() when it is opened.
class Reader {
public:
    // Null, with the reason, when the archive cannot be opened or an entry
    // fails its checks.
    static std::unique_ptr<Reader> open(const QString& archiveHostPath, const Limits& limits, QString* error);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const Listing& listing() const { return listing_; }
    // The entry of that name, compared without regard to case; null when none.
    const EntryInfo* find(const QString& name) const;
    // At most maxBytes of an entry, whatever size it declares; `more` is set
    // when it holds more than that. False, with the reason, when the entry
    // cannot be read (damaged, or not the size it declares).
    bool read(const EntryInfo& entry, qint64 maxBytes, QByteArray* bytes, bool* more, QString* error);
    // Hands the entry's bytes to the sink in pieces of at most 64 KiB, so that
    // a reader bounds what it keeps by itself; the sink returns false to stop
    // early (the result is then ok). Fails when the entry is missing, declares
    // or holds more than maxBytes, holds more or fewer bytes than it declares,
    // or is damaged.
    Result read(const QString& name, qint64 maxBytes, const std::function<bool(const char* data, qint64 size)>& sink);
    // The whole entry into a file open for writing.
    bool writeTo(const EntryInfo& entry, QFile& out, QString* error);

private:
    struct Zip;
    Reader(std::unique_ptr<Zip> zip, Listing listing);
    std::unique_ptr<Zip> zip_;
    Listing listing_;
};

}  // namespace zep::archive

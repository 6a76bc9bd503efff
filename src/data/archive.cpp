/*
 * Packs files into ZIP archives, and lists, reads and unpacks archives that come from outside.
 * Reading starts in openChecked(), which checks the whole table of contents against the limits and
 * the name rules before an entry's data is read; the copying and reading functions then hold the
 * actual bytes to the size declared there. A new archive and a singly extracted file are first
 * written under a ".part" name, flushed and then renamed, so an older file of that name stays
 * until its successor is complete. Failures travel as texts in the results, not as exceptions.
 */
#include "data/archive.h"

#include "core/files.h"

#include <zip.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zep::archive {

namespace {

// libzip takes file names as UTF-8 on Windows and as the local encoding elsewhere.
QByteArray fileName(const QString& hostPath)
{
#ifdef _WIN32
    return hostPath.toUtf8();
#else
    return QFile::encodeName(hostPath);
#endif
}

// The returned text is a copy, so it outlives the error object it came from.
QString zipErrorText(zip_error_t* e)
{
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

QString openErrorText(int code)
{
    // The library's own texts are English; the ones an archive from outside
    // brings about are said here.
    switch (code) {
        case ZIP_ER_NOZIP:
            return QStringLiteral("dosya bir ZIP arşivi değil");
        case ZIP_ER_INCONS:
            return QStringLiteral("arşivin içindekiler tablosu tutarsız (arşiv bozuk olabilir)");
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_EOF:
            return QStringLiteral("arşiv okunamadı (kesik ya da bozuk olabilir)");
        case ZIP_ER_OPEN:
            return QStringLiteral("arşiv dosyası açılamadı");
        case ZIP_ER_MEMORY:
            return QStringLiteral("arşivi okumaya bellek yetmedi");
        case ZIP_ER_CRC:
            return QStringLiteral("arşivdeki bir dosyanın sağlama toplamı tutmuyor");
        case ZIP_ER_COMPNOTSUPP:
            return QStringLiteral("arşivde desteklenmeyen bir sıkıştırma yöntemi var");
        default:
            break;
    }
    // A failed zip_open() leaves only a code and no archive to ask, so a temporary error object
    // supplies the library's text. It is copied before zip_error_fini() releases it.
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = zipErrorText(&e);
    zip_error_fini(&e);
    return text;
}

// A removable drive may be pulled out right after the window says the work is
// done: the archive's bytes must be on the medium before it gets its name.
bool flushToDisk(const QString& hostPath)
{
#ifndef _WIN32
    // fsync() acts on the file, not on what was written through this descriptor, so opening it
    // again for reading is enough to push out bytes written earlier.
    const int fd = ::open(QFile::encodeName(hostPath).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(hostPath);
    return true;
#endif
}

// Common way out once a partial file may exist: removes it and passes the reason on. The outcome
// of the removal is ignored so that the first error is the one reported.
Result failed(const QString& partial, const QString& text)
{
    files::remove(partial);
    return Result{false, text};
}

// Moves a finished file onto its final name, replacing a file already there. The read-only mark is
// cleared first because Windows refuses to replace a file that carries it. The error pointer may
// be null.
bool renameOver(const QString& from, const QString& to, QString* error)
{
    files::clearReadOnly(to);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            ec);
    if (ec && error)
        *error = QString::fromStdString(ec.message());
    return !ec;
}

// Goes by the last suffix alone, in any case: "FOTO.JPG" and "yedek.tar.gz" both count as
// compressed. The content is not looked at.
bool alreadyCompressed(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("zip") ||
           suffix == QLatin1String("png") || suffix == QLatin1String("gz");
}

// Auto is settled first, to Store for names that are compressed already and to Fast for the
// others, so the Auto case in the switch only keeps it complete. For deflate, level 1 is the
// fastest and 0 asks for the library's default.
bool setMethod(zip_t* za, zip_int64_t index, Method method, const QString& name)
{
    if (method == Method::Auto)
        method = alreadyCompressed(name) ? Method::Store : Method::Fast;
    switch (method) {
        case Method::Store:
            return zip_set_file_compression(za, index, ZIP_CM_STORE, 0) == 0;
        case Method::Fast:
            return zip_set_file_compression(za, index, ZIP_CM_DEFLATE, 1) == 0;
        case Method::Deflate:
        case Method::Auto:
            break;
    }
    return zip_set_file_compression(za, index, ZIP_CM_DEFLATE, 0) == 0;
}

// Discarding closes the archive without writing, which fits handles opened for reading. pack()
// manages its own handle because it must end with zip_close().
struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A name checked as a relative path that stays inside the folder it is
// unpacked into. Returns the reason it is refused, or an empty text.
QString nameProblem(const QString& name, bool* isFolder)
{
    *isFolder = false;
    if (name.isEmpty())
        return QStringLiteral("adı boş bir dosya");
    // Tested before the character loop, which would refuse the colon too but with a less exact
    // reason.
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        return QStringLiteral("sürücü harfi içeren yol");
    for (const QChar ch : name)
        if (ch.unicode() < 0x20 || ch == u':' || ch == u'*' || ch == u'?' || ch == u'"' || ch == u'<' || ch == u'>' ||
            ch == u'|')
            return QStringLiteral("geçersiz karakter içeren dosya adı");
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return QStringLiteral("mutlak yol");
    QString path = name;
    // Both kinds of slash separate folders from here on, so "..\x" is caught just like "../x".
    path.replace(u'\\', u'/');
    if (path.endsWith(u'/')) {
        *isFolder = true;
        // Only one slash is taken off: "a/b/" is the folder "a/b", while "a//" still leaves an
        // empty part and is refused below.
        path.chop(1);
    }
    const QStringList parts = path.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty())
            return QStringLiteral("boş klasör adı");
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return QStringLiteral("üst klasöre çıkan yol");
        // Windows drops trailing dots and spaces, so "a.txt." would land on "a.txt" unnoticed by
        // the duplicate check. This comes after the test for "..", which also ends in a dot and
        // deserves its own message.
        if (part.endsWith(u' ') || part.endsWith(u'.'))
            return QStringLiteral("geçersiz dosya adı");
    }
    return {};
}

// Checks the table of contents entry by entry and stops at the first problem. Entries gathered
// until then remain in the list, so callers must look at the error before using it.
Listing readListing(zip_t* za, const Limits& limits)
{
    Listing out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    if (n < 0) {
        out.error = QStringLiteral("Arşivin içeriği okunamadı.");
        return out;
    }
    if (n > limits.maxEntries) {
        out.error = QStringLiteral("Arşivde çok fazla dosya var (%1; en çok %2).").arg(n).arg(limits.maxEntries);
        return out;
    }
    // Both sets hold names in lower case, with forward slashes and no slash at the end. "A/B.txt"
    // and "a\b.txt" therefore count as the same file, as they would on a disk that ignores case.
    QSet<QString> seen;
    QSet<QString> folders;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // With the guess flag libzip hands out names in UTF-8 even when the archive stores them in
        // an older encoding, which the conversion below relies on.
        if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            out.error = QStringLiteral("Arşivin içeriği okunamadı.");
            return out;
        }
        const QString name = QString::fromUtf8(st.name);
        bool isFolder = false;
        if (const QString why = nameProblem(name, &isFolder); !why.isEmpty()) {
            out.error = QStringLiteral("Arşivde izin verilmeyen bir dosya var (%1): %2").arg(why, name);
            return out;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            out.error = QStringLiteral("Arşivde şifreli bir dosya var: %1").arg(name);
            return out;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // For entries made on Unix the upper 16 bits hold the file mode, and the mask keeps
            // its type: 0100000 is a regular file, 0040000 a folder, 0 means not stated. A
            // symbolic link with mode 0120777 gives 0120000 and is refused. A folder type is
            // accepted only if the name ends in a slash as well.
            const unsigned type = (attributes >> 16) & 0170000u;
            const bool plain = type == 0 || type == 0100000u || (isFolder && type == 0040000u);
            if (!plain) {
                out.error = QStringLiteral("Arşivde bağlantı ya da özel dosya var: %1").arg(name);
                return out;
            }
        }
        QString key = name;
        key.replace(u'\\', u'/');
        if (key.endsWith(u'/'))
            key.chop(1);
        key = key.toLower();
        // Folder entries may repeat and are not listed; unpack() creates folders from the paths of
        // the files instead.
        if (isFolder) {
            folders.insert(key);
            continue;
        }
        if (seen.contains(key)) {
            out.error = QStringLiteral("Arşivde aynı adlı iki dosya var: %1").arg(name);
            return out;
        }
        seen.insert(key);
        // An entry that does not state its size becomes -1 and is refused with the oversized ones,
        // since later checks compare against the declared size.
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
        if (size < 0 || size > limits.maxEntrySize) {
            out.error = QStringLiteral("Arşivdeki dosya çok büyük: %1").arg(name);
            return out;
        }
        // Tested after each addition, so the sum passes the limit by one entry at most before the
        // loop ends.
        total += size;
        if (total > limits.maxTotalSize) {
            out.error = QStringLiteral("Arşivin içeriği çok büyük.");
            return out;
        }
        // The archive's own index is kept because skipped folders shift the list: with a folder at
        // 0 and a file at 1, the file is first in the list but has index 1.
        out.entries.append(EntryInfo{name, size, qint64(i)});
    }
    // A file whose name is also a folder of another entry would be written twice.
    for (const QString& f : folders)
        if (seen.contains(f)) {
            out.error = QStringLiteral("Arşivde aynı adlı iki dosya var: %1").arg(f);
            return out;
        }
    return out;
}

// Returns a null handle and sets the error, which must not be null, when opening fails.
// ZIP_CHECKCONS makes libzip compare the table of contents with the entries' own headers and
// refuse the archive if they disagree.
ZipHandle openForReading(const QString& archiveHostPath, QString* error)
{
    int code = 0;
    zip_t* za = zip_open(fileName(archiveHostPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        *error = code == ZIP_ER_NOENT ? QStringLiteral("Arşiv dosyası bulunamadı: ") + archiveHostPath
                                      : QStringLiteral("Dosya okunabilir bir ZIP arşivi değil: ") + openErrorText(code);
    return ZipHandle(za);
}

// Copies one entry into an open file, failing when the entry holds more or
// fewer bytes than it declared (or its checksum is wrong).
bool copyEntry(zip_t* za, const EntryInfo& entry, QFile& out, QString* error)
{
    const QString& name = entry.name;
    const qint64 declared = entry.size;
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(za, zip_uint64_t(entry.index), 0));
    if (!f) {
        *error = zipErrorText(zip_get_error(za));
        return false;
    }
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        // The loop reads on until it gets 0, because libzip compares the checksum at the end of
        // the data and reports a mismatch as a failed read.
        const zip_int64_t got = zip_fread(f.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0) {
            *error = QStringLiteral("Arşivdeki dosya bozuk: %1").arg(name);
            return false;
        }
        if (got == 0)
            break;
        written += got;
        // Tested before writing, so no more than the declared number of bytes reaches the file,
        // however far the data would unpack.
        if (written > declared) {
            *error = QStringLiteral("Arşivdeki dosya bildirdiğinden büyük: %1").arg(name);
            return false;
        }
        if (out.write(buffer.constData(), got) != got) {
            *error = out.errorString();
            return false;
        }
    }
    if (written != declared) {
        *error = QStringLiteral("Arşivdeki dosya eksik: %1").arg(name);
        return false;
    }
    // Pushes out QFile's buffer so that a late write error, such as a full disk, is reported here.
    // The file stays open; closing it is the caller's part.
    if (!out.flush()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

// Compares the real path of the file's parent folder, with links resolved, so a linked subfolder
// that leads elsewhere is noticed. The parent must exist already, or its canonical path is empty
// and the answer is no. The added slash keeps "/a/bc" from passing as inside "/a/b".
bool insideFolder(const QString& folderCanonical, const QString& hostPath)
{
    const QString parent = QFileInfo(QFileInfo(hostPath).absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && (parent == folderCanonical || parent.startsWith(folderCanonical + u'/'));
}

// Opens an archive from outside and checks its table of contents. The handle
// is null when the archive cannot be opened or an entry fails its checks.
ZipHandle openChecked(const QString& archiveHostPath, const Limits& limits, Listing* listing)
{
    ZipHandle za = openForReading(archiveHostPath, &listing->error);
    if (!za)
        return za;
    *listing = readListing(za.get(), limits);
    // Dropping the handle here lets callers rely on one rule: a handle that is not null comes with
    // a listing that passed its checks.
    if (!*listing)
        za.reset();
    return za;
}

}  // namespace

// Standing beside the target, the partial file is in the same folder, which lets the final rename
// replace the target without copying.
QString partialName(const QString& targetHostPath)
{
    return targetHostPath + QStringLiteral(".part");
}

// Writes the entries into a partial file and gives it the target's name at the end. The sources
// are checked before anything is created, so a missing one leaves an existing archive untouched.
Result pack(const QString& targetHostPath, const QList<Entry>& entries)
{
    const QString partial = partialName(targetHostPath);
    if (!files::remove(partial))
        return Result{false, QStringLiteral("cannot remove ") + partial};
    for (const Entry& e : entries)
        if (!QFileInfo(e.sourceHost).isFile())
            return Result{false, QStringLiteral("missing ") + e.sourceHost};

    int code = 0;
    zip_t* za = zip_open(fileName(partial).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return failed(partial, openErrorText(code));
    for (const Entry& e : entries) {
        // This only registers the source; its bytes are read during zip_close(), so the source
        // files must stay in place until then.
        zip_source_t* src = zip_source_file(za, fileName(e.sourceHost).constData(), 0, -1);
        const zip_int64_t index =
            src ? zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // Once zip_file_add() succeeds the archive owns the source, and discarding the archive
        // frees it. If adding fails the source still belongs to this function and is freed here.
        // The error text is taken first because it lives in the archive handle.
        if (index < 0 || !setMethod(za, index, e.method, e.name)) {
            const QString text = zipErrorText(zip_get_error(za));
            if (src && index < 0)
                zip_source_free(src);
            zip_discard(za);
            return failed(partial, text);
        }
    }
    // zip_close writes everything (through a temporary file of its own that it
    // removes again when the write fails).
    if (zip_close(za) != 0) {
        // After a failed zip_close() the handle is still valid: it supplies the reason and must
        // then be discarded.
        const QString text = zipErrorText(zip_get_error(za));
        zip_discard(za);
        return failed(partial, text);
    }
    if (!flushToDisk(partial))
        return failed(partial, QStringLiteral("cannot flush ") + partial);

    // The new archive takes the place of an older one of the same name only
    // now that it is whole.
    QString error;
    if (!renameOver(partial, targetHostPath, &error))
        return failed(partial, error);
    return Result{true, {}};
}

Result packFile(const QString& targetHostPath, const QString& entryName, const QString& sourceHostPath, Method method)
{
    return pack(targetHostPath, {Entry{entryName, sourceHostPath, method}});
}

// Keeps the archive open for as long as the Reader lives.
struct Reader::Zip {
    ZipHandle handle;
};

Reader::Reader(std::unique_ptr<Zip> zip, Listing listing) : zip_(std::move(zip)), listing_(std::move(listing)) {}

// Defined here, where Zip is a complete type, because destroying the unique_ptr needs that.
Reader::~Reader() = default;

// Returns a reader only for an archive that passed its checks, otherwise null with the reason. The
// error pointer may be null here, unlike in the reading functions.
std::unique_ptr<Reader> Reader::open(const QString& archiveHostPath, const Limits& limits, QString* error)
{
    Listing listing;
    ZipHandle za = openChecked(archiveHostPath, limits, &listing);
    if (!za) {
        if (error)
            *error = listing.error;
        return nullptr;
    }
    auto zip = std::make_unique<Zip>();
    zip->handle = std::move(za);
    return std::unique_ptr<Reader>(new Reader(std::move(zip), std::move(listing)));
}

// Ignores case, which is unambiguous because readListing() refuses files whose names differ only
// in that. Slashes must match as stored. The pointer leads into the reader's own listing and must
// not outlive the reader.
const EntryInfo* Reader::find(const QString& name) const
{
    for (const EntryInfo& e : listing_.entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool Reader::read(const EntryInfo& entry, qint64 maxBytes, QByteArray* bytes, bool* more, QString* error)
{
    *more = false;
    bytes->clear();
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(zip_->handle.get(), zip_uint64_t(entry.index), 0));
    if (!f) {
        *error = QStringLiteral("Arşivdeki dosya açılamadı: %1").arg(entry.name);
        return false;
    }
    // One byte past the bound tells whether there is more, without reading it.
    const qint64 want = std::min(maxBytes, entry.size) + 1;
    // For a bound of 1000 and an entry of 5000 bytes, want is 1001: getting all of them means
    // there is more, and the result is cut to 1000. An entry of 300 bytes asks for 301 and gets
    // 300, which is the whole. The size passes through int, so the bound has to fit one.
    bytes->resize(int(want));
    qint64 got = 0;
    // A single zip_fread() may deliver less than asked for, so reading goes on until the buffer is
    // full or the data ends.
    while (got < want) {
        const zip_int64_t n = zip_fread(f.get(), bytes->data() + got, zip_uint64_t(want - got));
        if (n < 0) {
            *error = QStringLiteral("Arşivdeki dosya bozuk: %1").arg(entry.name);
            bytes->clear();
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    // Has to come before the test against the bound: if entry size and bound are both 1000, 1001
    // bytes mean a false declaration, not a longer entry to be cut.
    if (got > entry.size) {
        *error = QStringLiteral("Arşivdeki dosya bildirdiğinden büyük: %1").arg(entry.name);
        bytes->clear();
        return false;
    }
    if (got > maxBytes) {
        *more = true;
        got = maxBytes;
    } else if (got != entry.size) {
        *error = QStringLiteral("Arşivdeki dosya eksik: %1").arg(entry.name);
        bytes->clear();
        return false;
    }
    bytes->resize(int(got));
    return true;
}

Result Reader::read(const QString& name, qint64 maxBytes,
                    const std::function<bool(const char* data, qint64 size)>& sink)
{
    // Passes the entry on in pieces of up to 64 KB. Since the declared size is held to maxBytes
    // first and the data to the declared size, the sink gets no more than maxBytes. Pieces may
    // have been delivered before a failure shows, so the caller must not keep them unless the
    // result is good.
    const EntryInfo* entry = find(name);
    if (!entry)
        return Result{false, QStringLiteral("Arşivde %1 dosyası yok.").arg(name)};
    if (entry->size > maxBytes)
        return Result{false, QStringLiteral("Arşivdeki dosya çok büyük: %1").arg(entry->name)};
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(zip_->handle.get(), zip_uint64_t(entry->index), 0));
    if (!f)
        return Result{false, zipErrorText(zip_get_error(zip_->handle.get()))};
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(f.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            return Result{false, QStringLiteral("Arşivdeki dosya bozuk: %1").arg(entry->name)};
        if (got == 0)
            break;
        total += got;
        if (total > entry->size)
            return Result{false, QStringLiteral("Arşivdeki dosya bildirdiğinden büyük: %1").arg(entry->name)};
        // A sink that returns false has seen enough: reading stops and this counts as success,
        // without the completeness check below.
        if (!sink(buffer.constData(), got))
            return Result{true, {}};
    }
    if (total != entry->size)
        return Result{false, QStringLiteral("Arşivdeki dosya eksik: %1").arg(entry->name)};
    return Result{true, {}};
}

// The file must be open for writing already. After a failure it may hold part of the entry, and
// removing it is left to the caller.
bool Reader::writeTo(const EntryInfo& entry, QFile& out, QString* error)
{
    return copyEntry(zip_->handle.get(), entry, out, error);
}

// Runs the same checks as unpacking but extracts nothing. The handle is dropped at once, so the
// archive is closed again on return.
Listing inspect(const QString& archiveHostPath, const Limits& limits)
{
    Listing out;
    openChecked(archiveHostPath, limits, &out);
    return out;
}

// Unpacks all files or reports a failure. The folder is created only after the table of contents
// has passed, so a refused archive leaves no trace.
Result unpack(const QString& archiveHostPath, const QString& folderHostPath, const Limits& limits)
{
    Listing listing;
    const ZipHandle za = openChecked(archiveHostPath, limits, &listing);
    if (!za)
        return Result{false, listing.error};
    QString error;
    if (!files::makeFolder(folderHostPath))
        return Result{false, QStringLiteral("Klasör oluşturulamadı: ") + folderHostPath};
    // Taken after the folder has been made, because the canonical path of a missing folder is
    // empty.
    const QString folder = QFileInfo(folderHostPath).canonicalFilePath();

    QStringList written;
    // Takes back the files written so far. Folders made on the way stay.
    auto fail = [&written](const QString& text) {
        for (const QString& w : written)
            files::remove(w);
        return Result{false, text};
    };
    for (const EntryInfo& e : listing.entries) {
        QString relative = e.name;
        relative.replace(u'\\', u'/');
        const QString target = folder + u'/' + relative;
        // The folders are made first because insideFolder() can judge only a parent that exists.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !insideFolder(folder, target))
            return fail(QStringLiteral("Arşivdeki dosya yazılamadı: ") + e.name);
        // Whatever stood under that name (a file, a link) is replaced, never written through.
        files::remove(target);
        QFile out(target);
        // NewOnly makes opening fail if something still stands under the name, whether it could
        // not be removed or has just appeared.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(QStringLiteral("Arşivdeki dosya yazılamadı: ") + e.name + QStringLiteral(" (") +
                        out.errorString() + u')');
        // Recorded after opening, so fail() removes only files created here, and before copying,
        // so that a half-written one is removed too.
        written.append(target);
        if (!copyEntry(za.get(), e, out, &error)) {
            // Windows does not delete a file that is still open, so it is closed before fail()
            // removes it.
            out.close();
            return fail(error);
        }
    }
    return Result{true, {}};
}

Result extractEntry(const QString& archiveHostPath, const QString& entryName, const QString& targetHostPath,
                    const Limits& limits)
{
    // The whole archive is checked even though one entry is wanted: a fault in another entry
    // refuses this one too.
    Listing listing;
    const ZipHandle za = openChecked(archiveHostPath, limits, &listing);
    if (!za)
        return Result{false, listing.error};
    QString error;
    const EntryInfo* found = nullptr;
    for (const EntryInfo& e : listing.entries)
        if (e.name.compare(entryName, Qt::CaseInsensitive) == 0)
            found = &e;
    if (!found)
        return Result{false, QStringLiteral("Arşivde %1 dosyası yok.").arg(entryName)};

    const QString partial = partialName(targetHostPath);
    // A partial file left behind by an interrupted run would make the NewOnly opening below fail.
    files::remove(partial);
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Result{false, out.errorString()};
    const bool copied = copyEntry(za.get(), *found, out, &error);
    // Closed on success and failure alike, because the file is next either removed or flushed and
    // renamed, and an open file stands in the way on Windows.
    out.close();
    if (!copied)
        return failed(partial, error);
    if (!flushToDisk(partial))
        return failed(partial, QStringLiteral("cannot flush ") + partial);
    // Up to this point an older file under the target name is unchanged; a failure before it costs
    // only the partial file.
    if (!renameOver(partial, targetHostPath, &error))
        return failed(partial, error);
    return Result{true, {}};
}

}  // namespace zep::archive

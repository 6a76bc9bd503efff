/*
 * Helpers that report failure through the return value, as an empty list, false or -1, so a test
 * can compare the result directly. An archive is checked by unpacking its database to a temporary
 * folder and counting there. The two classes change the system in the constructor and undo it in
 * the destructor. They work on Linux only and elsewhere report that they are not in force.
 */
#include "support/files.h"

#include "data/db.h"

#include <zip.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef __linux__
#include <sys/mount.h>
#include <sys/resource.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#endif

namespace zep::test {

QStringList zipEntries(const QString& zipPath)
{
    int err = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive whose headers
    // disagree fails to open instead of listing names.
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return {};
    QStringList names;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        names << QString::fromUtf8(zip_get_name(za, i, 0));
    zip_discard(za);
    return names;
}

bool unpack(const QString& zipPath, const QString& entry, const QString& outPath)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return false;
    bool ok = false;
    if (zip_file_t* zf = zip_fopen(za, entry.toUtf8().constData(), 0)) {
        QFile out(outPath);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            char buf[65536];
            zip_int64_t got = 0;
            ok = true;
            // zip_fread gives 0 at the end and a negative number on error, and both end the loop,
            // hence the test of got below. After a failed write nothing more is written, but
            // reading goes on to the end of the entry.
            while ((got = zip_fread(zf, buf, sizeof buf)) > 0)
                ok = ok && out.write(buf, got) == got;
            ok = ok && got == 0;
        }
        // zip_fclose checks the entry's CRC.
        ok = zip_fclose(zf) == 0 && ok;
    }
    zip_discard(za);
    return ok;
}

qint64 personsIn(const QString& dbPath)
{
    try {
        auto c = db::Connection::open(dbPath, db::OpenMode::ReadOnly);
        if (c->scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QStringLiteral("ok"))
            return -1;
        return c->count(QStringLiteral("SELECT COUNT(*) FROM C_MUSTERI"));
    } catch (const db::DbError&) {
        return -1;
    }
}

qint64 personsInArchive(const QString& zipPath)
{
    // Removed with the unpacked copy on return, by which time personsIn has let go of its
    // connection.
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/Backup.mdb");
    if (!unpack(zipPath, QStringLiteral("Backup.mdb"), out))
        return -1;
    return personsIn(out);
}

QByteArray fileHash(const QString& path)
{
    // An unreadable file gives an empty array, while an empty file still gives a 32-byte hash, so
    // the two can be told apart.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The result is not needed: without the folder the open below fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList filesIn(const QString& folder)
{
    // Subfolders and hidden entries are listed too, sorted by name, so the result can be compared
    // with a fixed list.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

SmallFilesystem::SmallFilesystem(const QString& folder, qint64 bytes) : folder_(folder)
{
#ifdef __linux__
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
        mounted_ = true;
    else
        error_ = QString::fromLocal8Bit(std::strerror(errno));
#else
    error_ = QStringLiteral("no tmpfs on this platform");
#endif
}

bool SmallFilesystem::makeReadOnly()
{
#ifdef __linux__
    // The remount acts on the existing mount, so source and type may be null.
    return mounted_ &&
           ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
    return false;
#endif
}

SmallFilesystem::~SmallFilesystem()
{
#ifdef __linux__
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
#endif
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
#ifdef __linux__
    rlimit now{};
    if (getrlimit(RLIMIT_FSIZE, &now) != 0)
        return;
    old_ = now.rlim_cur;
    oldMax_ = now.rlim_max;
    // Ignored before the limit drops, so no write can meet the limit while the signal would still
    // end the process.
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = now;
    // Only the soft limit changes. Lowering the hard one could not be undone without privileges.
    small.rlim_cur = rlim_t(bytes);
    ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
#else
    (void)bytes;
#endif
}

FileSizeLimit::~FileSizeLimit()
{
#ifdef __linux__
    // After a failed getrlimit the saved limits are still 0 and must not be set.
    if (!ok_ && !handler_)
        return;
    rlimit back{};
    back.rlim_cur = rlim_t(old_);
    back.rlim_max = rlim_t(oldMax_);
    // The limit goes back before the handler, the reverse of the constructor's order.
    setrlimit(RLIMIT_FSIZE, &back);
    std::signal(SIGXFSZ, handler_);
#endif
}

}  // namespace zep::test

/*
 * Writes, copies and deletes files by host path without following a link in the last part of the
 * path, and turns system error numbers into Turkish text for the user. New content goes under a
 * name of its own, or under no name at all, and takes the target's name only once it is whole, so
 * a failed write leaves an existing target as it was. write() and copy() share writeWith(), which
 * syncs before it renames; place() first tries to link in an unnamed file and falls back to the
 * same rename without the sync. The functions that take a why pointer accept null there.
 * Successful writes and removals are reported through noteWritten() and noteRemoved().
 */
#include "import/safefiles.h"

#include "core/paths.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace zep::import::safefiles {

namespace {

QString errnoText()
{
    return systemText(errno);
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped: of 100000
// bytes with 65536 taken, the next call offers the remaining 34464. Size 0 succeeds without a
// call. On failure errno is still that of the write, which the callers turn into text.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A new file of its own beside the target: O_EXCL makes it a file that did
// not exist (so no link of that name is followed either).
int createFresh(const QString& hostPath, QByteArray* made)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Eight zero-padded hex digits: the value 0x1a2b for "liste.txt" gives
        // "liste.txt.00001a2b.yeni". Staying in the target's folder keeps the later rename within
        // one file system.
        const QByteArray name = QFile::encodeName(
            hostPath + QStringLiteral(".%1.yeni").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            *made = name;
            return fd;
        }
        // Only a name clash is worth another number; any other error would come back each time.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Fill gets the open descriptor and returns false with errno set, since the reason is read from
// errno right after it. The caller's file appears under hostPath only through the rename at the
// end, which replaces an existing file in one step.
template <typename Fill>
bool writeWith(const QString& hostPath, QString* why, Fill fill, bool sync = true)
{
    if (isLink(hostPath)) {
        if (why)
            *why = systemText(ELOOP);
        return false;
    }
    QByteArray tmp;
    const int fd = createFresh(hostPath, &tmp);
    if (fd < 0) {
        if (why)
            *why = errnoText();
        return false;
    }
    bool ok = fill(fd) && (!sync || ::fsync(fd) == 0);
    if (!ok && why)
        *why = errnoText();
    // The close comes first in the condition so that it runs after a failed fill too; its own
    // error counts only when nothing failed before, which keeps the first reason in why.
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (why)
            *why = errnoText();
    }
    if (ok && ::rename(tmp.constData(), QFile::encodeName(hostPath).constData()) != 0) {
        ok = false;
        if (why)
            *why = errnoText();
    }
    if (!ok)
        ::unlink(tmp.constData());
    else
        noteWritten(hostPath);
    return ok;
}

// A file without a name in the target's folder, linked in under the name
// once whole: nothing else is created. Only where the name is free and the
// file system knows such files; -1 otherwise (the caller renames instead).
int placeUnnamed(const QString& hostPath, const QByteArray& bytes, QString* why)
{
#if defined(O_TMPFILE) && defined(AT_SYMLINK_FOLLOW)
    const QByteArray folder = QFile::encodeName(QFileInfo(hostPath).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (!writeAll(fd, bytes.constData(), bytes.size())) {
        if (why)
            *why = errnoText();
        ::close(fd);
        return 0;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const int linked =
        ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(hostPath).constData(), AT_SYMLINK_FOLLOW);
    // Saved before the close, which may change errno.
    const int e = errno;
    ::close(fd);
    if (linked == 0)
        return 1;
    // These say that linking does not work here or that the name was taken meanwhile, so the
    // caller writes again by renaming. Other errors end the attempt with 0 and a reason.
    if (e == EEXIST || e == ENOENT || e == EPERM || e == EXDEV || e == ENOSYS)
        return -1;
    if (why)
        *why = systemText(e);
    return 0;
#else
    (void)hostPath;
    (void)bytes;
    (void)why;
    return -1;
#endif
}

}  // namespace

QString systemText(int error)
{
    switch (error) {
        case 0:
            return QStringLiteral("bilinmeyen bir sistem hatası");
        case ENOENT:
            return QStringLiteral("dosya veya klasör bulunamadı");
        case EACCES:
        case EPERM:
            return QStringLiteral("bu dosyaya yazma/okuma izni yok");
        case EEXIST:
            return QStringLiteral("bu adda bir dosya zaten var");
        case EISDIR:
            return QStringLiteral("bu ad bir klasöre ait, dosya değil");
        case ENOTDIR:
            return QStringLiteral("yolun bir parçası klasör değil");
        case ELOOP:
            return QStringLiteral("bu ad bir bağlantı (kısayol); bağlantının gösterdiği yere yazılmaz");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("diskte yer kalmadı");
        case EROFS:
            return QStringLiteral("disk yalnızca okunabilir");
        case EIO:
            return QStringLiteral("diskte okuma/yazma hatası");
        case ENAMETOOLONG:
            return QStringLiteral("dosya adı çok uzun");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("açık dosya sayısı sınıra ulaştı");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("dosya başka bir program tarafından kullanılıyor");
        case EXDEV:
            return QStringLiteral("dosya başka bir diske taşınamaz");
        case EINVAL:
            return QStringLiteral("geçersiz dosya işlemi");
        default:
            return QStringLiteral("sistem hatası (kod %1)").arg(error);
    }
}

// A link in at a name cannot replace a file, so the unnamed way is tried only when lstat finds
// nothing there. Its result 1 means done, 0 failed with why already set, and -1 leads to
// writeWith().
bool place(const QString& hostPath, const QByteArray& bytes, QString* why)
{
    if (isLink(hostPath)) {
        if (why)
            *why = systemText(ELOOP);
        return false;
    }
    struct stat st;
    const bool taken = ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0;
    const int unnamed = taken ? -1 : placeUnnamed(hostPath, bytes, why);
    if (unnamed == 1) {
        noteWritten(hostPath);
        return true;
    }
    if (unnamed == 0)
        return false;
    return writeWith(
        hostPath, why, [&](int fd) { return writeAll(fd, bytes.constData(), bytes.size()); }, false);
}

int openNoFollow(const QString& hostPath, int flags, int mode)
{
    return ::open(QFile::encodeName(hostPath).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool isLink(const QString& hostPath)
{
    struct stat st;
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// True means that no file is left under the name, so one that was already missing counts as
// success, though without a noteRemoved(). Folders, links and other special files are refused and
// stay.
bool removePlain(const QString& hostPath)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(hostPath);
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode))
        return false;
    if (::unlink(name.constData()) != 0)
        return false;
    noteRemoved(hostPath);
    return true;
}

bool write(const QString& hostPath, const QByteArray& bytes, QString* why)
{
    return writeWith(hostPath, why, [&](int fd) { return writeAll(fd, bytes.constData(), bytes.size()); });
}

bool copy(const QString& sourceHostPath, const QString& hostPath, QString* why)
{
    const int in = openNoFollow(sourceHostPath, O_RDONLY);
    if (in < 0) {
        if (why)
            *why = errnoText();
        return false;
    }
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        if (why)
            *why = QStringLiteral("düz bir dosya değil");
        return false;
    }
    // The source stays open throughout and is read in pieces of 65536 bytes: 150000 bytes arrive
    // as 65536, 65536 and 18928 at the most favourable, then a read of 0 ends the copy. A failed
    // read leaves errno for writeWith() to report.
    const bool ok = writeWith(hostPath, why, [&](int fd) {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n == 0)
                return true;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (!writeAll(fd, buffer, n))
                return false;
        }
    });
    ::close(in);
    return ok;
}

}  // namespace zep::import::safefiles

/*
 * Wraps Qt's file calls on host paths and reports failure through return values. Deleting, copying
 * and renaming also pass their change to the folder cache behind toHost(), by noteWritten() and
 * noteRemoved(), so that its case-blind lookups know the new names.
 */
#include "core/files.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zep::files {

bool exists(const QString& hostPath)
{
    return !hostPath.isEmpty() && QFileInfo(hostPath).isFile();
}

void clearReadOnly(const QString& hostPath)
{
    QFile f(hostPath);
    if (f.exists())
        f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

bool remove(const QString& hostPath)
{
    if (hostPath.isEmpty() || !QFileInfo::exists(hostPath))
        return true;
    clearReadOnly(hostPath);
    const bool removed = QFile::remove(hostPath);
    if (removed)
        noteRemoved(hostPath);
    return removed;
}

bool copyOver(const QString& srcHostPath, const QString& dstHostPath)
{
    if (!exists(srcHostPath))
        return false;
    const QString tmp = dstHostPath + QStringLiteral(".kopya");
    // QFile::copy() refuses an existing target, so a leftover of an interrupted copy would block
    // every later one.
    remove(tmp);
    if (!QFile::copy(srcHostPath, tmp))
        return false;
    // The copy takes over the source's permissions; a read-only source would otherwise leave a
    // read-only copy.
    clearReadOnly(tmp);
    remove(dstHostPath);
    if (!QFile::rename(tmp, dstHostPath)) {
        remove(tmp);
        return false;
    }
    noteWritten(dstHostPath);
    return true;
}

bool rename(const QString& fromHostPath, const QString& toHostPath)
{
    if (!QFileInfo::exists(fromHostPath) || QFileInfo::exists(toHostPath))
        return false;
    if (!QFile::rename(fromHostPath, toHostPath))
        return false;
    noteRemoved(fromHostPath);
    noteWritten(toHostPath);
    return true;
}

bool sync(const QString& hostPath)
{
#ifdef Q_OS_UNIX
    // fsync() needs no write access, so a read-only file can be synced too.
    const int fd = ::open(QFile::encodeName(hostPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    QFile f(hostPath);
    return f.open(QIODevice::ReadWrite) && f.flush();
#endif
}

qint64 size(const QString& hostPath)
{
    const QFileInfo fi(hostPath);
    // A folder also gives -1, an empty file 0.
    return fi.isFile() ? fi.size() : -1;
}

bool makeFolder(const QString& hostPath)
{
    // mkpath() also returns true when the folder already exists.
    return QDir().mkpath(hostPath);
}

}  // namespace zep::files

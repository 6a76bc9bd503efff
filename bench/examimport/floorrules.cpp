/*
 * Holds the floor's helpers for dates, photos and file copies. A photo passes through two of them:
 * checkedPhoto returns its bytes, or an empty array when a check fails, and placePhoto writes
 * given bytes under their final name without checking them again. The date helpers likewise answer
 * unusable input with a null string.
 */
#include "floorrules.h"

#include "core/edition.h"
#include "import/progress.h"
#include "person/save.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zep::bench::examimport::rules {

const Edition& officeEdition()
{
    static const Edition e = [] {
        Edition x;
        x.regionMode = false;
        return x;
    }();
    return e;
}

// "21.12.2026" becomes "2026-12-21"; an impossible date such as "31.02.2026" gives a null string.
QString iso(const QString& ddmmyyyy)
{
    const QDate d = QDate::fromString(ddmmyyyy, QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

QString shown(const QString& stored)
{
    // Only the first ten characters count, so a time after the date is ignored.
    const QDate d = QDate::fromString(stored.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

bool isDate(const QString& col)
{
    return person::isDateColumn(col);
}

QByteArray checkedPhoto(const QString& path)
{
    // O_NOFOLLOW refuses a symbolic link as the last path part, and O_NONBLOCK keeps a named pipe
    // from blocking the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    QByteArray bytes;
    // Sizes from 1 to 99,999 bytes pass. Otherwise, or after a short read, the array stays empty
    // and fails the signature test below.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < 100000) {
        bytes.resize(int(st.st_size));
        if (::read(fd, bytes.data(), size_t(bytes.size())) != bytes.size())
            bytes.clear();
    }
    ::close(fd);
    if (!bytes.startsWith("\xFF\xD8\xFF"))
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 4000 || size.height() > 4000)
        return {};
    // A 413 by 531 photo decodes at 51 by 66; qMax keeps a side under 8 pixels from becoming 0.
    reader.setScaledSize(QSize(qMax(1, size.width() / 8), qMax(1, size.height() / 8)));
    if (reader.read().isNull())
        return {};
    buffer.close();
    // Not cut short: the image data run to the end-of-image marker.
    const qsizetype scan = bytes.indexOf(QByteArrayView("\xFF\xDA", 2));
    // The search starts behind the start-of-scan marker, so an end marker earlier in the file does
    // not count.
    if (scan < 0 || bytes.indexOf(QByteArrayView("\xFF\xD9", 2), scan + 2) < 0)
        return {};
    return bytes;
}

void placePhoto(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow links, so even a dangling link counts as present and takes the rename
    // path, since linkat cannot replace a name.
    if (::lstat(name.constData(), &st) != 0) {
        const int fd =
            ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_TMPFILE | O_WRONLY, 0644);
        if (fd >= 0) {
            const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            const bool linked =
                written && ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
            ::close(fd);
            if (linked)
                return;
        }
    }
    // The temporary name lies in the same folder, so the rename stays on one file system and swaps
    // the photo in one step.
    const QByteArray tmp = name + ".yeni";
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    if (!written || ::rename(tmp.constData(), name.constData()) != 0)
        ::unlink(tmp.constData());
}

bool copyFile(const QString& from, const QString& to, QCryptographicHash* hash)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (hash)
            hash->addData(QByteArrayView(buffer.constData(), n));
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
    // flush hands QFile's own buffer to the system first; fsync alone would miss those bytes.
    return out.flush() && ::fsync(out.handle()) == 0;
}

QString json(const QList<reports::StatusLine>& lines)
{
    return import::encodeLines(lines);
}

}  // namespace zep::bench::examimport::rules

/*
 * Decides whether a club may store one more package, working from the inbox folders and the disk
 * as they stand rather than from a kept counter. The check itself reserves nothing, so a
 * ClubInboxLock has to be held from the check until the package is stored; otherwise two uploads
 * could both pass on the same totals.
 */
#include "site/quota.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zep::site {

StoredUploads storedWithin(const QString& inboxHost, const QString& federationKey, qint64 periodMs)
{
    StoredUploads out;
    // The window slides with the clock and goes by each file's modification time. A club without a
    // folder yet lists nothing and counts as zero.
    const QDateTime since = QDateTime::currentDateTimeUtc().addMSecs(-periodMs);
    const QDir club(QDir(inboxHost).filePath(federationKey));
    // The period folders hold the packages; the import's staging folders below them are no uploads.
    for (const QFileInfo& period : club.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        for (const QFileInfo& f : QDir(period.filePath()).entryInfoList({QStringLiteral("*.zip")}, QDir::Files)) {
            if (f.lastModified().toUTC() < since)
                continue;
            ++out.count;
            out.bytes += f.size();
        }
    }
    return out;
}

qint64 freeBytes(const QString& path)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // f_bavail counts blocks open to unprivileged processes, in units of f_frsize.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

QuotaCheck checkQuota(const UploadQuota& quota, const QString& inboxHost, const QString& federationKey, qint64 bytes,
                      qint64 space)
{
    QuotaCheck c;
    const qint64 free = freeBytes(inboxHost);
    // An unknown free space (-1) skips this test. With 1536 MiB free and 600 needed, 936 would
    // remain, below the 1024 floor: 507.
    if (free >= 0 && free - space < quota.minFreeBytes) {
        c.status = 507;
        c.why = QStringLiteral("Federasyon sunucusunda yer kalmadı. Lütfen daha sonra tekrar deneyiniz.");
        return c;
    }
    const StoredUploads stored = storedWithin(inboxHost, federationKey, quota.periodMs);
    const qint64 hours = quota.periodMs / 3600000;
    const QString period = hours >= 1 ? QString::number(hours) + QStringLiteral(" saatte")
                                      : QString::number(quota.periodMs / 1000) + QStringLiteral(" saniyede");
    // The new package is not in the count yet: with a limit of 10, nine stored still pass and ten
    // do not.
    if (stored.count >= quota.maxUploads) {
        c.status = 429;
        c.why = QStringLiteral("Kulübünüz son ") + period + QStringLiteral(" en çok ") +
                QString::number(quota.maxUploads) +
                QStringLiteral(
                    " paket gönderebilir. Lütfen daha sonra tekrar "
                    "deneyiniz.");
        return c;
    }
    // Filling the quota exactly is allowed.
    if (stored.bytes + bytes > quota.maxBytes) {
        c.status = 429;
        c.why = QStringLiteral("Kulübünüzün son ") + period + QStringLiteral(" gönderebileceği toplam boyut (") +
                QString::number(quota.maxBytes >> 20) +
                QStringLiteral(
                    " MB) aşılıyor. Lütfen daha sonra tekrar "
                    "deneyiniz.");
        return c;
    }
    return c;
}

ClubInboxLock::ClubInboxLock(const QString& inboxHost, const QString& federationKey)
{
    const QString folder = QDir(inboxHost).filePath(federationKey);
    // open() creates the lock file but not its folder.
    QDir().mkpath(folder);
    fd_ = ::open(QFile::encodeName(QDir(folder).filePath(QStringLiteral(".lock"))).constData(),
                 O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Waits until another holder lets go.
    if (fd_ >= 0)
        ::flock(fd_, LOCK_EX);
}

ClubInboxLock::~ClubInboxLock()
{
    // Closing the descriptor releases the lock; the file itself stays for the next holder.
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace zep::site

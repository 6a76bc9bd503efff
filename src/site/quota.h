#pragma once

#include <QString>

namespace zep::site {

// What one club may store in the inbox within a period, and the free space the data folder keeps.
struct UploadQuota {
    // A federation's club sends a package or two an exam; ten a day leaves room for mistakes.
    int maxUploads = 10;
    qint64 maxBytes = 512ll << 20;
    qint64 periodMs = 24ll * 3600 * 1000;
    // Below this much free space on the data folder's file system, uploads are refused (507).
    qint64 minFreeBytes = 1ll << 30;
};

// Packages of the club the inbox holds that arrived within the period (counted from the inbox itself, which
// several sites may share).
struct StoredUploads {
    int count = 0;
    qint64 bytes = 0;
};
StoredUploads storedWithin(const QString& inboxHost, const QString& federationKey, qint64 periodMs);

// The bytes free to this process on the file system of the path; -1 when it cannot be told.
qint64 freeBytes(const QString& path);

// Whether one more package of `bytes` may be stored for the club, needing `space` bytes of the disk: status 0,
// or 429 (the club's quota) or 507 (the data folder's floor), with the reason in Turkish. From an upload's head
// alone the package's size is not known yet (the body holds more than the package): asked with 1, it tells
// whether any room is left.
struct QuotaCheck {
    int status = 0;
    QString why;
};
QuotaCheck checkQuota(const UploadQuota& quota, const QString& inboxHost, const QString& federationKey, qint64 bytes,
                      qint64 space);

// Holds the club's inbox locked (across processes) while a package is checked against the quota and stored.
class ClubInboxLock {
public:
    ClubInboxLock(const QString& inboxHost, const QString& federationKey);
    ~ClubInboxLock();
    ClubInboxLock(const ClubInboxLock&) = delete;
    ClubInboxLock& operator=(const ClubInboxLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace zep::site

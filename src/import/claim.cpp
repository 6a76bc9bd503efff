#include "import/claim.h"

#include "data/db.h"
#include "import/safefiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace zep::import {

namespace {

// What a holder's file may hold: one line of text.
constexpr qint64 kMaxHolderBytes = 1024;

QString readHolder(int fd)
{
    QByteArray bytes(int(kMaxHolderBytes), '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    if (n <= 0)
        return {};
    bytes.truncate(int(n));
    return QString::fromUtf8(bytes).trimmed();
}

bool sameFile(int fd, const QByteArray& path)
{
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

Claim::~Claim()
{
    release();
}

Claim::Claim(Claim&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), server_(other.server_), keys_{other.keys_[0], other.keys_[1]}
{
    other.fd_ = -1;
    other.server_ = nullptr;
}

Claim& Claim::operator=(Claim&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        server_ = other.server_;
        keys_[0] = other.keys_[0];
        keys_[1] = other.keys_[1];
        other.fd_ = -1;
        other.server_ = nullptr;
    }
    return *this;
}

Claim Claim::take(const QString& folderHost, const QString& what, const QString& holder, QString* heldBy,
                  QString* error)
{
    Claim c;
    if (heldBy)
        heldBy->clear();
    const QString name =
        QStringLiteral("Aktarim-") +
        QString::fromLatin1(QCryptographicHash::hash(what.toUtf8(), QCryptographicHash::Sha256).toHex().left(24)) +
        QStringLiteral(".kilit");
    const QString path = QDir(folderHost).filePath(name);
    const QByteArray encoded = QFile::encodeName(path);
    // The file of a hold another process gives up is removed by it; a process
    // that opened the old file in the meantime finds it is no longer the one
    // of that name and opens again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = safefiles::openNoFollow(path, O_RDWR | O_CREAT);
        if (fd < 0) {
            if (error)
                *error = safefiles::systemText(errno);
            return c;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == EWOULDBLOCK && heldBy)
                *heldBy = readHolder(fd);
            ::close(fd);
            if (e != EWOULDBLOCK && error)
                *error = safefiles::systemText(e);
            return c;
        }
        if (!sameFile(fd, encoded)) {
            ::close(fd);
            continue;
        }
        const QByteArray text = holder.toUtf8().left(int(kMaxHolderBytes) - 1) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size()) {
            // The hold is taken all the same; only its description is missing.
        }
        c.fd_ = fd;
        c.path_ = path;
        return c;
    }
    if (error)
        *error = QStringLiteral("kilit dosyası sürekli değişiyor");
    return c;
}

Claim Claim::takeOnServer(db::Connection& server, const QString& what, QString* heldBy, QString* error)
{
    Claim c;
    if (heldBy)
        heldBy->clear();
    // The server's locks are known by two numbers: the first eight bytes of
    // the name's hash.
    const QByteArray h =
        QCryptographicHash::hash(QByteArrayLiteral("zep-aktarim:") + what.toUtf8(), QCryptographicHash::Sha256);
    qint32 keys[2];
    memcpy(keys, h.constData(), sizeof keys);
    try {
        if (!server
                 .scalar(QStringLiteral("SELECT pg_try_advisory_lock(CAST(? AS integer), CAST(? AS integer))"),
                         {keys[0], keys[1]})
                 .toBool())
            return c;
    } catch (const db::DbError& e) {
        if (error)
            *error = e.text();
        return c;
    }
    c.server_ = &server;
    c.keys_[0] = keys[0];
    c.keys_[1] = keys[1];
    return c;
}

void Claim::release()
{
    if (server_) {
        try {
            server_->scalar(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS integer), CAST(? AS integer))"),
                            {keys_[0], keys_[1]});
        } catch (const db::DbError&) {
            // Given up with the session at the latest.
        }
        server_ = nullptr;
    }
    if (fd_ < 0)
        return;
    // Removed while still held, so that nobody takes the name's old file after us.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

QString holderText(const QString& userName, const QString& when)
{
    const QString user = userName.isEmpty() ? QStringLiteral("bilinmeyen kullanıcı") : userName;
    return QStringLiteral("%1 (bilgisayar %2, süreç %3, %4 tarihinden beri)")
        .arg(user, QSysInfo::machineHostName(), QString::number(QCoreApplication::applicationPid()), when);
}

}  // namespace zep::import

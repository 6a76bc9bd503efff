#include "site/office.h"

#include "data/db.h"
#include "site/secrets.h"
#include "web/clubwebname.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>
#include <QThreadStorage>
#include <unordered_map>

namespace zep::site {

QString Club::federationKey() const
{
    // Key 200 gives "0200". A key of 12345 gives an empty text, which callers must treat as having
    // no federation key.
    if (key < 0 || key > 9999)
        return {};
    return QString::number(key).rightJustified(4, u'0');
}

QString Club::webName() const
{
    return web::clubWebName(name, region, accessCode);
}

namespace {

Club clubOf(const QSqlRecord& r)
{
    Club c;
    c.key = db::integer(r, QStringLiteral("Durum_Key"));
    c.name = db::text(r, QStringLiteral("Durum"));
    c.region = db::text(r, QStringLiteral("E1"));
    c.accessCode = db::text(r, QStringLiteral("E2"));
    return c;
}

// Ends inside its where clause, so callers can append " and ..." or " order by ...". The columns
// must stay those that clubOf reads by name.
const QString kClubColumns = QStringLiteral("select Durum_Key, Durum, E1, E2 from C_UYELIKSURESI where Durum_Key > 1");

// The identity of the file a path names now (device and inode): a registry put in place from a backup is
// another file, which a connection kept open would not see.
QByteArray fileIdentity(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
}

struct KeptConnection {
    QByteArray identity;
    std::unique_ptr<db::Connection> connection;
};

}  // namespace

db::Connection& OfficeRegistry::connection() const
{
    // One per thread: a connection of the engine belongs to the thread that opened it. A worker's are kept in
    // Qt's thread storage: Qt drops them while the worker finishes, before the pool's wait returns, whereas a
    // thread_local of a detached thread is destroyed at some time during the exit. The main thread's are a
    // thread_local, destroyed first thing in the exit, while the database driver's own registry still stands;
    // Qt would drop them only after its thread storage itself had gone, that is never.
    using Kept = std::unordered_map<std::string, KeptConnection>;
    Kept* all = nullptr;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        thread_local Kept mainThread;
        all = &mainThread;
    } else {
        static QThreadStorage<Kept*> workers;
        if (!workers.hasLocalData())
            workers.setLocalData(new Kept);
        all = workers.localData();
    }
    KeptConnection& k = (*all)[path_.toStdString()];
    // A server's registry is always the same one; its session is opened
    // again by the connection itself when it was lost.
    const QByteArray identity = db::isServerString(path_) ? QByteArrayLiteral("server") : fileIdentity(path_);
    if (!k.connection || identity.isEmpty() || identity != k.identity) {
        k.connection.reset();
        k.connection = db::Connection::open(path_, db::OpenMode::ReadOnly);
        k.identity = identity;
    }
    return *k.connection;
}

QByteArray OfficeRegistry::changeStamp() const
{
    if (db::isServerString(path_)) {
        // The server's write-ahead log moves on with every change it makes (of
        // this registry or any other; the place written to, not the place
        // flushed to): while it stands, nothing changed.
        try {
            return QByteArrayLiteral("wal:") +
                   connection()
                       .scalar(QStringLiteral("SELECT CAST(pg_current_wal_insert_lsn() AS text)"))
                       .toString()
                       .toLatin1();
        } catch (const db::DbError&) {
            return {};
        }
    }
    const QByteArray path = QFile::encodeName(path_);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    char header[28] = {};
    const bool read = ::fstat(fd, &st) == 0 && ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
    ::close(fd);
    if (!read)
        return {};
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    if (nowNs - mtimeNs < 1000000000)
        return {};
    // A journal beside the file may hold a commit not yet in it: its state is not one to keep.
    struct stat journal {};
    if (::stat((path + "-journal").constData(), &journal) == 0 && journal.st_size > 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(mtimeNs) + ':' +
           QByteArray(header + 24, 4).toHex();
}

std::shared_ptr<const OfficeSnapshot> OfficeRegistry::snapshot() const
{
    // Taken before the file is read: a change meanwhile gives the next call another stamp.
    const QByteArray stamp = changeStamp();
    {
        QMutexLocker l(&lock_);
        if (!stamp.isEmpty() && snapshot_ && snapshot_->stamp == stamp)
            return snapshot_;
    }
    auto s = std::make_shared<OfficeSnapshot>();
    s->stamp = stamp;
    db::Connection& c = connection();
    for (const QSqlRecord& r : c.rows(kClubColumns + QStringLiteral(" order by Durum_Key")))
        s->clubs.append(clubOf(r));
    s->secretDigests = keptSecretDigests(c);
    QMutexLocker l(&lock_);
    ++reads_;
    if (!stamp.isEmpty())
        snapshot_ = s;
    return s;
}

int OfficeRegistry::snapshotReads() const
{
    QMutexLocker l(&lock_);
    return reads_;
}

std::optional<Club> OfficeSnapshot::byKey(qint64 key) const
{
    if (key <= 1)
        return std::nullopt;
    for (const Club& c : clubs)
        if (c.key == key)
            return c;
    return std::nullopt;
}

std::optional<Club> OfficeSnapshot::byNameAndRegion(const QString& name, const QString& region) const
{
    std::optional<Club> found;
    for (const Club& c : clubs) {
        if (c.name != name || c.region != region)
            continue;
        if (found)
            return std::nullopt;
        found = c;
    }
    return found;
}

std::optional<Club> OfficeSnapshot::byWebName(const QString& webName) const
{
    std::optional<Club> found;
    for (const Club& club : clubs) {
        if (club.webName() != webName)
            continue;
        // Two clubs whose names give the same page name cannot be told apart: neither gets a file.
        if (found)
            return std::nullopt;
        found = club;
    }
    return found;
}

QList<Club> OfficeRegistry::clubs() const
{
    return snapshot()->clubs;
}

std::optional<Club> OfficeRegistry::clubByKey(qint64 key) const
{
    return snapshot()->byKey(key);
}

std::optional<Club> OfficeRegistry::clubByNameAndRegion(const QString& name, const QString& region) const
{
    return snapshot()->byNameAndRegion(name, region);
}

std::optional<Club> OfficeRegistry::clubByWebName(const QString& webName) const
{
    return snapshot()->byWebName(webName);
}

std::optional<qint64> parseFederationKey(const QString& text)
{
    static const QRegularExpression four(QStringLiteral("^[0-9]{4}$"));
    if (!four.match(text).hasMatch())
        return std::nullopt;
    // The conversion is in base 10, so the leading zero has no octal meaning: "0200" gives 200.
    return text.toLongLong();
}

}  // namespace zep::site

// Who holds the engine's locks on a database file, for the messages of a
// wait that ran out. The engine locks byte ranges of the file with the
// system's advisory locks: a reader holds a read lock on the shared range, a
// writer a write lock on the reserved byte (and on the pending byte and the
// shared range while it commits). The system lists them in /proc/locks.
#include "data/db.h"

#include <QFile>
#include <QList>

#include <limits>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace zep::db {

namespace {

constexpr qint64 kPendingByte = 0x40000000;
constexpr qint64 kReservedByte = kPendingByte + 1;
constexpr qint64 kSharedFirst = kPendingByte + 2;
constexpr qint64 kSharedLast = kSharedFirst + 510 - 1;

struct Holder {
    QByteArray pid;
    bool writing = false;
};

#ifdef Q_OS_LINUX
QList<Holder> holders(const QString& hostPath)
{
    QList<Holder> out;
    struct stat st {};
    if (hostPath.isEmpty() || ::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return out;
    // "1: POSIX ADVISORY WRITE pid maj:min:inode start end", the device in
    // hexadecimal; a lock that runs to the end of the file ends in "EOF".
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(qulonglong(st.st_ino));
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    for (int n = 0; n < 100000; ++n) {
        const QByteArray line = locks.readLine(4096);
        if (line.isEmpty())
            break;
        const QList<QByteArray> f = line.simplified().split(' ');
        // A blocked request ("->") holds nothing.
        if (f.size() < 8 || f.at(1) == "->" || f.at(5) != file || f.at(4) == self)
            continue;
        const qint64 start = f.at(6).toLongLong();
        const qint64 end = f.at(7) == "EOF" ? std::numeric_limits<qint64>::max() : f.at(7).toLongLong();
        const bool write = f.at(3) == "WRITE";
        const bool touchesPendingOrReserved = start <= kReservedByte && end >= kPendingByte;
        const bool touchesShared = start <= kSharedLast && end >= kSharedFirst;
        if (!touchesPendingOrReserved && !touchesShared)
            continue;
        Holder h{f.at(4), write};
        bool known = false;
        for (Holder& o : out)
            if (o.pid == h.pid) {
                o.writing = o.writing || h.writing;
                known = true;
            }
        if (!known)
            out.append(h);
    }
    return out;
}

QString describe(const QByteArray& pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
    QString name;
    if (comm.open(QIODevice::ReadOnly))
        name = QString::fromLocal8Bit(comm.readLine(256)).trimmed();
    return name.isEmpty() ? QStringLiteral("süreç %1").arg(QString::fromLatin1(pid))
                          : QStringLiteral("%1, süreç %2").arg(name, QString::fromLatin1(pid));
}
#endif

// A writer first: it is the one the wait was for, whatever readers there are.
const Holder* mainHolder(const QList<Holder>& list)
{
    for (const Holder& h : list)
        if (h.writing)
            return &h;
    return list.isEmpty() ? nullptr : &list.first();
}

}  // namespace

QString lockHolder(const QString& hostPath)
{
#ifdef Q_OS_LINUX
    const QList<Holder> list = holders(hostPath);
    if (const Holder* h = mainHolder(list))
        return describe(h->pid);
#else
    (void)hostPath;
#endif
    return {};
}

QString lockedText(const QString& hostPath)
{
    const int ms = busyTimeout();
    const QString wait = ms >= 1000 && ms % 1000 == 0 ? QStringLiteral("%1 saniye").arg(ms / 1000)
                                                      : QStringLiteral("%1 milisaniye").arg(ms);
    QString holder;
    bool reading = false;
#ifdef Q_OS_LINUX
    const QList<Holder> list = holders(hostPath);
    if (const Holder* h = mainHolder(list)) {
        holder = describe(h->pid);
        reading = !h->writing;
    }
#endif
    if (reading)
        return QStringLiteral(
                   "Veritabanını başka bir program (%1) o sırada okuyor; yazabilmek için okumanın bitmesi %2 "
                   "beklendi, bitmedi. O program işini bitirince yeniden deneyiniz.")
            .arg(holder, wait);
    const QString who = holder.isEmpty() ? QStringLiteral(
                                               "başka bir program (programın başka bir penceresi, aynı dosyayı "
                                               "kullanan başka bir bilgisayardaki program ya da bir veritabanı aracı)")
                                         : QStringLiteral("başka bir program (%1)").arg(holder);
    return QStringLiteral(
               "Veritabanını %1 o sırada yazmak için kilitlemiş. %2 beklendi, kilit açılmadı. O program "
               "işini bitirince yeniden deneyiniz.")
        .arg(who, wait);
}

}  // namespace zep::db

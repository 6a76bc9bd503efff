/*
 * Remembers, in a one-line note beside a database file, the state in which the file last passed
 * its check. fileState() gathers that state, notePassed() writes it and passedBefore() compares it
 * with the note. Around a commit of the program's own, beforeOwnCommit() comes first and
 * carryOver() after it, which renews the note or removes it.
 */
#include "data/trust.h"

#include "data/db.h"
#include "data/vfs.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace zep::db {

namespace {

const QByteArray kNoteTag = "zep-denetim 1";

QString notePath(const QString& hostPath)
{
    return hostPath + QStringLiteral(".denetim");
}

QByteArray encode(const FileState& s)
{
    return kNoteTag + ' ' + QByteArray::number(s.device) + ' ' + QByteArray::number(s.inode) + ' ' +
           QByteArray::number(s.size) + ' ' + QByteArray::number(s.modifiedNs) + ' ' + QByteArray::number(s.counter) +
           '\n';
}

}  // namespace

FileState fileState(Connection& c)
{
    FileState s;
    unsigned char header[100];
    if (!vfs::readHeader(c.handle(), header))
        return s;
    // The counter is stored high byte first: bytes 0, 0, 1, 2 give 258.
    s.counter = (quint32(header[24]) << 24) | (quint32(header[25]) << 16) | (quint32(header[26]) << 8) | header[27];
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(c.path()).constData(), &st) != 0)
        return s;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#else
    const QFileInfo info(c.path());
    if (!info.exists())
        return s;
    s.size = info.size();
    s.modifiedNs = info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000000;
#endif
    s.valid = true;
    return s;
}

bool passedBefore(const FileState& s, const QString& hostPath)
{
    if (!s.valid)
        return false;
    QFile f(notePath(hostPath));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The comparison is byte for byte, so a change to the tag or the field order makes existing
    // notes fail to match.
    return f.read(512) == encode(s);
}

void notePassed(const FileState& s, const QString& hostPath)
{
    if (!s.valid)
        return;
    // QSaveFile replaces the note only at commit(), so a failed write leaves no half note.
    QSaveFile f(notePath(hostPath));
    if (f.open(QIODevice::WriteOnly) && f.write(encode(s)) > 0)
        f.commit();
}

void forgetPassed(const QString& hostPath)
{
    QFile::remove(notePath(hostPath));
}

Carried beforeOwnCommit(Connection& c)
{
    Carried out;
    out.before = fileState(c);
    out.passed = passedBefore(out.before, c.path());
    return out;
}

void carryOver(Connection& c, const Carried& carried)
{
    if (!carried.passed)
        return;
    FileState now;
    {
        // One state: no commit of another process comes between its parts.
        c.exec(QStringLiteral("BEGIN"));
        try {
            // BEGIN alone takes no lock in SQLite; this read does, and it holds the state still.
            c.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            now = fileState(c);
        } catch (const DbError&) {
        }
        try {
            c.exec(QStringLiteral("COMMIT"));
        } catch (const DbError&) {
        }
    }
    // With counter 41 before, 42 moves the note and 43 drops it. A failed read leaves now invalid
    // and drops it too.
    if (now.valid && now.device == carried.before.device && now.inode == carried.before.inode &&
        (now.counter == carried.before.counter + 1 || now == carried.before))
        notePassed(now, c.path());
    else
        forgetPassed(c.path());
}

}  // namespace zep::db

#include "data/filecheck.h"

#include "data/db.h"
#include "data/pagecheck.h"
#include "data/schema.h"
#include "data/trust.h"
#include "data/vfs.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace zep::db {

namespace {

FileCheck refused(FileProblem p, const QString& message)
{
    return FileCheck{p, message};
}

// The engine's quick check and the index check (data/pagecheck.h), on the
// state the caller's read transaction holds. Empty when both pass.
QString checkPages(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(5)", -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QStringList faults;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        faults.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errmsg(db));
    if (faults != QStringList{QStringLiteral("ok")})
        return faults.join(QStringLiteral("; "));
    return checkIndexesAgainstTables(db);
}

// What a journal's rolled-back copy must pass before the journal is
// replayed on the real file (data/vfs.h).
QString checkRolledBackCopy(sqlite3* db)
{
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    const QString fault = checkPages(db);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return fault;
}

// A trial copy of a process that ended before it could remove it.
void removeStaleTrials(const QString& hostPath)
{
    const QFileInfo info(hostPath);
    const QDir dir = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".geri-deneme-");
    for (const QString& name : dir.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden)) {
        QString pid = name.mid(prefix.size());
        if (pid.endsWith(QStringLiteral("-journal")))
            pid.chop(8);
        bool ok = false;
        const qint64 n = pid.toLongLong(&ok);
        if (!ok || n == QCoreApplication::applicationPid())
            continue;
#ifdef Q_OS_UNIX
        if (::kill(pid_t(n), 0) == 0 || errno == EPERM)
            continue;
#endif
        QFile::remove(dir.filePath(name));
    }
}

// The engine's checks of a file whose header is the engine's: its schema,
// its pages and its indexes.
enum class Kind { Club, Outside, Companion };

QString journalRefusedText(const vfs::Refusal& r)
{
    QString text = QStringLiteral(
                       "Veritabanı dosyasının yanında yarım kalmış bir işlemin günlüğü var, fakat günlük geri "
                       "alınmadı: %1. Dosya ve günlük olduğu gibi bırakıldı. ")
                       .arg(r.reason);
    if (!r.keptFile.isEmpty())
        text += QStringLiteral("Kopyaları %1 ve %2 adıyla saklandı.")
                    .arg(QFileInfo(r.keptFile).fileName(), QFileInfo(r.keptJournal).fileName());
    else
        text += QStringLiteral("Kopyaları alınamadı (disk dolu olabilir).");
    return text;
}

// The file's first bytes, read through a connection of the engine that
// reads nothing by itself (so a file that is no database is told apart from
// a damaged one, and no descriptor of the file is closed under the engine).
bool hasEngineHeader(const QString& hostPath)
{
    sqlite3* raw = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(hostPath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        unsigned char header[100];
        ok = vfs::readHeader(raw, header) && std::memcmp(header, "SQLite format 3\0", 16) == 0;
    }
    sqlite3_close(raw);
    return ok;
}

FileCheck refusedAtFirstRead(const QString& hostPath, const DbError& e)
{
    // The layer refuses a journal with the engine's code of a malformed file.
    if ((e.engineCode() & 0xff) == SQLITE_CORRUPT)
        if (const auto r = vfs::refusal(hostPath))
            return refused(FileProblem::Damaged, journalRefusedText(*r));
    if (e.lockedOut())
        return refused(FileProblem::Busy, e.text());
    if (e.engineCode() == SQLITE_READONLY_ROLLBACK)
        return refused(FileProblem::Damaged,
                       QStringLiteral("Veritabanı dosyasının yanında yarım kalmış bir işlemin günlüğü var; dosya salt "
                                      "okunur olduğundan geri alınamıyor. Dosyaya yazma izni veriniz."));
    // The engine refuses a file whose header or first pages are damaged
    // ("file is not a database", "database disk image is malformed").
    return refused(FileProblem::Damaged, QStringLiteral("Veritabanı dosyası bozuk: ") + e.text());
}

FileCheck checkContent(const QString& hostPath, Kind kind)
{
    if (!hasEngineHeader(hostPath))
        return refused(FileProblem::NotDatabase, QStringLiteral("Dosya bir veritabanı dosyası değil."));
    std::unique_ptr<Connection> c;
    try {
        // Writable for the club's and the companion's own files, so that the
        // engine can roll a hot journal back (after this program's layer has
        // verified it, data/vfs.h); a file from outside is only read. The
        // connection's first statements read the file already.
        c = Connection::open(hostPath, kind == Kind::Outside ? OpenMode::ReadOnly : OpenMode::ReadWrite);
    } catch (const DbError& e) {
        return refusedAtFirstRead(hostPath, e);
    }
    sqlite3* h = c->handle();
    if (!h)
        return refused(FileProblem::Damaged, QStringLiteral("Veritabanı dosyası okunamadı."));

    // One read transaction for every part: a commit of another process
    // cannot come between the schema, the quick check and the indexes.
    // Its first read takes the shared lock; a hot journal is rolled back
    // then, by the engine, under its exclusive lock.
    QString foreign;
    QString fault;
    FileState state;
    try {
        c->exec(QStringLiteral("BEGIN"));
        struct EndRead {
            Connection& c;
            ~EndRead()
            {
                try {
                    c.exec(QStringLiteral("COMMIT"));
                } catch (const DbError&) {
                }
            }
        } end{*c};
        try {
            c->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const DbError& e) {
            return refusedAtFirstRead(hostPath, e);
        }
        state = fileState(*c);
        // The schema first, on the few pages that hold it: it is compared
        // before any of its definitions is read as a query. The club's own
        // file gets back what it lacks of the program's schema (ensureClub);
        // a file from outside must hold all of it.
        foreign = kind == Kind::Companion ? schema::companionForeignObject(*c)
                                          : schema::foreignObject(*c, kind == Kind::Club ? schema::Missing::Rebuilt
                                                                                         : schema::Missing::Refused);
        // A file of the program's own that passed before and has not changed
        // since is not read through again.
        if (kind == Kind::Outside || !passedBefore(state, hostPath))
            fault = checkPages(h);
    } catch (const DbError& e) {
        return refusedAtFirstRead(hostPath, e);
    }
    if (!fault.isEmpty()) {
        forgetPassed(hostPath);
        return refused(FileProblem::Damaged, QStringLiteral("Veritabanı dosyası bozuk: ") + fault);
    }
    if (!foreign.isEmpty())
        return refused(FileProblem::Foreign, foreign);
    if (kind != Kind::Outside)
        notePassed(state, hostPath);
    return {};
}

FileCheck checkFile(const QString& hostPath, Kind kind)
{
    vfs::install();
    vfs::setCopyCheck(checkRolledBackCopy);
    const QFileInfo info(hostPath);
    if (hostPath.isEmpty() || !info.isFile())
        return refused(FileProblem::Missing, QStringLiteral("Veritabanı dosyası bulunamadı."));
    if (info.size() == 0)
        return refused(FileProblem::Empty, QStringLiteral("Veritabanı dosyası boş."));
    const QFileInfo journal(hostPath + QStringLiteral("-journal"));
    // A file from outside is never recovered from a journal shipped beside it.
    if (kind == Kind::Outside && journal.isFile() && journal.size() > 0)
        return refused(FileProblem::Damaged,
                       QStringLiteral("Veritabanı dosyasının yanında yarım kalmış bir işlemin günlüğü var."));
    if (kind != Kind::Outside)
        removeStaleTrials(hostPath);
    return checkContent(hostPath, kind);
}

}  // namespace

FileCheck checkDatabaseFile(const QString& hostPath, bool recover)
{
    return checkFile(hostPath, recover ? Kind::Club : Kind::Outside);
}

FileCheck checkCompanionFile(const QString& hostPath)
{
    return checkFile(hostPath, Kind::Companion);
}

}  // namespace zep::db

// The registry in a database file: SQLite, whatever the file's name.
#include "data/enginelink.h"
#include "data/vfs.h"

#include <sqlite3.h>
#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlRecord>
#include <cstring>

namespace zep::db {

namespace {
QAtomicInt gBusyTimeout = 5000;

// Another connection holds the lock the statement needs, and the wait for it
// ran out: the engine's code for it, in its primary form.
bool lockedOut(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

int codeOf(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

// Defensive mode: no statement, whatever a file's schema holds, can write the
// file's pages directly or switch the schema checks off. Also tells whether
// the engine could only open the file read-only.
bool secure(const QSqlDatabase& db, bool& readOnly)
{
    sqlite3* h = fileHandle(db);
    if (!h || sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
        sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_db_readonly(h, "main") == 1)
        readOnly = true;
    // A header that says the file can only be read (its write version above
    // 2): the engine refuses every write, but only says so at the first.
    unsigned char header[100];
    if (vfs::readHeader(h, header) && std::memcmp(header, "SQLite format 3\0", 16) == 0 && header[18] > 2)
        readOnly = true;
    return true;
}

class FileLink final : public EngineLink {
public:
    FileLink(QString hostPath, OpenMode mode) : path_(std::move(hostPath)), mode_(mode) {}

    Engine engine() const override { return Engine::File; }
    QString driver() const override { return QStringLiteral("QSQLITE"); }

    void configure(QSqlDatabase& db) override
    {
        if (mode_ != OpenMode::Create && !QFileInfo(path_).isFile())
            throw DbError(QStringLiteral("Veritabanı dosyası bulunamadı: ") + path_);
        vfs::install();
        db.setDatabaseName(path_);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(gBusyTimeout.loadRelaxed());
        if (mode_ == OpenMode::ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
    }

    void open(QSqlDatabase& db) override
    {
        if (!db.open())
            throw DbError(QStringLiteral("Veritabanı açılamadı: ") + db.lastError().text());
        bool readOnly = mode_ == OpenMode::ReadOnly;
        if (!secure(db, readOnly)) {
            db.close();
            throw DbError(QStringLiteral("Veritabanı güvenli kipte açılamadı: ") + path_);
        }
        readOnly_ = readOnly;
    }

    void opened(Connection& c, bool& readOnly) override
    {
        readOnly = readOnly_;
        if (!readOnly_) {
            c.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            c.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
        c.exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
    }

    DbError statementError(const QSqlDatabase&, const QSqlError& e, const QString& statement) override
    {
        const int code = codeOf(e);
        if (lockedOut(e))
            return DbError(lockedText(path_), statement, code);
        // A write into a file that can only be read is said in the person's
        // language, once for every kind of write.
        if ((code & 0xff) == SQLITE_READONLY)
            return DbError(readOnlyText(), statement, code);
        return DbError(engineTextOf(e), statement, code);
    }

    QString begin() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // A deferred transaction's first read takes the shared lock, and holds it
    // (so one state of the file) until it ends.
    QString beginSnapshot() const override { return QStringLiteral("BEGIN"); }

    bool hasTable(Connection& c, const QString& table) override
    {
        return c.count(QStringLiteral("select count(*) from sqlite_master where type in ('table','view') "
                                      "and lower(name) = lower(?)"),
                       {table}) > 0;
    }

    QStringList columns(Connection& c, const QString& table) override
    {
        QStringList out;
        for (const QSqlRecord& r : c.rows(QStringLiteral("select name from pragma_table_info(?)"), {table}))
            out.append(r.value(0).toString());
        return out;
    }

    QStringList numericColumns(Connection&, const QString&) override { return {}; }

    qint64 schemaStamp(Connection& c) override
    {
        return c.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
    }

    bool lost(const QSqlDatabase&) const override { return false; }
    QString quoted(const QString& name) const override
    {
        return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    bool foldsNames() const override { return false; }
    bool prepares(const QString&, qsizetype) const override { return true; }

private:
    QString path_;
    OpenMode mode_;
    bool readOnly_ = false;
};

}  // namespace

sqlite3* fileHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}

std::unique_ptr<EngineLink> fileLink(const QString& hostPath, OpenMode mode)
{
    return std::make_unique<FileLink>(hostPath, mode);
}

void setBusyTimeout(int milliseconds)
{
    gBusyTimeout.storeRelaxed(milliseconds);
}

int busyTimeout()
{
    return gBusyTimeout.loadRelaxed();
}

QString waitText(int ms)
{
    return ms >= 1000 && ms % 1000 == 0 ? QStringLiteral("%1 saniye").arg(ms / 1000)
                                        : QStringLiteral("%1 milisaniye").arg(ms);
}

bool DbError::lockedOut() const
{
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

QString readOnlyText()
{
    return QStringLiteral("Veritabanı dosyası salt okunur; yapılan değişiklik kaydedilemez.");
}

}  // namespace zep::db

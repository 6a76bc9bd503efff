#include "data/db.h"

#include "core/dates.h"
#include "core/files.h"
#include "data/vfs.h"

#include <sqlite3.h>
#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <cstring>
#include <unordered_map>

namespace zep::db {

namespace {
QAtomicInt gConnectionCounter;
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

QString engineText(const QSqlError& e)
{
    // A write into a file that can only be read is said in the person's
    // language, once for every kind of write.
    if ((codeOf(e) & 0xff) == SQLITE_READONLY)
        return readOnlyText();
    const QString text = e.databaseText();
    return text.isEmpty() ? e.text() : text;
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}

// Defensive mode: no statement, whatever a file's schema holds, can write the
// file's pages directly or switch the schema checks off. Also tells whether
// the engine could only open the file read-only.
bool secure(const QSqlDatabase& db, bool& readOnly)
{
    sqlite3* h = handleOf(db);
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

// Enough for every statement of a save, a check and the forms around them;
// texts built from varying input beyond that push out the least used.
constexpr std::size_t kKeptStatements = 128;

}  // namespace

struct Connection::Statements {
    struct Entry {
        explicit Entry(const QSqlDatabase& db) : query(db) {}
        QSqlQuery query;
        qsizetype params = 0;
        bool busy = false;
        quint64 lastUse = 0;
    };
    std::unordered_map<QString, std::unique_ptr<Entry>> byText;
    quint64 uses = 0;

    // knownColumns(), valid while the schema cookie stays the same.
    qint64 schemaVersion = -1;
    QHash<QString, ColumnNames> columns;

    void evictOne()
    {
        auto victim = byText.end();
        for (auto it = byText.begin(); it != byText.end(); ++it)
            if (!it->second->busy && (victim == byText.end() || it->second->lastUse < victim->second->lastUse))
                victim = it;
        if (victim != byText.end())
            byText.erase(victim);
    }
};

// One execution of a statement: the kept one for its text when it is free,
// otherwise (the text is being stepped further up the stack, or comes with
// another number of values) one of its own. Reset on leaving, so no kept
// statement holds a read open or blocks a schema change.
class Connection::Running {
public:
    Running(Connection& c, const QString& statement, const Params& params)
        : statement_(statement), params_(params), path_(c.path())
    {
        Statements& st = *c.statements_;
        const auto it = st.byText.find(statement);
        if (it != st.byText.end()) {
            // Every value is bound anew on each use; a call with another
            // number of values must not inherit the previous call's.
            if (!it->second->busy && it->second->params == params.size())
                entry_ = it->second.get();
        } else {
            auto e = std::make_unique<Statements::Entry>(c.sql());
            prepare(e->query);
            e->params = params.size();
            if (st.byText.size() >= kKeptStatements)
                st.evictOne();
            entry_ = e.get();
            st.byText.emplace(statement, std::move(e));
        }
        if (entry_) {
            entry_->busy = true;
            entry_->lastUse = ++st.uses;
            q_ = &entry_->query;
        } else {
            own_.emplace(c.sql());
            prepare(*own_);
            q_ = &*own_;
        }
    }
    ~Running()
    {
        q_->finish();
        if (entry_)
            entry_->busy = false;
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // Binds the values and executes; throws DbError.
    QSqlQuery& run()
    {
        for (int i = 0; i < params_.size(); ++i)
            q_->bindValue(i, params_[i]);
        if (!q_->exec()) {
            const int code = codeOf(q_->lastError());
            if (lockedOut(q_->lastError()))
                throw DbError(lockedText(path_), statement_, code);
            throw DbError(engineText(q_->lastError()), statement_, code);
        }
        return *q_;
    }

private:
    void prepare(QSqlQuery& q)
    {
        q.setForwardOnly(true);
        if (!q.prepare(statement_)) {
            // Preparing reads the schema, so it meets the same locks and faults.
            const int code = codeOf(q.lastError());
            if (lockedOut(q.lastError()))
                throw DbError(lockedText(path_), statement_, code);
            throw DbError(engineText(q.lastError()), statement_, code);
        }
    }

    const QString& statement_;
    const Params& params_;
    const QString& path_;
    Statements::Entry* entry_ = nullptr;
    std::optional<QSqlQuery> own_;
    QSqlQuery* q_ = nullptr;
};

void Connection::dropStatements()
{
    // Qt's rule: no query may outlive the open database it was made on.
    statements_->byText.clear();
    statements_->columns.clear();
    statements_->schemaVersion = -1;
}

void Connection::applyPragmas()
{
    if (!readOnly_) {
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
}

void Connection::close()
{
    if (depth_ > 0)
        throw DbError(QStringLiteral("Açık bir işlem varken veritabanı kapatılamaz."));
    dropStatements();
    QSqlDatabase db = sql();
    db.close();
}

void Connection::reopen()
{
    QSqlDatabase db = sql();
    if (db.isOpen())
        close();
    if (!db.open())
        throw DbError(QStringLiteral("Veritabanı açılamadı: ") + db.lastError().text());
    bool readOnly = db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    if (!secure(db, readOnly)) {
        db.close();
        throw DbError(QStringLiteral("Veritabanı güvenli kipte açılamadı: ") + path_);
    }
    readOnly_ = readOnly;
    ++reopenings_;
    applyPragmas();
}

QString engineText(const QSqlQuery& q)
{
    return engineText(q.lastError());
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

sqlite3* Connection::handle() const
{
    return handleOf(sql());
}

void setBusyTimeout(int milliseconds)
{
    gBusyTimeout.storeRelaxed(milliseconds);
}

int busyTimeout()
{
    return gBusyTimeout.loadRelaxed();
}

void throwIfStopped(const QSqlQuery& q, const QString& statement)
{
    if (q.lastError().isValid())
        throw DbError(engineText(q.lastError()), statement, codeOf(q.lastError()));
}

Connection::Connection(QString name, QString path, bool readOnly)
    : name_(std::move(name)), path_(std::move(path)), readOnly_(readOnly), statements_(std::make_unique<Statements>())
{}

std::unique_ptr<Connection> Connection::open(const QString& hostPath, OpenMode mode)
{
    if (mode != OpenMode::Create && !QFileInfo(hostPath).isFile())
        throw DbError(QStringLiteral("Veritabanı dosyası bulunamadı: ") + hostPath);
    vfs::install();
    const QString name = QStringLiteral("zep_%1").arg(gConnectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(hostPath);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(gBusyTimeout.loadRelaxed());
        if (mode == OpenMode::ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            const QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(QStringLiteral("Veritabanı açılamadı: ") + err);
        }
    }
    bool fileReadOnly = mode == OpenMode::ReadOnly;
    if (!secure(QSqlDatabase::database(name, false), fileReadOnly)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("Veritabanı güvenli kipte açılamadı: ") + hostPath);
    }
    std::unique_ptr<Connection> c(new Connection(name, hostPath, fileReadOnly));
    c->applyPragmas();
    return c;
}

Connection::~Connection()
{
    dropStatements();
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

int Connection::exec(const QString& statement, const Params& params)
{
    Running r(*this, statement, params);
    return r.run().numRowsAffected();
}

Rows Connection::rows(const QString& query, const Params& params)
{
    Running r(*this, query, params);
    QSqlQuery& q = r.run();
    Rows out;
    while (q.next())
        out.append(q.record());
    throwIfStopped(q, query);
    return out;
}

std::optional<QSqlRecord> Connection::first(const QString& query, const Params& params)
{
    Running run(*this, query, params);
    QSqlQuery& q = run.run();
    std::optional<QSqlRecord> r;
    if (q.next())
        r = q.record();
    else
        throwIfStopped(q, query);
    return r;
}

QVariant Connection::scalar(const QString& query, const Params& params)
{
    const auto r = first(query, params);
    return r && r->count() > 0 ? r->value(0) : QVariant();
}

qint64 Connection::count(const QString& query, const Params& params)
{
    return scalar(query, params).toLongLong();
}

std::optional<QSqlRecord> Connection::locatePrefix(const QString& query, const Params& params, const QString& column,
                                                   const QString& prefix)
{
    Running r(*this, query, params);
    QSqlQuery& q = r.run();
    std::optional<QSqlRecord> found;
    while (q.next()) {
        if (q.record().value(column).toString().startsWith(prefix)) {
            found = q.record();
            break;
        }
    }
    if (!found)
        throwIfStopped(q, query);
    return found;
}

bool Connection::hasTable(const QString& table)
{
    return count(QStringLiteral("select count(*) from sqlite_master where type in ('table','view') "
                                "and lower(name) = lower(?)"),
                 {table}) > 0;
}

QStringList Connection::columns(const QString& table)
{
    QStringList out;
    for (const QSqlRecord& r : rows(QStringLiteral("select name from pragma_table_info(?)"), {table}))
        out.append(r.value(0).toString());
    return out;
}

Connection::ColumnNames Connection::knownColumns(const QString& table)
{
    // The cookie moves with every schema change, this connection's or
    // another's, and is read in the same transaction as the write it guards.
    const qint64 version = scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
    Statements& st = *statements_;
    if (version != st.schemaVersion) {
        st.columns.clear();
        st.schemaVersion = version;
    }
    const auto it = st.columns.constFind(table);
    if (it != st.columns.constEnd())
        return *it;
    ColumnNames out;
    if (hasTable(table))
        for (const QString& name : columns(table))
            out.insert(name.toCaseFolded(), name);
    st.columns.insert(table, out);
    return out;
}

void Connection::copyTo(const QString& targetHostPath)
{
    files::remove(targetHostPath);
    exec(QStringLiteral("VACUUM INTO ?"), {targetHostPath});
}

// Named by depth rather than by a running count, so that the same few texts
// come back and stay prepared. The outermost transaction of a connection that
// may write takes the write lock as it begins: a deferred one would take it
// only at its first write, when the engine can no longer wait for a lock held
// by another process (it would fail at once), so the busy wait applies only
// this way.
Transaction::Transaction(Connection& c)
    : c_(c), name_(QStringLiteral("zep_sp%1").arg(c.depth_ + 1)), outer_(c.depth_ == 0 && !c.readOnly_)
{
    c_.exec(outer_ ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT ") + name_);
    ++c_.depth_;
}

Transaction::~Transaction()
{
    if (done_)
        return;
    --c_.depth_;
    // A schema change rolled back can leave the cookie at a value it takes
    // again with another change.
    c_.statements_->columns.clear();
    c_.statements_->schemaVersion = -1;
    try {
        if (outer_) {
            c_.exec(QStringLiteral("ROLLBACK"));
        } else {
            c_.exec(QStringLiteral("ROLLBACK TO ") + name_);
            c_.exec(QStringLiteral("RELEASE ") + name_);
        }
    } catch (const DbError&) {
        // The engine may already have rolled the transaction back itself.
    }
}

void Transaction::commit()
{
    if (done_)
        return;
    c_.exec(outer_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + name_);
    done_ = true;
    --c_.depth_;
}

QString text(const QSqlRecord& r, const QString& column)
{
    const QVariant v = r.value(column);
    return v.isNull() ? QString() : v.toString();
}

qint64 integer(const QSqlRecord& r, const QString& column)
{
    const QVariant v = r.value(column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

double number(const QSqlRecord& r, const QString& column)
{
    const QVariant v = r.value(column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok ? n : 0;
}

bool isEmpty(const QSqlRecord& r, const QString& column)
{
    const QVariant v = r.value(column);
    return v.isNull() || v.toString().isEmpty();
}

QString date(const QSqlRecord& r, const QString& column)
{
    return dates::fromStored(r.value(column));
}

QVariant dateValue(const QString& ddmmyyyy)
{
    return dates::toStored(ddmmyyyy);
}

QVariant null()
{
    return QVariant(QMetaType(QMetaType::QString));
}

}  // namespace zep::db

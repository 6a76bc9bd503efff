#include "data/db.h"

#include "core/files.h"
#include "data/enginelink.h"
#include "data/schema.h"
#include "data/servercopy.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <unordered_map>

namespace zep::db {

namespace {
QAtomicInt gConnectionCounter;

// Enough for every statement of a save, a check and the forms around them;
// texts built from varying input beyond that push out the least used.
constexpr std::size_t kKeptStatements = 128;

// A statement that may change the schema: the columns known of the tables
// are read again after it.
bool changesSchema(const QString& statement)
{
    const QStringView s = QStringView(statement).trimmed();
    for (const char* word : {"CREATE", "ALTER", "DROP"})
        if (s.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// A statement that a lost session may simply send again on a new one: it
// writes nothing, so it cannot have been done once already.
bool resendable(const QString& statement)
{
    const QStringView s = QStringView(statement).trimmed();
    for (const char* word : {"SELECT", "BEGIN", "SET", "SHOW"})
        if (s.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

QString engineTextOf(const QSqlError& e)
{
    const QString text = e.databaseText();
    return text.isEmpty() ? e.text() : text;
}

QString engineText(const QSqlQuery& q)
{
    return engineTextOf(q.lastError());
}

void throwIfStopped(const QSqlQuery& q, const QString& statement)
{
    if (q.lastError().isValid()) {
        bool ok = false;
        const int code = q.lastError().nativeErrorCode().toInt(&ok);
        throw DbError(engineTextOf(q.lastError()), statement, ok ? code : 0);
    }
}

sqlite3* Connection::handle() const
{
    return onServer() ? nullptr : fileHandle(sql());
}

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

    // knownColumns(), valid while the schema stamp stays the same.
    qint64 schemaVersion = -1;
    QHash<QString, ColumnNames> columns;
    QHash<QString, QSet<QString>> numeric;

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
        : c_(c), statement_(statement), params_(params)
    {
        c.reconnectIfLost();
        if (!c.link_->prepares(statement, params.size())) {
            // Run as it stands, once (the server prepares no transaction
            // control, setting or schema statement).
            own_.emplace(c.sql());
            own_->setForwardOnly(true);
            q_ = &*own_;
            direct_ = true;
            return;
        }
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
        if (changesSchema(statement_))
            c_.link_->schemaMayHaveChanged();
        if (c_.observer_)
            c_.observer_(statement_, params_);
        if (direct_) {
            if (!q_->exec(statement_))
                fail(q_->lastError());
            return *q_;
        }
        for (int i = 0; i < params_.size(); ++i)
            q_->bindValue(i, params_[i]);
        if (!q_->exec())
            fail(q_->lastError());
        return *q_;
    }

    // The current row, its fields named as the schema names them.
    QSqlRecord record()
    {
        if (!c_.link_->foldsNames())
            return q_->record();
        if (!named_) {
            shape_ = q_->record();
            for (int i = 0; i < shape_.count(); ++i) {
                QSqlField f = shape_.field(i);
                f.setName(schema::storedName(f.name()));
                f.clear();
                shape_.replace(i, f);
            }
            named_ = true;
        }
        QSqlRecord r = shape_;
        for (int i = 0; i < r.count(); ++i)
            r.setValue(i, q_->value(i));
        return r;
    }

    // After a row loop: a loop that ended on an error rather than at the end
    // of the rows raises DbError.
    void checkStopped()
    {
        if (q_->lastError().isValid())
            fail(q_->lastError());
    }

private:
    [[noreturn]] void fail(const QSqlError& e) { throw c_.link_->statementError(c_.sql(), e, statement_); }

    void prepare(QSqlQuery& q)
    {
        q.setForwardOnly(true);
        if (!q.prepare(statement_))
            fail(q.lastError());
    }

    Connection& c_;
    const QString& statement_;
    const Params& params_;
    Statements::Entry* entry_ = nullptr;
    std::optional<QSqlQuery> own_;
    QSqlQuery* q_ = nullptr;
    QSqlRecord shape_;
    bool named_ = false;
    bool direct_ = false;
};

bool isServerString(const QString& where)
{
    const QString s = where.trimmed();
    if (s.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        s.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return true;
    // libpq's keyword=value form; no file path of the program starts with a
    // keyword and an equals sign.
    for (const char* key : {"service=", "host=", "hostaddr=", "dbname="})
        if (s.startsWith(QLatin1String(key), Qt::CaseInsensitive))
            return true;
    return false;
}

Connection::Connection(QString name, QString path, std::unique_ptr<EngineLink> link)
    : name_(std::move(name)),
      path_(std::move(path)),
      link_(std::move(link)),
      statements_(std::make_unique<Statements>())
{}

std::unique_ptr<Connection> Connection::open(const QString& where, OpenMode mode)
{
    std::unique_ptr<EngineLink> link = isServerString(where) ? serverLink(where, mode) : fileLink(where, mode);
    const QString name = QStringLiteral("zep_%1").arg(gConnectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(link->driver(), name);
        link->configure(db);
        try {
            link->open(db);
        } catch (...) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
    }
    std::unique_ptr<Connection> c(new Connection(name, where, std::move(link)));
    // A failure here closes and removes the connection with the object.
    c->link_->opened(*c, c->readOnly_);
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

Engine Connection::engine() const
{
    return link_->engine();
}

QString Connection::quoted(const QString& name) const
{
    return link_->quoted(name);
}

bool Connection::lost() const
{
    return link_->lost(sql());
}

void Connection::dropStatements()
{
    // Qt's rule: no query may outlive the open database it was made on.
    statements_->byText.clear();
    statements_->columns.clear();
    statements_->numeric.clear();
    statements_->schemaVersion = -1;
}

void Connection::reconnectIfLost()
{
    if (depth_ > 0 || !link_->lost(sql()))
        return;
    dropStatements();
    QSqlDatabase db = sql();
    db.close();
    link_->open(db);
    ++reopenings_;
    link_->opened(*this, readOnly_);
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
    link_->open(db);
    ++reopenings_;
    link_->opened(*this, readOnly_);
}

template <typename Step>
auto Connection::resending(const QString& statement, Step step)
{
    try {
        return step();
    } catch (const DbError&) {
        // The server went away and came back between two actions: a read
        // that has no transaction around it is sent once more.
        if (depth_ > 0 || !onServer() || !resendable(statement) || !link_->lost(sql()))
            throw;
    }
    return step();
}

int Connection::exec(const QString& statement, const Params& params)
{
    return resending(statement, [&] {
        Running r(*this, statement, params);
        return r.run().numRowsAffected();
    });
}

Rows Connection::rows(const QString& query, const Params& params)
{
    return resending(query, [&] {
        Running r(*this, query, params);
        QSqlQuery& q = r.run();
        Rows out;
        while (q.next())
            out.append(r.record());
        r.checkStopped();
        return out;
    });
}

std::optional<QSqlRecord> Connection::first(const QString& query, const Params& params)
{
    return resending(query, [&] {
        Running run(*this, query, params);
        QSqlQuery& q = run.run();
        std::optional<QSqlRecord> r;
        if (q.next())
            r = run.record();
        else
            run.checkStopped();
        return r;
    });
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
        if (q.value(column).toString().startsWith(prefix)) {
            found = r.record();
            break;
        }
    }
    if (!found)
        r.checkStopped();
    return found;
}

bool Connection::hasTable(const QString& table)
{
    return link_->hasTable(*this, table);
}

QStringList Connection::columns(const QString& table)
{
    QStringList out = link_->columns(*this, table);
    if (link_->foldsNames())
        for (QString& name : out)
            name = schema::storedName(name);
    return out;
}

Connection::ColumnNames Connection::knownColumns(const QString& table)
{
    // The stamp moves with every schema change, this connection's or
    // another's, and is read in the same transaction as the write it guards.
    const qint64 version = link_->schemaStamp(*this);
    Statements& st = *statements_;
    if (version != st.schemaVersion) {
        st.columns.clear();
        st.numeric.clear();
        st.schemaVersion = version;
    }
    const auto it = st.columns.constFind(table);
    if (it != st.columns.constEnd())
        return *it;
    ColumnNames out;
    if (hasTable(table))
        for (const QString& name : columns(table))
            out.insert(name.toCaseFolded(), schema::storedName(name));
    st.columns.insert(table, out);
    return out;
}

QSet<QString> Connection::numericColumns(const QString& table)
{
    if (!onServer())
        return {};
    knownColumns(table);  // drops what a schema change made stale
    Statements& st = *statements_;
    const auto it = st.numeric.constFind(table);
    if (it != st.numeric.constEnd())
        return *it;
    QSet<QString> out;
    for (const QString& name : link_->numericColumns(*this, table))
        out.insert(schema::storedName(name));
    st.numeric.insert(table, out);
    return out;
}

void Connection::copyTo(const QString& targetHostPath)
{
    if (onServer()) {
        copyServerToFile(*this, targetHostPath);
        return;
    }
    files::remove(targetHostPath);
    exec(QStringLiteral("VACUUM INTO ?"), {targetHostPath});
}

// Named by depth rather than by a running count, so that the same few texts
// come back and stay prepared. On a file, the outermost transaction of a
// connection that may write takes the write lock as it begins: a deferred one
// would take it only at its first write, when the engine can no longer wait
// for a lock held by another process (it would fail at once), so the busy
// wait applies only this way.
Transaction::Transaction(Connection& c)
    : c_(c),
      name_(QStringLiteral("zep_sp%1").arg(c.depth_ + 1)),
      outer_(c.depth_ == 0 && (c.onServer() || !c.readOnly_))
{
    c_.exec(outer_ ? c_.link_->begin() : QStringLiteral("SAVEPOINT ") + name_);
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
    c_.link_->schemaMayHaveChanged();
    // A lost session took its transaction with it: nothing is rolled back on
    // a new one.
    if (c_.lost())
        return;
    try {
        if (outer_) {
            c_.exec(QStringLiteral("ROLLBACK"));
        } else {
            c_.exec(QStringLiteral("ROLLBACK TO ") + name_);
            c_.exec(QStringLiteral("RELEASE ") + name_);
        }
    } catch (const DbError&) {
        // The engine may already have rolled the transaction back itself, or
        // the server's session is gone with it.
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

Snapshot::Snapshot(Connection& c) : c_(c)
{
    if (c.depth_ > 0)
        throw DbError(QStringLiteral("Bir işlemin içinden tutarlı okuma başlatılamaz."));
    c_.exec(c_.link_->beginSnapshot());
    open_ = true;
    ++c_.depth_;
}

Snapshot::~Snapshot()
{
    if (!open_)
        return;
    --c_.depth_;
    if (c_.lost())
        return;
    try {
        c_.exec(QStringLiteral("ROLLBACK"));
    } catch (const DbError&) {
    }
}

}  // namespace zep::db

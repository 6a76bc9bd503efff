#include "data/db.h"

#include "core/dates.h"
#include "core/files.h"

#include <sqlite3.h>
#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace zep::db {

namespace {
QAtomicInt gConnectionCounter;

QString engineText(const QSqlError& e)
{
    const QString text = e.databaseText();
    return text.isEmpty() ? e.text() : text;
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& statement, const Params& params)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        throw DbError(engineText(q.lastError()), statement);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        throw DbError(engineText(q.lastError()), statement);
    return q;
}
// Defensive mode: no statement, whatever a file's schema holds, can write the
// file's pages directly or switch the schema checks off. Also tells whether
// the engine could only open the file read-only.
bool secure(const QSqlDatabase& db, bool& readOnly)
{
    const QVariant handle = db.driver()->handle();
    sqlite3* h = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                     ? *static_cast<sqlite3* const*>(handle.constData())
                     : nullptr;
    if (!h || sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
        sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_db_readonly(h, "main") == 1)
        readOnly = true;
    return true;
}

}  // namespace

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

void throwIfStopped(const QSqlQuery& q, const QString& statement)
{
    if (q.lastError().isValid())
        throw DbError(engineText(q.lastError()), statement);
}

Connection::Connection(QString name, QString path, bool readOnly)
    : name_(std::move(name)), path_(std::move(path)), readOnly_(readOnly)
{}

std::unique_ptr<Connection> Connection::open(const QString& hostPath, OpenMode mode)
{
    if (mode != OpenMode::Create && !QFileInfo(hostPath).isFile())
        throw DbError(QStringLiteral("Veritabanı dosyası bulunamadı: ") + hostPath);
    const QString name = QStringLiteral("zep_%1").arg(gConnectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(hostPath);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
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
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

int Connection::exec(const QString& statement, const Params& params)
{
    QSqlQuery q = prepared(sql(), statement, params);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

Rows Connection::rows(const QString& query, const Params& params)
{
    QSqlQuery q = prepared(sql(), query, params);
    Rows out;
    while (q.next())
        out.append(q.record());
    throwIfStopped(q, query);
    q.finish();
    return out;
}

std::optional<QSqlRecord> Connection::first(const QString& query, const Params& params)
{
    QSqlQuery q = prepared(sql(), query, params);
    std::optional<QSqlRecord> r;
    if (q.next())
        r = q.record();
    else
        throwIfStopped(q, query);
    q.finish();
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
    QSqlQuery q = prepared(sql(), query, params);
    std::optional<QSqlRecord> found;
    while (q.next()) {
        if (q.record().value(column).toString().startsWith(prefix)) {
            found = q.record();
            break;
        }
    }
    if (!found)
        throwIfStopped(q, query);
    q.finish();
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

void Connection::copyTo(const QString& targetHostPath)
{
    files::remove(targetHostPath);
    exec(QStringLiteral("VACUUM INTO ?"), {targetHostPath});
}

Transaction::Transaction(Connection& c) : c_(c), name_(QStringLiteral("zep_sp%1").arg(++c.savepoints_))
{
    c_.exec(QStringLiteral("SAVEPOINT ") + name_);
    ++c_.depth_;
}

Transaction::~Transaction()
{
    if (done_)
        return;
    --c_.depth_;
    try {
        c_.exec(QStringLiteral("ROLLBACK TO ") + name_);
        c_.exec(QStringLiteral("RELEASE ") + name_);
    } catch (const DbError&) {
        // The engine may already have rolled the transaction back itself.
    }
}

void Transaction::commit()
{
    if (done_)
        return;
    c_.exec(QStringLiteral("RELEASE ") + name_);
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

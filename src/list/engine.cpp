#include "list/engine.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace zep::list {

sqlite3* engineHandle(db::Connection& c)
{
    const QSqlDatabase db = c.sql();
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}

EngineStatement::EngineStatement(db::Connection& c, const QString& sql) : h_(engineHandle(c)), sql_(sql)
{
    if (!h_)
        throw db::DbError(QStringLiteral("Veritabanı bağlantısı açık değil."), sql_);
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h_, text.constData(), int(text.size()), &st_, nullptr) != SQLITE_OK)
        fail();
}

EngineStatement::~EngineStatement()
{
    sqlite3_finalize(st_);
}

void EngineStatement::fail() const
{
    throw db::DbError(QString::fromUtf8(sqlite3_errmsg(h_)), sql_);
}

void EngineStatement::bind(const db::Params& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st_, i + 1);
        } else if (v.typeId() == QMetaType::QString) {
            const QByteArray b = v.toString().toUtf8();
            rc =
                sqlite3_bind_text64(st_, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            rc =
                sqlite3_bind_text64(st_, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(st_, i + 1, v.toDouble());
        } else {
            rc = sqlite3_bind_int64(st_, i + 1, v.toLongLong());
        }
        if (rc != SQLITE_OK)
            fail();
    }
}

bool EngineStatement::next()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

qint64 EngineStatement::integer(int column) const
{
    return sqlite3_column_int64(st_, column);
}

double EngineStatement::real(int column) const
{
    return sqlite3_column_double(st_, column);
}

int EngineStatement::type(int column) const
{
    return sqlite3_column_type(st_, column);
}

bool EngineStatement::isNull(int column) const
{
    return sqlite3_column_type(st_, column) == SQLITE_NULL;
}

bool EngineStatement::isText(int column) const
{
    return sqlite3_column_type(st_, column) == SQLITE_TEXT;
}

QByteArrayView EngineStatement::text(int column) const
{
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
    return t ? QByteArrayView(t, sqlite3_column_bytes(st_, column)) : QByteArrayView();
}

}  // namespace zep::list

namespace zep::list {

QVariant EngineStatement::value(int column) const
{
    switch (sqlite3_column_type(st_, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(st_, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st_, column);
        default: {
            const QByteArrayView t = text(column);
            return QString::fromUtf8(t.data(), t.size());
        }
    }
}

}  // namespace zep::list

/*
 * Runs one SQL statement and hands out its rows by one of two routes, chosen once in the
 * constructor. On a file the statement is prepared, bound and stepped straight on the SQLite
 * handle; on a server the bound values are kept and the whole result is fetched at the first
 * next(), then walked by index. Callers bind first and read columns only after a next() that
 * returned true.
 */
#include "list/engine.h"

#include <QSqlDriver>
#include <QSqlRecord>

#include <sqlite3.h>

namespace zep::list {

sqlite3* engineHandle(db::Connection& c)
{
    if (c.onServer())
        return nullptr;
    const QSqlDatabase db = c.sql();
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The variant's data is the pointer itself, hence the dereference. Its type name is compared
    // first, because another driver's handle must not be read as a sqlite3*.
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}

EngineStatement::EngineStatement(db::Connection& c, const QString& sql) : sql_(sql)
{
    // Nothing is prepared on this route, so a mistake in the SQL shows at the first next(), not
    // here.
    if (c.onServer()) {
        server_ = &c;
        return;
    }
    h_ = engineHandle(c);
    if (!h_)
        throw db::DbError(QStringLiteral("Veritabanı bağlantısı açık değil."), sql_);
    const QByteArray text = sql.toUtf8();
    // A throw from here skips the destructor, which loses nothing: SQLite leaves st_ null when
    // preparing fails.
    if (sqlite3_prepare_v2(h_, text.constData(), int(text.size()), &st_, nullptr) != SQLITE_OK)
        fail();
}

EngineStatement::~EngineStatement()
{
    if (st_)
        sqlite3_finalize(st_);
}

// Reads the handle's latest error, so it has to be called before anything else runs on that
// handle.
void EngineStatement::fail() const
{
    throw db::DbError(QString::fromUtf8(sqlite3_errmsg(h_)), sql_);
}

void EngineStatement::bind(const db::Params& params)
{
    if (server_) {
        // Texts as texts: the file's statements take UTF-8 bytes for them.
        params_.clear();
        for (const QVariant& v : params)
            params_ << (v.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(v.toByteArray())) : v);
        return;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st_, i + 1);
        } else if (v.typeId() == QMetaType::QString) {
            const QByteArray b = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is gone before the statement
            // is stepped.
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
    if (server_) {
        if (!ran_) {
            // One finished statement through the connection, as a page is
            // on the file: nothing stays open on the session between events.
            ran_ = true;
            for (const QSqlRecord& r : server_->rows(sql_, params_)) {
                QVariantList values;
                values.reserve(r.count());
                for (int i = 0; i < r.count(); ++i)
                    values << r.value(i);
                rows_ << values;
            }
        }
        texts_.clear();
        // row_ starts at -1, so with two rows the calls move it to 0, 1 and then 2, which gives
        // the false at the end.
        return ++row_ < rows_.size();
    }
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

const QVariant& EngineStatement::at(int column) const
{
    // Stands for any place outside the rows or columns: integer() then gives 0 and text() an empty
    // view. Static, because a reference to it is returned.
    static const QVariant none;
    if (row_ < 0 || row_ >= rows_.size() || column < 0 || column >= rows_[row_].size())
        return none;
    return rows_[row_][column];
}

qint64 EngineStatement::integer(int column) const
{
    if (server_)
        return at(column).toLongLong();
    return sqlite3_column_int64(st_, column);
}

double EngineStatement::real(int column) const
{
    if (server_)
        return at(column).toDouble();
    return sqlite3_column_double(st_, column);
}

int EngineStatement::type(int column) const
{
    if (server_) {
        // The server's value in the file's kinds, so that it binds back as
        // the same type.
        const QVariant& v = at(column);
        if (v.isNull())
            return SQLITE_NULL;
        switch (v.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Bool:
                return SQLITE_INTEGER;
            case QMetaType::Double:
                return SQLITE_FLOAT;
            case QMetaType::QByteArray:
                return SQLITE_BLOB;
            default:
                return SQLITE_TEXT;
        }
    }
    return sqlite3_column_type(st_, column);
}

bool EngineStatement::isNull(int column) const
{
    if (server_)
        return at(column).isNull();
    return sqlite3_column_type(st_, column) == SQLITE_NULL;
}

bool EngineStatement::isText(int column) const
{
    if (server_)
        return !at(column).isNull() && at(column).typeId() == QMetaType::QString;
    return sqlite3_column_type(st_, column) == SQLITE_TEXT;
}

QByteArrayView EngineStatement::text(int column) const
{
    if (server_) {
        if (texts_.size() <= column)
            texts_.resize(column + 1);
        const QVariant& v = at(column);
        if (v.isNull())
            return {};
        // The view needs bytes that outlive this call, so they are kept per column until next()
        // clears them; reading column 2 leaves a view of column 0 intact.
        texts_[column] = v.toString().toUtf8();
        return texts_[column];
    }
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
    // The length is asked after the text: sqlite3_column_text may convert the value, and the count
    // must be that of the converted form.
    return t ? QByteArrayView(t, sqlite3_column_bytes(st_, column)) : QByteArrayView();
}

QVariant EngineStatement::value(int column) const
{
    if (server_)
        return at(column);
    // The type is read before any conversion, after which SQLite no longer defines it. Blobs take
    // the default branch and are decoded as UTF-8 too.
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

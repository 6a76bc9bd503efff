/*
 * Helpers for calling SQLite's C interface on a connection Qt opened: they borrow its raw handle,
 * quote identifiers and copy column text into byte arrays.
 */
#include "web/recordsengine.h"

#include <QSqlDriver>
#include <QVariant>

namespace zep::web::engine {

QByteArray trimBlanks(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.mid(b, e - b);
}

QByteArray columnText(sqlite3_stmt* st, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    // The byte count is asked for after the text, so it measures the UTF-8 form; NULL gives an
    // empty array.
    return t ? QByteArray(t, sqlite3_column_bytes(st, i)) : QByteArray();
}

QString quoted(const QString& name)
{
    // Inner quotes are doubled: a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The type name must match before the cast; the connection still owns the handle.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3* const*>(v.constData()))
        throw db::DbError(QStringLiteral("SQLite bağlantısı kullanılamıyor"));
    return *static_cast<sqlite3* const*>(v.constData());
}

}  // namespace zep::web::engine

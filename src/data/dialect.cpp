/*
 * Builds the SQL fragments and bound values that SQLite and PostgreSQL spell differently; nothing
 * here runs a statement or keeps state. Column names and terms are spliced into the text as given,
 * while keys travel through one placeholder. The value from keyListValue fills the single ? of
 * keyListJoin or keyListQuery, so both must be built for the same engine.
 */
#include "data/dialect.h"

#include <QStringList>

namespace zep::db::dialect {

QString columnType(Engine e, const QString& schemaType)
{
    if (e == Engine::File)
        return schemaType;
    // Case is ignored here, and a type not matched below becomes text.
    const QString t = schemaType.toUpper();
    if (t == QLatin1String("INTEGER"))
        return QStringLiteral("bigint");
    if (t == QLatin1String("REAL"))
        return QStringLiteral("double precision");
    if (t == QLatin1String("BLOB"))
        return QStringLiteral("bytea");
    // TEXT and DATE (ISO text, yyyy-mm-dd)
    return QStringLiteral("text COLLATE \"C\"");
}

QString columnType(Engine e, const QString& table, const QString& column, const QString& schemaType)
{
    // This match is case-sensitive, so the names must be spelled as here.
    if (e == Engine::Server && table == QLatin1String("C_MUSTERI") && column == QLatin1String("E67"))
        return columnType(e, QStringLiteral("TEXT"));
    return columnType(e, schemaType);
}

QString serverName(const QString& name)
{
    // The server's reserved words among the schema's names.
    if (name.compare(QLatin1String("User"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("User");
    return name.toLower();
}

// On the server ' -12ab' gives -12 and 'ab' gives 0; the outer CASE keeps a null from becoming 0
// through COALESCE.
QString integerKey(Engine e, const QString& column)
{
    if (e == Engine::File)
        return QStringLiteral("CAST(%1 AS INTEGER)").arg(column);
    // Leading blanks, a sign and digits, as the file's cast reads them; numeric
    // holds any number of digits where the file's integer would saturate.
    return QStringLiteral(
               "(CASE WHEN %1 IS NULL THEN NULL ELSE COALESCE(CAST(substring(%1 FROM "
               "'^\\s*([-+]?[0-9]+)') AS numeric), 0) END)")
        .arg(column);
}

QString orderTerm(Engine e, const QString& term, bool descending)
{
    if (e == Engine::File)
        return descending ? term + QStringLiteral(" DESC") : term;
    // PostgreSQL ranks nulls above all values, so both directions must say where they go.
    return term + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
}

QString allDigits(Engine e, const QString& column)
{
    // An empty text holds no non-digit and would pass the GLOB test alone.
    if (e == Engine::File)
        return QStringLiteral("(%1 <> '' AND %1 NOT GLOB '*[^0-9]*')").arg(column);
    return QStringLiteral("(%1 ~ '^[0-9]+$')").arg(column);
}

QString keyListJoin(Engine e)
{
    // CROSS JOIN keeps SQLite from reordering the tables, so the list drives the lookups.
    if (e == Engine::File)
        return QStringLiteral("json_each(?) AS j CROSS JOIN C_MUSTERI AS m ON m.Musteri_Key = j.value");
    // Ordinality counts from 1, json_each from 0: use j.key only for order.
    return QStringLiteral(
        "unnest(CAST(? AS bigint[])) WITH ORDINALITY AS j(value, key) JOIN C_MUSTERI AS m ON m.Musteri_Key = j.value");
}

QString keyListQuery(Engine e)
{
    if (e == Engine::File)
        return QStringLiteral("SELECT value FROM json_each(?)");
    return QStringLiteral("SELECT unnest(CAST(? AS bigint[]))");
}

// Keys 3 and 7 become [3,7] or {3,7}; an empty list yields no rows.
QVariant keyListValue(Engine e, const QList<qint64>& keys)
{
    QStringList numbers;
    numbers.reserve(keys.size());
    for (const qint64 k : keys)
        numbers << QString::number(k);
    if (e == Engine::File)
        return u'[' + numbers.join(u',') + u']';
    return u'{' + numbers.join(u',') + u'}';
}

}  // namespace zep::db::dialect

#include "data/dialect.h"

#include <QStringList>

namespace zep::db::dialect {

QString columnType(Engine e, const QString& schemaType)
{
    if (e == Engine::File)
        return schemaType;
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

QString serverName(const QString& name)
{
    // The server's reserved words among the schema's names.
    if (name.compare(QLatin1String("User"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("User");
    return name.toLower();
}

QString integerKey(Engine e, const QString& column)
{
    if (e == Engine::File)
        return QStringLiteral("CAST(%1 AS INTEGER)").arg(column);
    // Leading blanks, a sign and digits, as the file's cast reads them; numeric
    // holds any number of digits where the file's integer would saturate.
    return QStringLiteral("COALESCE(CAST(substring(%1 FROM '^\\s*([-+]?[0-9]+)') AS numeric), 0)").arg(column);
}

QString keyListQuery(Engine e)
{
    if (e == Engine::File)
        return QStringLiteral("SELECT value FROM json_each(?)");
    return QStringLiteral("SELECT unnest(CAST(? AS bigint[]))");
}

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

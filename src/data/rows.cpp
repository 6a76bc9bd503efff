#include "data/rows.h"

#include "data/db.h"

#include <QStringList>

namespace zep::db {

namespace {
// Finds the column regardless of case and returns the database's own spelling, so the caller's
// text never enters the statement.
QString checkedColumn(const Connection::ColumnNames& have, const QString& table, const QString& column)
{
    const auto it = have.constFind(column.toCaseFolded());
    if (it != have.constEnd())
        return *it;
    throw DbError(QStringLiteral("%1 tablosunda %2 alanı yok").arg(table, column));
}

// A value for a numeric column of the server, which keeps to the column's
// type where a file stores the text it is given: an empty field is no number
// (NULL, which reads back as the empty text and the 0 the forms show), a
// number written as text is that number. Anything else goes as it is, and is
// refused by the server.
QVariant forNumericColumn(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return v;
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return QVariant(QMetaType(QMetaType::LongLong));
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return n;
    const double d = t.toDouble(&ok);
    return ok ? QVariant(d) : v;
}

// The table's stored columns; a table that is not there is refused.
Connection::ColumnNames checkedColumns(Connection& c, const QString& table)
{
    Connection::ColumnNames have = c.knownColumns(table);
    if (have.isEmpty())
        throw DbError(QStringLiteral("%1 tablosu yok").arg(table));
    return have;
}
}  // namespace

QVariant numericValue(const Connection& c, const QVariant& v)
{
    return c.onServer() ? forNumericColumn(v) : v;
}

void insertRow(Connection& c, const QString& table, const QVariantMap& values)
{
    const QString& t = table;
    const Connection::ColumnNames have = checkedColumns(c, t);
    const QSet<QString> numeric = c.numericColumns(t);
    QStringList cols, marks;
    Params params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString column = checkedColumn(have, t, it.key());
        cols.append(c.quoted(column));
        marks.append(QStringLiteral("?"));
        params.append(numeric.contains(column) ? forNumericColumn(it.value()) : it.value());
    }
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(c.quoted(t), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
           params);
}

int updateRow(Connection& c, const QString& table, const QString& keyColumn, const QVariant& key,
              const QVariantMap& values)
{
    if (values.isEmpty())
        return 0;
    const QString& t = table;
    const Connection::ColumnNames have = checkedColumns(c, t);
    const QSet<QString> numeric = c.numericColumns(t);
    QStringList sets;
    Params params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString column = checkedColumn(have, t, it.key());
        sets.append(c.quoted(column) + QStringLiteral(" = ?"));
        params.append(numeric.contains(column) ? forNumericColumn(it.value()) : it.value());
    }
    params.append(key);
    return c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(c.quoted(t), sets.join(QStringLiteral(", ")), c.quoted(checkedColumn(have, t, keyColumn))),
                  params);
}

}  // namespace zep::db

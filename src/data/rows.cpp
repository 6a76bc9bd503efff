#include "data/rows.h"

#include "data/db.h"

#include <QStringList>

namespace zep::db {

namespace {
QString checkedColumn(const Connection::ColumnNames& have, const QString& table, const QString& column)
{
    const auto it = have.constFind(column.toCaseFolded());
    if (it != have.constEnd())
        return *it;
    throw DbError(QStringLiteral("%1 tablosunda %2 alanı yok").arg(table, column));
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

void insertRow(Connection& c, const QString& table, const QVariantMap& values)
{
    const QString& t = table;
    const Connection::ColumnNames have = checkedColumns(c, t);
    QStringList cols, marks;
    Params params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols.append(c.quoted(checkedColumn(have, t, it.key())));
        marks.append(QStringLiteral("?"));
        params.append(it.value());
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
    QStringList sets;
    Params params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        sets.append(c.quoted(checkedColumn(have, t, it.key())) + QStringLiteral(" = ?"));
        params.append(it.value());
    }
    params.append(key);
    return c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(c.quoted(t), sets.join(QStringLiteral(", ")), c.quoted(checkedColumn(have, t, keyColumn))),
                  params);
}

}  // namespace zep::db

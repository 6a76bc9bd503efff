#pragma once

#include <QString>
#include <QVariantMap>

namespace zep::db {

class Connection;

// Inserts one row; the column names must be columns of the table (checked
// against the database, so a name can never change the statement), the values
// are bound. Throws DbError.
void insertRow(Connection& c, const QString& table, const QVariantMap& values);

// A value bound to a numeric column in a statement of the caller's own: as it
// is on a file; on the server, which keeps to the column's type, an empty text
// is NULL and a number written as text that number (insertRow and updateRow
// do this by themselves).
QVariant numericValue(const Connection& c, const QVariant& v);

// Updates the row whose keyColumn equals key. Returns the number of rows changed.
int updateRow(Connection& c, const QString& table, const QString& keyColumn, const QVariant& key,
              const QVariantMap& values);

}  // namespace zep::db

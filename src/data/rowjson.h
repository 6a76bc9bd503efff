#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QSqlRecord>
#include <QVariant>

namespace zep::db {

// A row's values with their storage kinds, so that the row put back is the
// row taken: text stays text (a registry number keeps its leading zeros), an
// integer an integer, a real a real, a blob a blob, null null.
QJsonObject rowToJson(const QSqlRecord& record);
// One value of such a row, as a bound value.
QVariant valueFromJson(const QJsonValue& value);

}  // namespace zep::db

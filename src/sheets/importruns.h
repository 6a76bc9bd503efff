#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::sheets {

// A spreadsheet import that went in, as the persons' history keeps it.
struct ImportRun {
    qint64 id = 0;  // Aktarim_Key
    QDateTime at;
    QString user;
    QString origin;     // "Excel'den Aktar: " and the file's name
    int added = 0;      // persons it made
    int updated = 0;    // persons it changed
    int stillHere = 0;  // persons it made that are still registered
};

// The imports, the latest first. Throws DbError.
QList<ImportRun> importRuns(db::Connection& c);

// Deletes the persons an import made that are still registered, as "Kayıt
// Sil" deletes one: each goes whole into the recycle bin (so that it can be
// brought back), its detail rows and companion member with it, all in one
// transaction. Asks first, with the count; true when they were deleted.
bool deleteAdded(Context& ctx, db::Connection& c, qint64 run);

}  // namespace zep::sheets

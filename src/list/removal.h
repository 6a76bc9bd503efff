#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

// Deleting persons into the recycle bin: what "Kayıt Sil", "İşaretlileri Sil"
// and the undoing of a spreadsheet import share.
namespace zep::list {

// Keeps each person whole in the recycle bin and deletes its rows (the licence
// rows, F_LNC, stay), with a companion note for each, inside the caller's
// transaction. `photos` gets, key by key, the host path of the photo to
// delete once the transaction has committed (empty where there is none).
// Throws DbError.
void removeIntoBin(Context& ctx, db::Connection& c, const QString& photoFolder, const QList<qint64>& keys,
                   QStringList& photos);

// After the deletion has committed: the companion's members removed and their
// notes cleared, the photos deleted and their moves' notes cleared. Once the companion cannot be written (the
// user was told, once) the notes left are carried out at the next opening,
// which finds a member row gone and does nothing.
void finishRemoval(Context& ctx, db::Connection& c, const QList<qint64>& keys, const QStringList& photos);

}  // namespace zep::list

/*
 * Deletes persons in two steps: removeIntoBin changes the database inside the caller's transaction
 * and fills photos in the order of keys; finishRemoval, given both lists after the commit, does
 * the work a rollback could not undo.
 */
#include "list/removal.h"

#include "core/context.h"
#include "core/paths.h"
#include "data/db.h"
#include "list/recyclebin.h"
#include "person/companion.h"

namespace zep::list {

void removeIntoBin(Context& ctx, db::Connection& c, const QString& photoFolder, const QList<qint64>& keys,
                   QStringList& photos)
{
    photos.clear();
    RecycleBin bin(ctx, c);
    for (qint64 key : keys) {
        const QString photo = ctx.host(joinLogical(photoFolder, QStringLiteral("R%1.jpg").arg(key)));
        // keep() reads the rows from their tables, so it must come before the deletes; after them
        // it would find no person and store nothing.
        bin.keep(key, photo);
        for (const QString& table : RecycleBin::detailTables())
            c.exec(QStringLiteral("DELETE FROM %1 WHERE Musteri_Key = ?").arg(table), {key});
        c.exec(QStringLiteral("DELETE FROM C_MUSTERI WHERE Musteri_Key = ?"), {key});
        person::notePendingRemoval(ctx, c, key);
        photos << photo;
    }
}

void finishRemoval(Context& ctx, db::Connection& c, const QList<qint64>& keys, const QStringList& photos)
{
    for (qint64 key : keys) {
        try {
            if (!person::ViodanSil(ctx, key))
                break;
            person::clearPending(c, key);
        } catch (const db::DbError&) {
            break;
        }
    }
    RecycleBin bin(ctx, c);
    // Runs even after a break above; key and photo are paired by index.
    for (int i = 0; i < keys.size() && i < photos.size(); ++i)
        bin.afterDeletion(keys[i], photos[i]);
}

}  // namespace zep::list

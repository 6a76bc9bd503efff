/*
 * Lists past spreadsheet imports and takes back the persons one of them added. Both work from the
 * history table C_DEGISIKLIK, whose rows carry their run in Aktarim_Key. deleteAdded reads the
 * persons once to ask with a count, then again inside the transaction that removes them, and
 * leaves finishRemoval until after the commit.
 */
#include "sheets/importruns.h"

#include "core/context.h"
#include "data/db.h"
#include "list/removal.h"
#include "person/history.h"

namespace zep::sheets {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The persons the run made that are still registered, in key order.
QList<qint64> addedStillHere(db::Connection& c, qint64 run)
{
    // The join with C_MUSTERI leaves out persons deleted since, and DISTINCT gives a person once
    // however many history rows the run wrote.
    QList<qint64> out;
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT DISTINCT d.Musteri_Key FROM C_DEGISIKLIK d JOIN C_MUSTERI m ON m.Musteri_Key = "
                               "d.Musteri_Key WHERE d.Aktarim_Key = ? AND d.Islem = ? ORDER BY d.Musteri_Key"),
                {run, person::history::kNewPerson}))
        out.append(r.value(0).toLongLong());
    return out;
}

}  // namespace

QList<ImportRun> importRuns(db::Connection& c)
{
    QList<ImportRun> out;
    // Without the history table there is no run to list, which is an empty result and not an
    // error.
    if (!c.hasTable(person::history::kTable))
        return out;
    // A CASE without ELSE gives NULL, which COUNT skips, so each count takes a person once. A run
    // that made persons 5 and 6 and wrote three changes to person 9 gives added 2 and updated 1;
    // once 6 is deleted, stillHere is 1.
    const db::Rows rows =
        c.rows(QStringLiteral(
                   "SELECT Aktarim_Key, MIN(Zaman), MIN(Kullanici), MIN(Kaynak), "
                   "COUNT(DISTINCT CASE WHEN Islem = ? THEN Musteri_Key END), "
                   "COUNT(DISTINCT CASE WHEN Islem <> ? THEN Musteri_Key END), "
                   "COUNT(DISTINCT CASE WHEN Islem = ? AND Musteri_Key IN (SELECT Musteri_Key FROM C_MUSTERI) THEN "
                   "Musteri_Key END) "
                   "FROM C_DEGISIKLIK WHERE Aktarim_Key IS NOT NULL GROUP BY Aktarim_Key ORDER BY Aktarim_Key DESC"),
               {person::history::kNewPerson, person::history::kNewPerson, person::history::kNewPerson});
    for (const QSqlRecord& r : rows) {
        ImportRun run;
        run.id = r.value(0).toLongLong();
        run.at = QDateTime::fromString(r.value(1).toString(), kTimeFormat);
        run.user = r.value(2).toString();
        run.origin = r.value(3).toString();
        run.added = r.value(4).toInt();
        run.updated = r.value(5).toInt();
        run.stillHere = r.value(6).toInt();
        out.append(run);
    }
    return out;
}

bool deleteAdded(Context& ctx, db::Connection& c, qint64 run)
{
    if (c.readOnly()) {
        ctx.prompts.error(QStringLiteral("Veritabanı salt okunur açık; kayıt silinemez ...!"));
        return false;
    }
    QList<qint64> keys;
    try {
        keys = addedStillHere(c, run);
    } catch (const db::DbError& e) {
        ctx.prompts.error(QStringLiteral("Kayıtlar silinemedi ...!\r") + e.text());
        return false;
    }
    if (keys.isEmpty()) {
        ctx.prompts.plain(QStringLiteral("Bu aktarımla eklenen kişilerden kayıtlı olan kalmadı ...!"));
        return false;
    }
    Question q{QStringLiteral("Bu aktarımla eklenen %1 kişi silinecektir. Silinen kayıtlar \"Silinen "
                              "Kayıtlar\"dan geri alınabilir. Eminmisiniz ...?")
                   .arg(keys.size())};
    q.noByDefault = true;  // a deletion is never one Enter away
    if (!ctx.prompts.confirm(q))
        return false;

    // Filled by removeIntoBin and used only by finishRemoval; a database error returns before that
    // call.
    QStringList photos;
    try {
        db::Transaction tx(c);
        // Read again under the write lock: another desk may have deleted some.
        keys = addedStillHere(c, run);
        // This second reading may hold fewer persons than the question named, so the closing
        // message counts these keys.
        list::removeIntoBin(ctx, c, ctx.dataFolder(), keys, photos);
        tx.commit();
    } catch (const db::DbError& e) {
        ctx.prompts.error(QStringLiteral("Kayıtlar silinemedi; hiçbir kayıt silinmedi ...!\r") + e.text());
        return false;
    }
    list::finishRemoval(ctx, c, keys, photos);
    ctx.prompts.plain(QStringLiteral("%1 kişi silindi ...!").arg(keys.size()));
    return true;
}

}  // namespace zep::sheets

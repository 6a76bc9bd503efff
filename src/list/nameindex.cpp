#include "list/nameindex.h"

#include "data/db.h"
#include "data/nameorder.h"
#include "list/engine.h"

#include <sqlite3.h>

namespace zep::list {

namespace {
constexpr qint64 kMergeAfterNotes = 1000;
}  // namespace

bool hasNameIndex(db::Connection& c)
{
    // The server's trigram indexes are kept by the server with every write.
    if (c.onServer())
        return true;
    // A file of the first releases, read where it cannot be upgraded, has
    // the index of the capitals alone, which the folded search cannot use.
    return c.hasTable(QStringLiteral("C_MUSTERI_ARAMA")) && c.hasTable(QStringLiteral("C_MUSTERI_ARAMA_TAM")) &&
           c.hasTable(QStringLiteral("C_MUSTERI_ARAMA_BEKLEYEN"));
}

bool refreshNameIndex(db::Connection& c)
{
    return hasNameIndex(c) && applyNameIndexNotes(c);
}

bool applyNameIndexNotes(db::Connection& c)
{
    if (c.onServer())
        return true;
    try {
        if (c.count(QStringLiteral("select count(*) from (select 1 from C_MUSTERI_ARAMA_BEKLEYEN limit 1)")) == 0)
            return true;
        if (c.readOnly())
            return false;
        const qint64 notes = c.count(QStringLiteral("select count(*) from C_MUSTERI_ARAMA_BEKLEYEN"));
        db::Transaction tx(c);
        const QString name = QStringLiteral("m.Ad_Soyad");
        for (const auto& [table, form] :
             {std::pair(QStringLiteral("C_MUSTERI_ARAMA"), db::nameFoldedExpr(name)),
              std::pair(QStringLiteral("C_MUSTERI_ARAMA_TAM"), db::nameCapitalsExpr(name))}) {
            c.exec(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT Musteri_Key FROM C_MUSTERI_ARAMA_BEKLEYEN)")
                       .arg(table));
            c.exec(QStringLiteral("INSERT INTO %1 (rowid, Ad_Soyad) SELECT m.Musteri_Key, %2 "
                                  "FROM C_MUSTERI_ARAMA_BEKLEYEN b JOIN C_MUSTERI m ON m.Musteri_Key = b.Musteri_Key")
                       .arg(table, form));
        }
        c.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA_BEKLEYEN"));
        // After a bulk change (a records merge, an import) the index is left in
        // many small segments, each of which every search reads; merging them
        // once keeps the searches quick.
        if (notes >= kMergeAfterNotes)
            for (const char* table : {"C_MUSTERI_ARAMA", "C_MUSTERI_ARAMA_TAM"})
                c.exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('optimize')").arg(QLatin1String(table)));
        tx.commit();
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

FileStamp fileStamp(db::Connection& c)
{
    FileStamp s;
    sqlite3* h = engineHandle(c);
    unsigned int version = 0;
    if (!h || sqlite3_file_control(h, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        return s;
    s.handle = h;
    s.version = version;
    // Counts this connection's own row changes, including those not yet committed.
    s.ownChanges = sqlite3_total_changes64(h);
    s.reopenings = c.reopenings();
    return s;
}

}  // namespace zep::list

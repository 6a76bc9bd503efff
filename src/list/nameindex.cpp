#include "list/nameindex.h"

#include "data/db.h"
#include "list/engine.h"

#include <sqlite3.h>

namespace zep::list {

namespace {
constexpr qint64 kMergeAfterNotes = 1000;
}  // namespace

bool hasNameIndex(db::Connection& c)
{
    // The server's trigram index is kept by the server with every write.
    if (c.onServer())
        return true;
    return c.hasTable(QStringLiteral("C_MUSTERI_ARAMA")) && c.hasTable(QStringLiteral("C_MUSTERI_ARAMA_BEKLEYEN"));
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
        c.exec(
            QStringLiteral("DELETE FROM C_MUSTERI_ARAMA WHERE rowid IN "
                           "(SELECT Musteri_Key FROM C_MUSTERI_ARAMA_BEKLEYEN)"));
        c.exec(
            QStringLiteral("INSERT INTO C_MUSTERI_ARAMA (rowid, Ad_Soyad) "
                           "SELECT m.Musteri_Key, upper(m.Ad_Soyad) FROM C_MUSTERI_ARAMA_BEKLEYEN b "
                           "JOIN C_MUSTERI m ON m.Musteri_Key = b.Musteri_Key"));
        c.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA_BEKLEYEN"));
        // After a bulk change (a records merge, an import) the index is left in
        // many small segments, each of which every search reads; merging them
        // once keeps the searches quick.
        if (notes >= kMergeAfterNotes)
            c.exec(QStringLiteral("INSERT INTO C_MUSTERI_ARAMA (C_MUSTERI_ARAMA) VALUES ('optimize')"));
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
    s.ownChanges = sqlite3_total_changes64(h);
    s.reopenings = c.reopenings();
    return s;
}

}  // namespace zep::list

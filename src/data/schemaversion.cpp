/*
 * Keeps the storage of the schema version out of the upgrade code: the functions branch on whether
 * the connection is a server, and lockSchema must run inside the transaction whose work it guards,
 * since its lock ends there.
 */
#include "data/schemaversion.h"

#include "data/db.h"

namespace zep::db::schema {

namespace {
// Any number the program's locks agree on.
constexpr qint64 kSchemaLock = 0x7a65702d7363;  // "zep-sc"
}  // namespace

int schemaVersion(Connection& c)
{
    if (!c.onServer())
        return int(c.scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
    if (!c.hasTable(QStringLiteral("C_SURUM"))) {
        // Tables of the program without a version were not made by it.
        if (c.hasTable(QStringLiteral("C_MUSTERI")))
            throw DbError(QStringLiteral(
                "Sunucudaki veritabanında C_MUSTERI tablosu var ama programın sürüm kaydı (C_SURUM) yok: bu tabloları "
                "program yapmamış. Program boş bir veritabanına kendi tablolarını kurar; kayıtlar oraya zepadmin "
                "copy-in ile aktarılır."));
        return 0;
    }
    // An empty C_SURUM gives a null maximum, which converts to 0, the same answer as for an empty
    // database.
    return int(c.scalar(QStringLiteral("SELECT max(Surum) FROM C_SURUM")).toLongLong());
}

void setSchemaVersion(Connection& c, int version)
{
    if (!c.onServer()) {
        c.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        return;
    }
    if (!c.hasTable(QStringLiteral("C_SURUM"))) {
        c.exec(QStringLiteral("CREATE TABLE C_SURUM (Surum bigint NOT NULL)"));
        c.exec(QStringLiteral("INSERT INTO C_SURUM (Surum) VALUES (?)"), {version});
        return;
    }
    // No WHERE is needed, because the table holds a single row.
    c.exec(QStringLiteral("UPDATE C_SURUM SET Surum = ?"), {version});
}

void lockSchema(Connection& c)
{
    if (c.onServer())
        c.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kSchemaLock});
}

}  // namespace zep::db::schema

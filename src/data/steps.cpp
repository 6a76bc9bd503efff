// The upgrade steps of the club database, written once for both engines:
// where the server needs another statement, the step says so beside the
// file's statement, which stays exactly as it was released.
#include "data/schema.h"

#include "data/db.h"
#include "data/dialect.h"
#include "data/keys.h"
#include "data/nameorder.h"
#include "data/schemaversion.h"

#include <functional>

namespace zep::db::schema {

namespace {

const char* kTursorgu =
    "CREATE VIEW TURSORGU AS SELECT F_DER.Musteri_Key AS Musteri_Key, F_DER.Turnuva_Key AS Turnuva_Key, "
    "C_TURNUVA.Adi AS Adi, C_TURNUVA.Tarih1 AS Tarih1, C_TURNUVA.Tipi AS Tipi, F_DER.Tarih AS Tarih, "
    "F_DER.Derece AS Derece, F_DER.Odul AS Odul, F_DER.Gorev AS Gorev, C_BRANS.Durum AS Durum1 "
    "FROM F_DER LEFT JOIN C_TURNUVA ON C_TURNUVA.Turnuva_Key = F_DER.Turnuva_Key "
    "LEFT JOIN C_BRANS ON C_BRANS.Durum_Key = F_DER.Durum_Key";

// Indexes for the searches and the uniqueness checks.
const char* kIndexes[] = {
    "CREATE INDEX IX_MUSTERI_ADSOYAD ON C_MUSTERI(Ad_Soyad)",
    "CREATE INDEX IX_MUSTERI_SICIL ON C_MUSTERI(Vergi_Numarasi)",
    "CREATE INDEX IX_MUSTERI_LISANS ON C_MUSTERI(E26)",
    "CREATE INDEX IX_MUSTERI_TC ON C_MUSTERI(E42)",
    "CREATE INDEX IX_MUSTERI_AD ON C_MUSTERI(Adi, Soyadi)",
    "CREATE INDEX IX_MUSTERI_TERFI ON C_MUSTERI(Terfi)",
    "CREATE INDEX IX_KUSAK_MUSTERI ON F_KUSAK(Musteri_Key)",
    "CREATE INDEX IX_ANT_MUSTERI ON F_ANT(Musteri_Key)",
    "CREATE INDEX IX_HAKEM_MUSTERI ON F_HAKEM(Musteri_Key)",
    "CREATE INDEX IX_SEM_MUSTERI ON F_SEM(Musteri_Key)",
    "CREATE INDEX IX_DER_MUSTERI ON F_DER(Musteri_Key)",
    "CREATE INDEX IX_GOR_MUSTERI ON F_GOR(Musteri_Key)",
    "CREATE INDEX IX_LNC_MUSTERI ON F_LNC(Musteri_Key)",
    "CREATE INDEX IX_UYELIKSURESI_DURUM ON C_UYELIKSURESI(Durum)",
};

// The same statement with each indexed expression in parentheses, as the
// server wants them, and its nulls first, where the file's indexes have them
// (the file's statements stay as released: a file's schema is compared with
// them word for word).
QString serverIndex(const QString& name, const QString& table, const QStringList& terms)
{
    QStringList t;
    for (const QString& term : terms)
        t << (term.contains(u'(') ? u'(' + term + u')' : term) + QStringLiteral(" NULLS FIRST");
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, table, t.join(QStringLiteral(", ")));
}

// The counters of C_SAYI are the server's sequences there (data/keys.h).
void serverCounters(Connection& c)
{
    for (const Counter k : allCounters()) {
        c.exec(QStringLiteral("CREATE SEQUENCE %1 MINVALUE 0").arg(counterSequence(k)));
        setCounter(c, k, 0);
    }
}

using Step = std::function<void(Connection&)>;

// Upgrade steps: step i brings a database from version i to version i + 1.
// New steps are appended; none is ever changed once released.
const std::vector<Step>& steps()
{
    static const std::vector<Step> s = {
        // 0 -> 1: the base schema.
        [](Connection& c) {
            if (c.hasTable(QStringLiteral("C_MUSTERI")))
                return;  // made before versions were kept: nothing to create
            for (const TableDef& t : clubTables())
                c.exec(createStatement(c.engine(), t));
            c.exec(QString::fromLatin1(kTursorgu));
            for (const char* ix : kIndexes)
                c.exec(QString::fromLatin1(ix));
            c.exec(
                QStringLiteral("INSERT INTO C_SAYI (sayi_uye, Sayiu, sayik, SonSicil, SayiKus, SayiAnt, SayiHak) "
                               "VALUES (0, 0, 0, '', 0, 0, 0)"));
            if (c.onServer())
                serverCounters(c);
        },
        // 1 -> 2: the trigram index of the person list's name search. Connections
        // run with trusted_schema off, which forbids a virtual table inside a
        // trigger, so the triggers only note the changed keys in a plain table and
        // the list applies those notes to the index before it searches
        // (list/nameindex.h). The index holds upper(Ad_Soyad): SQLite's upper()
        // and LIKE both fold ASCII only, so the index finds what LIKE finds.
        //
        // The server has trigram indexes of its own (pg_trgm), kept by the
        // server with every write: the index serves upper(Ad_Soyad) LIKE.
        [](Connection& c) {
            if (c.onServer()) {
                c.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
                c.exec(
                    QStringLiteral("CREATE INDEX IX_MUSTERI_ARAMA ON C_MUSTERI USING gin (upper(Ad_Soyad) "
                                   "gin_trgm_ops)"));
                return;
            }
            c.exec(
                QStringLiteral("CREATE VIRTUAL TABLE C_MUSTERI_ARAMA USING fts5(Ad_Soyad, "
                               "tokenize='trigram case_sensitive 1')"));
            c.exec(QStringLiteral("CREATE TABLE C_MUSTERI_ARAMA_BEKLEYEN (Musteri_Key INTEGER PRIMARY KEY)"));
            c.exec(
                QStringLiteral("CREATE TRIGGER C_MUSTERI_ARAMA_EKLE AFTER INSERT ON C_MUSTERI BEGIN "
                               "INSERT OR IGNORE INTO C_MUSTERI_ARAMA_BEKLEYEN VALUES (new.Musteri_Key); END"));
            c.exec(
                QStringLiteral("CREATE TRIGGER C_MUSTERI_ARAMA_SIL AFTER DELETE ON C_MUSTERI BEGIN "
                               "INSERT OR IGNORE INTO C_MUSTERI_ARAMA_BEKLEYEN VALUES (old.Musteri_Key); END"));
            c.exec(
                QStringLiteral("CREATE TRIGGER C_MUSTERI_ARAMA_DEGISTIR AFTER UPDATE OF Ad_Soyad, Musteri_Key "
                               "ON C_MUSTERI BEGIN "
                               "INSERT OR IGNORE INTO C_MUSTERI_ARAMA_BEKLEYEN VALUES (old.Musteri_Key); "
                               "INSERT OR IGNORE INTO C_MUSTERI_ARAMA_BEKLEYEN VALUES (new.Musteri_Key); END"));
            fillNameIndex(c, false);
        },
        // The companion's pending notes (person/companion.h): a save or a
        // deletion notes its companion write here in its own transaction and
        // clears the note once the companion has committed.
        [](Connection& c) {
            if (c.onServer())
                c.exec(
                    QStringLiteral("CREATE TABLE C_VIO_BEKLEYEN (Musteri_Key bigint PRIMARY KEY, Islem text "
                                   "COLLATE \"C\" NOT NULL, Alanlar text COLLATE \"C\", Kullanici text "
                                   "COLLATE \"C\")"));
            else
                c.exec(
                    QStringLiteral("CREATE TABLE C_VIO_BEKLEYEN (Musteri_Key INTEGER PRIMARY KEY, Islem TEXT NOT "
                                   "NULL, Alanlar TEXT, Kullanici TEXT)"));
        },
        // The federation records merge finds persons by their names trimmed at
        // both ends, one lookup per federation row: an index on exactly those
        // expressions serves it instead of a scan of every person.
        [](Connection& c) {
            if (c.onServer())
                c.exec(serverIndex(QStringLiteral("IX_MUSTERI_AD_TRIM"), QStringLiteral("C_MUSTERI"),
                                   {QStringLiteral("trim(Adi)"), QStringLiteral("trim(Soyadi)")}));
            else
                c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_AD_TRIM ON C_MUSTERI(trim(Adi), trim(Soyadi))"));
        },
        // The Turkish name order of the person list and the person sets
        // (data/nameorder.h): an index on the sort key the engine derives from
        // the name, so every writer of a name keeps it right by itself. The name
        // itself rides along, so that a name criterion is tested in the index.
        [](Connection& c) {
            if (c.onServer())
                c.exec(serverIndex(QStringLiteral("IX_MUSTERI_SIRA"), QStringLiteral("C_MUSTERI"),
                                   {nameOrderKeyOfCapitals(QStringLiteral("Ad_Soyad")), QStringLiteral("Musteri_Key"),
                                    QStringLiteral("Ad_Soyad")}));
            else
                c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SIRA ON C_MUSTERI(") +
                       nameOrderKeyOfCapitals(QStringLiteral("Ad_Soyad")) + QStringLiteral(", Musteri_Key, Ad_Soyad)"));
        },
        // The federation site reads the persons of one club at a time out of the office's registry.
        [](Connection& c) { c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_CLIENT ON C_MUSTERI(Client_Key)")); },
        // The person list's column orders and its count of marked persons
        // (list/sortorder.h holds the same key expressions).
        [](Connection& c) {
            const auto name = [](const QString& col) { return QStringLiteral("IX_MUSTERI_SIRA_") + col; };
            const QString table = QStringLiteral("C_MUSTERI"), key = QStringLiteral("Musteri_Key");
            for (const QString& col : {QStringLiteral("E23"), QStringLiteral("E48")})
                if (c.onServer())
                    c.exec(serverIndex(name(col), table, {nameOrderKeyOfCapitals(col), key}));
                else
                    c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SIRA_%1 ON C_MUSTERI(%2, Musteri_Key)")
                               .arg(col, nameOrderKeyOfCapitals(col)));
            for (const QString& col : {QStringLiteral("Vergi_Numarasi"), QStringLiteral("E26")})
                if (c.onServer())
                    c.exec(serverIndex(name(col), table, {dialect::integerKey(Engine::Server, col), col, key}));
                else
                    c.exec(QStringLiteral(
                               "CREATE INDEX IX_MUSTERI_SIRA_%1 ON C_MUSTERI(CAST(%1 AS INTEGER), %1, Musteri_Key)")
                               .arg(col));
            c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SIRA_M3 ON C_MUSTERI(M3, Musteri_Key)"));
            c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SEC ON C_MUSTERI(Klup_Yetkilisi)"));
        },
        // A new person's possible duplicates are looked up by birth date (person/duplicate.h).
        [](Connection& c) { c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_DOGUM ON C_MUSTERI(M3, E22, E23)")); },
        // The recycle bin of deleted persons (list/recyclebin.h): a row per
        // deletion with the person's rows as JSON by table, its photo and its
        // companion member, so that the deletion can be undone whole.
        // On the server the bin's key is given by the server as the file's
        // INTEGER PRIMARY KEY gives it.
        [](Connection& c) {
            if (c.onServer())
                c.exec(QStringLiteral(
                    "CREATE TABLE C_SILINEN (Silinen_Key bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                    "Musteri_Key bigint NOT NULL, Ad_Soyad text COLLATE \"C\", Vergi_Numarasi text COLLATE \"C\", "
                    "Silinme text COLLATE \"C\" NOT NULL, Kullanici text COLLATE \"C\", Satirlar text COLLATE "
                    "\"C\" NOT NULL, Foto bytea, Uye text COLLATE \"C\", UyeFoto bytea)"));
            else
                c.exec(QStringLiteral(
                    "CREATE TABLE C_SILINEN (Silinen_Key INTEGER PRIMARY KEY, Musteri_Key INTEGER NOT NULL, "
                    "Ad_Soyad TEXT, Vergi_Numarasi TEXT, Silinme TEXT NOT NULL, Kullanici TEXT, "
                    "Satirlar TEXT NOT NULL, Foto BLOB, Uye TEXT, UyeFoto BLOB)"));
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_TARIH ON C_SILINEN(Silinme)"));
        },
        // The change history of the persons (person/history.h): a row per
        // changed field of a save, the save's rows sharing Islem_Key, written
        // in the save's own transaction. Kaynak and Aktarim_Key name a
        // spreadsheet import, Geri_Alinan the save an undo took back.
        [](Connection& c) {
            if (c.onServer())
                c.exec(QStringLiteral(
                    "CREATE TABLE C_DEGISIKLIK (Degisiklik_Key bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                    "Islem_Key bigint NOT NULL, Musteri_Key bigint NOT NULL, Zaman text COLLATE \"C\" NOT NULL, "
                    "Kullanici text COLLATE \"C\", Islem text COLLATE \"C\" NOT NULL, Kaynak text COLLATE \"C\", "
                    "Aktarim_Key bigint, Geri_Alinan bigint, Alan text COLLATE \"C\" NOT NULL, Eski text COLLATE "
                    "\"C\", Yeni text COLLATE \"C\")"));
            if (c.onServer()) {
                // The number a save's rows share, as the counters are given there.
                c.exec(QStringLiteral("CREATE SEQUENCE C_DEGISIKLIK_ISLEM MINVALUE 0"));
                c.scalar(QStringLiteral("SELECT setval('c_degisiklik_islem', 0)"));
            } else
                c.exec(QStringLiteral(
                    "CREATE TABLE C_DEGISIKLIK (Degisiklik_Key INTEGER PRIMARY KEY, Islem_Key INTEGER NOT "
                    "NULL, Musteri_Key INTEGER NOT NULL, Zaman TEXT NOT NULL, Kullanici TEXT, Islem TEXT "
                    "NOT NULL, Kaynak TEXT, Aktarim_Key INTEGER, Geri_Alinan INTEGER, Alan TEXT NOT NULL, "
                    "Eski TEXT, Yeni TEXT)"));
            c.exec(QStringLiteral("CREATE INDEX IX_DEGISIKLIK_MUSTERI ON C_DEGISIKLIK(Musteri_Key, Islem_Key)"));
            c.exec(QStringLiteral("CREATE INDEX IX_DEGISIKLIK_ISLEM ON C_DEGISIKLIK(Islem_Key)"));
            c.exec(QStringLiteral("CREATE INDEX IX_DEGISIKLIK_AKTARIM ON C_DEGISIKLIK(Aktarim_Key)"));
        },
        // Names in small letters take their Turkish place among the others
        // (data/nameorder.h), and the name search finds IŞIK by "ISIK": the
        // name orders are made anew with the key of the capitals, the name
        // order index carries the two forms the search compares (so that a
        // search walking it tests them there), the trigram index holds the
        // folded names, and a second one their capitals, for the exact
        // letters (one index of both columns would make every search read
        // the postings of both). On the server the two trigram indexes are
        // the server's, over the same two forms.
        [](Connection& c) {
            for (const char* ix : {"IX_MUSTERI_SIRA", "IX_MUSTERI_SIRA_E23", "IX_MUSTERI_SIRA_E48"})
                c.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(ix)));
            const QString name = QStringLiteral("Ad_Soyad");
            if (c.onServer()) {
                const QString table = QStringLiteral("C_MUSTERI"), key = QStringLiteral("Musteri_Key");
                c.exec(serverIndex(QStringLiteral("IX_MUSTERI_SIRA"), table,
                                   {nameOrderKey(name), key, nameFoldedExpr(name), nameCapitalsExpr(name), name}));
                for (const QString& col : {QStringLiteral("E23"), QStringLiteral("E48")})
                    c.exec(serverIndex(QStringLiteral("IX_MUSTERI_SIRA_") + col, table, {nameOrderKey(col), key}));
                c.exec(QStringLiteral("DROP INDEX IF EXISTS IX_MUSTERI_ARAMA"));
                c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_ARAMA ON C_MUSTERI USING gin ((%1) gin_trgm_ops)")
                           .arg(nameFoldedExpr(name)));
                c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_ARAMA_TAM ON C_MUSTERI USING gin ((%1) gin_trgm_ops)")
                           .arg(nameCapitalsExpr(name)));
                return;
            }
            c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SIRA ON C_MUSTERI(%1, Musteri_Key, %2, %3, Ad_Soyad)")
                       .arg(nameOrderKey(name), nameFoldedExpr(name), nameCapitalsExpr(name)));
            for (const QString& col : {QStringLiteral("E23"), QStringLiteral("E48")})
                c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SIRA_%1 ON C_MUSTERI(%2, Musteri_Key)")
                           .arg(col, nameOrderKey(col)));
            c.exec(
                QStringLiteral("CREATE VIRTUAL TABLE C_MUSTERI_ARAMA_TAM USING fts5(Ad_Soyad, "
                               "tokenize='trigram case_sensitive 1')"));
            c.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA"));
            fillNameIndex(c, true);
        },
        // The numbers of the persons in the recycle bin, trimmed, beside the
        // bin's rows (data/binnumbers.h): identity, licence and registry
        // numbers are unique over the registry and the bin. And the photos
        // whose move into or out of the photo folder an action committed but
        // may not have finished (list/recyclebin.h), done at the next opening.
        [](Connection& c) {
            if (c.onServer()) {
                c.exec(QStringLiteral(
                    "CREATE TABLE C_SILINEN_NO (Silinen_Key bigint PRIMARY KEY, Musteri_Key bigint NOT NULL, "
                    "Vergi_Numarasi text COLLATE \"C\", E42 text COLLATE \"C\", E26 text COLLATE \"C\")"));
            } else {
                c.exec(QStringLiteral(
                    "CREATE TABLE C_SILINEN_NO (Silinen_Key INTEGER PRIMARY KEY, Musteri_Key INTEGER NOT "
                    "NULL, Vergi_Numarasi TEXT, E42 TEXT, E26 TEXT)"));
            }
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_NO_MUSTERI ON C_SILINEN_NO(Musteri_Key)"));
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_NO_SICIL ON C_SILINEN_NO(Vergi_Numarasi)"));
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_NO_TC ON C_SILINEN_NO(E42)"));
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_NO_LISANS ON C_SILINEN_NO(E26)"));
            if (c.onServer()) {
                // The bin's rows are the program's JSON.
                c.exec(QStringLiteral(
                    "INSERT INTO C_SILINEN_NO (Silinen_Key, Musteri_Key, Vergi_Numarasi, E42, E26) SELECT "
                    "Silinen_Key, Musteri_Key, trim(Vergi_Numarasi), trim(CAST(Satirlar AS jsonb) #>> "
                    "'{C_MUSTERI,0,E42}'), trim(CAST(Satirlar AS jsonb) #>> '{C_MUSTERI,0,E26}') FROM C_SILINEN"));
                c.exec(QStringLiteral("CREATE TABLE C_FOTO_BEKLEYEN (Musteri_Key bigint PRIMARY KEY, Foto bytea)"));
                return;
            }
            c.exec(
                QStringLiteral("INSERT INTO C_SILINEN_NO (Silinen_Key, Musteri_Key, Vergi_Numarasi, E42, E26) "
                               "SELECT Silinen_Key, Musteri_Key, trim(Vergi_Numarasi), "
                               "trim(json_extract(Satirlar, '$.C_MUSTERI[0].E42')), "
                               "trim(json_extract(Satirlar, '$.C_MUSTERI[0].E26')) FROM C_SILINEN "
                               "WHERE json_valid(Satirlar)"));
            c.exec(QStringLiteral("CREATE TABLE C_FOTO_BEKLEYEN (Musteri_Key INTEGER PRIMARY KEY, Foto BLOB)"));
        },
    };
    return s;
}

}  // namespace

void ensureSiteSecrets(Connection& c)
{
    if (c.hasTable(QStringLiteral("C_SITE_ANAHTAR")))
        return;
    c.exec(c.onServer()
               ? QStringLiteral(
                     "CREATE TABLE C_SITE_ANAHTAR (Durum_Key bigint PRIMARY KEY, Ozet text COLLATE \"C\" NOT NULL)")
               : QStringLiteral("CREATE TABLE C_SITE_ANAHTAR (Durum_Key INTEGER PRIMARY KEY, Ozet TEXT NOT NULL)"));
}

// Fills the (empty) trigram indexes from the persons: with the folded names
// and, beside, their capitals (folded) or, as the first releases kept it, with
// their a-to-z capitals alone; and drops the notes they no longer need. (The
// server's trigram indexes are kept by the server.)
void fillNameIndex(Connection& c, bool folded)
{
    const QString name = QStringLiteral("Ad_Soyad");
    if (folded) {
        c.exec(QStringLiteral("INSERT INTO C_MUSTERI_ARAMA (rowid, Ad_Soyad) SELECT Musteri_Key, %1 "
                              "FROM C_MUSTERI WHERE Musteri_Key IS NOT NULL")
                   .arg(nameFoldedExpr(name)));
        c.exec(QStringLiteral("INSERT INTO C_MUSTERI_ARAMA_TAM (rowid, Ad_Soyad) SELECT Musteri_Key, %1 "
                              "FROM C_MUSTERI WHERE Musteri_Key IS NOT NULL")
                   .arg(nameCapitalsExpr(name)));
    } else {
        c.exec(
            QStringLiteral("INSERT INTO C_MUSTERI_ARAMA (rowid, Ad_Soyad) "
                           "SELECT Musteri_Key, upper(Ad_Soyad) FROM C_MUSTERI WHERE Musteri_Key IS NOT NULL"));
    }
    if (c.hasTable(QStringLiteral("C_MUSTERI_ARAMA_BEKLEYEN")))
        c.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA_BEKLEYEN"));
}

int currentVersion()
{
    return int(steps().size());
}

void ensureClub(Connection& c)
{
    for (;;) {
        // The version is read again under the schema's lock: another desk
        // may have taken the same step meanwhile.
        Transaction tx(c);
        lockSchema(c);
        const int v = schemaVersion(c);
        if (v >= currentVersion())
            break;
        steps()[size_t(v)](c);
        setSchemaVersion(c, v + 1);
        tx.commit();
    }
    rebuildMissing(c);
}

void createClubAt(Connection& c, int version)
{
    Transaction tx(c);
    for (int v = 0; v < version && v < currentVersion(); ++v)
        steps()[size_t(v)](c);
    setSchemaVersion(c, version);
    tx.commit();
}

void createCompanion(Connection& c)
{
    Transaction tx(c);
    for (const TableDef& t : companionTables())
        if (!c.hasTable(QLatin1String(t.name)))
            c.exec(createStatement(c.engine(), t));
    if (c.count(QStringLiteral("select count(*) from C_SAYI")) == 0)
        c.exec(QStringLiteral("INSERT INTO C_SAYI (sayi) VALUES (0)"));
    tx.commit();
}

}  // namespace zep::db::schema

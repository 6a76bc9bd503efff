#include "data/schema.h"

#include "data/db.h"
#include "data/nameorder.h"

#include <QHash>
#include <functional>
#include <map>
#include <mutex>

namespace zep::db {

QStringList TableDef::columnNames() const
{
    QStringList out;
    for (const ColumnDef& c : columns)
        out.append(QString::fromLatin1(c.name));
    return out;
}

namespace schema {

namespace {

constexpr const char* I = "INTEGER";
constexpr const char* T = "TEXT";
constexpr const char* R = "REAL";
constexpr const char* D = "DATE";

std::vector<TableDef> makeClubTables()
{
    return {
        {"C_MUSTERI",
         {{"Musteri_Key", I},
          {"Adi", T},
          {"Soyadi", T},
          {"Ad_Soyad", T},
          {"Klup_Yetkilisi", T},
          {"Vergi_Numarasi", T},
          {"E26", T},
          {"E67", I},
          {"E68", T},
          {"E77", T},
          {"E78", T},
          {"E69", T},
          {"E79", T},
          {"E80", T},
          {"E81", T},
          {"M8", D},
          {"E50", T},
          {"E43", T},
          {"E52", T},
          {"E56", T},
          {"M5", D},
          {"E51", T},
          {"E57", T},
          {"M6", D},
          {"E25", T},
          {"E58", T},
          {"M7", D},
          {"E75", T},
          {"Stil", T},
          {"Stiller", T},
          {"E74", T},
          {"M9", D},
          {"E53", T},
          {"E54", T},
          {"E55", T},
          {"Kullanici", I},
          {"E38", T},
          {"Ferdi", I},
          {"Tip", I},
          {"E16", T},
          {"Client_Key", I},
          {"E49", T},
          {"E48", T},
          {"E73", T},
          {"DosyaNo", T},
          {"Terfi", I},
          {"E42", T},
          {"E24", T},
          {"E21", T},
          {"E23", T},
          {"E22", T},
          {"E17", T},
          {"M3", D},
          {"E39", T},
          {"E44", T},
          {"E18", T},
          {"E15", T},
          {"E47", T},
          {"E27", T},
          {"E28", T},
          {"E29", T},
          {"E40", T},
          {"E31", T},
          {"E30", T},
          {"E32", T},
          {"E19", T},
          {"E41", T},
          {"M4", D},
          {"Vergi_Dairesi", T},
          {"Adres", T},
          {"Sokak", T},
          {"Mahalle", T},
          {"No1", T},
          {"Semt", T},
          {"Cadde", T},
          {"E59", T},
          {"E60", T},
          {"Telefonlar", T},
          {"E10", T},
          {"E61", T},
          {"E62", T},
          {"Fax", T},
          {"E63", T},
          {"E70", T},
          {"E72", T},
          {"E71", T},
          {"E33", T},
          {"E14", T},
          {"E37", T},
          {"E34", T},
          {"E35", T},
          {"E36", T},
          {"E64", T},
          {"E65", T},
          {"E66", T},
          {"M1", D},
          {"M2", D},
          {"User", T}},
         "Musteri_Key"},
        {"F_KUSAK",
         {{"Kus_Key", I},
          {"Musteri_Key", I},
          {"Kusak_Key", I},
          {"Tarih", D},
          {"Yer", T},
          {"KarNo", T},
          {"Dip_No_Tar", T},
          {"Stil", T}},
         "Kus_Key"},
        {"F_ANT",
         {{"Ant_Key", I},
          {"Musteri_Key", I},
          {"Durum_Key", I},
          {"Tarih", D},
          {"Yer", T},
          {"KarNo", T},
          {"Dip_No_Tar", T}},
         "Ant_Key"},
        {"F_HAKEM",
         {{"Hak_Key", I},
          {"Musteri_Key", I},
          {"Durum_Key", I},
          {"Tarih", D},
          {"Yer", T},
          {"KarNo", T},
          {"Dip_No_Tar", T}},
         "Hak_Key"},
        {"F_SEM", {{"Sem_Key", I}, {"Musteri_Key", I}, {"Seminer", T}, {"Tarih", D}, {"Yer", T}}, "Sem_Key"},
        {"F_DER",
         {{"Der_Key", I},
          {"Musteri_Key", I},
          {"Turnuva_Key", I},
          {"Durum_Key", I},
          {"Sp_Say", I},
          {"Derece", I},
          {"Tarih", D},
          {"Odul", T},
          {"Gorev", T},
          {"Kulup", T},
          {"Derece1", I}},
         "Der_Key"},
        {"F_GOR", {{"Gor_Key", I}, {"Musteri_Key", I}, {"Gorev", T}, {"Antrenor", T}}, "Gor_Key"},
        {"F_LNC",
         {{"Lnc_Key", I},
          {"Musteri_Key", I},
          {"Lnc_No", T},
          {"Klup_Key", I},
          {"Bolge_Key", I},
          {"L_Tarih", D},
          {"V_Tarih", D},
          {"T_Tarih", D},
          {"Kategori", T},
          {"Ack", T}},
         "Lnc_Key"},
        {"KUSAK", {{"Kusak_Key", I}, {"Kusak_Adi", T}}, "Kusak_Key"},
        {"STIL", {{"Stil_Key", I}, {"Stil", T}}, "Stil_Key"},
        {"C_BRANS", {{"Durum_Key", I}, {"Durum", T}, {"E_B", T}, {"AltKilo", R}, {"UstKilo", R}}, "Durum_Key"},
        {"C_BRANSADI", {{"Durum_Key", I}, {"Durum", T}, {"Yas1", I}, {"Yas2", I}}, "Durum_Key"},
        {"C_UYELIKTURU", {{"Durum_Key", I}, {"Durum", T}}, "Durum_Key"},
        // Sokak, Cadde, No1 and Ilce of the federation link row hold the exam
        // commission's registry numbers.
        {"C_UYELIKSURESI",
         {{"Durum_Key", I},
          {"Durum", T},
          {"E1", T},
          {"E2", T},
          {"E3", T},
          {"E4", T},
          {"Ad_Soyad", T},
          {"Telefonlar", T},
          {"Fax", T},
          {"Cadde", T},
          {"Ilce", T},
          {"Il", T},
          {"PostaKodu", T},
          {"Sokak", T},
          {"No1", T}},
         "Durum_Key"},
        {"C_UYEKULLANICI", {{"Durum_Key", I}, {"Durum", T}, {"tip2", T}, {"Tip1", T}}, "Durum_Key"},
        // Tipi tells national ("ULUSAL") from international ("ULUSLAR ARASI") events.
        {"C_TURNUVA",
         {{"Turnuva_Key", I}, {"Adi", T}, {"Yer", T}, {"Tarih1", D}, {"Tarih2", D}, {"Tipi", T}},
         "Turnuva_Key"},
        {"C_SAYI",
         {{"sayi_uye", I}, {"Sayiu", I}, {"sayik", I}, {"SonSicil", T}, {"SayiKus", I}, {"SayiAnt", I}, {"SayiHak", I}},
         nullptr},
        {"C_SIFRE", {{"Key_No", I}, {"Ad", T}, {"Sifre", T}}, "Key_No"},
    };
}

std::vector<TableDef> makeCompanionTables()
{
    return {
        {"C_MUSTERI",
         {{"Musteri_Key", I},
          {"Vergi_Numarasi", T},
          {"No", T},
          {"Kullanici", I},
          {"Vergi_Dairesi", T},
          {"Ad_Soyad", T},
          {"Telefonlar", T},
          {"Adres", T},
          {"Semt", T},
          {"Sokak", T},
          {"Cadde", T},
          {"Ilce", T},
          {"Il", T},
          {"PostaKodu", T},
          {"E10", T},
          {"E14", T},
          {"E15", T},
          {"E16", T},
          {"E17", T},
          {"E18", T},
          {"E19", T},
          {"Mahalle", T},
          {"M1", D},
          {"M2", D},
          {"M3", D},
          {"R1", T},
          {"R2", T},
          {"R3", T},
          {"User", T},
          {"Tip", I},
          {"A_S", I}},
         "Musteri_Key"},
        {"C_SATIS", {{"Satis_Key", I}, {"Musteri_Key", I}}, "Satis_Key"},
        {"C_SAYI", {{"sayi", I}}, nullptr},
        {"C_UYEKULLANICI", {{"Durum_Key", I}, {"Durum", T}}, "Durum_Key"},
        {"C_UYELIKTURU", {{"Durum_Key", I}, {"Durum", T}, {"Tip1", T}, {"Tip2", T}}, "Durum_Key"},
    };
}

QString createStatement(const TableDef& t)
{
    QStringList cols;
    for (const ColumnDef& c : t.columns) {
        QString col = QStringLiteral("\"%1\" %2").arg(QLatin1String(c.name), QLatin1String(c.type));
        if (t.primaryKey && qstrcmp(t.primaryKey, c.name) == 0)
            col += QStringLiteral(" PRIMARY KEY");
        cols.append(col);
    }
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(QLatin1String(t.name), cols.join(QStringLiteral(", ")));
}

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

// Fills the (empty) trigram indexes from the persons: with the folded names
// and, beside, their capitals (folded) or, as the first releases kept it, with
// their a-to-z capitals alone; and drops the notes they no longer need.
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
                c.exec(createStatement(t));
            c.exec(QString::fromLatin1(kTursorgu));
            for (const char* ix : kIndexes)
                c.exec(QString::fromLatin1(ix));
            c.exec(
                QStringLiteral("INSERT INTO C_SAYI (sayi_uye, Sayiu, sayik, SonSicil, SayiKus, SayiAnt, SayiHak) "
                               "VALUES (0, 0, 0, '', 0, 0, 0)"));
        },
        // 1 -> 2: the trigram index of the person list's name search. Connections
        // run with trusted_schema off, which forbids a virtual table inside a
        // trigger, so the triggers only note the changed keys in a plain table and
        // the list applies those notes to the index before it searches
        // (list/nameindex.h). The index holds upper(Ad_Soyad): SQLite's upper()
        // and LIKE both fold ASCII only, so the index finds what LIKE finds.
        [](Connection& c) {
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
            c.exec(
                QStringLiteral("CREATE TABLE C_VIO_BEKLEYEN (Musteri_Key INTEGER PRIMARY KEY, Islem TEXT NOT NULL, "
                               "Alanlar TEXT, Kullanici TEXT)"));
        },
        // The federation records merge finds persons by their names trimmed at
        // both ends, one lookup per federation row: an index on exactly those
        // expressions serves it instead of a scan of every person.
        [](Connection& c) {
            c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_AD_TRIM ON C_MUSTERI(trim(Adi), trim(Soyadi))"));
        },
        // The Turkish name order of the person list and the person sets
        // (data/nameorder.h): an index on the sort key the engine derives from
        // the name, so every writer of a name keeps it right by itself. The name
        // itself rides along, so that a name criterion is tested in the index.
        [](Connection& c) {
            c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SIRA ON C_MUSTERI(") +
                   nameOrderKeyOfCapitals(QStringLiteral("Ad_Soyad")) + QStringLiteral(", Musteri_Key, Ad_Soyad)"));
        },
        // The federation site reads the persons of one club at a time out of the office's registry.
        [](Connection& c) { c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_CLIENT ON C_MUSTERI(Client_Key)")); },
        // The person list's column orders and its count of marked persons
        // (list/sortorder.h holds the same key expressions).
        [](Connection& c) {
            for (const QString& col : {QStringLiteral("E23"), QStringLiteral("E48")})
                c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SIRA_%1 ON C_MUSTERI(%2, Musteri_Key)")
                           .arg(col, nameOrderKeyOfCapitals(col)));
            for (const QString& col : {QStringLiteral("Vergi_Numarasi"), QStringLiteral("E26")})
                c.exec(
                    QStringLiteral("CREATE INDEX IX_MUSTERI_SIRA_%1 ON C_MUSTERI(CAST(%1 AS INTEGER), %1, Musteri_Key)")
                        .arg(col));
            c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SIRA_M3 ON C_MUSTERI(M3, Musteri_Key)"));
            c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_SEC ON C_MUSTERI(Klup_Yetkilisi)"));
        },
        // A new person's possible duplicates are looked up by birth date (person/duplicate.h).
        [](Connection& c) { c.exec(QStringLiteral("CREATE INDEX IX_MUSTERI_DOGUM ON C_MUSTERI(M3, E22, E23)")); },
        // The recycle bin of deleted persons (list/recyclebin.h): a row per
        // deletion with the person's rows as JSON by table, its photo and its
        // companion member, so that the deletion can be undone whole.
        [](Connection& c) {
            c.exec(
                QStringLiteral("CREATE TABLE C_SILINEN (Silinen_Key INTEGER PRIMARY KEY, Musteri_Key INTEGER NOT NULL, "
                               "Ad_Soyad TEXT, Vergi_Numarasi TEXT, Silinme TEXT NOT NULL, Kullanici TEXT, "
                               "Satirlar TEXT NOT NULL, Foto BLOB, Uye TEXT, UyeFoto BLOB)"));
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_TARIH ON C_SILINEN(Silinme)"));
        },
        // The change history of the persons (person/history.h): a row per
        // changed field of a save, the save's rows sharing Islem_Key, written
        // in the save's own transaction. Kaynak and Aktarim_Key name a
        // spreadsheet import, Geri_Alinan the save an undo took back.
        [](Connection& c) {
            c.exec(
                QStringLiteral("CREATE TABLE C_DEGISIKLIK (Degisiklik_Key INTEGER PRIMARY KEY, Islem_Key INTEGER NOT "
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
        // the postings of both).
        [](Connection& c) {
            for (const char* ix : {"IX_MUSTERI_SIRA", "IX_MUSTERI_SIRA_E23", "IX_MUSTERI_SIRA_E48"})
                c.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(ix)));
            const QString name = QStringLiteral("Ad_Soyad");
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
            c.exec(
                QStringLiteral("CREATE TABLE C_SILINEN_NO (Silinen_Key INTEGER PRIMARY KEY, Musteri_Key INTEGER NOT "
                               "NULL, Vergi_Numarasi TEXT, E42 TEXT, E26 TEXT)"));
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_NO_MUSTERI ON C_SILINEN_NO(Musteri_Key)"));
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_NO_SICIL ON C_SILINEN_NO(Vergi_Numarasi)"));
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_NO_TC ON C_SILINEN_NO(E42)"));
            c.exec(QStringLiteral("CREATE INDEX IX_SILINEN_NO_LISANS ON C_SILINEN_NO(E26)"));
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

const std::vector<TableDef>& clubTables()
{
    static const std::vector<TableDef> t = makeClubTables();
    return t;
}

const TableDef* clubTable(const QString& name)
{
    for (const TableDef& t : clubTables())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const std::vector<TableDef>& companionTables()
{
    static const std::vector<TableDef> t = makeCompanionTables();
    return t;
}

int currentVersion()
{
    return int(steps().size());
}

void ensureClub(Connection& c)
{
    const int have = int(c.scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
    for (int v = have; v < currentVersion(); ++v) {
        Transaction tx(c);
        steps()[size_t(v)](c);
        c.exec(QStringLiteral("PRAGMA user_version = %1").arg(v + 1));
        tx.commit();
    }
    rebuildMissing(c);
}

namespace {

struct SchemaObject {
    QString type;  // table, index, view, trigger
    QString name;
    QString table;  // tbl_name
    QString sql;
    bool isVirtual() const
    {
        return type == QLatin1String("table") && sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
    }
};

using SchemaObjects = QHash<QString, SchemaObject>;  // by lower-case name

SchemaObjects objectsOf(Connection& c)
{
    SchemaObjects out;
    // The engine's own objects (sqlite_sequence, sqlite_stat1, automatic
    // indexes) are no part of the comparison: the automatic indexes follow
    // from the table definitions, which are compared.
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                     "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
        SchemaObject o{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()};
        out.insert(o.name.toLower(), o);
    }
    return out;
}

// A definition as the engine reads it: comments and layout dropped, names
// (bare or quoted in any of the engine's ways) and key words folded to lower
// case, string literals kept exactly. Two definitions with the same tokens
// make the same object; any other change (a constraint, a conflict clause, a
// column, a type) shows as a difference.
QStringList tokens(const QString& sql)
{
    QStringList out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto wordChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'$' || ch.unicode() > 127; };
    while (i < n) {
        const QChar ch = sql[i];
        if (ch.isSpace()) {
            ++i;
        } else if (ch == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (ch == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (ch == u'\'' || ch == u'"' || ch == u'`' || ch == u'[') {
            const QChar end = ch == u'[' ? QChar(u']') : ch;
            QString text;
            ++i;
            while (i < n) {
                if (sql[i] == end) {
                    // A doubled quote stands for itself (not within brackets).
                    if (end != u']' && i + 1 < n && sql[i + 1] == end) {
                        text += end;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            // A string literal stays as written; a quoted name is a name.
            out.append(ch == u'\'' ? u'\'' + text : text.toLower());
        } else if (wordChar(ch)) {
            const qsizetype from = i;
            while (i < n && wordChar(sql[i]))
                ++i;
            out.append(sql.mid(from, i - from).toLower());
        } else {
            out.append(QString(ch));
            ++i;
        }
    }
    return out;
}

const SchemaObjects& expectedAt(int version)
{
    static std::mutex lock;
    static std::map<int, SchemaObjects> cache;
    const std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(version);
    if (it == cache.end()) {
        auto memory = Connection::open(QStringLiteral(":memory:"), OpenMode::Create);
        createClubAt(*memory, version);
        it = cache.emplace(version, objectsOf(*memory)).first;
    }
    return it->second;
}

QString kindName(const SchemaObject& o)
{
    if (o.type == QLatin1String("trigger"))
        return QStringLiteral("tetikleyici");
    if (o.type == QLatin1String("view"))
        return QStringLiteral("görünüm");
    if (o.type == QLatin1String("index"))
        return QStringLiteral("dizin");
    return o.isVirtual() ? QStringLiteral("sanal tablo") : QStringLiteral("tablo");
}

// What the program can put back in a file it may write: an index, a trigger
// or a view holds no data of its own (the name index's rows are made anew
// from the persons).
// The kind as the owner of a name: "C_BRANS tablosu".
QString kindOwned(const SchemaObject& o)
{
    if (o.type == QLatin1String("trigger"))
        return QStringLiteral("tetikleyicisi");
    if (o.type == QLatin1String("view"))
        return QStringLiteral("görünümü");
    if (o.type == QLatin1String("index"))
        return QStringLiteral("dizini");
    return o.isVirtual() ? QStringLiteral("sanal tablosu") : QStringLiteral("tablosu");
}

bool rebuildable(const SchemaObject& o)
{
    return o.type == QLatin1String("index") || o.type == QLatin1String("trigger") || o.type == QLatin1String("view");
}

bool isUniqueIndex(const SchemaObject& o)
{
    const QStringList t = tokens(o.sql);
    return t.size() > 1 && t[1] == QLatin1String("unique");
}

struct Comparison {
    QString foreign;      // the first difference that refuses the file
    QStringList missing;  // the program's rebuildable objects the file lacks, in name order
};

Comparison compare(Connection& c, const SchemaObjects& expected)
{
    Comparison out;
    const SchemaObjects have = objectsOf(c);
    // In name order, so the message names the same object every time.
    QStringList names = have.keys();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!have.contains(it.key()))
            names.append(it.key());
    names.sort();
    for (const QString& key : names) {
        const auto h = have.constFind(key);
        const auto e = expected.constFind(key);
        if (h == have.constEnd()) {
            if (rebuildable(*e)) {
                out.missing.append(e->name);
                continue;
            }
            out.foreign = QStringLiteral("Veritabanında programın %1 %2 yok.").arg(e->name, kindOwned(*e));
            return out;
        }
        const SchemaObject& o = *h;
        if (e == expected.constEnd()) {
            if (o.type == QLatin1String("table") && !o.isVirtual())
                continue;
            // An index of another program on a table of its own changes
            // nothing of ours; on one of our tables a unique one would refuse
            // or (with a conflict clause) silently replace the program's rows.
            if (o.type == QLatin1String("index") && (!expected.contains(o.table.toLower()) || !isUniqueIndex(o)))
                continue;
            out.foreign = QStringLiteral("Veritabanında programın yapmadığı bir %1 var: %2").arg(kindName(o), o.name);
            return out;
        }
        if (e->type != o.type || e->isVirtual() != o.isVirtual()) {
            out.foreign = QStringLiteral("Veritabanında %1 bir %2 olmalıyken %3 olarak duruyor.")
                              .arg(o.name, kindName(*e), kindName(o));
            return out;
        }
        if (e->table.compare(o.table, Qt::CaseInsensitive) != 0 || tokens(e->sql) != tokens(o.sql)) {
            out.foreign =
                QStringLiteral("Veritabanındaki %1 %2 programın yaptığından farklı.").arg(o.name, kindOwned(o));
            return out;
        }
    }
    return out;
}

// The version a file's schema is compared at; a message when the program
// does not know it.
QString versionOf(Connection& c, int& version)
{
    version = int(c.scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
    if (version < 0 || version > currentVersion())
        return QStringLiteral("Veritabanı programın daha yeni bir sürümüyle yapılmış (sürüm %1).").arg(version);
    // A file made before versions were kept holds the base schema.
    version = std::max(version, 1);
    return {};
}

}  // namespace

QString foreignObject(Connection& c, Missing missing)
{
    int version = 0;
    const QString unknown = versionOf(c, version);
    if (!unknown.isEmpty())
        return unknown;
    const Comparison r = compare(c, expectedAt(version));
    if (!r.foreign.isEmpty())
        return r.foreign;
    if (!r.missing.isEmpty() && missing == Missing::Refused) {
        const SchemaObject& e = expectedAt(version)[r.missing.first().toLower()];
        return QStringLiteral("Veritabanında programın %1 %2 yok.").arg(e.name, kindOwned(e));
    }
    return {};
}

QStringList missingObjects(Connection& c)
{
    int version = 0;
    if (!versionOf(c, version).isEmpty())
        return {};
    return compare(c, expectedAt(version)).missing;
}

void rebuildMissing(Connection& c)
{
    int version = 0;
    if (!versionOf(c, version).isEmpty())
        return;
    const SchemaObjects& expected = expectedAt(version);
    const Comparison r = compare(c, expected);
    if (!r.foreign.isEmpty())
        throw DbError(r.foreign);
    if (r.missing.isEmpty())
        return;
    Transaction tx(c);
    bool nameIndex = false;
    for (const QString& name : r.missing) {
        const SchemaObject& e = expected[name.toLower()];
        c.exec(e.sql);
        if (e.type == QLatin1String("trigger") && e.name.startsWith(QLatin1String("C_MUSTERI_ARAMA_")))
            nameIndex = true;
    }
    // Without its triggers the name index missed every change made since:
    // it is made anew from the persons, as the step that created it made it.
    if (nameIndex && c.hasTable(QStringLiteral("C_MUSTERI_ARAMA"))) {
        const bool folded = expected.contains(QStringLiteral("c_musteri_arama_tam"));
        c.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA"));
        if (folded)
            c.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA_TAM"));
        fillNameIndex(c, folded);
    }
    tx.commit();
}

QString companionForeignObject(Connection& c)
{
    const SchemaObjects have = objectsOf(c);
    QStringList names = have.keys();
    names.sort();
    QStringList written;
    for (const TableDef& t : companionTables())
        written.append(QString::fromLatin1(t.name).toLower());
    static const QStringList clauses = {
        QStringLiteral("check"),   QStringLiteral("unique"),  QStringLiteral("conflict"),  QStringLiteral("references"),
        QStringLiteral("foreign"), QStringLiteral("collate"), QStringLiteral("generated"), QStringLiteral("as"),
        QStringLiteral("default"), QStringLiteral("without")};
    for (const QString& key : names) {
        const SchemaObject& o = have[key];
        if (o.type == QLatin1String("trigger") || o.type == QLatin1String("view") || o.isVirtual())
            return QStringLiteral("Üyelik veritabanında programın yapmadığı bir %1 var: %2").arg(kindName(o), o.name);
        if (o.type == QLatin1String("index") && written.contains(o.table.toLower()) && isUniqueIndex(o))
            return QStringLiteral("Üyelik veritabanında programın yapmadığı bir %1 var: %2").arg(kindName(o), o.name);
        if (o.type == QLatin1String("table") && written.contains(key)) {
            const QStringList t = tokens(o.sql);
            for (const QString& clause : clauses)
                if (t.contains(clause))
                    return QStringLiteral("Üyelik veritabanındaki %1 tablosu programın yaptığından farklı.")
                        .arg(o.name);
        }
    }
    return {};
}

void createClubAt(Connection& c, int version)
{
    Transaction tx(c);
    for (int v = 0; v < version && v < currentVersion(); ++v)
        steps()[size_t(v)](c);
    c.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    tx.commit();
}

void createCompanion(Connection& c)
{
    Transaction tx(c);
    for (const TableDef& t : companionTables())
        if (!c.hasTable(QLatin1String(t.name)))
            c.exec(createStatement(t));
    if (c.count(QStringLiteral("select count(*) from C_SAYI")) == 0)
        c.exec(QStringLiteral("INSERT INTO C_SAYI (sayi) VALUES (0)"));
    tx.commit();
}

QStringList tursorguColumns()
{
    return {QStringLiteral("Musteri_Key"), QStringLiteral("Turnuva_Key"), QStringLiteral("Adi"),
            QStringLiteral("Tarih1"),      QStringLiteral("Tipi"),        QStringLiteral("Tarih"),
            QStringLiteral("Derece"),      QStringLiteral("Odul"),        QStringLiteral("Gorev"),
            QStringLiteral("Durum1")};
}

}  // namespace schema
}  // namespace zep::db

// The tables of the club database and of the companion, their columns named
// exactly as the exchange files carry them.
#include "data/schema.h"

#include "data/db.h"
#include "data/dialect.h"

#include <QHash>

namespace zep::db {

// The names come in declaration order, the same order createStatement() writes them in, and with
// their declared case. For KUSAK the list is Kusak_Key, Kusak_Adi.
QStringList TableDef::columnNames() const
{
    QStringList out;
    for (const ColumnDef& c : columns)
        out.append(QString::fromLatin1(c.name));
    return out;
}

namespace schema {

namespace {

// These four type names are input to dialect::columnType(), which also gets the engine, the table
// and the column. The type in the finished statement is what that call answers, so it need not be
// the word written here.
constexpr const char* I = "INTEGER";
constexpr const char* T = "TEXT";
constexpr const char* R = "REAL";
constexpr const char* D = "DATE";

// Each entry is the table's name, its columns in order, and the name of its primary key or nullptr
// for a table without one, as C_SAYI. The key must repeat the column's spelling exactly:
// createStatement() compares the two with case, and a key that matches no column gives a table
// without a primary key and no error.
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

// C_MUSTERI, C_SAYI, C_UYEKULLANICI and C_UYELIKTURU carry the same names as club tables but other
// columns, so a table name alone does not say which definition applies. Keep the two lists apart,
// and take a companion definition from companionTables(), since clubTable() searches the club list
// only.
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

}  // namespace

// Builds one CREATE TABLE statement with the columns in the order of the definition. It has no IF
// NOT EXISTS, so running it where the table already stands is an error. For KUSAK on the file
// engine the names come out as "KUSAK", "Kusak_Key" and "Kusak_Adi", with PRIMARY KEY after the
// type of Kusak_Key.
QString createStatement(Engine e, const TableDef& t)
{
    // On the server the names are folded as its unquoted names are, so that
    // the statements name them the same way on both engines.
    const auto name = [e](const char* n) {
        // The file engine keeps the declared spelling. The same function serves the table name and
        // the column names, so both are folded by one rule.
        return e == Engine::File ? QString::fromLatin1(n) : dialect::serverName(QString::fromLatin1(n));
    };
    QStringList cols;
    for (const ColumnDef& c : t.columns) {
        // The double quotes let a name such as User, a reserved word in standard SQL, stand as a
        // column. Both arguments go into one arg() call, so a percent sign in the first could not
        // be taken for a place marker of the second.
        QString col = QStringLiteral("\"%1\" %2")
                          .arg(name(c.name), dialect::columnType(e, QLatin1String(t.name), QLatin1String(c.name),
                                                                 QLatin1String(c.type)));
        // A null key must be ruled out here, or C_SAYI would be treated like the tables that have
        // one. In SQLite a column typed exactly INTEGER and marked PRIMARY KEY is the rowid
        // itself, so the type of a key column also decides how its values are stored and assigned.
        if (t.primaryKey && qstrcmp(t.primaryKey, c.name) == 0)
            col += QStringLiteral(" PRIMARY KEY");
        cols.append(col);
    }
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(name(t.name), cols.join(QStringLiteral(", ")));
}

// The list is built at the first call and lives until the program ends, so references to it and
// the pointers clubTable() hands out stay valid.
const std::vector<TableDef>& clubTables()
{
    static const std::vector<TableDef> t = makeClubTables();
    return t;
}

// Walks the list and compares without regard to case, so "c_musteri" finds C_MUSTERI. A name that
// is not a club table gives nullptr, as C_SATIS does, which only the companion has; callers have
// to test for it.
const TableDef* clubTable(const QString& name)
{
    for (const TableDef& t : clubTables())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Built once on first use and then shared, as clubTables() is.
const std::vector<TableDef>& companionTables()
{
    static const std::vector<TableDef> t = makeCompanionTables();
    return t;
}

namespace {
// The names the upgrade steps and the program's own tables use beside the
// tables above.
const QStringList& extraColumnNames()
{
    // storedName() knows a name only from the two table lists or from here. A name that is added
    // elsewhere in the program and left out of this list keeps whatever case the caller passes in.
    static const QStringList names = {
        QStringLiteral("C_SURUM"),        QStringLiteral("Surum"),    QStringLiteral("C_VIO_BEKLEYEN"),
        QStringLiteral("Islem"),          QStringLiteral("Alanlar"),  QStringLiteral("C_SILINEN"),
        QStringLiteral("Silinen_Key"),    QStringLiteral("Silinme"),  QStringLiteral("Satirlar"),
        QStringLiteral("Foto"),           QStringLiteral("Uye"),      QStringLiteral("UyeFoto"),
        QStringLiteral("C_SITE_ANAHTAR"), QStringLiteral("Ozet"),     QStringLiteral("C_AKTARILAN"),
        QStringLiteral("Paket"),          QStringLiteral("Aday_Key"), QStringLiteral("Yeni"),
        QStringLiteral("TURSORGU"),       QStringLiteral("Durum1"),   QStringLiteral("C_MUSTERI_ARAMA_BEKLEYEN"),
        QStringLiteral("C_AKTARIM"),      QStringLiteral("Bitti"),
    };
    return names;
}
}  // namespace

// Gives a name its declared spelling back, whatever case it arrives in: "musteri_key" becomes
// Musteri_Key. A name that is not known comes back unchanged, so the result is no proof that the
// table or column exists.
QString storedName(const QString& name)
{
    // The map is filled once, by a function called on the spot, and only read afterwards.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> out;
        // The braces hold pointers, so neither list is copied. The order counts as well: a later
        // insert replaces an earlier spelling that differs only in case.
        for (const auto* tables : {&clubTables(), &companionTables()})
            for (const TableDef& t : *tables) {
                // Tables and columns share one map. The table STIL goes in first and its column
                // Stil then replaces it under the key "stil", so storedName("stil") answers Stil.
                out.insert(QString::fromLatin1(t.name).toLower(), QString::fromLatin1(t.name));
                for (const ColumnDef& c : t.columns)
                    out.insert(QString::fromLatin1(c.name).toLower(), QString::fromLatin1(c.name));
            }
        for (const QString& n : extraColumnNames())
            out.insert(n.toLower(), n);
        return out;
    }();
    return names.value(name.toLower(), name);
}

// Most of these names also stand in F_DER or C_TURNUVA; Durum1 is in neither table list, which is
// why extraColumnNames() carries it. The list is written out by hand, so a column renamed in the
// tables above has to be renamed here too.
QStringList tursorguColumns()
{
    return {QStringLiteral("Musteri_Key"), QStringLiteral("Turnuva_Key"), QStringLiteral("Adi"),
            QStringLiteral("Tarih1"),      QStringLiteral("Tipi"),        QStringLiteral("Tarih"),
            QStringLiteral("Derece"),      QStringLiteral("Odul"),        QStringLiteral("Gorev"),
            QStringLiteral("Durum1")};
}

}  // namespace schema
}  // namespace zep::db

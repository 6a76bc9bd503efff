/*
 * Holds the person form's fixed field tables and answers look-ups on them by column name. One
 * table gives the typing limits; a second list describes each field, assembled by small helpers
 * that start from a plain description and then narrow its mode or add a second caption. Both lists
 * are turned into hashes on first use and stay unchanged afterwards, so callers may keep the
 * references and pointers they get. Caption look-ups try the form's fields first, then a short
 * list of columns kept outside the form, and end with the column name itself.
 */
#include "person/fieldinfo.h"

#include "core/edition.h"

#include <QHash>

namespace zep::person {

namespace {

// One row of the limits table. The column is a plain literal that entryLimit later reads as
// Latin-1, so it must stay ASCII and match the column's spelling and case exactly.
struct Limit {
    const char* column;
    int limit;
};

// The entry limits of the person columns.
const Limit kLimits[] = {
    {"Adi", 40},
    {"Soyadi", 20},
    {"Klup_Yetkilisi", 30},
    {"Vergi_Numarasi", 30},
    {"E26", 20},
    {"E67", 9},
    {"E68", 255},
    {"E77", 4},
    {"E78", 4},
    {"E69", 255},
    {"E79", 4},
    {"E80", 4},
    {"E81", 4},
    {"E50", 40},
    {"E43", 40},
    {"E52", 255},
    {"E56", 30},
    {"E51", 255},
    {"E57", 30},
    {"E25", 30},
    {"E58", 30},
    {"E75", 60},
    {"Stil", 30},
    {"E74", 30},
    {"E53", 40},
    {"E54", 40},
    {"E55", 40},
    {"E38", 8},
    {"E16", 50},
    {"E49", 40},
    {"E48", 40},
    {"E73", 100},
    {"DosyaNo", 20},
    {"E42", 20},
    {"E24", 20},
    {"E21", 20},
    {"E23", 20},
    {"E22", 20},
    {"E17", 20},
    {"E39", 10},
    {"E44", 10},
    {"E18", 10},
    {"E15", 20},
    {"E47", 20},
    {"E27", 20},
    {"E28", 20},
    {"E29", 20},
    {"E40", 20},
    {"E31", 8},
    {"E30", 8},
    {"E32", 8},
    {"E19", 10},
    {"E41", 12},
    {"Vergi_Dairesi", 30},
    {"Adres", 100},
    {"Sokak", 50},
    {"Mahalle", 100},
    {"No1", 50},
    {"Semt", 100},
    {"Cadde", 50},
    {"E59", 100},
    {"E60", 50},
    {"Telefonlar", 20},
    {"E10", 20},
    {"E61", 20},
    {"E62", 20},
    {"Fax", 20},
    {"E63", 40},
    {"E70", 30},
    {"E72", 100},
    {"E71", 100},
    {"E33", 30},
    {"E14", 50},
    {"E37", 10},
    {"E34", 10},
    {"E35", 8},
    {"E36", 8},
    {"E64", 10},
    {"E65", 8},
    {"E66", 8},
};

using K = FieldKind;

// The base of each entry: both captions modes start enabled and regionCaption stays empty, which
// captionIn reads as "same caption in both modes".
FieldInfo F(const char* column, const char* caption, K kind = K::Text, QStringList aliases = {})
{
    FieldInfo f;
    f.column = QLatin1String(column);
    // Captions hold letters such as "ş" and "ğ", which take two bytes in UTF-8; reading them as
    // Latin-1, as is done for the ASCII column name, would split each into two wrong characters.
    f.caption = QString::fromUtf8(caption);
    f.kind = kind;
    f.aliases = std::move(aliases);
    return f;
}

// Takes the entry by value and hands back the altered copy, as clubOnly and regionOnly do, so the
// helpers can be nested. Each sets a different member, so the order of nesting does not matter.
FieldInfo regionCaption(FieldInfo f, const char* caption)
{
    f.regionCaption = QString::fromUtf8(caption);
    return f;
}

// Clears the region flag and leaves inClub true. Wrapping an entry in both this and regionOnly
// would leave it shown in neither mode.
FieldInfo clubOnly(FieldInfo f)
{
    f.inRegion = false;
    return f;
}

FieldInfo regionOnly(FieldInfo f)
{
    f.inClub = false;
    return f;
}

// Builds the list from scratch on each call; formFields calls it once and keeps the result.
QList<FieldInfo> makeFields()
{
    // Turns a braced list of literals into the alias list, read as UTF-8 because the headers
    // contain Turkish letters.
    const auto A = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* s : list)
            out << QString::fromUtf8(s);
        return out;
    };
    // The order here is the order formFields reports, so moving a line moves the field. Columns
    // must be unique, since fieldInfo indexes by them, but a caption may equal another field's
    // column: the column Mahalle is captioned "İş Adresi", while the caption "Mahalle" belongs to
    // E29. Match on the column when the field itself is meant.
    return {
        F("Adi", "Adı", K::Text, A({"Ad", "İsim", "Isim", "Adi"})),
        F("Soyadi", "Soyadı", K::Text, A({"Soyad", "Soyisim", "Soyadi"})),
        clubOnly(F("Klup_Yetkilisi", "Diğer Ad/Unv", K::Pick)),
        clubOnly(F("Vergi_Dairesi", "Bölge", K::Pick)),
        clubOnly(F("E43", "Unvan", K::Pick, A({"Ünvan"}))),
        clubOnly(F("E52", "Antrenör", K::Pick, A({"Antrenörlük"}))),
        clubOnly(F("E56", "Antrenörlük Verildiği Yer")),
        clubOnly(F("M5", "Antrenörlük Tarihi", K::Date)),
        clubOnly(F("E51", "Hakem", K::Pick, A({"Hakemlik"}))),
        clubOnly(F("E57", "Hakemlik Verildiği Yer")),
        clubOnly(F("M6", "Hakemlik Tarihi", K::Date)),
        regionCaption(F("E25", "Kuşak", K::Pick, A({"Kuşağı", "Y. Kuşağı", "Yeni Kuşak", "Kuşak Adı"})), "Yeni Kuşağı"),
        clubOnly(F("E58", "Kuşak Verildiği Yer", K::Text, A({"Kuşak Yeri"}))),
        clubOnly(F("M7", "Kuşak Tarihi", K::Date)),
        clubOnly(F("Stil", "Stil", K::Pick)),
        clubOnly(F("E74", "Poomse / Mil")),
        clubOnly(F("M9", "Poomse / Mil Tarihi", K::Date)),
        clubOnly(F("DosyaNo", "Dosya No")),
        regionOnly(F("E75", "Eski Kuşağı", K::Pick, A({"E. Kuşağı", "Eski Kuşak"}))),
        regionCaption(F("Vergi_Numarasi", "Sicil Numarası", K::Text, A({"Sicil No", "Sicil"})), "Sicil No"),
        // The field of "Lisans No/V.Yılı" that holds the number.
        F("E26", "Lisans No", K::Text, A({"Lisans No/V.Yılı", "Lisans Numarası"})),
        regionCaption(F("E67", "Lisans Vize Yılı", K::Text, A({"Vize Yılı", "Lisans Vizesi"})), "Lisans Vize Yılı"),
        clubOnly(F("E50", "Sporcu", K::Pick, A({"Sporculuk"}))),
        clubOnly(F("E53", "Branş/Kategori", K::Pick, A({"Branş", "Kategori"}))),
        clubOnly(F("E54", "Diğer Branş 1", K::Pick)),
        clubOnly(F("E55", "Diğer Branş 2", K::Pick)),
        clubOnly(F("Kullanici", "Katılm Sayısı", K::Count, A({"Katılım Sayısı"}))),
        F("E38", "Kilo", K::Text, A({"Ağırlık"})),
        F("E15", "Cinsiyet", K::Choice, A({"Cinsiyeti"})),
        clubOnly(F("Tip", "Faal Değil", K::Tick)),
        clubOnly(F("E68", "Hakemlik Vize Yılı", K::Text, A({"Hakemlik Vizesi"}))),
        clubOnly(F("E77", "Hakemlik Vize Yılı 2")),
        clubOnly(F("E78", "Hakemlik Vize Yılı 3")),
        clubOnly(F("E69", "Antrenörlük Vize Yılı", K::Text, A({"Antrenörlük Vizesi"}))),
        clubOnly(F("E79", "Antrenörlük Vize Yılı 2")),
        clubOnly(F("E80", "Antrenörlük Vize Yılı 3")),
        clubOnly(F("M8", "Seminer Tar", K::Date, A({"Seminer Tarihi", "Son Seminer"}))),
        clubOnly(F("E81", "Hak.Böl.Viz")),
        clubOnly(F("E16", "Kulübü", K::Pick, A({"Kulüp", "Kulüp Adı"}))),
        F("Ferdi", "Ferdi Sporcu", K::Tick),
        F("E49", "Salonu", K::Text, A({"Salon"})),
        F("E48", "Antrenörü", K::Text, A({"Antrenör Adı"})),
        F("E33", "Yabancı Diller ve Seviyesi", K::Text, A({"Yabancı Dil"})),
        F("E14", "Bitirdiği Okul ve Eğitimi", K::Text, A({"Okul", "Eğitim", "Öğrenim"})),
        F("E70", "Mesleği", K::Text, A({"Meslek"})),
        F("E72", "Sağlık Bilgileri", K::Text, A({"Sağlık"})),
        F("E71", "Düşünceler"),
        F("E73", "Ceza Durumu"),
        F("Adres", "Posta Adresi", K::Text, A({"Adres", "Adresi"})),
        F("Sokak", "Posta Adresi İlçe/İl", K::Text, A({"İlçe/İl", "Posta İlçe/İl"})),
        F("Mahalle", "İş Adresi"),
        F("No1", "İş Adresi İlçe/İl"),
        F("Semt", "Ev Adresi"),
        F("Cadde", "Ev Adresi İlçe/İl"),
        F("E59", "Salon Adresi"),
        F("E60", "Salon Adresi İlçe/İl"),
        F("Telefonlar", "İrtibat Tel", K::Text, A({"İrtibat Telefonu", "Telefon"})),
        F("E10", "İş Tel", K::Text, A({"İş Telefonu"})),
        F("E61", "Ev Tel", K::Text, A({"Ev Telefonu"})),
        F("E62", "Cep Tel", K::Text, A({"Cep Telefonu", "Cep", "GSM"})),
        F("Fax", "Fax No", K::Text, A({"Faks", "Fax", "Faks No"})),
        F("E63", "e-mail Adresi", K::Text, A({"e-mail", "E-posta", "Email", "E-posta Adresi"})),
        F("E42", "TC Kimlik No", K::Text,
          A({"T.C. Kimlik No", "TC No", "TC", "TCKN", "Kimlik No", "TC Kimlik Numarası"})),
        F("E24", "Pasaport No", K::Text, A({"Pasaport"})),
        F("E21", "NC. Seri No", K::Text, A({"Nüfus Cüzdanı Seri No", "Seri No"})),
        F("E23", "Baba Adı", K::Text, A({"Baba"})),
        F("E22", "Ana Adı", K::Text, A({"Anne Adı", "Ana", "Anne"})),
        F("E17", "Doğum Yeri", K::Text),
        F("M3", "Doğum Tarihi", K::Date, A({"Doğum"})),
        F("E39", "Kan Grubu", K::Text),
        F("E44", "Dini", K::Text, A({"Din"})),
        F("E18", "Med.Hali", K::Choice, A({"Medeni Hali", "Medeni Durumu"})),
        F("E47", "Kızlık Soyadı", K::Text),
        F("E27", "İl", K::Text, A({"Nüfus İli"})),
        F("E28", "İlçe", K::Text, A({"Nüfus İlçesi"})),
        F("E29", "Mahalle", K::Text, A({"Nüfus Mahallesi"})),
        F("E40", "Köy", K::Text),
        F("E31", "Cilt No", K::Text),
        F("E30", "Hane No", K::Text),
        F("E32", "Sıra No", K::Text),
        F("E19", "Veriliş Nedeni", K::Text),
        F("E41", "Verildiği Yer", K::Text),
        F("M4", "Verildiği Tarih", K::Date),
        F("E37", "Boy", K::Text),
        F("E34", "Beden", K::Text),
        F("E35", "Elbise Ölçüsü", K::Text),
        F("E36", "Ayakkabı No", K::Text),
        F("E64", "Zorvan Beden No", K::Text),
        F("E65", "Zorvan Ayak.No", K::Text),
        F("E66", "Spor Ayak.No", K::Text),
    };
}

// Columns the form computes or keeps by itself, named in histories.
const QHash<QString, QString>& otherCaptions()
{
    // None of these columns is in formFields, so fieldInfo returns null for them and their
    // captions are reached through fieldCaption. They have one caption for both modes.
    static const QHash<QString, QString> c = {
        {QStringLiteral("Ad_Soyad"), QStringLiteral("Adı Soyadı")},
        {QStringLiteral("Stiller"), QStringLiteral("Stil Bilgileri")},
        {QStringLiteral("M1"), QStringLiteral("Son Değişiklik Tarihi")},
        {QStringLiteral("M2"), QStringLiteral("Kayıt Tarihi")},
        {QStringLiteral("User"), QStringLiteral("Değiştiren")},
        {QStringLiteral("Client_Key"), QStringLiteral("Kulüp Numarası")},
        {QStringLiteral("Terfi"), QStringLiteral("İmtihan Adayı")},
    };
    return c;
}

}  // namespace

// For E25 this gives "Yeni Kuşağı" in region mode and "Kuşak" in club mode; E38, without a region
// caption, gives "Kilo" in both. It does not look at inRegion or inClub, so a field hidden in the
// current mode still gets a caption.
QString FieldInfo::captionIn(const Edition& edition) const
{
    return edition.regionMode && !regionCaption.isEmpty() ? regionCaption : caption;
}

// The list is built on the first call and lives until the program ends. The pointers from
// fieldInfo point into it, so it has to stay constant.
const QList<FieldInfo>& formFields()
{
    static const QList<FieldInfo> fields = makeFields();
    return fields;
}

// The result belongs to the shared list and must not be deleted. The match is case-sensitive and
// tests the column alone, not captions or aliases.
const FieldInfo* fieldInfo(const QString& column)
{
    // Maps each column to its position in formFields, for example Adi to 0 and E25 to 11. It is
    // derived from the list at first use, so a new or moved entry needs no change here. If a
    // column were listed twice, the later entry would win.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> out;
        for (int i = 0; i < formFields().size(); ++i)
            out.insert(formFields()[i].column, i);
        return out;
    }();
    // A plain value() would return 0 for an unknown column, which is the position of Adi; the
    // iterator keeps "not found" apart from the first field.
    const auto it = index.constFind(column);
    return it == index.constEnd() ? nullptr : &formFields()[*it];
}

// Adi gives 40 and E38 gives 8.
int entryLimit(const QString& column)
{
    static const QHash<QString, int> limits = [] {
        QHash<QString, int> out;
        for (const Limit& l : kLimits)
            out.insert(QLatin1String(l.column), l.limit);
        return out;
    }();
    // The fallback covers fields absent from the table, such as the date M3 or the tick Ferdi, and
    // also an unknown or misspelt column, which therefore raises no error.
    return limits.value(column, 255);
}

// E62 gives "Cep Tel" from the form's list, and Terfi gives "İmtihan Adayı" from the second list.
// The edition matters just for the form's own fields.
QString fieldCaption(const QString& column, const Edition& edition)
{
    if (const FieldInfo* f = fieldInfo(column))
        return f->captionIn(edition);
    // The column is passed as key and as default, so a name found in neither list comes back
    // unchanged, and the caption is empty just when the column name is.
    return otherCaptions().value(column, column);
}

}  // namespace zep::person

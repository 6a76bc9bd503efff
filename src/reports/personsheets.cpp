/*
 * Turns a set of persons into a spreadsheet with typed cells. The public functions supply just a
 * sheet name and a column table; sheetOf reads the keys, then the records stretch by stretch, and
 * rowOf converts each record. The same table yields both the headers and the select list, so
 * header, database column and cell are matched by position alone.
 */
#include "reports/personsheets.h"

#include "reports/registry.h"

#include <QDate>
#include <QStringList>

namespace zep::reports {

namespace {

using Kind = SheetColumn::Kind;

// The title is UTF-8 header text; the column goes into the query's column list and is read as
// Latin-1, so keep it plain ASCII.
struct Column {
    const char* title;
    const char* column;
    Kind kind;
    double width;
};

// Persons read at once between two reports of progress.
constexpr int kStretch = 2000;

// A person's row of the sheet (the record's first value is the key).
QVariantList rowOf(const QSqlRecord& r, std::initializer_list<Column> columns)
{
    QVariantList row;
    // Starts at 1 to pass over the key; the record must hold the other values in table order.
    int i = 1;
    for (const Column& c : columns) {
        const QVariant v = r.value(i++);
        // A null gives an empty cell whatever the kind. Dates use the first ten characters, so
        // 2001-05-09T00:00:00 becomes 9 May 2001; a number of nothing but blanks becomes an empty
        // cell too.
        if (v.isNull())
            row << QVariant();
        else if (c.kind == Kind::Date)
            row << QDate::fromString(v.toString().left(10), Qt::ISODate);
        else if (c.kind == Kind::Number)
            row << (v.toString().trimmed().isEmpty() ? QVariant() : v);
        else
            row << v.toString();
    }
    return row;
}

Sheet sheetOf(db::Connection& connection, const db::PersonSet& persons, const QString& name,
              std::initializer_list<Column> columns, const SheetProgress& progress, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    Sheet s;
    s.name = name;
    QStringList names{QStringLiteral("Musteri_Key")};
    for (const Column& c : columns) {
        s.columns << SheetColumn{QString::fromUtf8(c.title), c.kind, c.width};
        names << QString::fromLatin1(c.column);
    }
    const QList<qint64> keys = personKeys(connection, persons);
    s.rows.reserve(keys.size());
    // With 4500 keys the stretches start at 0, 2000 and 4000, the last holding 500.
    for (qsizetype from = 0; from < keys.size(); from += kStretch) {
        // Asked before each read, with the keys handled so far; a stop at 0 returns the headers
        // without rows.
        if (progress && !progress(from, keys.size())) {
            if (cancelled)
                *cancelled = true;
            return s;
        }
        const db::Rows rows = personRows(connection, names.join(QStringLiteral(", ")), keys.mid(from, kStretch));
        for (const QSqlRecord& r : rows)
            if (!r.isEmpty())  // deleted since the keys were read
                s.rows << rowOf(r, columns);
    }
    // The answer is ignored, since the rows are complete. For an empty set this is the one call,
    // with 0 of 0.
    if (progress)
        progress(keys.size(), keys.size());
    return s;
}

}  // namespace

Sheet personSheet(db::Connection& connection, const db::PersonSet& persons, const SheetProgress& progress,
                  bool* cancelled)
{
    return sheetOf(connection, persons, QStringLiteral("Sporcu Listesi"),
                   {{"Adı Soyadı", "Ad_Soyad", Kind::Text, 28},
                    {"Sicil No", "Vergi_Numarasi", Kind::Text, 10},
                    {"TC Kimlik No", "E42", Kind::Text, 13},
                    {"Lisans No", "E26", Kind::Text, 12},
                    {"Lisans Vize Yılı", "E67", Kind::Number, 8},
                    {"Doğum Tarihi", "M3", Kind::Date, 11},
                    {"Doğum Yeri", "E17", Kind::Text, 14},
                    {"Baba Adı", "E23", Kind::Text, 14},
                    {"Ana Adı", "E22", Kind::Text, 14},
                    {"Cinsiyet", "E15", Kind::Text, 8},
                    {"Kuşağı", "E25", Kind::Text, 18},
                    {"Kuşak Tarihi", "M7", Kind::Date, 11},
                    {"Bölge", "Vergi_Dairesi", Kind::Text, 12},
                    {"Kulübü", "E16", Kind::Text, 28},
                    {"Cep Tel", "E62", Kind::Text, 14},
                    {"Ev Tel", "E61", Kind::Text, 14},
                    {"e-mail Adresi", "E63", Kind::Text, 24}},
                   progress, cancelled);
}

Sheet generalListSheet(db::Connection& connection, const db::PersonSet& persons, const SheetProgress& progress,
                       bool* cancelled)
{
    // E25 is the column personSheet heads "Kuşağı"; here it stands beside E75 under another title.
    return sheetOf(connection, persons, QStringLiteral("Genel Liste"),
                   {{"Adı Soyadı", "Ad_Soyad", Kind::Text, 28},
                    {"Sicil No", "Vergi_Numarasi", Kind::Text, 10},
                    {"Lisans No", "E26", Kind::Text, 12},
                    {"E. Kuşağı", "E75", Kind::Text, 18},
                    {"Y. Kuşağı", "E25", Kind::Text, 18},
                    {"Antrenörü", "E48", Kind::Text, 24}},
                   progress, cancelled);
}

}  // namespace zep::reports

/*
 * Turns a grid column and a direction into the terms of an ORDER BY. orderByClause() takes the key
 * expressions from sortKeys(), which chooses them by sortKind(), then adds the person's key and
 * the direction. No state is kept between calls.
 */
#include "list/sortorder.h"

#include "data/dialect.h"
#include "data/nameorder.h"
#include "list/resultmodel.h"

namespace zep::list {

using M = PersonResultModel;
// The header has to write this default as a plain 2, because resultmodel.h includes it; a column
// inserted before AdSoyad in the enum stops the build here.
static_assert(SortOrder{}.column == M::AdSoyad, "the list opens in name order");

bool SortOrder::isDefault() const
{
    return column == M::AdSoyad && !descending;
}

bool sortable(int column)
{
    switch (column) {
        case M::AdSoyad:
        case M::SicilNumarasi:
        case M::LisansNumarasi:
        case M::BabaAdi:
        case M::DogumTarihi:
        case M::TcKimlikNo:
        case M::Antrenoru:
            return true;
        default:
            return false;
    }
}

SortKind sortKind(int column)
{
    switch (column) {
        case M::SicilNumarasi:
        case M::LisansNumarasi:
        case M::TcKimlikNo:
            return SortKind::Number;
        case M::DogumTarihi:
            return SortKind::Date;
        // Unsortable columns land here too, so a Name result does not mean that sortable() is
        // true.
        default:
            return SortKind::Name;
    }
}

QStringList sortKeys(int column, db::Engine engine)
{
    const QString name = M::columnName(column);
    // Identity numbers are eleven digits each: their text orders as their
    // value, and the index of the identity check (IX_MUSTERI_TC) serves it.
    if (column == M::TcKimlikNo)
        return {name};
    switch (sortKind(column)) {
        case SortKind::Name:
            return {db::nameOrderKey(name)};
        case SortKind::Date:
            return {name};
        case SortKind::Number:
            return {db::dialect::integerKey(engine, name), name};
    }
    return {};
}

QString orderByClause(const SortOrder& order, db::Engine engine)
{
    QStringList keys = sortKeys(order.column, engine);
    // Persons with equal names still need a fixed order, or a page continuing after the last row
    // could skip or repeat some. The key turns with the other terms, which makes the descending
    // list an exact mirror.
    keys << QStringLiteral("Musteri_Key");
    for (QString& k : keys)
        k = db::dialect::orderTerm(engine, k, order.descending);
    return keys.join(QStringLiteral(", "));
}

}  // namespace zep::list

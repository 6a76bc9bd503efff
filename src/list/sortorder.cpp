/*
 * Gives the sort expressions of a grid column and writes them as an ORDER BY list. sortKeys()
 * chooses them by the column's kind, with the identity number as the exception, and
 * orderByClause() completes them with the person's key and the direction.
 */
#include "list/sortorder.h"

#include "data/nameorder.h"
#include "list/resultmodel.h"

namespace zep::list {

using M = PersonResultModel;
// The header has a bare 2, as resultmodel.h includes it and not the reverse; reordering the enum
// stops the build here.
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
        default:
            return SortKind::Name;
    }
}

QStringList sortKeys(int column)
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
            return {QStringLiteral("CAST(%1 AS INTEGER)").arg(name), name};
    }
    return {};
}

QString orderByClause(const SortOrder& order)
{
    QStringList keys = sortKeys(order.column);
    // The key settles ties between equal names, so a page can continue after exactly one row.
    keys << QStringLiteral("Musteri_Key");
    const QString dir = order.descending ? QStringLiteral(" DESC") : QString();
    // DESC applies to a single term, so each one needs it for a true reversal.
    for (QString& k : keys)
        k += dir;
    return keys.join(QStringLiteral(", "));
}

}  // namespace zep::list

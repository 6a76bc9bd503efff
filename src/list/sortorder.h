#pragma once

#include "data/db.h"

#include <QString>
#include <QStringList>

// The orders of the person list's grid: a click on a column's header sorts by
// it, a second click reverses. Each order is served by an index on exactly
// the key expressions given here (IX_MUSTERI_SIRA for the name, IX_MUSTERI_TC
// for the identity number, IX_MUSTERI_SIRA_<column> for the others), so that the grid
// reads its pages along the index and never the whole registry.
namespace zep::list {

enum class SortKind {
    Name,    // Turkish alphabetical order (data/nameorder.h)
    Date,    // stored as ISO text, which orders as the dates do
    Number,  // numbers kept as text: by their value, then by the text ("007" before "7")
};

struct SortOrder {
    int column = 2;  // PersonResultModel::AdSoyad
    bool descending = false;
    // The order the list opens with: the names, A to Z.
    bool isDefault() const;
    bool operator==(const SortOrder&) const = default;
};

// False for the columns the grid does not sort by (the mark and the hidden
// columns).
bool sortable(int column);
SortKind sortKind(int column);

// The key expressions of a column's order, most significant first; the list
// adds Musteri_Key after them. The first key is null exactly when the column
// is, and then so are the others.
QStringList sortKeys(int column, db::Engine engine);

// "k1 [DESC], ..., Musteri_Key [DESC]".
QString orderByClause(const SortOrder& order, db::Engine engine);

}  // namespace zep::list

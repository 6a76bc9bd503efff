#pragma once

#include "data/db.h"
#include "data/personset.h"

#include <QString>

// The conditions of the person list's search, always with bound values.
namespace zep::list {

struct Criteria {
    QString name;    // part of Ad_Soyad
    QString number;  // part of Vergi_Numarasi (the registry number)
};

// A condition on C_MUSTERI with its bound values; empty: every person.
struct Condition {
    QString sql;
    db::Params params;
};

// A LIKE pattern that finds the text anywhere, the text taken as typed: its
// own "%", "_" and "\" are escaped (the conditions say ESCAPE '\').
QString containsPattern(const QString& text);

// An FTS5 phrase that matches the text literally.
QString ftsPhrase(const QString& text);

// Names shorter than this cannot use the trigram index (no whole trigram).
constexpr int kIndexedNameLength = 3;
bool nameCanUseIndex(const QString& name);

// How the name criterion is searched. Scan: LIKE over every name. With the
// trigram index, the persons whose names hold the criterion come from the
// index, and the grid's page is found either by sorting those persons
// (IndexSorted: few of them) or by walking the name order and keeping those
// persons (IndexOrdered: so many that a page is soon full). The index holds
// upper(Ad_Soyad) and is searched with the criterion's ASCII capitals, which
// is exactly what LIKE (folding ASCII only) matches, so every path lists the
// same persons.
enum class NamePath { Scan, IndexSorted, IndexOrdered };

// Up to this many index matches the sorted path is taken.
constexpr qint64 kSortedPathLimit = 1000;
NamePath indexPathFor(qint64 matches);

// The bound value that finds the name in the index.
QVariant indexMatchValue(const QString& name);

// The search conditions. The index paths need a name that can use the index
// and read the persons gathered by gatherIndexMatches() (list/nameindex.h).
Condition searchCondition(const Criteria& criteria, NamePath path = NamePath::Scan);

// Up to this many marked keys become one bound value each; beyond it the
// list goes in as one bound JSON array (SQLite caps the bound values of a
// statement).
constexpr int kMaxKeyParams = 999;

// The persons of the search (all of them when the marked-key list is empty,
// else only the marked ones), ordered by Ad_Soyad.
db::PersonSet personSet(const Criteria& criteria, const QString& markedKeys);

}  // namespace zep::list

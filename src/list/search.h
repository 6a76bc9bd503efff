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

// The longest LIKE pattern the engine takes, in bytes of UTF-8 (its default
// limit): a longer criterion is refused with a message before any statement.
constexpr int kMaxPatternBytes = 50000;
// True when every criterion's pattern is within that limit.
bool criteriaFit(const Criteria& criteria);

// An FTS5 phrase that matches the text literally.
QString ftsPhrase(const QString& text);

// Names shorter than this cannot use the trigram index (no whole trigram).
constexpr int kIndexedNameLength = 3;
// A phrase of thousands of trigrams costs the index seconds where the scan
// takes milliseconds; no stored name is that long, so such criteria scan.
constexpr int kIndexedNameMaxLength = 200;
bool nameCanUseIndex(const QString& name);

// How the name criterion is searched. Scan: LIKE over the names, in name
// order. Index: the persons come from the trigram index, which holds
// upper(Ad_Soyad) and is searched with the criterion's ASCII capitals:
// exactly what LIKE (folding ASCII only) matches, so both list the same
// persons.
//
// The count always comes from the index: one pass over it gives the matching
// keys (list/matches.h). When the matches are few, they are sorted here by
// where each person stands in the list's order, and the grid reads its pages
// by key (pagePathFor gives Index); when they are many, walking the name order
// with LIKE fills a page after a short stretch, which is quicker than sorting
// them all.
enum class NamePath { Scan, Index };

constexpr qint64 kIndexPageLimit = 3000;
NamePath pagePathFor(qint64 matches);

// The bound value of a MATCH on the trigram index for the name criterion.
QVariant indexMatchValue(const QString& name);

// The search conditions; the index path needs a name that can use the index
// (the file's trigram index: a server's search is always the scan's
// condition, which the server's own trigram index serves).
Condition searchCondition(const Criteria& criteria, NamePath path, db::Engine engine);

// Up to this many marked keys become one bound value each; beyond it the
// list goes in as one bound JSON array (SQLite caps the bound values of a
// statement).
constexpr int kMaxKeyParams = 999;

// The persons of the search (all of them when the marked-key list is empty,
// else only the marked ones), ordered by Ad_Soyad.
db::PersonSet personSet(const Criteria& criteria, const QString& markedKeys, db::Engine engine);

}  // namespace zep::list

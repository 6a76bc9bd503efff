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

// How the name criterion is searched. Letters are folded: I, İ, ı and i are
// one letter, and so are c and ç, g and ğ, o and ö, s and ş, u and ü, so that
// "ISIK" finds IŞIK (data/nameorder.h: the folded form of a name). Scan: LIKE
// over the folded names. Index: the persons come from the trigram index, which
// holds the folded form and the capitals of every name and is searched with
// the criterion's folded form: exactly what the scan matches, so both list
// the same persons.
//
// In the list's opening order (names A to Z) the persons whose names hold the
// criterion's own letters come first, each part in name order; the list puts
// the persons found in that order itself (list/matches.h) and the grid reads
// its pages by key. In another column's order the grid follows that column
// alone: few persons found are sorted by it here, many are read along the
// column's index (pagePathFor() gives Scan), which fills a page after a short
// stretch.
enum class NamePath { Scan, Index };

constexpr qint64 kIndexPageLimit = 3000;
NamePath pagePathFor(qint64 matches);

// The bound values of a MATCH on the trigram index for the name criterion:
// its folded form (every person found) and its capitals (the exact letters).
QVariant indexMatchValue(const QString& name);
QVariant exactMatchValue(const QString& name);

// The search conditions; the index path needs a name that can use the index
// (the file's trigram index: a server's search is always the scan's
// condition, which the server's own trigram index serves).
Condition searchCondition(const Criteria& criteria, NamePath path, db::Engine engine);

// The condition that a person's name holds the criterion's own letters (its
// capitals, whatever the case of either), the rank of the exact matches.
Condition exactCondition(const QString& name);
// False when no name can hold the folded criterion without its exact letters
// (none of its letters has a Turkish twin): the ranking then changes nothing.
bool exactMayDiffer(const QString& name);

// Up to this many marked keys become one bound value each; beyond it the
// list goes in as one bound JSON array (SQLite caps the bound values of a
// statement).
constexpr int kMaxKeyParams = 999;

// The persons of the search (all of them when the marked-key list is empty,
// else only the marked ones), ordered by Ad_Soyad.
db::PersonSet personSet(const Criteria& criteria, const QString& markedKeys, db::Engine engine);

}  // namespace zep::list

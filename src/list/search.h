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

// The search conditions. With useNameIndex the name criterion first narrows
// the persons through the trigram index; the LIKE stays, so both forms find
// exactly the same persons.
Condition searchCondition(const Criteria& criteria, bool useNameIndex = false);

// Up to this many marked keys become one bound value each; beyond it the
// list goes in as one bound JSON array (SQLite caps the bound values of a
// statement).
constexpr int kMaxKeyParams = 999;

// The persons of the search (all of them when the marked-key list is empty,
// else only the marked ones), ordered by Ad_Soyad.
db::PersonSet personSet(const Criteria& criteria, const QString& markedKeys);

}  // namespace zep::list

#pragma once

#include <QString>

struct sqlite3;

namespace zep::db {

// The part of a file's check that the engine's quick check leaves out: every
// index held against its table. The quick check walks every page but never
// compares an index with its rows: flipped bytes in an index's keys, or two
// pages of one index swapped, pass it, and a search would then show what the
// index says. The engine's full integrity check does compare them (it looks
// every row up in every index) but costs ten times as much.
//
// Here each table and each of its indexes is read once, straight from its
// pages through the engine's own handle of the file (no second descriptor,
// whose closing would drop the engine's locks): an index's entries must rise
// strictly from each page to the next (two pages swapped break that), and the
// table's rows and the index's entries must give the same count and the same
// sum of row hashes over the index's plain columns and the row key (a damaged
// key breaks that). An expression of an index is held only to the order.
// Tables without a row key, and virtual tables, are left to the quick check.
//
// Runs on the connection's main database inside the read transaction the
// caller holds, so that it reads the state the caller's other checks read.
// Returns an empty text when every index matches, else the first fault.
QString checkIndexesAgainstTables(sqlite3* db);

// The same, with the message of a damaged file: "%1 dizini tablosuyla
// uyuşmuyor." for an index whose entries differ from its rows.
QString indexMismatchText(const QString& index);

}  // namespace zep::db

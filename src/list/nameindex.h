#pragma once

namespace zep::db {
class Connection;
}

// The trigram index over the person names (C_MUSTERI_ARAMA). Triggers note the
// key of every person added, renamed or removed in C_MUSTERI_ARAMA_BEKLEYEN; a
// virtual table may not be written from a trigger on our connections, so the
// notes are applied here, just before the index is searched.
namespace zep::list {

// True when the database carries the index.
bool hasNameIndex(db::Connection& c);

// Brings the index in step with C_MUSTERI. False when it cannot be used (no
// index, or the file cannot be written to apply the notes); searches then scan.
bool refreshNameIndex(db::Connection& c);
// The same for a database known to carry the index.
bool applyNameIndexNotes(db::Connection& c);

}  // namespace zep::list

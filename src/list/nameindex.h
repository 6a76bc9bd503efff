#pragma once

#include <QtGlobal>

namespace zep::db {
class Connection;
}

// The trigram index over the person names (C_MUSTERI_ARAMA). Triggers note the
// key of every person added, renamed or removed in C_MUSTERI_ARAMA_BEKLEYEN; a
// virtual table may not be written from a trigger on our connections, so the
// notes are applied here, just before the index is searched.
namespace zep::list {

// True when the database carries the index (a server's is always there, and
// always in step).
bool hasNameIndex(db::Connection& c);

// Brings the index in step with C_MUSTERI. False when it cannot be used (no
// index, or the file cannot be written to apply the notes); searches then scan.
bool refreshNameIndex(db::Connection& c);
// The same for a database known to carry the index.
bool applyNameIndexNotes(db::Connection& c);

// Where the connection's file stands, learned without a statement: the
// engine's data version of the main file (it moves on every commit this
// connection makes and on every commit of another connection or program
// that this one has seen since) and the connection itself. While it stays
// the same, no note can have been added since the last look at the notes.
struct FileStamp {
    const void* handle = nullptr;
    quint64 version = 0;
    qint64 ownChanges = -1;
    int reopenings = -1;  // a restore reopens the connection on another file
    bool valid() const { return handle != nullptr; }
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(db::Connection& c);

}  // namespace zep::list

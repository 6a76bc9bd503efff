#pragma once

#include <QString>
#include <optional>

struct sqlite3;

// The program's layer over the engine's file layer, the default for every
// connection of the process. It passes everything through, and steps in at
// one moment: when the engine, holding the file's exclusive lock, is about to
// replay a journal it has found hot (the engine's own rule: the journal is
// there, not empty, its header not zeroed, and no process holds a reserved or
// greater lock on the file). The engine would replay whatever it finds and
// stop silently at the first bad record; here the journal's records are
// verified first (data/journal.h) and, on a copy of the file and the journal,
// the rolled-back result is checked whole (a journal of another database
// verifies too, and would write that database's pages into this one). A
// journal that does not pass is not replayed: the file and the journal stay
// as they are, copies of both are kept aside, and the opening fails with the
// engine's "malformed" code; refusal() then says why.
namespace zep::db::vfs {

// Puts the layer in place, once; every Connection::open calls it.
void install();

// Why the last journal of the file (host path) was refused, with the names
// of the copies kept aside; nothing when none was.
struct Refusal {
    QString reason;
    QString keptFile;
    QString keptJournal;
};
std::optional<Refusal> refusal(const QString& hostPath);

// The first 100 bytes of the connection's main database file (its header),
// read through the engine's own handle of it; false when they cannot be read.
bool readHeader(sqlite3* db, unsigned char header[100]);

// Copies the connection's main database file byte for byte into a new file,
// through the engine's own handle (a second descriptor of the file, once
// closed, would drop the locks the engine holds on it). The caller holds a
// lock that keeps writers out. False when it cannot be written whole.
bool copyFile(sqlite3* db, const QString& targetHostPath);

// The check a rolled-back copy must pass before the journal is replayed on
// the real file: empty when the copy is whole, else the fault. Set by the
// file check, which owns what "whole" means.
using CopyCheck = QString (*)(sqlite3* rolledBackCopy);
void setCopyCheck(CopyCheck check);

}  // namespace zep::db::vfs

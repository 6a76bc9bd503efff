#pragma once

#include <QString>

namespace zep::db {

// A rollback journal as the engine writes it: a header at the start of each
// segment (its record count, the checksum's start value, the database's size
// in pages before the transaction, the sector and page size), then one record
// per page: its number, its content before the transaction and a checksum.
// The engine replays a journal record by record and stops, without a word, at
// the first record whose number or checksum is wrong, so a damaged journal
// leaves the file half rolled back. verifyJournal() reads every record the
// engine would replay first.
struct JournalCheck {
    bool whole = false;
    // Nothing needs to be replayed: a transaction of several files that
    // committed (its super-journal is gone), or no record was ever made whole.
    bool nothingToReplay = false;
    QString fault;  // why it is not whole, for the person at the screen
};

// databasePageSize: the page size the database file's header gives.
JournalCheck verifyJournal(const QString& journalHostPath, quint32 databasePageSize);

}  // namespace zep::db

#pragma once

#include <QString>

namespace zep::db {

class Connection;

// A database file as it stands: which file it is, its size and time, and the
// change counter the engine raises with every commit. Read inside a
// transaction of the caller's (so no commit comes between its parts).
struct FileState {
    bool valid = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint32 counter = 0;
    bool operator==(const FileState&) const = default;
};
FileState fileState(Connection& c);

// A file that passed the whole check and has not changed since (the same
// file, size, time and change counter) need not be read through again. The
// note of that lives beside the file ("PLT.MDB.denetim"), never in it: the
// check writes nothing into the file it checks.
bool passedBefore(const FileState& s, const QString& hostPath);
void notePassed(const FileState& s, const QString& hostPath);
void forgetPassed(const QString& hostPath);

// The note carried over the program's own commit: taken inside the write
// transaction before its commit, it says whether the file stood as it last
// passed; carryOver() after the commit moves the note to the new state when
// that commit is the only change since (the change counter one further).
struct Carried {
    FileState before;
    bool passed = false;
};
Carried beforeOwnCommit(Connection& c);
void carryOver(Connection& c, const Carried& carried);

}  // namespace zep::db

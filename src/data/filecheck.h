#pragma once

#include <QString>

namespace zep::db {

enum class FileProblem {
    None,
    Missing,
    Empty,        // no byte at all: it would silently become a new database
    NotDatabase,  // not a database file of the engine
    Damaged,      // fails the engine's quick check, or cannot be read
    Foreign,      // holds a schema object the program did not make
    Busy,         // another program held it locked past the busy wait: nothing is known of it yet
};

struct FileCheck {
    FileProblem problem = FileProblem::None;
    QString message;  // for the person at the screen; names the fault (and the object)
    explicit operator bool() const { return problem == FileProblem::None; }
};

// Checks a database file before anything is written to it: it is there, not
// empty, a database of the engine, whole by the engine's quick check and by
// the check of every index against its table (data/pagecheck.h), and its
// schema is the program's own (schema::foreignObject). Every part reads one
// state of the file, in one read transaction, while other processes go on
// reading and writing it. A journal beside the file is the engine's to judge:
// a live one (another process is writing) is left alone, a hot one (a crash's)
// is rolled back by the engine once this program's layer has verified it
// (data/vfs.h), and one that does not verify leaves the file and the journal
// as they are, refused. Nothing else of the file is written: a file that
// passed before and has not changed since (the note of data/trust.h) is not
// read through again. A file from outside is never recovered so: with
// recover false a journal beside it makes it refused as damaged, untouched.
FileCheck checkDatabaseFile(const QString& hostPath, bool recover = true);

// The same checks of the companion database (Vio.MDB) before it is written:
// its schema is the companion program's, so it is held against what would
// change the program's writes there (schema::companionForeignObject). A
// journal beside it is the companion's own, rolled back as for the club's file.
FileCheck checkCompanionFile(const QString& hostPath);

}  // namespace zep::db

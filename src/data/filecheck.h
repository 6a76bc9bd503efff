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
};

struct FileCheck {
    FileProblem problem = FileProblem::None;
    QString message;  // for the person at the screen; names the fault (and the object)
    explicit operator bool() const { return problem == FileProblem::None; }
};

// Checks a database file before anything is written to it: it is there, not
// empty, a database of the engine, whole by the engine's quick check, and its
// schema is the program's own (schema::foreignObject). A file whose last
// transaction was cut off (a journal beside it) is first rolled back by the
// engine, which is its own recovery of the last committed state; otherwise
// the file is opened read-only and left exactly as it was. A file from
// outside is never recovered so: with recover false a journal beside it makes
// it refused as damaged, untouched.
FileCheck checkDatabaseFile(const QString& hostPath, bool recover = true);

// The same checks of the companion database (Vio.MDB) before it is written:
// its schema is the companion program's, so it is held against what would
// change the program's writes there (schema::companionForeignObject). A
// journal beside it is the companion's own, rolled back as for the club's file.
FileCheck checkCompanionFile(const QString& hostPath);

}  // namespace zep::db

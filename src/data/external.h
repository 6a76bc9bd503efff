#pragma once

#include "data/db.h"
#include "data/filecheck.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace zep::db {

// What a file from outside must hold before the program uses it.
struct Requirement {
    QString table;
    QStringList columns;  // empty: every column the club schema gives the table
};

struct ExternalFile {
    std::unique_ptr<Connection> connection;  // null when refused
    QString error;                           // the message for the person at the screen
    // Why the file check refused it; None also when it lacks a required table or column.
    FileProblem problem = FileProblem::None;
    explicit operator bool() const { return bool(connection); }
};

// Opens a database file that came from outside (an exam package, the
// federation's records file): read-only unless it is to be written, then
// checked (it is a database, it is whole, its schema holds nothing the program
// did not make, the required tables and columns are there). A refused file is
// closed again and left as it was; nothing else is touched.
ExternalFile openExternal(const QString& hostPath, bool readOnly, const QList<Requirement>& required);

}  // namespace zep::db

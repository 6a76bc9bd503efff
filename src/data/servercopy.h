#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// The office's registry between the server and a file: the backup archive,
// the exam package and `zepadmin copy-out` carry the registry as the SQLite
// file the program and sqlite3 read; a restore and `zepadmin copy-in` put
// such a file's rows on the server. Both ways go through the server's own
// bulk copy (COPY), the rows of each table in key order.
namespace zep::db {

class Connection;

// What was copied: the persons, and for every table copied its rows and the
// sum of its first column (the key), counted on the side copied from, in
// the same state as the rows copied.
struct TableCount {
    QString table;
    qint64 rows = 0;
    qint64 keySum = 0;
    bool operator==(const TableCount&) const = default;
};
struct CopyReport {
    qint64 persons = 0;
    QList<TableCount> tables;  // in the order copied
    bool operator==(const CopyReport&) const = default;
    // "C_MUSTERI 1200, F_KUSAK 3400, ..." for the person at the screen.
    QString summary() const;
};

// The tables of the program that a copy carries, as both sides have them.
QStringList copiedTables(Connection& from, Connection& to);

// The same counts of the given tables on one side, as it stands.
CopyReport countRows(Connection& c, const QStringList& tables);

// Where two reports of one copy disagree ("F_KUSAK: 3400 / 3399 satır"); empty
// when both sides hold the same rows.
QStringList disagreements(const CopyReport& from, const CopyReport& to);

// Writes one state of the server's registry (a read-only transaction of
// repeatable read, so a desk saving meanwhile is in the copy whole or not at
// all) into a new SQLite file with the program's schema: every row of every
// table, the counters of C_SAYI taken from the server's sequences. The file
// is made under a temporary name and renamed into place when whole; an
// existing target is replaced. Throws DbError.
// started: called once the state is fixed, before any row is read (a test
// saves meanwhile).
CopyReport copyServerToFile(Connection& server, const QString& targetHost,
                            const std::function<void()>& started = {});

// Puts the rows of a file (checked and brought to the program's schema by
// the caller) in place of the rows of the server's registry, in one server
// transaction: every table the file carries is emptied and filled again, the
// server's sequences set from C_SAYI. Tables of the program the file does not
// carry stay as they are. Throws DbError; the server's registry is then as
// it was.
CopyReport copyFileToServer(Connection& file, Connection& server);

}  // namespace zep::db

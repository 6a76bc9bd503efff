#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zep::db {

class Connection;

struct ColumnDef {
    const char* name;
    const char* type;  // SQLite type: INTEGER, TEXT, REAL, DATE (ISO text)
};

struct TableDef {
    const char* name;
    std::vector<ColumnDef> columns;
    const char* primaryKey;  // the key column, or nullptr
    QStringList columnNames() const;
};

namespace schema {

// The club database: every table of the registry with its columns, names
// exactly as the exchange files carry them.
const std::vector<TableDef>& clubTables();
const TableDef* clubTable(const QString& name);

// The companion membership database (Vio.MDB): the tables and columns the
// program uses.
const std::vector<TableDef>& companionTables();

// The version written into PRAGMA user_version by the newest upgrade step.
int currentVersion();

// Creates the schema on an empty database, or upgrades an older one step by
// step (one transaction each). Throws DbError.
void ensureClub(Connection& c);
// Creates, on an empty database, the schema as the program of the given
// version made it (user_version set to it), as a file of that age is found.
void createClubAt(Connection& c, int version);
void createCompanion(Connection& c);

// Compares a file's schema with the one this program makes at the file's
// version (built by the same upgrade steps in a database in memory, so every
// step appended later is covered): a trigger, view or virtual table the
// program did not make, or an object of another kind than the program's (a
// table where a view belongs), is named in the returned message. Plain tables
// and indexes of other programs are tolerated. Empty when the schema is the
// program's own. Reads only.
QString foreignObject(Connection& c);

// The columns of the achievements view TURSORGU.
QStringList tursorguColumns();

}  // namespace schema
}  // namespace zep::db

#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zep::db {

class Connection;
enum class Engine;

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

// Fills a file's (empty) trigram indexes from the persons, as the upgrade
// step of its version made them (folded: the folded names and their capitals,
// else the a-to-z capitals of the first releases).
void fillNameIndex(Connection& c, bool folded);

// The office registry's table of the site's club secrets (site/secrets.h),
// made when the first secret is issued; nothing when it is there.
void ensureSiteSecrets(Connection& c);

// The companion membership database (Vio.MDB): the tables and columns the
// program uses.
const std::vector<TableDef>& companionTables();

// The statement that makes the table on the engine.
QString createStatement(Engine e, const TableDef& t);

// A name of the schema (table or column) as the schema writes it, for a name
// the server gives back folded to lower case; other names stay as they are.
QString storedName(const QString& name);

// The version written by the newest upgrade step (schemaversion.h: PRAGMA
// user_version in a file, C_SURUM on a server).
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
// step appended later is covered). Every object of the program is compared
// by its whole definition (a table's columns, types, constraints and
// conflict clauses; an index's columns; a trigger's or view's statements),
// read as the engine reads it, so layout and quoting do not count. Refused,
// and named in the returned message: an object that differs, an object of
// another kind than the program's (a table where a view belongs), a trigger,
// view or virtual table the program did not make, a unique index of another
// program on one of the program's tables, and a table of the program that is
// missing. Plain tables of other programs (and their indexes) are tolerated.
// A missing index, trigger or view of the program is refused too, unless it
// is to be rebuilt (Missing::Rebuilt: the file is the club's own and
// ensureClub puts it back). Empty when the schema is the program's own.
// Reads only.
enum class Missing { Refused, Rebuilt };
QString foreignObject(Connection& c, Missing missing = Missing::Refused);
// The program's indexes, triggers and views the file lacks.
QStringList missingObjects(Connection& c);
// Puts back what missingObjects() names, in one transaction; the name index
// is made anew when one of its triggers was missing. Part of ensureClub.
void rebuildMissing(Connection& c);

// The companion's schema is the companion program's, with more tables and
// columns than this program uses, so it is not compared whole. What is
// refused is what would change the program's writes there: any trigger, view
// or virtual table, a table the program writes that carries a constraint or
// clause of its own (check, unique, conflict clause, foreign key, collation,
// generated column), and a unique index on such a table. Empty when none.
QString companionForeignObject(Connection& c);

// The columns of the achievements view TURSORGU.
QStringList tursorguColumns();

}  // namespace schema
}  // namespace zep::db

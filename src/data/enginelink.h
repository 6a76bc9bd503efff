#pragma once

#include "data/db.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <memory>

struct pg_conn;
struct sqlite3;

// What the two engines do differently beneath a Connection: how a session is
// opened and set up, what a failure means, how the catalog is read and how a
// transaction begins. The queries themselves run the same way on both
// (connection.cpp); the data library alone sees this header.
namespace zep::db {

class EngineLink {
public:
    virtual ~EngineLink() = default;
    virtual Engine engine() const = 0;
    // The Qt SQL driver's name.
    virtual QString driver() const = 0;
    // Names the database and sets the driver's options before the first opening.
    virtual void configure(QSqlDatabase& db) = 0;
    // Opens the session (again, after a close or a lost session); throws
    // DbError with a message for the person at the screen.
    virtual void open(QSqlDatabase& db) = 0;
    // After each opening: the engine's settings of the session. Tells whether
    // nothing can be written. Throws DbError.
    virtual void opened(Connection& c, bool& readOnly) = 0;
    // The error of a statement, as the person at the screen reads it.
    virtual DbError statementError(const QSqlDatabase& db, const QSqlError& e, const QString& statement) = 0;
    // The statements that begin the outermost transaction of a connection
    // that may write, and a read of one state of the whole registry.
    virtual QString begin() const = 0;
    virtual QString beginSnapshot() const = 0;
    virtual bool hasTable(Connection& c, const QString& table) = 0;
    virtual QStringList columns(Connection& c, const QString& table) = 0;
    virtual QStringList numericColumns(Connection& c, const QString& table) = 0;
    // Moves whenever the schema may have changed; knownColumns() is kept
    // while it stays the same.
    virtual qint64 schemaStamp(Connection& c) = 0;
    // A statement of this connection ran or was rolled back that may have
    // changed the schema.
    virtual void schemaMayHaveChanged() {}
    // The session is gone and must be opened again.
    virtual bool lost(const QSqlDatabase& db) const = 0;
    virtual QString quoted(const QString& name) const = 0;
    // Field names of a row as the schema writes them (the server gives them
    // folded to lower case).
    virtual bool foldsNames() const = 0;
    // Whether the statement is prepared (and kept prepared); the server
    // prepares only statements that read or change rows.
    virtual bool prepares(const QString& statement, qsizetype params) const = 0;
};

std::unique_ptr<EngineLink> fileLink(const QString& hostPath, OpenMode mode);
std::unique_ptr<EngineLink> serverLink(const QString& where, OpenMode mode);

// The engines' own handles beneath a connection (null for the other engine,
// or when not open), for the bulk copies that go past the driver.
pg_conn* serverHandle(const QSqlDatabase& db);
sqlite3* fileHandle(const QSqlDatabase& db);

// "5 saniye", "250 milisaniye".
QString waitText(int ms);

// The engine's own text of an error (not the driver's wording).
QString engineTextOf(const QSqlError& e);

}  // namespace zep::db

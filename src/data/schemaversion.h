#pragma once

// Where each engine keeps the version of the club database's schema: the
// file in its header (PRAGMA user_version), the server in the one row of
// C_SURUM, which the program makes with the schema.
namespace zep::db {
class Connection;
}

namespace zep::db::schema {

// 0 when the database holds no version yet (an empty database).
int schemaVersion(Connection& c);
// In the caller's transaction.
void setSchemaVersion(Connection& c, int version);
// Serialises the upgrade steps of several desks that open the registry at
// once, until the caller's transaction ends: on the file the write lock of
// the transaction does it, on the server a lock of its own.
void lockSchema(Connection& c);

}  // namespace zep::db::schema

#pragma once

#include "data/schema.h"

// The server's side of the schema comparison (schema.h): the catalog of the
// registry's schema held against the schema the program makes at the same
// version, which the server itself builds from the upgrade steps in a
// temporary schema of the session and forgets again (rolled back), so that
// both sides are written as the server writes definitions.
namespace zep::db::schema {

QString serverForeignObject(Connection& c, Missing missing);
QStringList serverMissingObjects(Connection& c);
void serverRebuildMissing(Connection& c);

}  // namespace zep::db::schema

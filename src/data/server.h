#pragma once

#include <QString>

// What the program asks of a PostgreSQL server beyond what every connection
// does (data/db.h).
namespace zep::db {

// The oldest major version the program runs on (as the server gives it,
// server_version_num): trigram indexes that a database's owner may make
// (a trusted extension) came with version 13.
constexpr int kMinimumServerVersion = 130000;

// The message for a server of an older version; empty when it will do.
QString serverVersionProblem(int versionNum);

}  // namespace zep::db

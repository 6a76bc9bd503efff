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

class Connection;

// Lets the server's role (made by the server's administrator) read the
// registry and nothing more: the federation site's role, which reads persons
// and clubs and writes none of them. Run as the registry's owner; throws
// DbError (a role name that is not a plain name of the server included).
void grantSiteReader(Connection& office, const QString& role);

}  // namespace zep::db

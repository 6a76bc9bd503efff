#pragma once

#include <QString>

// An office's registry moved between its SQLite file and a database server,
// by the admin command: what was copied is told (persons, rows of each table)
// and both sides are counted again, so that the office sees they agree.
namespace zep::tools {

// zepadmin copy-in FILE REGISTRY: the file, checked as the login checks it and
// brought to the program's schema on a copy of its own (the file itself is
// left as it is), into an empty database of the server, in one transaction.
int copyIn(const QString& file, const QString& registry);

// zepadmin copy-out REGISTRY FILE: one state of the server's registry into a
// new SQLite file.
int copyOut(const QString& registry, const QString& file);

}  // namespace zep::tools

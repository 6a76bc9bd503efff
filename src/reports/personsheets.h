#pragma once

#include "data/db.h"
#include "data/personset.h"
#include "reports/spreadsheet.h"

namespace zep::reports {

// The persons of a set as a spreadsheet, in the set's (Turkish name) order:
// name, numbers, birth, family, belt, club and how to reach them. Throws
// db::DbError.
Sheet personSheet(db::Connection& connection, const db::PersonSet& persons);

// The general list's columns for the same persons.
Sheet generalListSheet(db::Connection& connection, const db::PersonSet& persons);

}  // namespace zep::reports

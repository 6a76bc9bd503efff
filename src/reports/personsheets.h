#pragma once

#include "data/db.h"
#include "data/personset.h"
#include "reports/spreadsheet.h"

namespace zep::reports {

// The persons of a set as a spreadsheet, in the set's (Turkish name) order:
// name, numbers, birth, family, belt, club and how to reach them. The keys
// are read first and the rows a stretch at a time, each stretch reported to
// the progress; stopped there, the sheet is incomplete and *cancelled says
// so. Throws db::DbError.
Sheet personSheet(db::Connection& connection, const db::PersonSet& persons, const SheetProgress& progress = {},
                  bool* cancelled = nullptr);

// The general list's columns for the same persons.
Sheet generalListSheet(db::Connection& connection, const db::PersonSet& persons, const SheetProgress& progress = {},
                       bool* cancelled = nullptr);

}  // namespace zep::reports

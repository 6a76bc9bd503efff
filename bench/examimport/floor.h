#pragma once

#include <QString>

namespace zep::bench::examimport {

// The floor of the import: the same guaranteed work done on the bare engine
// (sqlite3's own interface, each statement prepared once), with nothing of
// the program's person record form. For every candidate of the package, in
// Turkish name order, one transaction over the registry, the result copy and
// the run's log (attached, as the import attaches them) holds its lookup,
// the checks that the numbers it gives or brings are nobody else's, the
// person's row, its belt and gym rows, the counters, the result copy's mark
// and the log's note; after the commit its photo, checked as a JPEG within
// the photo limit, goes into the photo folder without ever showing a part
// (a file made without a name and linked in whole). Before the loop the
// package is read from a private copy, checked whole, and copied to the
// result copy; after it the status list is written.
struct FloorRun {
    QString office;       // the registry (PLT.MDB)
    QString package;      // BG<key>.mdb, its photos beside it
    QString photoFolder;  // the registry's photo folder
    QString today;        // dd.mm.yyyy
    QString user;         // the office's user name
};

// Runs the floor; returns the number of candidates written.
int runFloor(const FloorRun& run);

}  // namespace zep::bench::examimport

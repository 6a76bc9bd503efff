#pragma once

#include <QString>

namespace zep::import {

// Where a package says it comes from, each place its own way: the club
// identity record inside it (its key), the number in its file name
// (BG<key>.mdb, and F<key>.zip for an archive), the federation club key of
// its federation link row (E3), and, for a package taken from the
// federation site's inbox, the club folder it was uploaded into
// (inbox/<federation club key>/<period>/).
struct PackageOrigin {
    qint64 identityKey = 0;    // Durum_Key of the package's club identity record
    QString databaseName;      // "BG200.mdb"
    QString chosenFile;        // the chosen file, absolute (the archive or the database)
    bool fromArchive = false;  // chosenFile is the archive F<key>.zip
    QString federationKey;     // E3 of the package's federation link row, as written
    QString inboxRoot;         // host folder of the site's inbox, or empty
};

// The refusal when these do not all name the club the office's registry
// found for the package (its Durum_Key and name), or an empty text. A
// value the package leaves out (no number in a file name, an empty E3, a
// file outside the inbox) names no club and refuses nothing.
QString originRefusal(const PackageOrigin& origin, qint64 officeClubKey, const QString& clubName,
                      const QString& region);

}  // namespace zep::import

#pragma once

#include <QDate>
#include <QString>

namespace zep::db {
class Connection;
}

namespace zep::tools {

// Fills a club database that has its reference rows with a demo federation
// office's registry: the demo club with the persons of the demo club database
// (addDemoClub), five of them promoted since, three registered here that the
// club does not have yet, and two more clubs with persons of their own. A club
// that merges the demo site's records file sees persons updated and added.
void addDemoOffice(db::Connection& c, const QDate& today);

// Gives the demo club (the first club of the demo office) a new site secret
// and returns it, for the demo club's installation; its digest is made with the
// key of the site's data folder.
QString issueDemoClubSecret(db::Connection& c, const QString& dataFolder);

// How many persons of the demo club the office has beyond the club's own, and how many it promoted.
inline constexpr int kDemoOfficeNewPersons = 3;
inline constexpr int kDemoOfficePromoted = 5;

}  // namespace zep::tools

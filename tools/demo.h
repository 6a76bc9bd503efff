#pragma once

#include <QDate>

namespace zep::db {
class Connection;
}

namespace zep::tools {

// Fills a club database that has its reference rows with the demo club: the
// club identity record and `persons` athletes with valid identity numbers.
void addDemoClub(db::Connection& c, int persons, const QDate& today);

}  // namespace zep::tools

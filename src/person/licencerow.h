#pragma once

#include "person/formstate.h"

namespace zep::db {
class Connection;
}

namespace zep::person {

// Writes the athlete licence row of a person from the licence dialog's answer,
// with a key from the detail counter, in the caller's transaction; empty texts
// are stored as empty text and empty dates as NULL. Returns the row's key.
qint64 insertLicenceRow(db::Connection& c, qint64 personKey, const PendingLicence& licence);

}  // namespace zep::person

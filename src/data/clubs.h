#pragma once

#include <QSqlRecord>
#include <QString>
#include <optional>

namespace zep::db {

class Connection;

// The two rows of C_UYELIKSURESI the program means when it speaks of "the
// federation" and of "the club". Read them here, never by position in a list
// ordered by name.

// Durum_Key of the federation link row.
inline constexpr qint64 kFederationLinkKey = 1;

// The federation link row (Durum_Key = 1): the exchange values with the
// federation (E2 access code, E3 club key, E4 records stamp) and the exam
// commission's registry numbers.
std::optional<QSqlRecord> federationLink(Connection& c, const QString& columns = QStringLiteral("*"));

// The club identity record: the first row with Durum_Key above 1 (club name
// Durum, region E1, contacts and address).
std::optional<QSqlRecord> clubIdentity(Connection& c, const QString& columns = QStringLiteral("*"));

}  // namespace zep::db

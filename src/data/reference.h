#pragma once

#include <QString>
#include <QStringList>

namespace zep::db {

class Connection;

// The rows a club database comes with: provinces, this edition's belts,
// branches with weight limits, kinds of person, grades and titles, the penalty
// entry of the tournaments, the federation link row and the counters.
void fillReference(Connection& c);

// The 81 provinces in plate-number order.
const QStringList& provinces();

// Adds a club row (Durum_Key from the club counter); returns its key.
qint64 addClub(Connection& c, const QString& name, const QString& region, const QString& authorisedPerson = {});

// Adds a program user with the given key (0: the next free Key_No); the
// password is stored as its hash. Returns the Key_No.
qint64 addUser(Connection& c, const QString& name, const QString& password, qint64 keyNo = 0);
// False when no user has that name.
bool setPassword(Connection& c, const QString& name, const QString& password);

// An identity number that passes the published checksum, made from nine digits
// (the first not 0).
QString identityNumberFrom(const QString& nineDigits);

}  // namespace zep::db

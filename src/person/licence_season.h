#pragma once

#include "person/formstate.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zep {
struct Context;
struct Edition;
namespace db {
class Connection;
}
}  // namespace zep

// Numbers the federation gives out: the registry number of a new person in
// club mode, the licence number and visa year that follow the licence rows,
// and the birth-date guard of sport code "052" before a branch is picked.
namespace zep::person {

// Club mode, first save of a new person, inside the save's transaction: the
// next number after C_SAYI.SonSicil, seven characters with leading zeros,
// into Vergi_Numarasi; SonSicil then takes the field's text. A SonSicil that
// is not a number is reported in an error box and gives no number; the save
// goes on. A number held already, in the registry or the recycle bin, is
// passed over. With `deferred` the box's text is added there instead, for
// the caller to show once its transaction has ended (no box holds the lock).
void automaticRegistryNumber(Context& ctx, db::Connection& c, FormState& s, QStringList* deferred = nullptr);

// The visa year written for a licence date: its year, or under sport code
// "052" from 01.10.2011 on the season ("2011-2012").
QString visaYearFor(const Edition& edition, const QDate& licenceDate);

// After licence rows of the shown person were stored or deleted: E26 and E67
// of the form follow the last F_LNC row (in Lnc_Key order); both become empty
// when there is none. Only the form changes; the next save stores them.
void licenceFromRows(const Edition& edition, db::Connection& c, FormState& s);

// Sport code "052", before a branch pick is applied: false (with its message)
// when the athlete kind is empty or the birth date does not read; otherwise
// the birth date is rewritten as dd.mm.yyyy. Always true for other codes.
bool birthDateGuard(Context& ctx, FormState& s);

}  // namespace zep::person

#pragma once

#include "person/formstate.h"

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

// The tests "Kaydet" makes before anything is written. They run in a fixed
// order; the first that fails shows its message, puts the focus on the field
// at fault (never in import mode) and stops the save. Three of them correct
// the form and go on: an athlete's empty weight becomes "0", a non-athlete's
// "Katılm Sayısı" goes back to "YARIŞMAYACAK", and the mobile phone is
// rewritten in its normal form. Last, a new person who shares a registered
// person's name, or mother's and father's names, and birth date is asked
// about ("Hayır" stops the save). Nothing is written to the database.
namespace zep::person {

bool checkPerson(Context& ctx, db::Connection& c, FormState& s, FormView& view);

// The caption of the belt field as shown: "Yeni Kuşağı" in region mode.
QString beltCaption(const Context& ctx);

// The mobile phone rule: the digits only, a leading 0 dropped, then exactly
// ten digits beginning with 5, written "0532 123 45 67". Empty when the
// number does not pass.
QString normalMobile(const QString& typed);

}  // namespace zep::person

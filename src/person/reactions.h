#pragma once

#include "person/formstate.h"

#include <QStringList>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

// The reactions of the person record form to a new belt, coach grade or
// referee grade, a picked club and a birth date left: each asks for the
// details in its entry dialog and records them as a detail row (at once for a
// saved person, pending for a new one).
namespace zep::person::reactions {

void beltChanged(Context& ctx, db::Connection& c, FormState& s, FormView& view);
void coachGradeChanged(Context& ctx, db::Connection& c, FormState& s, FormView& view);
void refereeGradeChanged(Context& ctx, db::Connection& c, FormState& s, FormView& view);

// The club picked in the club list (its key, name and region) while the
// licence tab is shown or not.
void clubPicked(Context& ctx, db::Connection& c, FormState& s, FormView& view, qint64 clubKey, const QString& clubName,
                const QString& clubRegion, bool licenceTabShown);

// Sport code "052": narrows the branch list by age; returns the branch names
// the form offers (empty when the list stays as it is).
QStringList birthDateLeft(Context& ctx, db::Connection& c, FormState& s, FormView& view);

}  // namespace zep::person::reactions

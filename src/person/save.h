#pragma once

#include "person/formstate.h"
#include "person/history.h"

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::person {

// Writes the person shown on the form (after the checks have passed): the
// person row, its counters, the summaries built from detail rows, a new
// person's pending detail rows and, in import mode, the imported belt and gym
// rows, all in one transaction; then the companion member row. On a database
// error nothing of the save stays, the form state is as it was before, and
// the error is shown; the result is then false.
bool savePerson(Context& ctx, db::Connection& c, FormState& s, FormView& view);

// The database work of a save alone, inside the caller's transaction, for a
// caller that saves several persons at once: the person row, its counters,
// summaries, detail rows and history (with the given source). Nothing is
// shown and the companion is not written (the caller notes and writes it, as
// savePerson does). Returns what changed. Throws DbError.
QList<FieldChange> writePerson(Context& ctx, db::Connection& c, FormState& s, const ChangeSource& source);
// The companion member of a person whose save has committed; a pending note
// (noted: notePendingMember wrote one) is cleared once it is written.
void companionFollows(Context& ctx, db::Connection& c, qint64 personKey, const QMap<QString, QString>& fields,
                      bool noted);

// Both together, as "Kaydet" runs them.
bool checkAndSave(Context& ctx, db::Connection& c, FormState& s, FormView& view);

// The person columns the form shows, in the order they are copied; the date
// columns are M1 to M9.
const QStringList& personTextColumns();
bool isDateColumn(const QString& column);

}  // namespace zep::person

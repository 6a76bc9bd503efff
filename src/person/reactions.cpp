#include "person/reactions.h"

#include "core/context.h"
#include "data/db.h"

namespace zep::person::reactions {

void beltChanged(Context&, db::Connection&, FormState&, FormView&) {}
void coachGradeChanged(Context&, db::Connection&, FormState&, FormView&) {}
void refereeGradeChanged(Context&, db::Connection&, FormState&, FormView&) {}
void clubPicked(Context&, db::Connection&, FormState&, FormView&, qint64, const QString&, const QString&, bool) {}
QStringList birthDateLeft(Context&, db::Connection&, FormState&, FormView&)
{
    return {};
}

}  // namespace zep::person::reactions

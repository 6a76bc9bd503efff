/*
 * Creates the detail grids with the form as owner, attaches them, then sets two form hooks whose
 * lambdas hold the grids' raw pointer, valid while the form lives.
 */
#include "person/ui/details/install.h"

#include "person/ui/details/detailgrids.h"
#include "person/ui/tmusterigiris2.h"

namespace zep::person::ui {

DetailGrids* installDetailGrids(Context& ctx, db::Connection& c, TMusteriGiris2& form)
{
    auto* grids = new DetailGrids(ctx, c, form.logic().state(), form.view(), &form);
    grids->attach(&form);
    form.onReloadGrid = [grids](const QString& table, qint64 personKey) { grids->show(table, personKey); };
    form.onAddStyle = [grids] { grids->addStyle(); };
    return grids;
}

}  // namespace zep::person::ui

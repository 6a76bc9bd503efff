#include "import/ui/install.h"

#include "core/context.h"
#include "import/importrun.h"
#include "person/ui/tmusterigiris2.h"
#include "reports/ui/imtrapor.h"

#include <QCoreApplication>

namespace zep::import::ui {

reports::TImtRapor* installImport(Context& ctx, db::Connection& c, person::TMusteriGiris2& form)
{
    auto* status = new reports::TImtRapor(ctx.prompts, &form);
    person::TMusteriGiris2* f = &form;
    // Closing the status window gives the form back to the user.
    QObject::connect(&status->report(), &reports::StatusReport::closed, f, [f] { f->setEnabled(true); });
    form.onImport = [&ctx, &c, f, status] {
        ImportRun run(ctx, c, f->logic(), status->report());
        run.onLoopStart = [f, status] {
            f->setEnabled(false);
            status->show();
            status->raise();
        };
        run.onProgress = [f] {
            f->refresh();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        run.run();
        f->refresh();
    };
    return status;
}

}  // namespace zep::import::ui

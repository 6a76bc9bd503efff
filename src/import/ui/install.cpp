#include "import/ui/install.h"

#include "core/context.h"
#include "import/importrun.h"
#include "person/ui/tmusterigiris2.h"
#include "reports/ui/imtrapor.h"

#include <QCoreApplication>
#include <QWidget>

namespace zep::import::ui {

namespace {

// The form's own controls, not the windows it owns: the status window is one
// of them and must take input while the form is disabled.
void setFormEnabled(QWidget* form, bool on)
{
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            w->setEnabled(on);
}

}  // namespace

reports::TImtRapor* installImport(Context& ctx, db::Connection& c, person::TMusteriGiris2& form)
{
    auto* status = new reports::TImtRapor(ctx.prompts, &form);
    person::TMusteriGiris2* f = &form;
    // Closing the status window gives the form back to the user.
    QObject::connect(&status->report(), &reports::StatusReport::closed, f, [f] { setFormEnabled(f, true); });
    form.onImport = [&ctx, &c, f, status] {
        ImportRun run(ctx, c, f->logic(), status->report());
        run.onLoopStart = [f, status] {
            setFormEnabled(f, false);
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

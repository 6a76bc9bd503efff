/*
 * Runs start-up steps whose results stay in process-wide library state, so nothing is handed back.
 */
#include "app/warmup.h"

#include "core/startuptrace.h"

#include <fontconfig/fontconfig.h>

#ifdef ZEP_HAVE_DBUS
#include <QDBusConnection>
#endif

namespace zep::app {

WarmUp::WarmUp(void (*step)()) : thread_(step) {}

WarmUp::~WarmUp()
{
    // Blocks until the step returns; destroying a still joinable std::thread would terminate the
    // program.
    thread_.join();
}

void loadFontConfiguration()
{
    FcInit();
    startupMark("font configuration loaded");
}

void connectSessionBus()
{
#ifdef ZEP_HAVE_DBUS
    QDBusConnection::sessionBus();
    startupMark("session bus asked");
#endif
}

}  // namespace zep::app

#include "app/warmup.h"

#include "core/startuptrace.h"

#include <fontconfig/fontconfig.h>

#ifdef ZEP_HAVE_DBUS
#include <QDBusConnection>
#endif

namespace zep::app {

FontWarmUp::FontWarmUp()
    : thread_([] {
          FcInit();
          startupMark("font configuration loaded");
      })
{}

FontWarmUp::~FontWarmUp()
{
    thread_.join();
}

SessionBusWarmUp::SessionBusWarmUp()
{
#ifdef ZEP_HAVE_DBUS
    thread_ = std::thread([] {
        QDBusConnection::sessionBus();
        startupMark("session bus asked");
    });
#endif
}

SessionBusWarmUp::~SessionBusWarmUp()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace zep::app

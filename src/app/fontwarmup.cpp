/*
 * Loads fontconfig on a thread begun by the constructor; the destructor blocks until that load
 * ends.
 */
#include "app/fontwarmup.h"

#include "core/startuptrace.h"

#include <fontconfig/fontconfig.h>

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

}  // namespace zep::app

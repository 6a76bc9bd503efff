/*
 * Maps the installed program's fixed path to the host and compares canonical paths; a file that
 * does not exist has an empty one and never matches.
 */
#include "app/programfile.h"

#include "core/paths.h"

#include <QFileInfo>

namespace zep::app {

bool runsFromProgramFile(const QString& runningBinary, const Volumes& volumes)
{
    const QString installed = toHost(fixed::kProgramFile, volumes);
    if (installed.isEmpty())
        return false;
    const QString a = QFileInfo(runningBinary).canonicalFilePath();
    const QString b = QFileInfo(installed).canonicalFilePath();
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace zep::app

#pragma once

#include <QString>

namespace zep {
class Volumes;
}

namespace zep::app {

// The program works only as its installed program file C:\CO\TRN_PROG\ZEP.EXE:
// true when the running binary is that file. Both are compared by their
// canonical paths (links resolved) without regard to case.
bool runsFromProgramFile(const QString& runningBinary, const Volumes& volumes);

}  // namespace zep::app

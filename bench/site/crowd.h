#pragma once

#include <QtGlobal>

namespace zep::bench::sitebench {

// The crowd in a process of its own (so that the process that times the fetches is not slowed by it): it
// connects, says "ready N" on its standard output once 95% are connected, and ends when its input closes or after
// two minutes, saying "reconnects N".
int crowdMain(quint16 port, int total, int addresses);

}  // namespace zep::bench::sitebench

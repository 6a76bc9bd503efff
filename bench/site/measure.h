#pragma once

#include <QString>
#include <vector>

// What the bench reads of a process and of the machine, and the figures it makes of them.
namespace zep::bench::sitebench {

// The resident memory of a process, in KiB (-1 when it cannot be read).
qint64 rssKiB(qint64 pid);
// The CPU time (user and system, all threads) a process has used, in seconds.
double cpuSeconds(qint64 pid);

struct Stat {
    double min = 0, median = 0, max = 0;
};

Stat statOf(std::vector<double> v);
QString loadLine();
qint64 linesOf(const QString& path);

}  // namespace zep::bench::sitebench

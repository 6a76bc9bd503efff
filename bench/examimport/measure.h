#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// Timing of one run: wall time and the process's CPU time, in milliseconds.
namespace zep::bench {

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

inline double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template <typename F>
Timing timed(F f)
{
    QElapsedTimer wall;
    const double cpu0 = processCpuMs();
    wall.start();
    f();
    return Timing{double(wall.nsecsElapsed()) / 1e6, processCpuMs() - cpu0};
}

// Minimum, median and maximum of a list of figures.
struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return Spread{v.front(), median, v.back()};
}

// The machine's load as uptime says it.
inline void printLoad(const char* when)
{
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = -1;
        std::fclose(f);
    }
    std::printf("   load average (%s): %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

}  // namespace zep::bench

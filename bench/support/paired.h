#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Two ways of doing the same work measured side by side: the program and its
// baseline run in turn (which goes first alternates from round to round), so
// that a moment of load on the machine falls on both alike. Each run is timed
// on the wall clock and in CPU time: that of every thread of this process and
// of the child processes it waited for meanwhile. The ratios are taken run by
// run (the program's run over the baseline's run of the same round) and shown
// as their minimum, median and maximum.
namespace zep::bench {

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

inline double processCpuMs()
{
    double ms = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        ms += (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    return ms;
}

inline double wallClockMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

template <typename F>
Cost cost(F&& f)
{
    const double c0 = processCpuMs();
    const double w0 = wallClockMs();
    f();
    return {wallClockMs() - w0, processCpuMs() - c0};
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    // An even count takes the mean of the two middle runs.
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {v.front(), median, v.back()};
}

struct Paired {
    std::vector<Cost> a, b;

    std::vector<double> of(const std::vector<Cost>& side, bool cpu) const
    {
        std::vector<double> v;
        for (const Cost& c : side)
            v.push_back(cpu ? c.cpuMs : c.wallMs);
        return v;
    }
    // Run by run: a over b.
    Spread ratio(bool cpu) const
    {
        std::vector<double> r;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const double base = cpu ? b[i].cpuMs : b[i].wallMs;
            r.push_back(base > 0 ? (cpu ? a[i].cpuMs : a[i].wallMs) / base : 0);
        }
        return spread(r);
    }
    Spread times(bool ofA, bool cpu) const { return spread(of(ofA ? a : b, cpu)); }
};

// Runs a and b each `runs` times in turn; check(i) runs after both sides of
// round i (for instance to compare what they made) and is not timed.
template <typename A, typename B, typename Check>
Paired interleaved(int runs, A&& a, B&& b, Check&& check)
{
    Paired p;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            p.a.push_back(cost(a));
            p.b.push_back(cost(b));
        } else {
            p.b.push_back(cost(b));
            p.a.push_back(cost(a));
        }
        check(i);
    }
    return p;
}

template <typename A, typename B>
Paired interleaved(int runs, A&& a, B&& b)
{
    return interleaved(runs, a, b, [](int) {});
}

// The machine's load as the kernel gives it, and how many cores this process may use.
inline void printLoad(const char* when)
{
    double l1 = 0, l5 = 0, l15 = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &l1, &l5, &l15) != 3)
            l1 = l5 = l15 = 0;
        std::fclose(f);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
    std::printf("machine %s: load %.2f %.2f %.2f, this process on %d of %ld cores\n", when, l1, l5, l15, cores,
                sysconf(_SC_NPROCESSORS_ONLN));
}

// The program's and the baseline's times and their ratio: min, median, max.
inline void printPaired(const char* what, const Paired& p, const char* aName, const char* bName, bool withCpu = true)
{
    std::printf("%s, %zu interleaved runs each (min / median / max):\n", what, p.a.size());
    for (const bool cpu : {false, true}) {
        if (cpu && !withCpu)
            continue;
        const Spread x = p.times(true, cpu), y = p.times(false, cpu), r = p.ratio(cpu);
        std::printf("  %-4s %-28s %10.1f %10.1f %10.1f ms\n", cpu ? "CPU" : "wall", aName, x.min, x.median, x.max);
        std::printf("  %-4s %-28s %10.1f %10.1f %10.1f ms\n", "", bName, y.min, y.median, y.max);
        std::printf("  %-4s %-28s %10.2f %10.2f %10.2f\n", "", "ratio", r.min, r.median, r.max);
    }
}

// The line a goal is judged by.
inline void printGoal(const char* what, double value, double limit)
{
    std::printf("GOAL %s: %.2f (goal %.2f or less): %s\n", what, value, limit, value <= limit ? "met" : "NOT met");
}

}  // namespace zep::bench

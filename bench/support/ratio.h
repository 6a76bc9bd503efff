#pragma once

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

// A program's figure beside its baseline, measured in the same run: the two
// alternate (and which goes first alternates too), so a moment of load on the
// shared machine falls on both alike, and the ratio of each pair of runs is
// kept, in wall time and in CPU time. What a bench prints is the spread of
// those ratios (min, median, max), not one lucky pair.
namespace zep::bench {

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// The CPU time of the whole process (every thread), in milliseconds.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Comparison {
    Spread programWall, baselineWall;  // ms, one run
    Spread programCpu, baselineCpu;    // ms, one run
    Spread wall, cpu;                  // program / baseline, pair by pair
    int runs = 0;
    int batch = 1;  // runs of each side timed together in one sample
};

// Runs program and baseline `runs` times each, interleaved. A side that takes
// well under a millisecond is timed in batches (the same number for both), so
// that the clocks' granularity and a single interruption weigh little.
template <typename Program, typename Baseline>
Comparison compare(int runs, Program program, Baseline baseline, double sampleMs = 2.0)
{
    Comparison out;
    out.runs = runs;
    {
        QElapsedTimer t;
        t.start();
        program();
        baseline();
        const double once = double(t.nsecsElapsed()) / 2e6;
        out.batch = once >= sampleMs ? 1 : int(std::ceil(sampleMs / std::max(once, 1e-3)));
    }
    std::vector<double> pw, bw, pc, bc, rw, rc;
    auto time = [&](auto& f, std::vector<double>& wall, std::vector<double>& cpu) {
        QElapsedTimer t;
        const double c0 = processCpuMs();
        t.start();
        for (int i = 0; i < out.batch; ++i)
            f();
        wall.push_back(double(t.nsecsElapsed()) / 1e6 / out.batch);
        cpu.push_back((processCpuMs() - c0) / out.batch);
    };
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            time(program, pw, pc);
            time(baseline, bw, bc);
        } else {
            time(baseline, bw, bc);
            time(program, pw, pc);
        }
        rw.push_back(pw.back() / std::max(bw.back(), 1e-9));
        rc.push_back(pc.back() / std::max(bc.back(), 1e-9));
    }
    out.programWall = spreadOf(pw);
    out.baselineWall = spreadOf(bw);
    out.programCpu = spreadOf(pc);
    out.baselineCpu = spreadOf(bc);
    out.wall = spreadOf(rw);
    out.cpu = spreadOf(rc);
    return out;
}

// "wall 0.21/0.18 ms = 1.15 [1.02 1.31]  cpu 0.20/0.17 ms = 1.14 [1.01 1.30]":
// the medians of one run, and the ratio's median [min max].
inline void printComparison(const Comparison& c)
{
    std::printf("wall %7.2f/%7.2f ms = %5.2f [%5.2f %5.2f]  cpu %7.2f/%7.2f ms = %5.2f [%5.2f %5.2f]",
                c.programWall.median, c.baselineWall.median, c.wall.median, c.wall.min, c.wall.max, c.programCpu.median,
                c.baselineCpu.median, c.cpu.median, c.cpu.min, c.cpu.max);
}

// The machine's load, to print beside the figures.
inline void printLoad(const char* when)
{
    QFile f(QStringLiteral("/proc/loadavg"));
    QByteArray load = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("unknown");
    std::printf("load %s: %s\n", when, load.constData());
}

// The goal's line: the worst of the medians against the goal, in both clocks.
inline void printGoal(const char* what, double worstWall, double worstCpu, double goal)
{
    const bool met = worstWall <= goal && worstCpu <= goal;
    std::printf("   goal: %s <= %.2f of the baseline (median ratio, wall and CPU): worst wall %.2f, cpu %.2f: %s\n",
                what, goal, worstWall, worstCpu, met ? "met" : "NOT MET");
}

}  // namespace zep::bench

/*
 * Prints timed start-up marks to standard error; the switch and the time origin sit in one
 * function-local static, filled from the environment by the first mark.
 */
#include "core/startuptrace.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zep {

namespace {

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct Trace {
    bool on = false;
    long long origin = -1;
    Trace()
    {
        const char* v = std::getenv("ZEP_STARTUP_TRACE");
        if (!v || !*v)
            return;
        on = true;
        char* end = nullptr;
        const long long n = std::strtoll(v, &end, 10);
        // A value of 1, or one with trailing text such as "5x", turns tracing on but leaves origin
        // at -1 for the first mark to set.
        if (end && *end == '\0' && n > 1)
            origin = n;
    }
};

Trace& trace()
{
    static Trace t;
    return t;
}

}  // namespace

void startupMark(const char* what)
{
    Trace& t = trace();
    if (!t.on)
        return;
    const long long now = nowNs();
    if (t.origin < 0)
        t.origin = now;
    // The page faults so far count too: on a virtual machine each costs microseconds.
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    // 1,500,000 ns prints as 1.50.
    std::fprintf(stderr, "zep-trace %8.2f %s (%ld page faults)\n", double(now - t.origin) / 1e6, what,
                 use.ru_minflt + use.ru_majflt);
}

}  // namespace zep

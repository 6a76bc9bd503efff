// Start-up to the login window, against an empty Qt Widgets window: both are
// started as processes, several runs each in turn, and timed from the start of
// the process to the X server's map event of the window with the wanted title
// (an X client listening on the root window, so nothing is polled); the CPU
// time a process took until then is its own and its threads' (read when it
// is reaped). A bare login-like dialog that loads the program's libraries
// (loginfloor.cpp) is timed beside them: what no login window can go below on
// this machine. Every run must map its window with its title, or the bench
// fails. The ratios are taken round by round (the runs of one round against
// each other) and shown as min, median and max.
// Usage (needs an X display, for instance under xvfb-run -a):
//   bench_startup [runs]
// With BENCH_STARTUP_TRACE=1 the program's start-up marks (ZEP_STARTUP_TRACE) and
// the moment of the map are printed to standard error, counted from the fork.

#include "support/paired.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

using namespace zep;

namespace {

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

class Watcher {
public:
    Watcher()
    {
        x_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x_)) {
            std::fprintf(stderr, "no X display (run under xvfb-run -a)\n");
            std::exit(2);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
        netName_ = atom(x_, "_NET_WM_NAME");
        utf8_ = atom(x_, "UTF8_STRING");
        xcb_flush(x_);
    }
    ~Watcher() { xcb_disconnect(x_); }

    QString title(xcb_window_t w)
    {
        for (auto [prop, type] :
             {std::pair{netName_, utf8_}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
            xcb_get_property_reply_t* r =
                xcb_get_property_reply(x_, xcb_get_property(x_, 0, w, prop, type, 0, 1024), nullptr);
            QString t;
            if (r && xcb_get_property_value_length(r) > 0)
                t = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)),
                                      xcb_get_property_value_length(r));
            free(r);
            if (!t.isEmpty())
                return t;
        }
        return {};
    }

    struct Run {
        double mappedMs = -1;  // until a window with the title was mapped; -1 on a time-out
        double cpuMs = 0;      // of the process until it was stopped
    };

    // Starts the program and waits for a window whose title contains the
    // text, then stops the program.
    Run run(const QString& program, const QStringList& args, const QStringList& env, const QString& wanted)
    {
        drain();
        QElapsedTimer timer;
        timer.start();
        const bool traced = qEnvironmentVariableIsSet("BENCH_STARTUP_TRACE");
        timespec forkedAt{};
        clock_gettime(CLOCK_MONOTONIC, &forkedAt);
        const pid_t pid = fork();
        if (pid == 0) {
            for (const QString& e : env)
                putenv(strdup(e.toLocal8Bit().constData()));
            if (traced) {
                // The program's marks count from this process's start (see core/startuptrace.h).
                const QByteArray origin = "ZEP_STARTUP_TRACE=" +
                                          QByteArray::number(qint64(forkedAt.tv_sec) * 1000000000LL + forkedAt.tv_nsec);
                putenv(strdup(origin.constData()));
            }
            std::vector<QByteArray> bytes{program.toLocal8Bit()};
            for (const QString& a : args)
                bytes.push_back(a.toLocal8Bit());
            std::vector<char*> argv;
            for (QByteArray& b : bytes)
                argv.push_back(b.data());
            argv.push_back(nullptr);
            // Quiet children: their warnings are not the benchmark's (unless their marks are wanted).
            if (!traced && !freopen("/dev/null", "w", stderr))
                _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        double found = -1;
        std::set<xcb_window_t> mapped;
        const int fd = xcb_get_file_descriptor(x_);
        while (found < 0 && timer.elapsed() < 30000) {
            xcb_generic_event_t* ev = xcb_poll_for_event(x_);
            if (!ev) {
                pollfd p{fd, POLLIN, 0};
                poll(&p, 1, 100);
                continue;
            }
            const uint8_t type = ev->response_type & 0x7f;
            xcb_window_t w = XCB_WINDOW_NONE;
            if (type == XCB_MAP_NOTIFY) {
                w = reinterpret_cast<xcb_map_notify_event_t*>(ev)->window;
                mapped.insert(w);
                // A title set after the map still counts at the moment it is set.
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(x_, w, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(x_);
            } else if (type == XCB_PROPERTY_NOTIFY) {
                w = reinterpret_cast<xcb_property_notify_event_t*>(ev)->window;
                if (!mapped.count(w))
                    w = XCB_WINDOW_NONE;
            }
            const double at = double(timer.nsecsElapsed()) / 1e6;
            free(ev);
            if (w != XCB_WINDOW_NONE && title(w).contains(wanted))
                found = at;
        }
        if (traced)
            std::fprintf(stderr, "zep-trace %8.2f mapped (%s)\n", found, qPrintable(wanted));
        kill(pid, SIGKILL);
        int status = 0;
        rusage used{};
        wait4(pid, &status, 0, &used);
        const double cpu =
            (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
        return {found, cpu};
    }

private:
    void drain()
    {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(x_))
            free(ev);
    }

    xcb_connection_t* x_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t netName_ = 0;
    xcb_atom_t utf8_ = 0;
};

// Round by round: a over b.
bench::Spread ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    return bench::spread(r);
}

bool runCommand(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A program folder as an installation has it: ZEP.EXE, the demo club
// database and a site setting that points at a closed local port. Returns
// the root of drive C, or an empty string.
QString install(const QString& root, const QString& binary)
{
    const QString folder = root + QStringLiteral("/C/CO/TRN_PROG");
    QDir().mkpath(folder);
    const QString exe = folder + QStringLiteral("/ZEP.EXE");
    if (!QFile::copy(binary, exe) || !QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner)) {
        std::fprintf(stderr, "cannot install %s into %s\n", qPrintable(binary), qPrintable(folder));
        return {};
    }
    if (!runCommand(QStringLiteral(ZEP_ADMIN), {QStringLiteral("demo"), folder + QStringLiteral("/PLT.MDB"),
                                                QStringLiteral("YÖNETİCİ"), QStringLiteral("1234")})) {
        std::fprintf(stderr, "cannot create the demo database\n");
        return {};
    }
    QFile ini(folder + QStringLiteral("/ZEP.INI"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[site]\n049=http://127.0.0.1:9\n") < 0)
        return {};
    return root + QStringLiteral("/C");
}

}  // namespace

// Usage: bench_startup [runs] [other program binaries to compare, e.g. an earlier build]
int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QStringList binaries{QStringLiteral(ZEP_BINARY)};
    for (int i = 2; i < argc; ++i)
        binaries.append(QString::fromLocal8Bit(argv[i]));

    QTemporaryDir tmp;
    struct Program {
        QString binary, exe;
        QStringList env;
        std::vector<double> times, cpu;
    };
    std::vector<Program> programs;
    for (int i = 0; i < binaries.size(); ++i) {
        const QString root = tmp.path() + QStringLiteral("/p%1").arg(i);
        const QString c = install(root, binaries[i]);
        if (c.isEmpty())
            return 1;
        programs.push_back({binaries[i],
                            c + QStringLiteral("/CO/TRN_PROG/ZEP.EXE"),
                            {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("ZEP_ROOT=") + c,
                             QStringLiteral("HOME=") + root, QStringLiteral("XDG_CONFIG_HOME=") + root},
                            {},
                            {}});
    }
    const QStringList emptyEnv{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("HOME=") + tmp.path(),
                               QStringLiteral("XDG_CONFIG_HOME=") + tmp.path()};
    Watcher watcher;
    std::vector<double> empty, emptyCpu;
    std::vector<double> floor, floorCpu;
    // One run of each to warm the file cache, not counted.
    for (const Program& p : programs)
        watcher.run(p.exe, {}, p.env, QStringLiteral("Programa Giriş"));
    watcher.run(QStringLiteral(EMPTY_WINDOW_BINARY), {}, emptyEnv, QStringLiteral("bos pencere"));
    watcher.run(QStringLiteral(LOGIN_FLOOR_BINARY), {}, emptyEnv, QStringLiteral("taban giriş"));
    bench::printLoad("at the start");
    // Taken in turn, so that the load of the machine falls on all alike; which goes first turns round.
    for (int i = 0; i < runs; ++i) {
        auto runProgram = [&](Program& p) {
            const Watcher::Run t = watcher.run(p.exe, {}, p.env, QStringLiteral("Programa Giriş"));
            if (t.mappedMs < 0) {
                std::fprintf(stderr, "the login window did not appear within 30 s\n");
                std::exit(1);
            }
            p.times.push_back(t.mappedMs);
            p.cpu.push_back(t.cpuMs);
        };
        auto runEmpty = [&] {
            const Watcher::Run e =
                watcher.run(QStringLiteral(EMPTY_WINDOW_BINARY), {}, emptyEnv, QStringLiteral("bos pencere"));
            if (e.mappedMs < 0) {
                std::fprintf(stderr, "the empty window did not appear within 30 s\n");
                std::exit(1);
            }
            empty.push_back(e.mappedMs);
            emptyCpu.push_back(e.cpuMs);
        };
        auto runFloor = [&] {
            const Watcher::Run f =
                watcher.run(QStringLiteral(LOGIN_FLOOR_BINARY), {}, emptyEnv, QStringLiteral("taban giriş"));
            if (f.mappedMs < 0) {
                std::fprintf(stderr, "the bare login dialog did not appear within 30 s\n");
                std::exit(1);
            }
            floor.push_back(f.mappedMs);
            floorCpu.push_back(f.cpuMs);
        };
        if (i % 2 == 0) {
            for (Program& p : programs)
                runProgram(p);
            runEmpty();
            runFloor();
        } else {
            runFloor();
            runEmpty();
            for (Program& p : programs)
                runProgram(p);
        }
    }
    std::printf("start-up to the window being mapped, %d runs each (min / median / max)\n", runs);
    std::printf("   %-40s %8s %8s %8s   %8s %8s %8s\n", "", "wall ms", "", "", "CPU ms", "", "");
    auto line = [](const char* name, const std::vector<double>& wall, const std::vector<double>& cpu) {
        const bench::Spread w = bench::spread(wall), c = bench::spread(cpu);
        std::printf("   %-40s %8.1f %8.1f %8.1f   %8.1f %8.1f %8.1f\n", name, w.min, w.median, w.max, c.min, c.median,
                    c.max);
    };
    for (const Program& p : programs) {
        const QString name = p.binary == QStringLiteral(ZEP_BINARY)
                                 ? QStringLiteral("login window (this build)")
                                 : QStringLiteral("login window (") + QFileInfo(p.binary).fileName() + u')';
        line(qPrintable(name), p.times, p.cpu);
    }
    line("bare login dialog, program's libraries", floor, floorCpu);
    line("empty Qt Widgets window", empty, emptyCpu);
    std::printf("   ratios, round by round (min / median / max):\n");
    for (const Program& p : programs) {
        const bench::Spread w = ratios(p.times, empty), c = ratios(p.cpu, emptyCpu);
        const bench::Spread wf = ratios(p.times, floor), cf = ratios(p.cpu, floorCpu);
        std::printf("   %-40s wall %5.2f %5.2f %5.2f   CPU %5.2f %5.2f %5.2f\n",
                    qPrintable(QFileInfo(p.binary).fileName() + QStringLiteral(" / empty window")), w.min, w.median,
                    w.max, c.min, c.median, c.max);
        std::printf("   %-40s wall %5.2f %5.2f %5.2f   CPU %5.2f %5.2f %5.2f\n",
                    qPrintable(QFileInfo(p.binary).fileName() + QStringLiteral(" / bare login dialog")), wf.min,
                    wf.median, wf.max, cf.min, cf.median, cf.max);
    }
    bench::printLoad("at the end");
    const double goal = ratios(programs.front().times, empty).median;
    std::printf(
        "GOAL start-up to the login window, median wall ratio to the empty window: %.2f (goal 1.50 or less): %s\n",
        goal, goal <= 1.5 ? "met" : "NOT met");
    return 0;
}

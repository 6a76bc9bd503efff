// What the open check of a club database costs, as the login runs it before
// anything is written: the header, the comparison with the program's own
// schema, the engine's quick check and the check of every index against its
// table, in one read transaction. Measured on a generated registry against the
// engine's bare quick check of the same file (a connection of its own opened,
// "PRAGMA quick_check", closed), the two interleaved, in CPU time and in wall
// time, pinned to one core and then free on all. The goal is judged by the
// median ratio on one core: at most 1.5 in CPU and in wall time. The note of a
// clean check (which lets an unchanged file skip the pages) is removed before
// every run of the program's check, so each run reads the file through; the
// cost of a trusted opening is printed beside, for information.
// Usage: bench_opencheck [persons] [folder] [runs]

#include "data/db.h"
#include "data/filecheck.h"
#include "data/schema.h"
#include "support/bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

using namespace zep;

namespace {

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallNow()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The engine's own quick check through the bare API, on a connection of its
// own: the floor the open check is held against. Same file, same answer.
bool bareQuickCheck(const QString& path)
{
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        ok = st && sqlite3_step(st) == SQLITE_ROW &&
             qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}

struct Sample {
    double cpu = 0;
    double wall = 0;
};

template <typename F>
Sample measure(F&& f)
{
    const double c = cpuNow();
    const double w = wallNow();
    f();
    return Sample{cpuNow() - c, wallNow() - w};
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return Spread{v.front(), v[v.size() / 2], v.back()};
}

void printRow(const char* what, const Spread& s, const char* unit)
{
    std::printf("  %-34s %8.2f %8.2f %8.2f %s\n", what, s.min, s.median, s.max, unit);
}

bool pin(bool oneCore)
{
#ifdef __linux__
    static cpu_set_t all;
    static bool saved = false;
    if (!saved) {
        sched_getaffinity(0, sizeof all, &all);
        saved = true;
    }
    if (!oneCore)
        return sched_setaffinity(0, sizeof all, &all) == 0;
    // The first core the process may run on.
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &all)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(i, &one);
            return sched_setaffinity(0, sizeof one, &one) == 0;
        }
#else
    (void)oneCore;
#endif
    return false;
}

// One round: the program's check and the bare quick check, alternately
// first; the ratios are taken run by run, so that a moment of load falls on
// both of a pair.
bool round(const QString& file, int runs, bool oneCore, bool& goalMet)
{
    const bool pinned = pin(oneCore);
    const QString note = file + QStringLiteral(".denetim");
    std::vector<double> checkCpu, checkWall, quickCpu, quickWall, cpuRatio, wallRatio;
    bool same = true;
    for (int i = 0; i < runs; ++i) {
        Sample program;
        Sample bare;
        auto runProgram = [&] {
            QFile::remove(note);
            program = measure([&] { same = bool(db::checkDatabaseFile(file)) && same; });
        };
        auto runBare = [&] { bare = measure([&] { same = bareQuickCheck(file) && same; }); };
        if (i % 2 == 0) {
            runProgram();
            runBare();
        } else {
            runBare();
            runProgram();
        }
        checkCpu.push_back(program.cpu);
        checkWall.push_back(program.wall);
        quickCpu.push_back(bare.cpu);
        quickWall.push_back(bare.wall);
        cpuRatio.push_back(program.cpu / bare.cpu);
        wallRatio.push_back(program.wall / bare.wall);
    }
    if (!same) {
        std::fprintf(stderr, "the file did not pass one of the checks\n");
        return false;
    }
    std::printf("%s (%d interleaved runs)%s          min   median      max\n", oneCore ? "one core" : "all cores", runs,
                pinned ? "" : " [affinity not set]");
    printRow("open check, CPU", spread(checkCpu), "ms");
    printRow("bare quick_check, CPU", spread(quickCpu), "ms");
    printRow("open check, wall", spread(checkWall), "ms");
    printRow("bare quick_check, wall", spread(quickWall), "ms");
    const Spread c = spread(cpuRatio);
    const Spread w = spread(wallRatio);
    printRow("ratio to quick_check, CPU", c, "x");
    printRow("ratio to quick_check, wall", w, "x");
    if (oneCore) {
        goalMet = c.median <= 1.5 && w.median <= 1.5;
        std::printf("GOAL (median on one core, CPU and wall, at most 1.5 x quick_check): CPU %.2f x, wall %.2f x: %s\n",
                    c.median, w.median, goalMet ? "met" : "NOT met");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    const int runs = argc > 3 ? std::max(3, std::atoi(argv[3])) : 11;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("PLT.MDB"));
    if (!QFileInfo::exists(file)) {
        auto c = db::Connection::open(file, db::OpenMode::Create);
        db::schema::ensureClub(*c);
        bench::generatePersons(*c, persons);
    }
    std::printf("club database: %d persons, %.1f MB\n", persons, double(QFileInfo(file).size()) / (1 << 20));
    // Both read the file from the system's cache: one run of each first.
    if (!db::checkDatabaseFile(file) || !bareQuickCheck(file)) {
        std::fprintf(stderr, "the file did not pass its check\n");
        return 1;
    }

    bool goalMet = false;
    bool unused = false;
    if (!round(file, runs, true, goalMet) || !round(file, runs, false, unused))
        return 1;

    // An opening of a file that passed before and has not changed since.
    db::checkDatabaseFile(file);
    std::vector<double> trusted;
    for (int i = 0; i < runs; ++i)
        trusted.push_back(measure([&] { db::checkDatabaseFile(file); }).wall);
    std::printf("for information: an unchanged file that passed before (note kept), wall\n");
    printRow("open check, trusted", spread(trusted), "ms");
    return 0;
}

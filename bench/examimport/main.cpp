// The exam import at the federation office against its floor. A package of
// candidates (half of them promoted persons the registry knows by their
// registry numbers, half new white belts, each with a JPEG photo) is
// imported into a generated registry of 100,000 persons, and the same work
// is done by the floor (floor.h: the bare engine, the same guarantee). The
// two alternate run by run (which goes first alternates too) on fresh copies
// of the registry; every pair's ratio is taken, in wall time and in the
// process's CPU time, and their minimum, median and maximum are printed with
// the goal's line. The first run of each size checks that the import and the
// floor end in the same registry, result copy, run log and photo folder.
// Sizes: 500 candidates and 3,000; the second shows whether the cost per
// candidate stays as it is.
// Usage: bench_examimport [candidates] [folder] [runs] [persons]
// (pin it to a core: taskset -c N bench_examimport)

#include "floor.h"
#include "measure.h"
#include "world.h"

#include "core/context.h"
#include "data/db.h"
#include "import/importrun.h"
#include "person/personform.h"
#include "reports/status.h"
#include "support/bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace zep;
using namespace zep::bench;
using namespace zep::bench::examimport;

namespace {

// Answers the file dialog with the package and every question with "Evet";
// messages go to the silent prompts.
class ImportPrompts final : public Prompts {
public:
    QString package;
    void message(MessageKind kind, const QString& text) override
    {
        if (kind != MessageKind::Plain || !text.startsWith(QStringLiteral("İşlem Tamamlandı")))
            silent_.message(kind, text);
    }
    bool confirm(const Question&) override { return true; }
    QString openFileName(const FileRequest&) override { return package; }
    QString saveFileName(const FileRequest&) override { return {}; }
    bool openWithSystem(const QString&) override { return true; }
    GradeAnswer gradeEntry(const GradeRequest& r) override { return silent_.gradeEntry(r); }
    LicenceAnswer licenceEntry(const LicenceRequest& r) override { return silent_.licenceEntry(r); }
    std::optional<QString> titleEntry(TitleDialog w) override { return silent_.titleEntry(w); }

private:
    bench::SilentPrompts silent_;
};

// One import as the office runs it, on the registry of a run folder.
int runImport(const QString& root, const QString& office, const QString& package)
{
    auto c = db::Connection::open(office);
    ImportPrompts prompts;
    prompts.package = package;
    FixedClock day(QDateTime(QDate(2026, 12, 21), QTime(10, 30)));
    Edition edition;
    edition.regionMode = false;
    Session session;
    session.userName = kUser;
    Volumes volumes;
    volumes.set(u'C', root + QStringLiteral("/C"));
    Settings user(root + QStringLiteral("/user.ini"));
    Settings install(root + QStringLiteral("/C/CO/TRN_PROG/ZEP.INI"));
    Context ctx{prompts, day, edition, session, volumes, user, install};
    person::FormView view;
    person::PersonForm form(ctx, *c, view);
    reports::StatusReport status(prompts);
    import::ImportRun run(ctx, *c, form, status);
    run.run();
    int written = 0;
    for (const reports::StatusLine& l : status.lines())
        if (l.colour == reports::StatusColour::DarkGreen)
            ++written;
    return written;
}

struct Side {
    QString root;     // its program folder
    QString package;  // its own copy of the package (its result copy goes beside it)
    QString office;
};

// The package's folder copied for one side, so that each has its own result copy.
QString copyPackage(const QString& mdb, const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QDir from = QFileInfo(mdb).absoluteDir();
    for (const QString& name : from.entryList(QDir::Files))
        QFile::copy(from.filePath(name), QDir(folder).filePath(name));
    return QDir(folder).filePath(QFileInfo(mdb).fileName());
}

bool sameEnd(const Side& program, const Side& floor)
{
    const QString programFolder = QFileInfo(program.office).absolutePath();
    const QString floorFolder = QFileInfo(floor.office).absolutePath();
    qint64 d = differences(program.office, floor.office, QStringLiteral("registry"));
    d += differences(QFileInfo(program.package).absolutePath() + QStringLiteral("/fed.mdb"),
                     QFileInfo(floor.package).absolutePath() + QStringLiteral("/fed.mdb"), QStringLiteral("result"));
    d += differences(programFolder + QStringLiteral("/Aktarim.mdb"), floorFolder + QStringLiteral("/Aktarim.mdb"),
                     QStringLiteral("log"));
    const bool photos = photoHashes(programFolder) == photoHashes(floorFolder);
    if (!photos)
        std::fprintf(stderr, "the photo folders differ\n");
    return d == 0 && photos;
}

struct Figures {
    std::vector<double> wallRatio, cpuRatio, programWall, floorWall, programCpu, floorCpu;
    int written = 0;
    bool same = false;
};

Figures measure(const QString& base, const Registry& registry, int candidates, int runs)
{
    Figures f;
    const QString mdb = makePackage(base + QStringLiteral("/package"), registry, candidates);
    Side program{base + QStringLiteral("/program"), copyPackage(mdb, base + QStringLiteral("/program/A")), {}};
    Side floor{base + QStringLiteral("/floor"), copyPackage(mdb, base + QStringLiteral("/floor/A")), {}};
    for (int run = 0; run < runs; ++run) {
        Timing p, q;
        int writtenProgram = 0, writtenFloor = 0;
        auto doProgram = [&] {
            program.office = freshOffice(program.root, registry);
            QFile::remove(QFileInfo(program.package).absolutePath() + QStringLiteral("/fed.mdb"));
            p = timed([&] { writtenProgram = runImport(program.root, program.office, program.package); });
        };
        auto doFloor = [&] {
            floor.office = freshOffice(floor.root, registry);
            QFile::remove(QFileInfo(floor.package).absolutePath() + QStringLiteral("/fed.mdb"));
            const QString photos = QFileInfo(floor.office).absolutePath();
            q = timed([&] { writtenFloor = runFloor({floor.office, floor.package, photos, kToday, kUser}); });
        };
        // ZEP_BENCH_ONLY=import or =floor runs one side alone (to profile it).
        const QByteArray only = qgetenv("ZEP_BENCH_ONLY");
        if (only == "import") {
            doProgram();
            f.programWall.push_back(p.wallMs);
            f.programCpu.push_back(p.cpuMs);
            continue;
        }
        if (only == "floor") {
            doFloor();
            f.floorWall.push_back(q.wallMs);
            f.floorCpu.push_back(q.cpuMs);
            continue;
        }
        if (run % 2 == 0) {
            doProgram();
            doFloor();
        } else {
            doFloor();
            doProgram();
        }
        if (writtenProgram != candidates || writtenFloor != candidates)
            std::fprintf(stderr, "written: import %d, floor %d of %d\n", writtenProgram, writtenFloor, candidates);
        f.written = writtenProgram;
        if (run == 0)
            f.same = sameEnd(program, floor);
        f.wallRatio.push_back(p.wallMs / q.wallMs);
        f.cpuRatio.push_back(p.cpuMs / q.cpuMs);
        f.programWall.push_back(p.wallMs);
        f.floorWall.push_back(q.wallMs);
        f.programCpu.push_back(p.cpuMs);
        f.floorCpu.push_back(q.cpuMs);
    }
    return f;
}

void printRow(int candidates, const Figures& f)
{
    const Spread w = spread(f.wallRatio), c = spread(f.cpuRatio);
    std::printf("   %6d | %9.0f %9.0f | %9.0f %9.0f | %4.2f %4.2f %4.2f | %4.2f %4.2f %4.2f | %s\n", candidates,
                spread(f.programWall).median, spread(f.floorWall).median, spread(f.programCpu).median,
                spread(f.floorCpu).median, w.min, w.median, w.max, c.min, c.median, c.max,
                f.same ? "same" : "DIFFERENT");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int candidates = argc > 1 ? std::atoi(argv[1]) : 500;
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/zepbench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/zepbench-XXXXXX"));
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const int persons = argc > 4 ? std::max(10000, std::atoi(argv[4])) : 100000;
    if (!tmp.isValid() || candidates < 2)
        return 1;
    // ZEP_BENCH_KEEP keeps the folders, to look at what each side wrote.
    tmp.setAutoRemove(qEnvironmentVariableIsEmpty("ZEP_BENCH_KEEP"));
    const int large = 6 * candidates;
    std::printf(
        "exam import into a registry of %d persons against its floor (the same guarantee on the bare "
        "engine), %d interleaved runs a size\n",
        persons, runs);
    printLoad("start");
    const Registry registry = makeRegistry(tmp.path(), persons, large / 2 + 1);
    std::printf("   %6s | %19s | %19s | %14s | %14s |\n", "", "wall ms (median)", "CPU ms (median)", "wall ratio",
                "CPU ratio");
    std::printf("   %6s | %9s %9s | %9s %9s | %4s %4s %4s | %4s %4s %4s | end\n", "cands", "import", "floor", "import",
                "floor", "min", "med", "max", "min", "med", "max");
    const Figures small = measure(tmp.path() + QStringLiteral("/small"), registry, candidates, runs);
    printRow(candidates, small);
    const Figures big = measure(tmp.path() + QStringLiteral("/large"), registry, large, std::max(1, runs / 2));
    printRow(large, big);
    printLoad("end");

    const double wall = spread(small.wallRatio).median, cpu = spread(small.cpuRatio).median;
    std::printf(
        "   goal: the import at most 1.5 times its floor, wall and CPU (medians of %d candidates): "
        "wall %.2f, CPU %.2f: %s\n",
        candidates, wall, cpu, wall <= 1.5 && cpu <= 1.5 && small.same ? "met" : "NOT met");
    const double perSmall = spread(small.programWall).median / candidates;
    const double perLarge = spread(big.programWall).median / large;
    const double floorGrowth = (spread(big.floorWall).median / large) / (spread(small.floorWall).median / candidates);
    std::printf(
        "   goal: the cost per candidate at %d candidates at most 1.2 times the one at %d (linear growth): "
        "import %.2f (floor %.2f): %s\n",
        large, candidates, perLarge / perSmall, floorGrowth, perLarge / perSmall <= 1.2 ? "met" : "NOT met");
    return small.same && big.same ? 0 : 1;
}

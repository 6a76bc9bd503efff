// What the open check of a club database costs (the header, the comparison
// with the program's own schema, the engine's quick check and, beside it, the
// check of every index of the program against its table, as the login runs
// them before anything is written), on a generated registry, against the
// engine's bare quick check of the same file in the same run (the goal: at
// most 1.5 times) and a bare sqlite3 open with a count of its persons.
// Usage: bench_opencheck [persons] [folder]

#include "data/db.h"
#include "data/filecheck.h"
#include "data/schema.h"
#include "support/bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace zep;

namespace {

qint64 rawOpenAndCount(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw open failed\n");
        std::exit(1);
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM C_MUSTERI", -1, &st, nullptr);
    qint64 n = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// The engine's own quick check through the bare API: what the open check
// cannot go below.
bool rawQuickCheck(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    bool ok = st && sqlite3_step(st) == SQLITE_ROW &&
              qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("PLT.MDB"));
    if (!QFileInfo::exists(file)) {
        auto c = db::Connection::open(file, db::OpenMode::Create);
        db::schema::ensureClub(*c);
        bench::generatePersons(*c, persons);
    }
    std::printf("club database: %d persons, %.1f MB\n", persons, double(QFileInfo(file).size()) / (1 << 20));

    bool passed = true;
    const double check = bench::median(7, [&] { passed = passed && bool(db::checkDatabaseFile(file)); });
    qint64 counted = 0;
    const double raw = bench::median(7, [&] { counted = rawOpenAndCount(file); });
    bool quick = true;
    const double rawCheck = bench::median(7, [&] { quick = quick && rawQuickCheck(file); });
    if (!passed || !quick || counted != persons) {
        std::fprintf(stderr, "the file did not pass its check (%lld persons counted)\n", (long long)counted);
        return 1;
    }
    std::printf("open check            %8.1f ms\n", check);
    std::printf("sqlite3 open + count  %8.1f ms\n", raw);
    std::printf("sqlite3 quick_check   %8.1f ms\n", rawCheck);
    std::printf("ratio to open + count %8.1f x\n", check / raw);
    std::printf("ratio to quick_check  %8.2f x\n", check / rawCheck);
    return 0;
}

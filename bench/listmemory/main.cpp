// The person list's memory on a generated registry: the window's logic opened
// as it is shown, then, in each of several rounds,
//   1. a search that finds nobody (the baseline: an empty list),
//   2. a search that finds every person, with the grid's first screen read,
//   3. the same result with every row read (as scrolling to the end does),
// each measured as the memory the process holds (resident set) and the heap in
// use, above the empty list of its round. Beside them: the bytes of the grid's
// shown columns as stored, the floor any list of every row needs, and the time
// of reading every row against the bare engine reading the same pages into a
// plain list (interleaved, wall and CPU).
// Usage: bench_listmemory [persons] [rounds]

#include "core/context.h"
#include "data/db.h"
#include "data/schema.h"
#include "list/nameindex.h"
#include "list/personlist.h"
#include "list/resultmodel.h"
#include "support/bench.h"
#include "support/ratio.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zep;

namespace {

struct Memory {
    double residentMb = 0;
    double heapMb = 0;
};

Memory now()
{
    malloc_trim(0);
    Memory m;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> f = statm.readAll().split(' ');
        if (f.size() > 1)
            m.residentMb = f[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }
    const struct mallinfo2 mi = mallinfo2();
    m.heapMb = double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
    return m;
}

// Every row of the list read by the bare engine with the window's own page
// statements, the shown texts kept in a plain list of strings: the same rows,
// held the simplest way.
qint64 bareReadAll(sqlite3* db, std::vector<std::string>& held)
{
    using M = list::PersonResultModel;
    held.clear();
    const int shown = M::pageColumnCount();
    qint64 rows = 0;
    std::string lastKey;
    qint64 lastMusteri = 0;
    bool lastNull = false;
    for (;;) {
        const M::PageStart start =
            rows == 0 ? M::PageStart::First : (lastNull ? M::PageStart::AfterNull : M::PageStart::AfterName);
        const QByteArray sql = M::pageStatement({}, start, db::Engine::File).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            std::exit(1);
        int at = 1;
        if (start == M::PageStart::AfterName) {
            sqlite3_bind_text(st, at++, lastKey.data(), int(lastKey.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, at++, lastKey.data(), int(lastKey.size()), SQLITE_TRANSIENT);
        }
        if (start != M::PageStart::First)
            sqlite3_bind_int64(st, at++, lastMusteri);
        sqlite3_bind_int(st, at, M::kPageSize);
        int got = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++got;
            std::string row;
            for (int i = 1; i <= shown; ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row.append(t ? t : "", size_t(sqlite3_column_bytes(st, i)));
                row.push_back('\0');
            }
            held.push_back(std::move(row));
            lastMusteri = sqlite3_column_int64(st, 0);
            lastNull = sqlite3_column_type(st, shown + 1) == SQLITE_NULL;
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, shown + 1));
            lastKey.assign(k ? k : "", size_t(sqlite3_column_bytes(st, shown + 1)));
        }
        sqlite3_finalize(st);
        rows += got;
        if (got < M::kPageSize)
            break;
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    bench::printLoad("at the start");

    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/PLT.MDB");
    qint64 storedBytes = 0;
    {
        auto conn = db::Connection::open(path, db::OpenMode::Create);
        db::schema::ensureClub(*conn);
        bench::generatePersons(*conn, persons);
        list::refreshNameIndex(*conn);
        QString sum;
        for (int c = 0; c < list::PersonResultModel::ColumnCount; ++c)
            if (list::PersonResultModel::shown(c))
                sum +=
                    (sum.isEmpty() ? QString() : QStringLiteral(" + ")) +
                    QStringLiteral("coalesce(length(CAST(%1 AS BLOB)), 0)").arg(list::PersonResultModel::columnName(c));
        storedBytes = conn->scalar(QStringLiteral("select sum(%1) from C_MUSTERI").arg(sum)).toLongLong();
    }
    // A fresh connection, as the program has one after the login.
    auto conn = db::Connection::open(path, db::OpenMode::ReadWrite);

    bench::Office office(tmp.path());
    office.edition = Edition::thisEdition();
    office.edition.regionMode = true;
    list::PersonList window(office.context, *conn);
    window.open();

    std::vector<double> firstAbove, allAbove, firstHeap, allHeap;
    int firstRows = 0, allRows = 0;
    double emptyResident = 0;
    for (int r = 0; r < rounds; ++r) {
        window.setNameCriterion(QStringLiteral("XQW"));
        window.search();
        const Memory empty = now();
        emptyResident = empty.residentMb;
        window.setNameCriterion(QString());
        window.search();
        const Memory first = now();
        firstRows = window.model().rowCount();
        window.model().fetchAll();
        const Memory all = now();
        allRows = window.model().rowCount();
        firstAbove.push_back(first.residentMb - empty.residentMb);
        firstHeap.push_back(first.heapMb - empty.heapMb);
        allAbove.push_back(all.residentMb - empty.residentMb);
        allHeap.push_back(all.heapMb - empty.heapMb);
    }
    if (allRows != persons) {
        std::fprintf(stderr, "the list read %d rows of %d\n", allRows, persons);
        return 1;
    }

    const double storedMb = double(storedBytes) / (1024.0 * 1024.0);
    const auto print = [](const char* what, int rows, const bench::Spread& res, const bench::Spread& heap) {
        std::printf("   %-30s %7d  resident %6.1f [%6.1f %6.1f]  heap %6.1f [%6.1f %6.1f]\n", what, rows, res.median,
                    res.min, res.max, heap.median, heap.min, heap.max);
    };
    std::printf("\nperson list memory, %d persons, %d rounds (the grid's shown columns as stored: %.1f MB)\n", persons,
                rounds, storedMb);
    std::printf("   MB above the empty list of the round (resident %.1f MB), median [min max]\n", emptyResident);
    print("first screen of every person", firstRows, bench::spreadOf(firstAbove), bench::spreadOf(firstHeap));
    print("every row read", allRows, bench::spreadOf(allAbove), bench::spreadOf(allHeap));
    const bench::Spread all = bench::spreadOf(allAbove);
    std::printf("   every row read: %.2f [%.2f %.2f] times the stored columns\n", all.median / storedMb,
                all.min / storedMb, all.max / storedMb);
    std::printf("   goal: every row read <= 50 MB above the empty list: median %.1f, max %.1f: %s\n", all.median,
                all.max, all.max <= 50 ? "met" : "NOT MET");

    // The time of reading every row, against the bare engine holding the same
    // rows as plain strings.
    sqlite3* bare = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_exec(bare, QStringLiteral("PRAGMA cache_size = -%1").arg(list::kCacheKiB).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
    std::vector<std::string> held;
    qint64 bareRows = 0;
    const bench::Comparison c = bench::compare(
        rounds,
        [&] {
            window.search();
            window.model().fetchAll();
        },
        [&] { bareRows = bareReadAll(bare, held); });
    sqlite3_close(bare);
    if (bareRows != window.model().rowCount()) {
        std::fprintf(stderr, "the bare read got %lld rows, the list %d\n", bareRows, window.model().rowCount());
        return 1;
    }
    std::printf("\nevery row read, window against the bare engine (%d interleaved pairs)\n   ", rounds);
    bench::printComparison(c);
    std::printf("\n");
    std::printf("   (no goal of its own: the memory above is what this bench is judged by)\n");
    bench::printLoad("at the end");
    return 0;
}

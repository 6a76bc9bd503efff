// The person list's memory on a generated registry: the window's logic opened
// as it is shown, then
//   1. a search that finds nobody (the baseline: an empty list),
//   2. a search that finds every person, with the grid's first screen read,
//   3. the same result with every row read (as scrolling to the end does),
// each measured as the memory the process holds (resident set) and the heap
// in use, above the baseline. Beside them: the bytes of the grid's shown
// columns as stored, the floor any list of every row needs.
// Usage: bench_listmemory [persons]

#include "core/context.h"
#include "data/db.h"
#include "data/schema.h"
#include "list/nameindex.h"
#include "list/personlist.h"
#include "list/resultmodel.h"
#include "support/bench.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

using namespace zep;

namespace {

struct Memory {
    double residentMb = 0;
    double heapMb = 0;
};

Memory now()
{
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;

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

    window.setNameCriterion(QStringLiteral("XQW"));
    window.search();
    malloc_trim(0);
    const Memory empty = now();
    const int emptyRows = window.model().rowCount();

    window.setNameCriterion(QString());
    window.search();
    malloc_trim(0);
    const Memory first = now();
    const int firstRows = window.model().rowCount();

    window.model().fetchAll();
    malloc_trim(0);
    const Memory all = now();
    const int allRows = window.model().rowCount();

    const double storedMb = double(storedBytes) / (1024.0 * 1024.0);
    std::printf("person list memory, %d persons (the grid's shown columns as stored: %.1f MB)\n", persons, storedMb);
    std::printf("   %-34s %7s %12s %14s %12s\n", "", "rows", "resident MB", "above empty", "heap above");
    std::printf("   %-34s %7d %12.1f %14s %12s\n", "empty list (baseline)", emptyRows, empty.residentMb, "-", "-");
    std::printf("   %-34s %7d %12.1f %14.1f %12.1f\n", "first screen of every person", firstRows, first.residentMb,
                first.residentMb - empty.residentMb, first.heapMb - empty.heapMb);
    std::printf("   %-34s %7d %12.1f %14.1f %12.1f\n", "every row read", allRows, all.residentMb,
                all.residentMb - empty.residentMb, all.heapMb - empty.heapMb);
    std::printf("   every row read: %.2f times the stored columns above the empty list (target <= 50 MB above it)\n",
                (all.residentMb - empty.residentMb) / storedMb);
    return 0;
}

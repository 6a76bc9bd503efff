// The person list's name search on a generated registry of 100,000 persons:
//  1. the search as the window runs it (count and the grid's first page, and
//     the whole result read page by page) against the bare sqlite3 API on the
//     same file getting the same rows: the same statements, the same ranking
//     of the exact letters first and the same sort by a rank table read once
//     (Raw::search);
//  2. the trigram path against the walk along the names for names of three
//     letters or more;
//  3. what the first index search after a name changed pays on top: the list's
//     order read again;
//  4. a keystroke: the search as you type, from the key to the first screen
//     (the wait ended at once, the timer's event dispatched), against the
//     same bare first screen;
//  5. the first screen in each column's order against the same statement on
//     the bare engine;
//  6. what folding the letters costs: the window's search against the bare
//     engine's search of the exact letters alone on the same index.
// Each figure is the window's beside its baseline, interleaved, as the
// median [min max] of the pairs' ratios in wall and CPU time (support/ratio.h).
// Usage: bench_personsearch [persons] [folder]

#include "core/context.h"
#include "data/db.h"
#include "data/nameorder.h"
#include "data/schema.h"
#include "list/matches.h"
#include "list/nameindex.h"
#include "list/personlist.h"
#include "list/resultmodel.h"
#include "list/search.h"
#include "support/bench.h"
#include "support/ratio.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace zep;

namespace {

// The same statements through the bare engine.
class Raw {
public:
    explicit Raw(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw open failed\n");
            std::exit(1);
        }
    }

    // The same page cache as the window's connection, so that both read the
    // file alike.
    void setCache(qint64 kib)
    {
        sqlite3_exec(db_, QStringLiteral("PRAGMA cache_size = -%1").arg(kib).toUtf8().constData(), nullptr, nullptr,
                     nullptr);
    }
    ~Raw() { sqlite3_close(db_); }

    // Where every person stands in the list's order, read once by a walk of
    // the name order index; a search then sorts its matches without reading
    // their names. (The window reads it again whenever a name has changed.)
    void readOrder()
    {
        rank_.clear();
        sqlite3_stmt* st = prepare(QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI ORDER BY ") +
                                       db::nameOrderKey(QStringLiteral("Ad_Soyad")) + QStringLiteral(", Musteri_Key"),
                                   {});
        qint64 at = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto k = size_t(sqlite3_column_int64(st, 0));
            if (k >= rank_.size())
                rank_.resize(k + 1, -1);
            rank_[k] = at++;
        }
        sqlite3_finalize(st);
    }

    sqlite3_stmt* prepare(const QString& sql, const db::Params& params)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw prepare failed: %s\n", sqlite3_errmsg(db_));
            std::exit(1);
        }
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
                const QByteArray b = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
                sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            }
        }
        return st;
    }

    qint64 count(const QString& sql, const db::Params& params)
    {
        sqlite3_stmt* st = prepare(sql, params);
        qint64 n = 0;
        if (sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }

    // The first screen (wanted rows; all: -1) of a name the cheapest way the
    // bare engine has to the same rows in the same order. For a name of three
    // letters or more one pass over the trigram index gives the keys and the
    // count, a second the keys with the exact letters (unless no name can
    // differ), and the keys are put in the list's order by the rank of each
    // person, the exact ones first; a shorter name walks the name order once
    // for the keys and whether each is exact. The rows are then read by key.
    // No name: the name order is walked page by page.
    qint64 search(const QString& name, int wanted, qint64* rowsRead, bool exactOnly = false)
    {
        if (name.isEmpty())
            return walk(wanted, rowsRead);
        std::vector<qint64> keys;
        if (list::nameCanUseIndex(name)) {
            keys = exactOnly ? matches(QStringLiteral("C_MUSTERI_ARAMA_TAM"), list::exactMatchValue(name))
                             : matches(QStringLiteral("C_MUSTERI_ARAMA"), list::indexMatchValue(name));
            std::vector<qint64> exact;
            if (!exactOnly && list::exactMayDiffer(name))
                exact = matches(QStringLiteral("C_MUSTERI_ARAMA_TAM"), list::exactMatchValue(name));
            keys = inNameOrder(keys);
            if (!exact.empty()) {
                std::vector<char> flags(keys.size());
                for (size_t i = 0; i < keys.size(); ++i)
                    flags[i] = std::binary_search(exact.begin(), exact.end(), keys[i]);
                keys = exactFirst(keys, flags);
            }
        } else {
            const list::Condition exact = list::exactCondition(name);
            const list::Condition found = list::searchCondition({name, {}}, list::NamePath::Scan, db::Engine::File);
            sqlite3_stmt* st =
                prepare(QStringLiteral("SELECT Musteri_Key, ") + exact.sql + QStringLiteral(" FROM C_MUSTERI WHERE ") +
                            found.sql + QStringLiteral(" ORDER BY ") + db::nameOrderKey(QStringLiteral("Ad_Soyad")) +
                            QStringLiteral(", Musteri_Key"),
                        exact.params + found.params);
            std::vector<char> flags;
            while (sqlite3_step(st) == SQLITE_ROW) {
                keys.push_back(sqlite3_column_int64(st, 0));
                flags.push_back(sqlite3_column_int(st, 1) != 0);
            }
            sqlite3_finalize(st);
            keys = exactFirst(keys, flags);
        }
        const size_t page = size_t(list::PersonResultModel::kPageSize);
        qint64 read = 0;
        for (size_t at = 0; at < keys.size() && (wanted < 0 || read < wanted); at += page) {
            const size_t n = std::min(keys.size() - at, page);
            read +=
                readRows(list::PersonResultModel::keyPageStatement(db::Engine::File), {keyArray(keys, at, n)}, nullptr);
        }
        *rowsRead = read;
        return qint64(keys.size());
    }

    // One page statement read; returns its rows.
    qint64 firstPage(const QString& sql, const db::Params& params) { return readRows(sql, params, nullptr); }

    void plan(const QString& sql, const db::Params& params)
    {
        sqlite3_stmt* st = prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
        while (sqlite3_step(st) == SQLITE_ROW)
            std::printf("      plan: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
    }

private:
    // Where the last row read stands in the name order.
    struct Position {
        QByteArray name;
        qint64 key = 0;
        bool null = false;
    };

    // Steps a page statement (the model's columns) and touches every text;
    // returns the rows.
    qint64 readRows(const QString& sql, const db::Params& params, Position* last)
    {
        sqlite3_stmt* st = prepare(sql, params);
        qint64 got = 0;
        volatile size_t bytes = 0;
        const int shown = list::PersonResultModel::pageColumnCount();
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++got;
            for (int i = 1; i <= shown; ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                bytes = bytes + size_t(sqlite3_column_bytes(st, i)) + (t ? 1 : 0);
            }
            if (last) {
                // The page statement's last column: the name's order key, the keyset position.
                last->key = sqlite3_column_int64(st, 0);
                last->null = sqlite3_column_type(st, shown + 1) == SQLITE_NULL;
                last->name = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, shown + 1)),
                                        sqlite3_column_bytes(st, shown + 1));
            }
        }
        sqlite3_finalize(st);
        return got;
    }

    qint64 walk(int wanted, qint64* rowsRead)
    {
        const int page = list::PersonResultModel::kPageSize;
        const qint64 total = count(list::PersonResultModel::countStatement({}), {});
        using Start = list::PersonResultModel::PageStart;
        qint64 read = 0;
        Position last;
        for (;;) {
            db::Params params;
            Start start = Start::First;
            if (read > 0) {
                start = last.null ? Start::AfterNull : Start::AfterName;
                if (!last.null)
                    params << QString::fromUtf8(last.name) << QString::fromUtf8(last.name);
                params << last.key;
            }
            params << page;
            const qint64 got =
                readRows(list::PersonResultModel::pageStatement({}, start, db::Engine::File), params, &last);
            read += got;
            if (got < page || read >= total || (wanted >= 0 && read >= wanted))
                break;
        }
        *rowsRead = read;
        return total;
    }

    std::vector<qint64> matches(const QString& index, const QVariant& phrase)
    {
        std::vector<qint64> keys;
        sqlite3_stmt* st = prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?").arg(index), {phrase});
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return keys;
    }

    static std::vector<qint64> exactFirst(const std::vector<qint64>& keys, const std::vector<char>& exact)
    {
        std::vector<qint64> out;
        out.reserve(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            if (exact[i])
                out.push_back(keys[i]);
        for (size_t i = 0; i < keys.size(); ++i)
            if (!exact[i])
                out.push_back(keys[i]);
        return out;
    }

    static QByteArray keyArray(const std::vector<qint64>& keys, size_t at, size_t n)
    {
        std::string json = "[";
        for (size_t i = at; i < at + n; ++i) {
            if (i > at)
                json += ',';
            json += std::to_string(keys[i]);
        }
        json += ']';
        return QByteArray::fromStdString(json);
    }

    // The keys in the list's order, by the rank of each person in the walk
    // of the name order that readOrder() made.
    std::vector<qint64> inNameOrder(const std::vector<qint64>& keys)
    {
        std::vector<std::pair<qint64, qint64>> ranked;
        ranked.reserve(keys.size());
        for (qint64 k : keys)
            ranked.emplace_back(rank_[size_t(k)], k);
        std::sort(ranked.begin(), ranked.end());
        std::vector<qint64> out;
        out.reserve(keys.size());
        for (const auto& r : ranked)
            out.push_back(r.second);
        return out;
    }

    std::vector<qint64> rank_;  // by key: the generated keys are 1 to the number of persons
    sqlite3* db_ = nullptr;
};

}  // namespace

namespace {

// ZEP_BENCH_SECTIONS="1,5" runs only those sections (all when unset).
bool wanted(int section)
{
    const QByteArray only = qgetenv("ZEP_BENCH_SECTIONS");
    return only.isEmpty() || only.split(',').contains(QByteArray::number(section));
}

QString shown(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("(none)") : u'"' + name + u'"';
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/zepbench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/zepbench-XXXXXX"));
    if (qEnvironmentVariableIsSet("ZEP_BENCH_KEEP"))
        tmp.setAutoRemove(false);
    const QString path = tmp.path() + QStringLiteral("/PLT.MDB");
    std::printf("file: %s\n", qPrintable(path));
    bench::printLoad("at the start");

    auto conn = db::Connection::open(path, db::OpenMode::Create);
    db::schema::ensureClub(*conn);
    QElapsedTimer gen;
    gen.start();
    bench::generatePersons(*conn, persons);
    const double generateMs = double(gen.elapsed());
    gen.restart();
    list::refreshNameIndex(*conn);  // the first search after a bulk load applies the notes
    std::printf("registry: %d persons generated in %.0f ms, trigram notes applied in %lld ms\n", persons, generateMs,
                gen.elapsed());

    bench::Office office(tmp.path());
    list::PersonList window(office.context, *conn);
    window.open();  // the opening steps, as the window runs them when shown
    Raw raw(path);
    raw.setCache(list::kCacheKiB);
    raw.readOrder();

    const int runs = 41;
    // Names with Turkish letters and without, the folded forms a keyboard
    // without Turkish letters gives ("isik" is typed as "İSİK"), two letters
    // that walk the names, and names nobody has.
    const QStringList criteria{QString(),
                               QStringLiteral("AY"),
                               QStringLiteral("Zİ"),
                               QStringLiteral("KOÇ"),
                               QStringLiteral("KAYA"),
                               QStringLiteral("YILDIZ"),
                               QStringLiteral("ELİF DEMİR"),
                               QStringLiteral("İSİK"),
                               QStringLiteral("OZTURK"),
                               QStringLiteral("SIMSEK"),
                               QStringLiteral("XQW")};

    if (wanted(1)) {
        std::printf("\n1. window search against the bare engine (%d interleaved pairs; ratio median [min max])\n",
                    runs);
        double worstFirstWall = 0, worstFirstCpu = 0, worstWholeWall = 0, worstWholeCpu = 0;
        for (const QString& name : criteria) {
            window.setUseNameIndex(true);
            window.setNameCriterion(name);
            qint64 read = 0, total = 0;
            const bench::Comparison first = bench::compare(
                runs, [&] { window.search(); },
                [&] { total = raw.search(name, list::PersonResultModel::kPageSize, &read); });
            if (window.count() != total || window.model().rowCount() != read) {
                std::fprintf(stderr, "mismatch for %s: window %lld/%d raw %lld/%lld\n", qPrintable(name),
                             window.count(), window.model().rowCount(), total, read);
                return 1;
            }
            const bench::Comparison whole = bench::compare(
                9,
                [&] {
                    window.search();
                    window.model().fetchAll();
                },
                [&] { raw.search(name, -1, &read); });
            if (window.model().rowCount() != read) {
                std::fprintf(stderr, "whole result mismatch for %s\n", qPrintable(name));
                return 1;
            }
            worstFirstWall = std::max(worstFirstWall, first.wall.median);
            worstFirstCpu = std::max(worstFirstCpu, first.cpu.median);
            worstWholeWall = std::max(worstWholeWall, whole.wall.median);
            worstWholeCpu = std::max(worstWholeCpu, whole.cpu.median);
            std::printf("   %-14s %7lld  first screen ", qPrintable(shown(name)), total);
            bench::printComparison(first);
            std::printf("\n   %-14s %7s  whole result ", "", "");
            bench::printComparison(whole);
            std::printf("\n");
        }
        bench::printGoal("the first screen", worstFirstWall, worstFirstCpu, 1.3);
        std::printf("   whole result (no goal of its own): worst wall %.2f, cpu %.2f\n", worstWholeWall, worstWholeCpu);
    }

    if (wanted(2)) {
        std::printf("\n2. trigram index against the walk along the names, window search (%d interleaved pairs)\n",
                    runs);
        double worstIndexWall = 0, worstIndexCpu = 0;
        for (const QString& name : criteria) {
            if (!list::nameCanUseIndex(name))
                continue;
            window.setNameCriterion(name);
            qint64 indexed = -1, scanned = -1;
            const bench::Comparison c = bench::compare(
                runs,
                [&] {
                    window.setUseNameIndex(true);
                    window.search();
                    indexed = window.count();
                },
                [&] {
                    window.setUseNameIndex(false);
                    window.search();
                    scanned = window.count();
                });
            if (indexed != scanned) {
                std::fprintf(stderr, "index and walk disagree for %s\n", qPrintable(name));
                return 1;
            }
            worstIndexWall = std::max(worstIndexWall, c.wall.median);
            worstIndexCpu = std::max(worstIndexCpu, c.cpu.median);
            std::printf("   %-14s %7lld  ", qPrintable(shown(name)), indexed);
            bench::printComparison(c);
            std::printf("\n");
        }
        bench::printGoal("the index path", worstIndexWall, worstIndexCpu, 0.1);
        window.setUseNameIndex(true);
    }

    if (wanted(3)) {
        // The first index search after a name changed reads the list's order
        // again (one walk of the name order index) before it sorts its matches.
        {
            const std::vector<qint64> keys = list::indexMatches(*conn, QStringLiteral("YILDIZ"));
            window.setNameCriterion(QStringLiteral("YILDIZ"));
            const bench::Comparison c = bench::compare(
                runs,
                [&] {
                    list::ListOrder order;
                    std::vector<qint64> k = keys;
                    order.sort(*conn, k);
                },
                [&] { window.search(); });
            std::printf("\n3. the list's order read again after a name changed, against the search of \"YILDIZ\"\n   ");
            bench::printComparison(c);
            std::printf("\n   (no goal: paid once after a change of names)\n");
        }
    }

    if (wanted(4)) {
        std::printf("\n4. a keystroke, search as you type, against the bare engine (%d interleaved pairs)\n", runs);
        double worstTypedWall = 0, worstTypedCpu = 0;
        window.setTypingDelay(0);
        for (const QString& name : criteria) {
            qint64 read = 0, total = 0;
            const auto keystroke = [&] {
                window.typed({name, {}});
                while (window.searchPending())
                    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            };
            const auto bare = [&] { total = raw.search(name, list::PersonResultModel::kPageSize, &read); };
            const bench::Comparison c = bench::compare(runs, keystroke, bare);
            if (window.count() != total) {
                std::fprintf(stderr, "typed search mismatch for %s\n", qPrintable(name));
                return 1;
            }
            worstTypedWall = std::max(worstTypedWall, c.wall.median);
            worstTypedCpu = std::max(worstTypedCpu, c.cpu.median);
            std::printf("   %-14s %7lld  ", qPrintable(shown(name)), total);
            bench::printComparison(c);
            std::printf("\n");
        }
        bench::printGoal("a keystroke's first screen", worstTypedWall, worstTypedCpu, 1.3);
    }

    if (wanted(5)) {
        std::printf(
            "\n5. the first screen in each column's order, window against the bare engine (%d interleaved pairs)\n",
            runs);
        window.setNameCriterion({});
        window.search();
        double worstSortedWall = 0, worstSortedCpu = 0;
        for (int column : {int(list::PersonResultModel::AdSoyad), int(list::PersonResultModel::SicilNumarasi),
                           int(list::PersonResultModel::DogumTarihi), int(list::PersonResultModel::Antrenoru)}) {
            for (bool descending : {false, true}) {
                while (window.sortOrder() != list::SortOrder{column, descending})
                    window.sortBy(column);
                const list::SortOrder order = window.sortOrder();
                qint64 read = 0;
                const auto bare = [&] {
                    // The count and the first page, as the window reads them.
                    if (raw.count(list::PersonResultModel::countStatement({}), {}) < 0)
                        std::exit(1);
                    read = raw.firstPage(list::PersonResultModel::orderedPageStatement(
                                             {}, order, list::PersonResultModel::OrderedStart::First, db::Engine::File),
                                         {list::PersonResultModel::kPageSize});
                };
                const bench::Comparison c = bench::compare(
                    runs, [&] { window.search(); }, bare);
                if (window.model().rowCount() != read) {
                    std::fprintf(stderr, "sorted first screen mismatch\n");
                    return 1;
                }
                worstSortedWall = std::max(worstSortedWall, c.wall.median);
                worstSortedCpu = std::max(worstSortedCpu, c.cpu.median);
                std::printf("   %-16s %-4s ", qPrintable(list::PersonResultModel::title(column)),
                            descending ? "desc" : "asc");
                bench::printComparison(c);
                std::printf("\n");
            }
        }
        bench::printGoal("a sorted first screen", worstSortedWall, worstSortedCpu, 1.3);
        while (!window.sortOrder().isDefault())
            window.sortBy(list::PersonResultModel::AdSoyad);
    }

    if (wanted(6)) {
        std::printf(
            "\n6. what folding costs: the window's search against the bare search of the exact letters alone\n");
        for (const QString& name :
             {QStringLiteral("KOÇ"), QStringLiteral("YILDIZ"), QStringLiteral("ŞAHİN"), QStringLiteral("ÖZTÜRK")}) {
            window.setNameCriterion(name);
            qint64 read = 0, exactOnly = 0;
            const bench::Comparison c = bench::compare(
                runs, [&] { window.search(); },
                [&] { exactOnly = raw.search(name, list::PersonResultModel::kPageSize, &read, true); });
            std::printf("   %-14s %7lld found, %7lld with its letters  ", qPrintable(shown(name)), window.count(),
                        exactOnly);
            bench::printComparison(c);
            std::printf("\n");
        }
        std::printf("   (no goal: the cost of the folded persons found beside the exact ones)\n");
    }

    if (qEnvironmentVariableIsSet("ZEP_BENCH_PLAN")) {
        std::printf("\nquery plans\n");
        for (const QString& name : {QStringLiteral("AY"), QStringLiteral("KAYA"), QStringLiteral("YILDIZ")}) {
            const list::Condition cond = list::searchCondition({name, {}}, list::NamePath::Scan, db::Engine::File);
            db::Params p = cond.params;
            p << 100;
            std::printf("   \"%s\", a page along the names\n", qPrintable(name));
            raw.plan(list::PersonResultModel::pageStatement(cond.sql, list::PersonResultModel::PageStart::First,
                                                            db::Engine::File),
                     p);
        }
    }
    bench::printLoad("at the end");
    return 0;
}

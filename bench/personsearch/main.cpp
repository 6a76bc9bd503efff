// The person list's name search on a generated registry of 100,000 persons:
//  1. the search as the window runs it (count and the grid's first page, and
//     the whole result read page by page) against the bare sqlite3 API on the
//     same file getting the same rows: the same statements, and for few
//     trigram matches the same sort by a rank table read once (Raw::search);
//  2. the trigram path against the plain LIKE scan for names of three letters
//     or more;
//  3. what the first index search after a name changed pays on top: the list's
//     order read again;
//  4. a keystroke: the search as you type, from the key to the first screen
//     (the wait ended at once, the timer's event dispatched), against the
//     same bare first screen;
//  5. the first screen in each column's order against the same statement on
//     the bare engine.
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
    // count; when they are few (the window's own threshold) they are put in
    // the list's order by the rank of each person and the rows read by key;
    // else, and for shorter names, the name order is walked with LIKE.
    qint64 search(const QString& name, int wanted, qint64* rowsRead)
    {
        const int page = list::PersonResultModel::kPageSize;
        list::Condition cond;
        qint64 total = 0;
        if (list::nameCanUseIndex(name)) {
            std::vector<qint64> keys;
            sqlite3_stmt* st =
                prepare(QStringLiteral("SELECT rowid FROM C_MUSTERI_ARAMA WHERE C_MUSTERI_ARAMA MATCH ?"),
                        {list::indexMatchValue(name)});
            while (sqlite3_step(st) == SQLITE_ROW)
                keys.push_back(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
            total = qint64(keys.size());
            if (list::pagePathFor(total) == list::NamePath::Index) {
                const std::vector<qint64> ordered = inNameOrder(keys);
                qint64 read = 0;
                for (size_t at = 0; at < ordered.size() && (wanted < 0 || read < wanted); at += size_t(page)) {
                    const size_t n = std::min(ordered.size() - at, size_t(page));
                    read += readRows(list::PersonResultModel::keyPageStatement(db::Engine::File),
                                     {keyArray(ordered, at, n)}, nullptr);
                }
                *rowsRead = read;
                return total;
            }
            cond = list::searchCondition({name, {}}, list::NamePath::Scan, db::Engine::File);
        } else {
            cond = list::searchCondition({name, {}}, list::NamePath::Scan, db::Engine::File);
            total = count(list::PersonResultModel::countStatement(cond.sql), cond.params);
        }
        using Start = list::PersonResultModel::PageStart;
        qint64 read = 0;
        Position last;
        for (;;) {
            db::Params params = cond.params;
            Start start = Start::First;
            if (read > 0) {
                start = last.null ? Start::AfterNull : Start::AfterName;
                if (!last.null)
                    params << QString::fromUtf8(last.name) << QString::fromUtf8(last.name);
                params << last.key;
            }
            params << page;
            const qint64 got =
                readRows(list::PersonResultModel::pageStatement(cond.sql, start, db::Engine::File), params, &last);
            read += got;
            if (got < page || read >= total || (wanted >= 0 && read >= wanted))
                break;
        }
        *rowsRead = read;
        return total;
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
    const QStringList criteria{QString(),
                               QStringLiteral("AY"),
                               QStringLiteral("Zİ"),
                               QStringLiteral("KOÇ"),
                               QStringLiteral("KAYA"),
                               QStringLiteral("YILDIZ"),
                               QStringLiteral("ELİF DEMİR"),
                               QStringLiteral("XQW")};

    std::printf("\n1. window search against the bare engine (median of %d runs)\n", runs);
    std::printf("   %-14s %8s | %-26s | %-26s\n", "criterion", "found", "first screen: window/raw ms",
                "whole result: window/raw ms");
    double worstFirst = 0, worstWhole = 0;
    for (const QString& name : criteria) {
        window.setUseNameIndex(true);
        window.setNameCriterion(name);
        qint64 read = 0, total = 0;
        // Warm both sides once.
        window.search();
        raw.search(name, list::PersonResultModel::kPageSize, &read);

        const auto [wFirst, rFirst] = bench::medians(
            runs, [&] { window.search(); },
            [&] { total = raw.search(name, list::PersonResultModel::kPageSize, &read); });
        const auto [wWhole, rWhole] = bench::medians(
            5,
            [&] {
                window.search();
                window.model().fetchAll();
            },
            [&] { raw.search(name, -1, &read); });
        if (window.count() != total || window.model().rowCount() != read) {
            std::fprintf(stderr, "mismatch for %s: window %lld/%d raw %lld/%lld\n", qPrintable(name), window.count(),
                         window.model().rowCount(), total, read);
            return 1;
        }
        worstFirst = std::max(worstFirst, wFirst / rFirst);
        worstWhole = std::max(worstWhole, wWhole / rWhole);
        std::printf("   %-14s %8lld | %7.2f / %7.2f = %5.2f   | %7.2f / %7.2f = %5.2f\n",
                    qPrintable(name.isEmpty() ? QStringLiteral("(none)") : u'"' + name + u'"'), total, wFirst, rFirst,
                    wFirst / rFirst, wWhole, rWhole, wWhole / rWhole);
    }
    std::printf("   worst ratio: first screen %.2f (target <= 1.3), whole result %.2f\n", worstFirst, worstWhole);

    std::printf("\n2. trigram index against the plain LIKE scan, window search (median of %d runs)\n", runs);
    std::printf("   %-14s %8s | %9s %9s | %6s\n", "criterion", "found", "index ms", "scan ms", "ratio");
    double worstIndex = 0;
    for (const QString& name : criteria) {
        if (!list::nameCanUseIndex(name))
            continue;
        window.setNameCriterion(name);
        window.setUseNameIndex(true);
        window.search();
        const double withIndex = bench::median(runs, [&] { window.search(); });
        const qint64 found = window.count();
        window.setUseNameIndex(false);
        window.search();
        const double scan = bench::median(runs, [&] { window.search(); });
        if (window.count() != found) {
            std::fprintf(stderr, "index and scan disagree for %s\n", qPrintable(name));
            return 1;
        }
        worstIndex = std::max(worstIndex, withIndex / scan);
        std::printf("   %-14s %8lld | %9.2f %9.2f | %6.3f\n", qPrintable(u'"' + name + u'"'), found, withIndex, scan,
                    withIndex / scan);
    }
    std::printf("   worst ratio %.3f (target <= 0.1)\n", worstIndex);

    // The first index search after a name changed reads the list's order
    // again (one walk of the name order index) before it sorts its matches.
    {
        std::vector<qint64> keys = list::indexMatches(*conn, QStringLiteral("YILDIZ"));
        const double reread = bench::median(runs, [&] {
            list::ListOrder order;
            std::vector<qint64> k = keys;
            order.sort(*conn, k);
        });
        window.setNameCriterion(QStringLiteral("YILDIZ"));
        window.setUseNameIndex(false);
        const double scan = bench::median(runs, [&] { window.search(); });
        std::printf("\n3. the list's order read again after a name changed (median of %d runs)\n", runs);
        std::printf("   %.2f ms, the scan of \"YILDIZ\" %.2f ms: %.3f\n", reread, scan, reread / scan);
    }

    std::printf("\n4. a keystroke, search as you type, against the bare engine (median of %d runs)\n", runs);
    std::printf("   %-14s %8s | %-26s | %-26s\n", "criterion", "found", "first screen: typed/raw ms",
                "first screen: Enter/raw ms");
    double worstTyped = 0;
    window.setUseNameIndex(true);
    window.setTypingDelay(0);
    for (const QString& name : criteria) {
        qint64 read = 0, total = 0;
        const auto keystroke = [&] {
            window.typed({name, {}});
            while (window.searchPending())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        };
        const auto enter = [&] {
            window.setNameCriterion(name);
            window.search();
        };
        const auto bare = [&] { total = raw.search(name, list::PersonResultModel::kPageSize, &read); };
        keystroke();
        bare();
        const auto [typed, rawTyped] = bench::medians(runs, keystroke, bare);
        const auto [entered, rawEntered] = bench::medians(runs, enter, bare);
        if (window.count() != total) {
            std::fprintf(stderr, "typed search mismatch for %s\n", qPrintable(name));
            return 1;
        }
        worstTyped = std::max(worstTyped, typed / rawTyped);
        std::printf("   %-14s %8lld | %7.2f / %7.2f = %5.2f   | %7.2f / %7.2f = %5.2f\n",
                    qPrintable(name.isEmpty() ? QStringLiteral("(none)") : u'"' + name + u'"'), total, typed, rawTyped,
                    typed / rawTyped, entered, rawEntered, entered / rawEntered);
    }
    std::printf("   worst ratio: keystroke %.2f (target <= 1.3)\n", worstTyped);

    std::printf("\n5. the first screen in each column's order, window against the bare engine (median of %d runs)\n",
                runs);
    window.setNameCriterion({});
    window.search();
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
            window.search();
            bare();
            const auto [w, r] = bench::medians(
                runs, [&] { window.search(); }, bare);
            if (window.model().rowCount() != read) {
                std::fprintf(stderr, "sorted first screen mismatch\n");
                return 1;
            }
            std::printf("   %-16s %-4s | %7.2f / %7.2f = %5.2f\n", qPrintable(list::PersonResultModel::title(column)),
                        descending ? "desc" : "asc", w, r, w / r);
        }
    }

    if (qEnvironmentVariableIsSet("ZEP_BENCH_PLAN")) {
        std::printf("\nquery plans\n");
        for (const QString& name : {QStringLiteral("AY"), QStringLiteral("KAYA"), QStringLiteral("YILDIZ")}) {
            for (auto path : {list::NamePath::Scan, list::NamePath::Index}) {
                const list::Condition cond = list::searchCondition({name, {}}, path, db::Engine::File);
                db::Params p = cond.params;
                p << 100;
                std::printf("   \"%s\" path %d, first page\n", qPrintable(name), int(path));
                raw.plan(list::PersonResultModel::pageStatement(cond.sql, list::PersonResultModel::PageStart::First,
                                                                db::Engine::File),
                         p);
                p = cond.params;
                p << QStringLiteral("M") << QStringLiteral("M") << 1 << 100;
                std::printf("   \"%s\" path %d, next page\n", qPrintable(name), int(path));
                raw.plan(list::PersonResultModel::pageStatement(cond.sql, list::PersonResultModel::PageStart::AfterName,
                                                                db::Engine::File),
                         p);
            }
        }
    }
    return 0;
}

// The federation records merge on a generated registry:
//  1. 100,000 federation rows into a club of 100,000 persons, against one
//     set-based merge of the same rows in SQL (an UPDATE ... FROM for the
//     persons found and an INSERT ... SELECT for those found nowhere whose
//     identity number nobody holds), stepped through the bare sqlite3 API on a
//     copy of the same file in one transaction, as the program's, after the
//     engine's quick check of the file (the program checks it too);
//  2. the same at twice the rows and twice the persons: how the time grows.
// The federation file is the club's registry seen by the federation: every
// other person under a name the club does not have and a number of its own
// (added; one in a hundred of them keeps the number of the club's person, so
// it is refused), the rest under the club's names, a third of them with
// blanks around (updated: where the club holds a name more than once, the
// identity numbers tell its persons apart). After each round both registries
// are compared, every column of every person, the counter and the link row:
// the two must end alike, or the bench fails.
// The files live in memory (/dev/shm where there is one) so that both sides
// are timed on their work rather than on how busy the disk is at the moment.
// Usage: bench_recordsmerge [persons] [runs] [folder]

#include "data/db.h"
#include "data/schema.h"
#include "support/bench.h"
#include "support/paired.h"
#include "web/records.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zep;

namespace {

const QString kStamp = QStringLiteral("20261221103000");
const QString kClubKey = QStringLiteral("0815");

struct Files {
    QString club;     // the club database as generated
    QString records;  // the federation's file
};

Files prepare(const QString& folder, int persons)
{
    Files f{folder + QStringLiteral("/PLT-%1.MDB").arg(persons), folder + QStringLiteral("/PLTF-%1.MDB").arg(persons)};
    {
        auto c = db::Connection::open(f.club, db::OpenMode::Create);
        db::schema::ensureClub(*c);
        bench::generatePersons(*c, persons);
        // The federation link row, where the merge keeps its stamp.
        c->exec(
            QStringLiteral("INSERT INTO C_UYELIKSURESI (Durum_Key, Durum, E1, E2, E3, E4) "
                           "VALUES (1, 'FEDERASYON', '', '', '', '')"));
        c->copyTo(f.records);
    }
    auto r = db::Connection::open(f.records, db::OpenMode::ReadWrite);
    db::Transaction tx(*r);
    r->exec(
        QStringLiteral("UPDATE C_MUSTERI SET Terfi = 2 + (Musteri_Key % 3), Vergi_Numarasi = 'F' || Musteri_Key, "
                       "E25 = '1. DAN', M1 = '2026-06-01', \"User\" = 'FED'"));
    // Persons the club does not have: a name and (but for one in a hundred) an identity number of their own.
    r->exec(
        QStringLiteral("UPDATE C_MUSTERI SET Soyadi = Soyadi || ' F' || Musteri_Key, E42 = CASE WHEN "
                       "Musteri_Key % 200 = 0 THEN E42 ELSE printf('2%010d', Musteri_Key) END WHERE "
                       "Musteri_Key % 2 = 0"));
    r->exec(QStringLiteral("UPDATE C_MUSTERI SET Adi = '  ' || Adi || ' ' WHERE Musteri_Key % 3 = 1"));
    tx.commit();
    return f;
}

[[noreturn]] void fail(const char* what, sqlite3* db)
{
    std::fprintf(stderr, "%s failed: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

// The same merge as one set of statements through the bare engine. Like the
// program it first checks the file from outside (the engine's quick check:
// a damaged file changes nothing); the time of that check is given back.
double rawMerge(const QString& club, const QString& records)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(club.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail("raw open", db);
    const QByteArray attach = QStringLiteral("ATTACH '%1' AS fed").arg(records).toUtf8();
    auto run = [db](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail("raw merge", db);
    };
    run("PRAGMA journal_mode=DELETE");
    run("PRAGMA synchronous=FULL");
    // The page cache and the temporary store of the program's merge connection.
    run("PRAGMA cache_size = -1048576");
    run("PRAGMA temp_store = MEMORY");
    run(attach.constData());
    const double checkStart = bench::wallClockMs();
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA fed.quick_check", -1, &st, nullptr) != SQLITE_OK ||
            sqlite3_step(st) != SQLITE_ROW ||
            qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") != 0)
            fail("the file's quick check", db);
        sqlite3_finalize(st);
    }
    const double checkMs = bench::wallClockMs() - checkStart;
    // Every column both tables share but the key, the exam mark and the club.
    QStringList shared;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "select name from pragma_table_info('C_MUSTERI') where name not in "
                           "('Musteri_Key', 'Terfi', 'Client_Key')",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            shared << u'"' + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + u'"';
        sqlite3_finalize(st);
    }
    const QString cols = shared.join(QStringLiteral(", "));
    QStringList fcols;
    for (const QString& c : shared)
        fcols << QStringLiteral("f.") + c;
    run("BEGIN IMMEDIATE");
    // A person is the federation row's by its identity number, or by a name
    // unique on both sides where one of the two has no number.
    run("UPDATE main.C_MUSTERI AS c SET Vergi_Numarasi = f.Vergi_Numarasi, E25 = f.E25, E75 = f.E25, M1 = f.M1, "
        "\"User\" = f.\"User\" FROM fed.C_MUSTERI AS f WHERE f.Terfi >= 2 AND trim(c.Adi) = trim(f.Adi) AND "
        "trim(c.Soyadi) = trim(f.Soyadi) AND ((ifnull(trim(f.E42), '') <> '' AND trim(c.E42) = trim(f.E42)) OR "
        "((ifnull(trim(f.E42), '') = '' OR ifnull(trim(c.E42), '') = '') AND (SELECT count(*) FROM "
        "main.C_MUSTERI AS d WHERE trim(d.Adi) = trim(f.Adi) AND trim(d.Soyadi) = trim(f.Soyadi)) = 1 AND "
        "(SELECT count(*) FROM fed.C_MUSTERI AS g WHERE g.Terfi >= 2 AND trim(g.Adi) = trim(f.Adi) AND "
        "trim(g.Soyadi) = trim(f.Soyadi)) = 1))");
    // A row found nowhere is a new person of this club, unless its identity
    // number is another person's already.
    const QByteArray insert =
        QStringLiteral(
            "INSERT INTO main.C_MUSTERI (%1, Musteri_Key, Terfi, Client_Key) SELECT %2, (SELECT max(max(ifnull("
            "(SELECT max(Musteri_Key) FROM main.C_MUSTERI), 0)), ifnull((SELECT sayi_uye FROM C_SAYI), "
            "0))) + row_number() OVER (ORDER BY f.rowid), NULL, ifnull((SELECT min(Durum_Key) FROM "
            "main.C_UYELIKSURESI WHERE Durum_Key > 1), 1) FROM fed.C_MUSTERI AS f WHERE f.Terfi >= 2 "
            "AND NOT EXISTS (SELECT 1 FROM main.C_MUSTERI AS c WHERE trim(c.Adi) = trim(f.Adi) AND "
            "trim(c.Soyadi) = trim(f.Soyadi) AND NOT (ifnull(trim(c.E42), '') <> '' AND ifnull(trim(f.E42), '') "
            "<> '' AND trim(c.E42) <> trim(f.E42))) AND (ifnull(trim(f.E42), '') = '' OR NOT EXISTS (SELECT 1 "
            "FROM main.C_MUSTERI AS h WHERE h.E42 = trim(f.E42)))")
            .arg(cols, fcols.join(QStringLiteral(", ")))
            .toUtf8();
    run(insert.constData());
    run("UPDATE C_SAYI SET sayi_uye = (SELECT max(max(Musteri_Key), ifnull((SELECT sayi_uye FROM C_SAYI), 0)) FROM "
        "main.C_MUSTERI)");
    const QByteArray link = QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = '%1', E3 = '%2' WHERE Durum_Key = 1")
                                .arg(kStamp, kClubKey)
                                .toUtf8();
    run(link.constData());
    run("COMMIT");
    sqlite3_close(db);
    return checkMs;
}

// What a registry holds after a merge: every column of every person with its
// type, the person counter and the link row, one line each.
QList<QByteArray> registry(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("reading the registry", db);
    QList<QByteArray> lines;
    for (const char* sql : {"SELECT * FROM C_MUSTERI ORDER BY Musteri_Key", "SELECT * FROM C_SAYI",
                            "SELECT * FROM C_UYELIKSURESI ORDER BY Durum_Key"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            fail("reading the registry", db);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QByteArray line;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                line += QByteArray::number(sqlite3_column_type(st, i)) + ':';
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                line += t ? QByteArray(t, sqlite3_column_bytes(st, i)) : QByteArray();
                line += '|';
            }
            lines.append(line);
        }
        if (rc != SQLITE_DONE)
            fail("reading the registry", db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return lines;
}

// Both merges end in the same registry, or the bench stops and shows where they part.
void compare(const QString& program, const QString& sql)
{
    const QList<QByteArray> a = registry(program), b = registry(sql);
    if (a == b)
        return;
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i)) {
            std::fprintf(stderr,
                         "the program and the SQL end in different registries (%lld and %lld lines); first "
                         "difference at line %lld:\n  program: %s\n  SQL:     %s\n",
                         static_cast<long long>(a.size()), static_cast<long long>(b.size()), static_cast<long long>(i),
                         a.value(i).left(300).constData(), b.value(i).left(300).constData());
            break;
        }
    }
    std::exit(1);
}

struct Measured {
    bench::Paired paired;
    std::vector<double> checkMs;  // of the SQL's runs: its file check
};

Measured measure(const Files& f, int runs)
{
    Measured out;
    const QString work = f.club + QStringLiteral(".work");
    const QString raw = f.club + QStringLiteral(".raw");
    web::MergeOutcome first;
    auto program = [&] {
        const web::MergeOutcome m = web::mergeRecords(work, f.records, kStamp, kClubKey);
        if (m.status != web::MergeOutcome::Merged) {
            std::fprintf(stderr, "merge failed: %s\n", qPrintable(m.error));
            std::exit(1);
        }
        if (first.added == 0)
            first = m;
    };
    auto fresh = [&f](const QString& copy) {
        QFile::remove(copy);
        QFile::copy(f.club, copy);
    };
    // The copies are made outside the timed runs: the work timed is the merge alone.
    fresh(work);
    fresh(raw);
    out.paired = bench::interleaved(
        runs, program, [&] { out.checkMs.push_back(rawMerge(raw, f.records)); },
        [&](int) {
            compare(work, raw);
            fresh(work);
            fresh(raw);
        });
    std::printf("  merge: %d updated, %d added, %lld refused (identity number held), %lld added beside a name%s\n",
                first.updated, first.added, static_cast<long long>(first.refusedNumbers.size()),
                static_cast<long long>(first.addedBeside.size()), first.sameName ? ", same names skipped" : "");
    std::printf("  both end in the same registry (every column of every person, the counter, the link row)\n");
    QFile::remove(work);
    QFile::remove(raw);
    return out;
}

// The ratio run by run against the SQL without its file check: the figure
// of a baseline that would merge a file it never looked at.
bench::Spread withoutCheck(const Measured& m)
{
    std::vector<double> r;
    for (size_t i = 0; i < m.paired.a.size(); ++i)
        r.push_back(m.paired.a[i].wallMs / (m.paired.b[i].wallMs - m.checkMs[i]));
    return bench::spread(r);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QString base = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (base.isEmpty() && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        base = QStringLiteral("/dev/shm");
    QTemporaryDir dir(base.isEmpty() ? QString() : base + QStringLiteral("/bench_recordsmerge-XXXXXX"));

    bench::printLoad("at the start");
    std::printf("records merge, %d federation rows into %d persons\n", persons, persons);
    const Measured one = measure(prepare(dir.path(), persons), runs);
    bench::printPaired("  program merge against the set-based SQL", one.paired, "program merge", "set-based SQL");
    const bench::Spread bare1 = withoutCheck(one);
    std::printf(
        "  wall ratio to the SQL without its quick check of the file: %.2f / %.2f / %.2f (its check: %.0f ms)\n",
        bare1.min, bare1.median, bare1.max, bench::spread(one.checkMs).median);

    std::printf("records merge, %d federation rows into %d persons\n", 2 * persons, 2 * persons);
    const Measured two = measure(prepare(dir.path(), 2 * persons), runs);
    bench::printPaired("  program merge against the set-based SQL", two.paired, "program merge", "set-based SQL");
    const bench::Spread bare2 = withoutCheck(two);
    std::printf(
        "  wall ratio to the SQL without its quick check of the file: %.2f / %.2f / %.2f (its check: %.0f ms)\n",
        bare2.min, bare2.median, bare2.max, bench::spread(two.checkMs).median);

    const double growth = two.paired.times(true, false).median / one.paired.times(true, false).median;
    const double sqlGrowth = two.paired.times(false, false).median / one.paired.times(false, false).median;
    std::printf("  growth at twice the rows (median wall): program %.2f, set-based SQL %.2f\n", growth, sqlGrowth);
    bench::printLoad("at the end");
    bench::printGoal("merge of the smaller registry, median wall ratio to the SQL", one.paired.ratio(false).median,
                     1.5);
    bench::printGoal("growth at twice the rows over the SQL's growth", growth / sqlGrowth, 1.0);
    return 0;
}

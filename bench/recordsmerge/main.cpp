// The federation records merge on a generated registry:
//  1. 100,000 federation rows into a club of 100,000 persons, against one
//     set-based merge of the same rows in SQL (an UPDATE ... FROM for the
//     persons found once and an INSERT ... SELECT for those found nowhere),
//     stepped through the bare sqlite3 API on a copy of the same file;
//  2. the same at twice the rows and twice the persons: how the time grows.
// The federation file is the club's registry seen by the federation: every
// other person under a name the club does not have (added), the rest under
// the club's names, a third of them with blanks around (updated: where the
// club holds a name more than once, the identity numbers tell its persons
// apart).
// The files live in memory (/dev/shm where there is one) so that both sides
// are timed on their work rather than on how busy the disk is at the moment.
// Usage: bench_recordsmerge [persons] [runs] [folder]

#include "data/db.h"
#include "data/schema.h"
#include "support/bench.h"
#include "web/records.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zep;

namespace {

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
    r->exec(QStringLiteral("UPDATE C_MUSTERI SET Soyadi = Soyadi || ' F' || Musteri_Key WHERE Musteri_Key % 2 = 0"));
    r->exec(QStringLiteral("UPDATE C_MUSTERI SET Adi = '  ' || Adi || ' ' WHERE Musteri_Key % 3 = 1"));
    tx.commit();
    return f;
}

// The same merge as one set of statements through the bare engine.
void rawMerge(const QString& club, const QString& records)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(club.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw open failed\n");
        std::exit(1);
    }
    const QByteArray attach = QStringLiteral("ATTACH '%1' AS fed").arg(records).toUtf8();
    auto run = [db](const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "raw merge failed: %s\n", err);
            std::exit(1);
        }
    };
    run("PRAGMA journal_mode=DELETE");
    run("PRAGMA synchronous=FULL");
    // The page cache and the temporary store of the program's merge connection.
    run("PRAGMA cache_size = -1048576");
    run("PRAGMA temp_store = MEMORY");
    run(attach.constData());
    // Every column both tables share but the key and the exam mark.
    QStringList shared;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "select name from pragma_table_info('C_MUSTERI') where name not in "
                           "('Musteri_Key', 'Terfi')",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            shared << u'"' + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + u'"';
        sqlite3_finalize(st);
    }
    const QString cols = shared.join(QStringLiteral(", "));
    QStringList fcols;
    for (const QString& c : shared)
        fcols << QStringLiteral("f.") + c;
    run("BEGIN");
    // A person is the federation row's by its identity number, or by a name
    // unique on both sides where one of the two has no number.
    run("UPDATE main.C_MUSTERI AS c SET Vergi_Numarasi = f.Vergi_Numarasi, E25 = f.E25, E75 = f.E25, M1 = f.M1, "
        "\"User\" = f.\"User\" FROM fed.C_MUSTERI AS f WHERE f.Terfi >= 2 AND trim(c.Adi) = trim(f.Adi) AND "
        "trim(c.Soyadi) = trim(f.Soyadi) AND ((ifnull(trim(f.E42), '') <> '' AND trim(c.E42) = trim(f.E42)) OR "
        "((ifnull(trim(f.E42), '') = '' OR ifnull(trim(c.E42), '') = '') AND (SELECT count(*) FROM "
        "main.C_MUSTERI AS d WHERE trim(d.Adi) = trim(f.Adi) AND trim(d.Soyadi) = trim(f.Soyadi)) = 1 AND "
        "(SELECT count(*) FROM fed.C_MUSTERI AS g WHERE g.Terfi >= 2 AND trim(g.Adi) = trim(f.Adi) AND "
        "trim(g.Soyadi) = trim(f.Soyadi)) = 1))");
    const QByteArray insert =
        QStringLiteral(
            "INSERT INTO main.C_MUSTERI (%1, Musteri_Key, Terfi) SELECT %2, (SELECT max(max(ifnull("
            "(SELECT max(Musteri_Key) FROM main.C_MUSTERI), 0)), ifnull((SELECT sayi_uye FROM C_SAYI), "
            "0))) + row_number() OVER (ORDER BY f.rowid), NULL FROM fed.C_MUSTERI AS f WHERE f.Terfi >= 2 "
            "AND NOT EXISTS (SELECT 1 FROM main.C_MUSTERI AS c WHERE trim(c.Adi) = trim(f.Adi) AND "
            "trim(c.Soyadi) = trim(f.Soyadi) AND NOT (ifnull(trim(c.E42), '') <> '' AND ifnull(trim(f.E42), '') "
            "<> '' AND trim(c.E42) <> trim(f.E42)))")
            .arg(cols, fcols.join(QStringLiteral(", ")))
            .toUtf8();
    run(insert.constData());
    run("UPDATE C_SAYI SET sayi_uye = (SELECT max(Musteri_Key) FROM main.C_MUSTERI)");
    run("UPDATE C_UYELIKSURESI SET E4 = '20261221103000', E3 = '0815' WHERE Durum_Key = 1");
    run("COMMIT");
    sqlite3_close(db);
}

struct Times {
    double merge = 0;
    double raw = 0;
};

Times measure(const Files& f, int runs)
{
    std::vector<double> merge, raw;
    const QString work = f.club + QStringLiteral(".work");
    for (int i = 0; i < runs; ++i) {
        QFile::remove(work);
        QFile::copy(f.club, work);
        QElapsedTimer t;
        t.start();
        const web::MergeOutcome m =
            web::mergeRecords(work, f.records, QStringLiteral("20261221103000"), QStringLiteral("0815"));
        merge.push_back(double(t.nsecsElapsed()) / 1e6);
        if (m.status != web::MergeOutcome::Merged) {
            std::fprintf(stderr, "merge failed: %s\n", qPrintable(m.error));
            std::exit(1);
        }
        if (i == 0)
            std::printf("  merge: %d updated, %d added%s\n", m.updated, m.added,
                        m.sameName ? ", same names skipped" : "");

        QFile::remove(work);
        QFile::copy(f.club, work);
        t.restart();
        rawMerge(work, f.records);
        raw.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    QFile::remove(work);
    std::sort(merge.begin(), merge.end());
    std::sort(raw.begin(), raw.end());
    return {merge[merge.size() / 2], raw[raw.size() / 2]};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    QString base = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (base.isEmpty() && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        base = QStringLiteral("/dev/shm");
    QTemporaryDir dir(base.isEmpty() ? QString() : base + QStringLiteral("/bench_recordsmerge-XXXXXX"));

    std::printf("records merge, %d federation rows into %d persons (median of %d runs)\n", persons, persons, runs);
    const Times one = measure(prepare(dir.path(), persons), runs);
    std::printf("  program merge %.1f ms, set-based SQL %.1f ms, ratio %.2f (goal 1.5 or less)\n", one.merge, one.raw,
                one.merge / one.raw);

    std::printf("records merge, %d federation rows into %d persons\n", 2 * persons, 2 * persons);
    const Times two = measure(prepare(dir.path(), 2 * persons), runs);
    std::printf("  program merge %.1f ms, set-based SQL %.1f ms, ratio %.2f\n", two.merge, two.raw,
                two.merge / two.raw);
    std::printf("  growth at twice the rows: %.2f (goal 2.2 or less; set-based SQL %.2f)\n", two.merge / one.merge,
                two.raw / one.raw);
    return 0;
}

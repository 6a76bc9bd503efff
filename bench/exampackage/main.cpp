// The exam package as " Listele / Aktar" writes it: 200 candidates with photos
// of 90 KB from a registry of 100,000 persons, the database copy taken and
// stripped of the login data, the photos staged and everything packed into
// F<club key>.zip on a drive. Against it, in the same run, the bare work of
// the same package: sqlite3's VACUUM INTO of the same database and `zip -0`
// of the copy and the same photo files.
// Usage: bench_exampackage [persons] [candidates] [runs]

#include "core/context.h"
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "exam/examscreen.h"
#include "support/bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace zep;

namespace {

// Writes a compact copy of the database to the target, replacing an older one. Failure is
// returned, not fatal, so the timed blocks can note it in ok and main reports it after the
// measurement.
bool vacuumInto(const QString& from, const QString& to)
{
    // VACUUM INTO refuses a target that already has content, and every round uses the same file
    // name.
    QFile::remove(to);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(from.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    const QByteArray sql = "VACUUM INTO '" + to.toUtf8() + "'";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int candidates = argc > 2 ? std::atoi(argv[2]) : 200;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

    QTemporaryDir tmp;
    const QString cRoot = tmp.filePath(QStringLiteral("C"));
    const QString dRoot = tmp.filePath(QStringLiteral("D"));
    const QString program = cRoot + QStringLiteral("/CO/TRN_PROG");
    QDir().mkpath(program);
    QDir().mkpath(dRoot);
    const QString dbPath = program + QStringLiteral("/PLT.MDB");

    auto conn = db::Connection::open(dbPath, db::OpenMode::Create);
    db::schema::ensureClub(*conn);
    db::fillReference(*conn);
    db::addClub(*conn, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
    db::addUser(*conn, QStringLiteral("ADMİN"), QStringLiteral("1234"), 1);
    bench::generatePersons(*conn, persons);

    // The candidates: valid for every check, each with a photo of 90 KB.
    QList<qint64> keys;
    QStringList photos;
    {
        // One transaction for all candidates; otherwise each update would be a commit of its own
        // and the setup would wait for the disk every time.
        db::Transaction t(*conn);
        for (int i = 0; i < candidates; ++i) {
            // Spreads the candidates over the registry: 100,000 persons and 200 candidates give a
            // step of 500, so keys 1, 501, 1001 up to 99501. There must be at least as many
            // persons as candidates, or the integer step is 0 and every round picks key 1.
            const qint64 key = 1 + qint64(i) * (persons / qMax(1, candidates));
            // The number passed in differs for each candidate, from 100000000 upwards, so no two
            // candidates start from the same digits.
            conn->exec(QStringLiteral("update C_MUSTERI set E75 = 'SARI KUŞAK', E25 = 'YEŞİL KUŞAK', E48 = 'KOÇ', "
                                      "E24 = '', E42 = ? where Musteri_Key = ?"),
                       {db::identityNumberFrom(QString::number(100000000 + i)), key});
            keys << key;
            // The photo is tied to its person by the key in the name, R501.jpg for key 501, and
            // lies beside the database.
            const QString photo = program + QStringLiteral("/R%1.jpg").arg(key);
            QFile f(photo);
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            // Left uninitialized because the loop below overwrites all 92,160 bytes.
            QByteArray bytes(90 * 1024, Qt::Uninitialized);
            // Random bytes hardly compress, much like real JPEG data. Repeated bytes would shrink
            // to almost nothing and distort the times and archive sizes wherever photos are
            // deflated.
            for (char& b : bytes)
                b = char(QRandomGenerator::global()->bounded(256));
            f.write(bytes);
            photos << photo;
        }
        // The baseline reads the file through a second connection, which sees only committed rows.
        t.commit();
    }

    bench::SilentPrompts prompts;
    prompts.answer = true;
    // A fixed day, one after the exam date entered below, keeps the result independent of the day
    // the benchmark runs.
    FixedClock clock(QDate(2026, 12, 21));
    Edition edition;
    edition.regionMode = true;
    Session session;
    Volumes volumes;
    volumes.set(u'C', cRoot);
    volumes.set(u'D', dRoot);
    Settings user(tmp.filePath(QStringLiteral("user.ini")));
    Settings install(tmp.filePath(QStringLiteral("install.ini")));
    Context ctx{prompts, clock, edition, session, volumes, user, install};

    // The screen gets a plain pointer; conn keeps ownership and, being declared earlier, outlives
    // the screen.
    exam::ExamScreen screen(ctx, [&conn] { return conn.get(); });
    db::PersonSet set;
    QStringList marks;
    // One placeholder per key, with the parameters in the same order: three keys give "Musteri_Key
    // in (?,?,?)".
    for (qint64 k : keys) {
        marks << QStringLiteral("?");
        set.params << k;
    }
    set.condition = QStringLiteral("Musteri_Key in (") + marks.join(u',') + u')';
    screen.setCandidates(set, set);
    screen.setPreview({});

    // Shared by all the timed blocks and only ever turned false by them, so one failed round is
    // still seen after the last one.
    bool ok = true;
    // Each round goes through the whole screen: open, fill in the form, choose the drive, start
    // the transfer. The form is filled after open(), so a round does not depend on what the
    // previous one left there.
    const double ours = bench::median(runs, [&] {
        screen.open();
        exam::ExamForm& f = screen.form();
        f.examDate = QStringLiteral("20.12.2026");
        f.headName = QStringLiteral("MEHMET KAYA");
        f.headRegistry = QStringLiteral("1234567");
        f.headDan = QStringLiteral("5.DAN");
        f.headCertificate = QStringLiteral("AB-77");
        f.representative = QStringLiteral("ALİ DEMİR");
        screen.chooseDrive(u'D');
        screen.listAndTransfer();
        // Waiting inside the timed block makes the figure cover the finished package, and
        // archiveWritten() is asked only after that.
        screen.waitForPackage();
        ok = ok && screen.archiveWritten();
    });
    if (!ok) {
        std::fprintf(stderr, "the package was not written\n");
        return 1;
    }
    const qint64 archiveSize = QFileInfo(screen.archiveFile()).size();

    const QString copy = tmp.filePath(QStringLiteral("BG.mdb"));
    const QString zip = tmp.filePath(QStringLiteral("raw.zip"));
    const double raw = bench::median(runs, [&] {
        // zip would otherwise update the archive of the previous round, which is different work
        // from creating one.
        QFile::remove(zip);
        if (!vacuumInto(dbPath, copy))
            ok = false;
        QProcess p;
        // -j drops the folders from the stored names; the copy and the photos come from different
        // places and are given by full path.
        p.start(QStringLiteral("zip"),
                QStringList{QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("-j"), zip, copy} + photos);
        // Once ok is false the wait is skipped; the figure is then discarded anyway.
        ok = ok && p.waitForFinished(600000) && p.exitCode() == 0;
    });
    if (!ok) {
        std::fprintf(stderr, "the baseline failed (sqlite3 VACUUM INTO and zip -0)\n");
        return 1;
    }
    const qint64 rawSize = QFileInfo(zip).size();

    // The like-for-like work: the program deflates the database at level 1
    // (the package is about half as large) and stores the photos.
    const QString zip1 = tmp.filePath(QStringLiteral("raw1.zip"));
    const double raw1 = bench::median(runs, [&] {
        QFile::remove(zip1);
        if (!vacuumInto(dbPath, copy))
            ok = false;
        QProcess db;
        db.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-j"), zip1, copy});
        // The first zip must have ended before the second starts, because both write to the same
        // archive.
        ok = ok && db.waitForFinished(600000) && db.exitCode() == 0;
        QProcess p;
        // Adds the photos to the archive that already holds the database, whose entry stays
        // deflated at level 1. This is how one file gets two compression levels.
        p.start(QStringLiteral("zip"),
                QStringList{QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("-j"), zip1} + photos);
        ok = ok && p.waitForFinished(600000) && p.exitCode() == 0;
    });
    if (!ok) {
        std::fprintf(stderr, "the baseline failed (sqlite3 VACUUM INTO, zip -1 and zip -0)\n");
        return 1;
    }

    std::printf("exam package, %d persons, %d candidates with 90 KB photos, median of %d runs\n", persons, candidates,
                runs);
    std::printf("  program (copy, strip, stage, pack)   %8.1f ms   archive %lld bytes\n", ours,
                static_cast<long long>(archiveSize));
    std::printf("  sqlite3 VACUUM INTO + zip -0         %8.1f ms   archive %lld bytes\n", raw,
                static_cast<long long>(rawSize));
    std::printf("  VACUUM INTO + zip -1 db, -0 photos   %8.1f ms   archive %lld bytes\n", raw1,
                static_cast<long long>(QFileInfo(zip1).size()));
    // The goal applies to this ratio, although its baseline compresses nothing: 600 ms against 500
    // ms gives 1.20 and just meets it. The next ratio is for comparison and has no goal.
    std::printf("  ratio to zip -0                      %8.2f   (goal 1.2 or less)\n", ours / raw);
    std::printf("  ratio to the same compression        %8.2f\n", ours / raw1);
    return 0;
}

// The exam package as " Listele / Aktar" writes it: 200 candidates with photos
// of 90 KB from a registry of 100,000 persons, the exam marks stored, the
// database copy taken and stripped of the login data, the photos staged and
// everything packed into F<club key>.zip on a drive. Against it, in turn, the
// bare work of the same package with the same guarantee: sqlite3's VACUUM
// INTO of the same database, the login data and deleted persons removed from
// the copy (secure_delete on), `zip -1` of the copy and `zip -0` of the same
// photo files (the program deflates the database fast and stores the photos)
// under a temporary name, flushed to the disk (fsync) and renamed. After each
// round both archives are compared: the same entries, the photos byte for
// byte, the databases by schema and every row.
// Usage: bench_exampackage [persons] [candidates] [runs]

#include "core/context.h"
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "exam/examscreen.h"
#include "support/bench.h"
#include "support/outputs.h"
#include "support/paired.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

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

// What the copy that travels must not hold: the users' login data and the deleted persons.
bool strip(const QString& copy)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    const bool ok = sqlite3_exec(db, "PRAGMA secure_delete=ON; DELETE FROM C_SIFRE; DELETE FROM C_SILINEN;", nullptr,
                                 nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool zip(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("zip"), args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// On the disk under a temporary name, then renamed.
bool flushAndName(const QString& partial, const QString& target)
{
    const int fd = ::open(QFile::encodeName(partial).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced && ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) == 0;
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
        db::Transaction t(*conn);
        for (int i = 0; i < candidates; ++i) {
            const qint64 key = 1 + qint64(i) * (persons / qMax(1, candidates));
            conn->exec(QStringLiteral("update C_MUSTERI set E75 = 'SARI KUŞAK', E25 = 'YEŞİL KUŞAK', E48 = 'KOÇ', "
                                      "E24 = '', E42 = ? where Musteri_Key = ?"),
                       {db::identityNumberFrom(QString::number(100000000 + i)), key});
            keys << key;
            const QString photo = program + QStringLiteral("/R%1.jpg").arg(key);
            QFile f(photo);
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            QByteArray bytes(90 * 1024, Qt::Uninitialized);
            for (char& b : bytes)
                b = char(QRandomGenerator::global()->bounded(256));
            f.write(bytes);
            photos << photo;
        }
        t.commit();
    }

    bench::SilentPrompts prompts;
    prompts.answer = true;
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

    exam::ExamScreen screen(ctx, [&conn] { return conn.get(); });
    db::PersonSet set;
    QStringList marks;
    for (qint64 k : keys) {
        marks << QStringLiteral("?");
        set.params << k;
    }
    set.condition = QStringLiteral("Musteri_Key in (") + marks.join(u',') + u')';
    screen.setCandidates(set, set);
    screen.setPreview({});

    bool ok = true;
    auto programPackage = [&] {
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
        screen.waitForPackage();
        ok = ok && screen.archiveWritten();
    };
    // The copy is named as in the package, so that the two archives hold the same names.
    const QString staging = tmp.filePath(QStringLiteral("raw"));
    QDir().mkpath(staging);
    QString copyName;
    const QString zip1 = tmp.filePath(QStringLiteral("raw.zip"));
    auto baseline = [&] {
        const QString copy = staging + u'/' + copyName;
        const QString partial = zip1 + QStringLiteral(".part");
        QFile::remove(partial);
        ok = ok && vacuumInto(dbPath, copy) && strip(copy);
        ok = ok &&
             zip(QStringList{QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-j"), QStringLiteral("-n"),
                             QStringLiteral(".jpg"), partial, copy} +
                 photos) &&
             flushAndName(partial, zip1);
    };

    // One run of each first: the file cache and the statements warm up, and the names are known.
    programPackage();
    if (!ok) {
        std::fprintf(stderr, "the package was not written\n");
        return 1;
    }
    copyName = exam::ExamScreen::databaseCopyName(screen.clubKey());
    baseline();
    if (!ok) {
        std::fprintf(stderr, "the baseline failed (sqlite3 VACUUM INTO, zip -1 -n .jpg)\n");
        return 1;
    }
    bench::printLoad("at the start");
    const QString scratch = tmp.filePath(QStringLiteral("compare"));
    const bench::Paired p = bench::interleaved(runs, programPackage, baseline, [&](int) {
        if (!ok) {
            std::fprintf(stderr, "a run failed\n");
            std::exit(1);
        }
        const auto ours = bench::archiveContents(screen.archiveFile(), scratch);
        const auto theirs = bench::archiveContents(zip1, scratch);
        if (ours.isEmpty() || ours != theirs) {
            std::fprintf(stderr, "the program's package and the baseline's differ (%lld and %lld entries)\n",
                         static_cast<long long>(ours.size()), static_cast<long long>(theirs.size()));
            for (auto it = ours.cbegin(); it != ours.cend(); ++it)
                if (theirs.value(it.key()) != it.value())
                    std::fprintf(stderr, "  %s\n", qPrintable(it.key()));
            std::exit(1);
        }
    });
    std::printf("exam package, %d persons, %d candidates with 90 KB photos\n", persons, candidates);
    std::printf("both packages hold the same entries: the photos byte for byte, the databases row for row\n");
    bench::printPaired("exam package: program against VACUUM INTO, strip, zip -1 / -0, fsync", p,
                       "program (copy, strip, pack)", "VACUUM INTO, strip, zip, fsync");
    std::printf("archive sizes: program %lld bytes, baseline %lld bytes\n",
                static_cast<long long>(QFileInfo(screen.archiveFile()).size()),
                static_cast<long long>(QFileInfo(zip1).size()));
    bench::printLoad("at the end");
    bench::printGoal("exam package, median wall ratio to the baseline", p.ratio(false).median, 1.2);
    return 0;
}

// The backup window's "Kaydet" on a generated registry, against the same work
// done by hand in the same run, with the same guarantee: the engine's VACUUM
// INTO through the bare sqlite3 API, `zip -1` of the copy under a temporary
// name, the archive flushed to the disk (fsync) and renamed to its own name
// only then, as the program keeps an archive either whole or absent. The runs
// alternate; after each round both archives are opened and their databases
// compared (schema and every row): the two must hold the same registry.
// Usage: bench_backup [persons] [runs]

#include "backup/backup.h"
#include "core/context.h"
#include "data/db.h"
#include "data/schema.h"
#include "support/bench.h"
#include "support/outputs.h"
#include "support/paired.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace zep;

namespace {

void rawCopyAndZip(const QString& database, const QString& folder)
{
    const QString copy = folder + QStringLiteral("/raw.mdb");
    const QString zip = folder + QStringLiteral("/raw.zip");
    QFile::remove(copy);
    QFile::remove(zip);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw open failed\n");
        std::exit(1);
    }
    const QByteArray sql = "VACUUM INTO '" + copy.toUtf8() + "'";
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw VACUUM INTO failed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
    const QString partial = zip + QStringLiteral(".part");
    QFile::remove(partial);
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-1"), partial, QStringLiteral("raw.mdb")});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "zip failed (is the zip program installed?)\n");
        std::exit(1);
    }
    // zip names its output .part.zip when the name has no .zip ending of its own.
    const QString made = QFile::exists(partial) ? partial : partial + QStringLiteral(".zip");
    const int fd = ::open(QFile::encodeName(made).constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        std::fprintf(stderr, "cannot flush the raw archive\n");
        std::exit(1);
    }
    ::close(fd);
    if (::rename(QFile::encodeName(made).constData(), QFile::encodeName(zip).constData()) != 0) {
        std::fprintf(stderr, "cannot rename the raw archive\n");
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    QTemporaryDir tmp;
    const QString c = tmp.path() + QStringLiteral("/C");
    const QString d = tmp.path() + QStringLiteral("/D");
    const QString raw = tmp.path() + QStringLiteral("/raw");
    for (const QString& f : {c + QStringLiteral("/CO/TRN_PROG"), d, raw})
        QDir().mkpath(f);
    const QString database = c + QStringLiteral("/CO/TRN_PROG/PLT.MDB");
    auto conn = db::Connection::open(database, db::OpenMode::Create);
    db::schema::ensureClub(*conn);
    bench::generatePersons(*conn, persons);
    std::printf("registry: %d persons, %lld bytes\n", persons, QFile(database).size());

    bench::Office office(tmp.path());
    office.volumes.set(u'C', c);
    office.volumes.set(u'D', d);
    backup::Backup backup(office.context, *conn);

    auto programBackup = [&] {
        backup.open();
        backup.chooseDrive(u'D');
        QEventLoop loop;
        QObject::connect(&backup, &backup::Backup::finished, &loop, &QEventLoop::quit);
        backup.save();
        if (backup.busy())
            loop.exec();
        if (!backup.archiveWritten()) {
            std::fprintf(stderr, "the backup failed: %s\n", qPrintable(backup.instruction()));
            std::exit(1);
        }
    };
    // Warm the file cache once on both sides.
    programBackup();
    rawCopyAndZip(database, raw);
    bench::printLoad("at the start");
    const QString scratch = tmp.path() + QStringLiteral("/compare");
    const bench::Paired p = bench::interleaved(
        runs, programBackup, [&] { rawCopyAndZip(database, raw); },
        [&](int) {
            const auto ours = bench::archiveContents(d + QStringLiteral("/Vud.zip"), scratch);
            const auto theirs = bench::archiveContents(raw + QStringLiteral("/raw.zip"), scratch);
            if (ours.size() != 1 || theirs.size() != 1 || ours.first() != theirs.first() ||
                ours.first() == QByteArrayLiteral("db:")) {
                std::fprintf(stderr, "the program's archive and the baseline's do not hold the same database\n");
                std::exit(1);
            }
        });
    std::printf("both archives hold the same database (schema and every row)\n");
    bench::printPaired("backup: program against VACUUM INTO + zip -1 + fsync", p, "program (Kaydet)",
                       "VACUUM INTO, zip -1, fsync");
    std::printf("archive sizes: program %lld bytes, zip -1 %lld bytes\n", QFile(d + QStringLiteral("/Vud.zip")).size(),
                QFile(raw + QStringLiteral("/raw.zip")).size());
    bench::printLoad("at the end");
    bench::printGoal("backup, median wall ratio to the baseline", p.ratio(false).median, 1.2);
    return 0;
}

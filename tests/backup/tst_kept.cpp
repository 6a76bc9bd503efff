/*
 * Runs the timer's backup against a throwaway program folder and data folder, then judges it by
 * the file names it leaves in the target folder and by what the archives hold. A good run gives a
 * pair of archives, one for the registry and one for the data folder, both named after the time
 * passed in. The tests build on that pair: its contents first, then how many pairs outlive
 * repeated runs, then that a refused run leaves an existing pair in place.
 */
#include "backup/kept.h"
#include "backup/restore.h"
#include "data/archive.h"
#include "data/reference.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

// Creates the missing folders first, because opening a QFile for writing does not make them. A
// QVERIFY that fails in here marks the test as failed but returns only from this helper, so the
// caller runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sorted, so that the comparisons do not depend on the order in which entries were packed.
QStringList names(const archive::Listing& l)
{
    QStringList out;
    for (const archive::EntryInfo& e : l.entries)
        out.append(e.name);
    out.sort();
    return out;
}

// A fixed time in UTC keeps the expected names the same on every machine: this one becomes the
// stamp 20261221-031500.
const QDateTime kAt(QDate(2026, 12, 21), QTime(3, 15, 0), Qt::UTC);

}  // namespace

// The timer's backup of an office registry and its data folder.
class KeptBackupTest : public QObject {
    Q_OBJECT
private slots:
    void archivesTheRegistryAndTheDataItCannotRemake()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{"Adi", "ALİ"}});
        const QString registry = pf.programFile(QStringLiteral("PLT.MDB"));
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        // Of these five files only this one and the package under inbox/0042 are expected in the
        // data archive. The other three stand for what is left out: the records folder, an upload
        // still in .partial, and a work folder's lock.
        writeFile(data + QStringLiteral("/destek/zep.exe"), "program");
        writeFile(data + QStringLiteral("/inbox/0042/2026-12/F0042.zip"), "package");
        writeFile(data + QStringLiteral("/records/Fed0042.ZIP"), "made again when asked for");
        writeFile(data + QStringLiteral("/inbox/.partial/upload.body"), "an upload under way");
        writeFile(data + QStringLiteral("/.work-1/.lock"), "");
        const QString target = dir.filePath(QStringLiteral("backups"));

        const backup::KeptBackup r = backup::keepBackup(registry, data, target, 3, kAt);
        QVERIFY2(r, qPrintable(r.error));
        const QString registryArchive = target + QStringLiteral("/PLT-20261221-031500.zip");
        const QString dataArchive = target + QStringLiteral("/PLT-20261221-031500-data.zip");
        QCOMPARE(r.written, (QStringList{registryArchive, dataArchive}));
        QCOMPARE(r.removed, QStringList{});
        QCOMPARE(names(archive::inspect(registryArchive)), QStringList{QStringLiteral("Backup.mdb")});
        QCOMPARE(names(archive::inspect(dataArchive)),
                 (QStringList{QStringLiteral("destek/zep.exe"), QStringLiteral("inbox/0042/2026-12/F0042.zip")}));
        // No working copy stays behind in the target folder.
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // The registry's archive is what the restore takes, with the person in it.
        backup::Restore restore(pf.clock(), nullptr, dir.filePath(QStringLiteral("restored.mdb")));
        const backup::Restore::Found found = restore.prepare(registryArchive);
        QVERIFY2(found, qPrintable(found.error));
        QCOMPARE(found.persons, 1);
    }

    // The limit counts runs, not files: each run adds two archives, so three kept runs are six
    // files. The kept column is the smaller of runs and keep.
    void keepsTheNewest_data()
    {
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("kept");
        QTest::newRow("below the limit") << 2 << 3 << 2;
        QTest::newRow("at the limit") << 3 << 3 << 3;
        QTest::newRow("one past") << 4 << 3 << 3;
        QTest::newRow("keep one") << 3 << 1 << 1;
    }
    void keepsTheNewest()
    {
        QFETCH(int, runs);
        QFETCH(int, keep);
        QFETCH(int, kept);
        test::ProgramFolder pf;
        pf.createClubDatabase();
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        writeFile(data + QStringLiteral("/destek/zep.exe"), "program");
        const QString target = dir.filePath(QStringLiteral("backups"));
        // Another file in the folder is not the backup's to remove.
        writeFile(target + QStringLiteral("/PLT-notes.zip"), "the office's own");
        // Each run is dated a day after the one before, which gives every pair its own stamp and
        // makes the last run the newest.
        for (int i = 0; i < runs; ++i)
            QVERIFY(backup::keepBackup(pf.programFile(QStringLiteral("PLT.MDB")), data, target, keep, kAt.addDays(i)));
        QStringList expected;
        // With 4 runs and 3 kept, i goes from 1 to 3: the pairs of 22, 23 and 24 December are
        // expected and that of the 21st is gone.
        for (int i = runs - kept; i < runs; ++i) {
            const QString stamp = kAt.addDays(i).toString(QStringLiteral("yyyyMMdd-HHmmss"));
            expected << QStringLiteral("PLT-%1-data.zip").arg(stamp) << QStringLiteral("PLT-%1.zip").arg(stamp);
        }
        expected << QStringLiteral("PLT-notes.zip");
        expected.sort();
        QStringList found = QDir(target).entryList(QDir::Files | QDir::Hidden);
        // Both lists go through the same sort, as QDir's own order ignores case and need not match
        // it.
        found.sort();
        QCOMPARE(found, expected);
    }

    void aFailedRunWritesAndRemovesNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("no registry") << "registry";
        QTest::newRow("no data folder") << "data";
        QTest::newRow("not a database") << "junk";
        QTest::newRow("keep none") << "keep";
    }
    void aFailedRunWritesAndRemovesNothing()
    {
        QFETCH(QString, what);
        test::ProgramFolder pf;
        pf.createClubDatabase();
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("backups"));
        QString registry = pf.programFile(QStringLiteral("PLT.MDB"));
        QString data = dir.filePath(QStringLiteral("data"));
        writeFile(data + QStringLiteral("/destek/zep.exe"), "program");
        // One good run comes first, so there is a pair to lose. With a limit of 1, a later run
        // that pruned before failing would show as a missing file.
        QVERIFY(backup::keepBackup(registry, data, target, 1, kAt));
        const QStringList before = QDir(target).entryList(QDir::Files | QDir::Hidden);
        int keep = 1;
        if (what == QLatin1String("registry"))
            registry = dir.filePath(QStringLiteral("none.mdb"));
        else if (what == QLatin1String("data"))
            data = dir.filePath(QStringLiteral("none"));
        else if (what == QLatin1String("keep"))
            keep = 0;
        else {
            // Unlike the missing registry, this file exists and can be read, so the refusal has to
            // come from its content.
            registry = dir.filePath(QStringLiteral("junk.mdb"));
            writeFile(registry, QByteArray(8192, 'x'));
        }
        // Dated a day later, so anything this run wrote under its own stamp would appear as an
        // extra name instead of replacing the first pair.
        const backup::KeptBackup r = backup::keepBackup(registry, data, target, keep, kAt.addDays(1));
        QVERIFY(!r);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), before);
    }
};

ZEP_TEST(KeptBackupTest)
#include "tst_kept.moc"

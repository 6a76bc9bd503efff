// Backups that were cut off: what they leave is removed by the next run, and
// "Geri Yükle" still offers every whole backup on the drive.
#include "backup/backup.h"
#include "backup/restore.h"
#include "backup/texts.h"
#include "backupfixture.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QTest>

using namespace zep;
using namespace zep::backup;

namespace {

void touch(const QString& path, const QByteArray& bytes = "leftover")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void setTime(const QString& path, const QDateTime& t)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(t, QFileDevice::FileModificationTime));
}

}  // namespace

class InterruptedBackupTest : public QObject {
    Q_OBJECT
private slots:
    // A backup and a restore stopped halfway leave their temporary files:
    // the archiver's on the drive, the copy and its journal in the backup
    // folder, the restore's checked file beside the club database. The next
    // backup removes them and makes its archive.
    void leftoversAreRemovedByTheNextRun()
    {
        test::BackupFolder f;
        const QString drive = f.pf.drive(u'D');
        const QString folder = f.pf.programFile(QString());
        const QStringList left = {drive + QStringLiteral("/Vud.zip.part"),
                                  drive + QStringLiteral("/Vud.zip.part.Xy12Ab"),
                                  drive + QStringLiteral("/Vud.zip.part.Q9zz01"),
                                  folder + QStringLiteral("Backup.mdb.part"),
                                  folder + QStringLiteral("Backup.mdb.part-journal"),
                                  folder + QStringLiteral("PLT.MDB.geri"),
                                  folder + QStringLiteral("PLT.MDB.geri-journal"),
                                  folder + QStringLiteral("PLT.MDB.geri-onceki")};
        for (const QString& l : left)
            touch(l);
        // Not leftovers: another drive's archive and a file of the user's.
        touch(drive + QStringLiteral("/Vud.zipler"));
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        for (const QString& l : left)
            QVERIFY2(!QFile::exists(l), qPrintable(l));
        QVERIFY(QFile::exists(drive + QStringLiteral("/Vud.zipler")));
        QVERIFY(Backup::archiveHolds(f.onDrive(u'D', text::kArchive), folder + text::kCopy));
        // No lock of its own stays behind.
        QVERIFY(!QFile::exists(folder + QStringLiteral("Backup.mdb.kilit")));
    }

    // A restore of the same file under way in another program: its checked
    // file is its own and stays.
    void aRestoreUnderWayKeepsItsFile()
    {
        test::BackupFolder f;
        const QString geri = f.club->path() + QStringLiteral(".geri");
        touch(geri);
        QLockFile restoring(Restore::lockName(f.club->path()));
        QVERIFY(restoring.tryLock(0));
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        QVERIFY(QFile::exists(geri));
    }

    // A program stopped dead just after it made its lock file, before it
    // wrote who holds it, leaves the file empty. Once it is a little old, the
    // next backup and the next restore take it over instead of saying another
    // program is at work; a lock whose holder lives stays its own however old
    // its file is.
    void aLockLeftEmptyByAStoppedProgramIsTakenOver_data()
    {
        QTest::addColumn<bool>("restoreLock");
        QTest::newRow("backup's lock") << false;
        QTest::newRow("restore's lock") << true;
    }
    void aLockLeftEmptyByAStoppedProgramIsTakenOver()
    {
        QFETCH(bool, restoreLock);
        test::BackupFolder f;
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        const QString lock =
            restoreLock ? Restore::lockName(f.club->path()) : f.pf.programFile(text::kCopy) + QStringLiteral(".kilit");
        const QString geri = f.club->path() + QStringLiteral(".geri");
        touch(lock, QByteArray());
        touch(geri);
        setTime(lock, QDateTime::currentDateTime().addSecs(-5));

        b.open();
        b.chooseDrive(u'D');
        QVERIFY2(test::runBackup(b), qPrintable(b.instruction()));
        QVERIFY(!QFile::exists(geri));
        Restore r(f.pf.clock(), f.club, f.club->path());
        const Restore::Found found = r.prepare(f.onDrive(u'D', text::kArchive));
        QVERIFY2(found, qPrintable(found.error));

        // Held by a program that lives (this one; the restore prepared above
        // holds its own), the lock stays its holder's however old its file is.
        QLockFile held(lock);
        if (!restoreLock)
            QVERIFY(held.tryLock(0));
        setTime(lock, QDateTime::currentDateTime().addSecs(-120));
        if (restoreLock) {
            Restore other(f.pf.clock(), f.club, f.club->path());
            const Restore::Found refused = other.prepare(f.onDrive(u'D', text::kArchive));
            QVERIFY(!refused);
            QVERIFY2(refused.error.contains(QStringLiteral("başka bir programda")), qPrintable(refused.error));
        } else {
            b.open();
            b.chooseDrive(u'D');
            QVERIFY(!test::runBackup(b));
            QCOMPARE(b.instruction(), text::kOtherBackup);
        }
    }

    // After a backup that was cut off there is no Vud.zip, but the earlier
    // one is whole as Vud_1.zip: it is offered, with its time, and restored.
    // Several are offered newest first; a damaged one is not offered.
    void wholeBackupsAreOffered()
    {
        test::BackupFolder f;
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        const QString vud = f.onDrive(u'D', text::kArchive);
        const QString earlier = f.onDrive(u'D', text::kPreviousArchive);
        QVERIFY(QFile::rename(vud, earlier));
        setTime(earlier, QDateTime(QDate(2026, 12, 20), QTime(14, 5)));
        test::addPerson(*f.club, {{QStringLiteral("Adi"), QStringLiteral("SONRADAN")}});

        b.open();
        b.chooseDrive(u'D');
        QCOMPARE(b.backups().size(), 1);
        QCOMPARE(b.backups().first().name, text::kPreviousArchive);
        QCOMPARE(Backup::backupText(b.backups().first()), QStringLiteral("Vud_1.zip (20.12.2026 14:05)"));
        f.pf.prompts().answer(true);
        QVERIFY2(b.restore(), qPrintable(f.pf.prompts().lastText()));
        QCOMPARE(f.pf.prompts().lastText(), text::kRestored);
        QCOMPARE(f.club->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adi = 'SONRADAN'")), 0);

        // A newer whole Backup.mdb beside it and a damaged Vud.zip: the two
        // whole ones, newest first.
        QVERIFY(QFile::copy(f.pf.programFile(text::kCopy), f.onDrive(u'D', text::kCopy)));
        setTime(f.onDrive(u'D', text::kCopy), QDateTime(QDate(2026, 12, 21), QTime(9, 0)));
        touch(vud, "PK\x03\x04 not an archive");
        b.open();
        b.chooseDrive(u'D');
        QCOMPARE(b.backups().size(), 2);
        QCOMPARE(b.backups()[0].name, text::kCopy);
        QCOMPARE(b.backups()[1].name, text::kPreviousArchive);
        QCOMPARE(b.chosenBackup(), 0);
        b.chooseBackup(1);
        QCOMPARE(b.chosenBackup(), 1);
    }
};

ZEP_TEST(InterruptedBackupTest)
#include "tst_interrupted.moc"

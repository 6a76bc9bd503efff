#include "backup/backup.h"
#include "backup/texts.h"
#include "backupfixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace zep;
using backup::Backup;
using backup::Tone;
namespace text = backup::text;

namespace {

qint64 addOne(db::Connection& c, const QString& name)
{
    return test::addPerson(c, {{QStringLiteral("Adi"), name}, {QStringLiteral("Soyadi"), QStringLiteral("DENEME")}});
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (char& ch : b)
        ch = char(QRandomGenerator::global()->bounded(256));
    return b;
}

}  // namespace

// Two backups keep the previous archive and copy beside the newest; a third
// pushes the first out. Each archive is a ZIP holding a whole database.
class BackupRotation : public QObject {
    Q_OBJECT
private slots:
    void threeBackupsRotate_data()
    {
        QTest::addColumn<QChar>("drive");
        QTest::addColumn<QString>("doneStatus");
        QTest::addColumn<QString>("doneInstruction");
        QTest::newRow("floppy A") << QChar(u'A') << text::kDoneStatusA << text::kDoneA;
        QTest::newRow("drive D") << QChar(u'D') << QString() << text::kDone;
    }
    void threeBackupsRotate()
    {
        QFETCH(QChar, drive);
        QFETCH(QString, doneStatus);
        QFETCH(QString, doneInstruction);
        test::BackupFolder f;
        Backup b(f.pf.context(), *f.club);
        const QString vud = f.onDrive(drive, QStringLiteral("Vud.zip"));
        const QString vud1 = f.onDrive(drive, QStringLiteral("Vud_1.zip"));
        const QString copy = f.pf.programFile(QStringLiteral("Backup.mdb"));
        const QString copy1 = f.pf.programFile(QStringLiteral("Backup_1.mdb"));
        const qint64 base = f.club->count(QStringLiteral("SELECT COUNT(*) FROM C_MUSTERI"));

        QList<QByteArray> archives;
        for (int round = 1; round <= 3; ++round) {
            addOne(*f.club, QStringLiteral("KİŞİ %1").arg(round));
            b.open();
            b.chooseDrive(drive);
            QVERIFY(test::runBackup(b));
            QCOMPARE(b.status(), doneStatus);
            QCOMPARE(b.statusTone(), Tone::Green);
            QCOMPARE(b.instruction(), doneInstruction);
            QCOMPARE(b.instructionTone(), Tone::Black);
            QVERIFY(!b.controlsEnabled());
            QVERIFY(!b.animationRunning());

            // The newest archive and copy hold this round's persons, the
            // previous ones the round before.
            QCOMPARE(test::personsInArchive(vud), base + round);
            QCOMPARE(test::personsIn(copy), base + round);
            if (round == 1) {
                QVERIFY(!QFile::exists(vud1));
                QVERIFY(!QFile::exists(copy1));
            } else {
                QCOMPARE(test::personsInArchive(vud1), base + round - 1);
                QCOMPARE(test::personsIn(copy1), base + round - 1);
                QCOMPARE(test::fileHash(vud1), archives.last());
            }
            archives << test::fileHash(vud);
            // The probe and the temporary archive are gone.
            const QStringList expected = round == 1
                                             ? QStringList{QStringLiteral("Vud.zip")}
                                             : QStringList{QStringLiteral("Vud.zip"), QStringLiteral("Vud_1.zip")};
            QCOMPARE(test::filesIn(f.pf.volumes().root(drive)), expected);
        }
    }

    void archiveHoldsTheClubDatabase()
    {
        test::BackupFolder f;
        addOne(*f.club, QStringLiteral("AYŞE"));
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        const QString vud = f.onDrive(u'D', QStringLiteral("Vud.zip"));
        QCOMPARE(test::zipEntries(vud), QStringList{QStringLiteral("Backup.mdb")});
        QTemporaryDir out;
        const QString unpacked = out.path() + QStringLiteral("/Backup.mdb");
        QVERIFY(test::unpack(vud, QStringLiteral("Backup.mdb"), unpacked));
        auto copy = db::Connection::open(unpacked, db::OpenMode::ReadOnly);
        QCOMPARE(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(copy->scalar(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE Adi = ?"), {QStringLiteral("AYŞE")})
                     .toString(),
                 QStringLiteral("AYŞE DENEME"));
        QCOMPARE(copy->scalar(QStringLiteral("SELECT Durum FROM C_UYELIKSURESI WHERE Durum_Key > 1 ORDER BY "
                                             "Durum_Key"))
                     .toString(),
                 QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        // Every table of the club database came along with all its rows.
        for (const QString& table :
             {QStringLiteral("C_MUSTERI"), QStringLiteral("C_UYELIKSURESI"), QStringLiteral("C_SAYI")}) {
            const QString q = QStringLiteral("SELECT COUNT(*) FROM ") + table;
            QCOMPARE(copy->count(q), f.club->count(q));
        }
        // The program's own connection stays usable.
        QCOMPARE(addOne(*f.club, QStringLiteral("SONRAKİ")) > 0, true);
    }

    // A change being written through the open connection while the copy is
    // taken: the copy is whole and holds the last committed state, and the
    // change itself can still be committed afterwards.
    void copyDuringAnOpenTransaction_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("change committed afterwards") << true;
        QTest::newRow("change rolled back afterwards") << false;
    }
    void copyDuringAnOpenTransaction()
    {
        QFETCH(bool, commit);
        test::BackupFolder f;
        addOne(*f.club, QStringLiteral("KAYITLI"));
        const qint64 committed = f.club->count(QStringLiteral("SELECT COUNT(*) FROM C_MUSTERI"));
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        {
            db::Transaction tx(*f.club);
            f.club->exec(QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Adi) VALUES (9001, 'YAZILIYOR')"));
            QVERIFY(test::runBackup(b));
            const QString vud = f.onDrive(u'D', QStringLiteral("Vud.zip"));
            QCOMPARE(test::personsInArchive(vud), committed);
            QCOMPARE(test::personsIn(f.pf.programFile(QStringLiteral("Backup.mdb"))), committed);
            if (commit)
                tx.commit();
        }
        QCOMPARE(f.club->count(QStringLiteral("SELECT COUNT(*) FROM C_MUSTERI")), committed + (commit ? 1 : 0));
    }

    // The backup folder is the data folder as it stood when the window was
    // created, before the login switched region mode on.
    void backupFolderFixedAtCreation_data()
    {
        QTest::addColumn<QString>("vud");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("hostFolder");
        QTest::newRow("no setting") << QString() << QStringLiteral("C:\\CO\\TRN_PROG\\")
                                    << QStringLiteral("C/CO/TRN_PROG");
        QTest::newRow("setting on d, lower case")
            << QStringLiteral("d:\\kulup\\plt.mdb") << QStringLiteral("D:\\TRN_PROG\\") << QStringLiteral("D/TRN_PROG");
        QTest::newRow("setting on c") << QStringLiteral("c:\\x\\plt.mdb") << QStringLiteral("C:\\CO\\TRN_PROG\\")
                                      << QStringLiteral("C/CO/TRN_PROG");
    }
    void backupFolderFixedAtCreation()
    {
        QFETCH(QString, vud);
        QFETCH(QString, folder);
        QFETCH(QString, hostFolder);
        test::BackupFolder f;
        if (!vud.isEmpty())
            f.pf.userSettings().setOdbcDbq(QStringLiteral("vud"), vud);
        Backup b(f.pf.context(), *f.club);
        QCOMPARE(b.backupFolder(), folder);
        // The login comes later; the folder stays.
        f.pf.edition().regionMode = true;
        b.open();
        QCOMPARE(b.backupFolder(), folder);
        b.chooseDrive(u'A');
        QVERIFY(test::runBackup(b));
        const QString root = QFileInfo(f.pf.drive(u'C')).path();
        QVERIFY(QFile::exists(root + u'/' + hostFolder + QStringLiteral("/Backup.mdb")));
        QCOMPARE(QFile::exists(f.pf.programFile(QStringLiteral("Backup.mdb"))), hostFolder.startsWith(u'C'));
    }

    // The new archive takes the place of an earlier one only when it is whole,
    // so an earlier archive that cannot be moved aside is not deleted first.
    void earlierArchiveThatCannotMoveAsideIsReplacedWhole()
    {
        test::BackupFolder f;
        const QString vud = f.onDrive(u'D', QStringLiteral("Vud.zip"));
        const QString vud1 = f.onDrive(u'D', QStringLiteral("Vud_1.zip"));
        writeFile(vud, "earlier archive");
        QVERIFY(QDir().mkpath(vud1 + QStringLiteral("/inside")));  // cannot be removed or renamed over
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        QCOMPARE(test::personsInArchive(vud), f.club->count(QStringLiteral("SELECT COUNT(*) FROM C_MUSTERI")));
        QVERIFY(QFileInfo(vud1).isDir());
    }
};

// The failure table: what the window says and what it leaves behind.
class BackupFailures : public QObject {
    Q_OBJECT
private slots:
    void firstDriveChosenOnlyWhenItIsA_data()
    {
        QTest::addColumn<bool>("withA");
        QTest::addColumn<QChar>("chosen");
        QTest::newRow("floppy present") << true << QChar(u'A');
        QTest::newRow("no floppy") << false << QChar();
    }
    void firstDriveChosenOnlyWhenItIsA()
    {
        QFETCH(bool, withA);
        QFETCH(QChar, chosen);
        test::BackupFolder f;
        if (!withA)
            f.pf.volumes().remove(u'A');
        Backup b(f.pf.context(), *f.club);
        b.open();
        QCOMPARE(b.drive(), chosen);
        QCOMPARE(b.instruction(), text::kChooseDrive);
        QCOMPARE(b.instructionTone(), Tone::Black);
        QCOMPARE(b.status(), QString());
        QVERIFY(b.controlsEnabled());
        QVERIFY(!b.animationRunning());
        QCOMPARE(b.drives().first(), withA ? QChar(u'A') : QChar(u'C'));
    }

    void noDriveChosen()
    {
        test::BackupFolder f;
        f.pf.volumes().remove(u'A');
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.save();
        QCOMPARE(f.pf.prompts().texts(), QStringList{text::kNoDrive});
        QCOMPARE(f.pf.prompts().lastKind(), MessageKind::Plain);
        // Nothing started: the window is still ready, the instruction unchanged.
        QVERIFY(b.controlsEnabled());
        QVERIFY(!b.backupStarted());
        QCOMPARE(b.instruction(), text::kChooseDrive);
        QVERIFY(!QFile::exists(f.pf.programFile(QStringLiteral("Backup.mdb"))));
        QVERIFY(b.requestClose());
        // A drive chosen afterwards in the same opening still backs up.
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
    }

    // Drives that take no file. The tests run as root, for whom permissions do
    // not stop a write, so the drives are made unwritable in ways that hold for
    // root too: a root that is a regular file, a root removed after the list
    // was made, and (where mounting is allowed) a read-only mounted filesystem.
    void driveNotWritable_data()
    {
        QTest::addColumn<QChar>("drive");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("instruction");
        QTest::newRow("A, root is a file") << QChar(u'A') << "file" << text::kNotWritableA;
        QTest::newRow("D, root is a file") << QChar(u'D') << "file" << text::kNotWritable;
        QTest::newRow("E, removed after listing") << QChar(u'E') << "removed" << text::kNotWritable;
        QTest::newRow("E, read-only filesystem") << QChar(u'E') << "readonly" << text::kNotWritable;
        QTest::newRow("A, read-only filesystem") << QChar(u'A') << "readonly" << text::kNotWritableA;
    }
    void driveNotWritable()
    {
        QFETCH(QChar, drive);
        QFETCH(QString, how);
        QFETCH(QString, instruction);
        test::BackupFolder f;
        // An earlier copy in the backup folder must stay as it is.
        const QString copy = f.pf.programFile(QStringLiteral("Backup.mdb"));
        writeFile(copy, "earlier copy");
        const QStringList folderBefore = test::filesIn(f.pf.programFile(QString()));

        QString root = f.addDrive(drive);
        std::unique_ptr<test::SmallFilesystem> fs;
        QByteArray earlierArchive;
        if (how == QLatin1String("file")) {
            QVERIFY(QDir(root).removeRecursively());
            writeFile(root, "not a folder");
        } else if (how == QLatin1String("readonly")) {
            fs = std::make_unique<test::SmallFilesystem>(root, 1 << 20);
            if (!fs->mounted())
                QSKIP(qPrintable(QStringLiteral("cannot mount a filesystem here: ") + fs->error()));
            writeFile(root + QStringLiteral("/Vud.zip"), "earlier archive");
            earlierArchive = test::fileHash(root + QStringLiteral("/Vud.zip"));
            QVERIFY(fs->makeReadOnly());
        }

        Backup b(f.pf.context(), *f.club);
        b.open();
        if (how == QLatin1String("removed"))
            QVERIFY(QDir(root).removeRecursively());
        b.chooseDrive(drive);
        QCOMPARE(b.drive(), drive);
        b.save();
        QVERIFY(!b.busy());
        QCOMPARE(b.status(), text::kFailed);
        QCOMPARE(b.statusTone(), Tone::Red);
        QCOMPARE(b.instruction(), instruction);
        QCOMPARE(b.instructionTone(), Tone::Red);
        QVERIFY(!b.controlsEnabled());
        QVERIFY(!b.animationRunning());
        QVERIFY(f.pf.prompts().texts().isEmpty());

        // Nothing written anywhere.
        QCOMPARE(test::filesIn(f.pf.programFile(QString())), folderBefore);
        QCOMPARE(QFile(copy).size(), qint64(12));
        if (how == QLatin1String("readonly")) {
            QCOMPARE(test::filesIn(root), QStringList{QStringLiteral("Vud.zip")});
            QCOMPARE(test::fileHash(root + QStringLiteral("/Vud.zip")), earlierArchive);
        } else if (how == QLatin1String("removed")) {
            QVERIFY(!QFileInfo::exists(root));
        }
        // No backup was started, so closing is not held back.
        QVERIFY(b.requestClose());
        // One attempt per opening.
        b.save();
        QCOMPARE(b.instruction(), instruction);
    }

    // A full drive: one archive fits, the second does not. The window reports
    // the failure and the first archive is still whole as Vud_1.zip.
    void fullDrive_data()
    {
        QTest::addColumn<QChar>("drive");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("atClose");
        QTest::newRow("floppy A") << QChar(u'A') << text::kMissingA << text::kMissingAtCloseA;
        QTest::newRow("drive E") << QChar(u'E') << text::kMissing << text::kMissingAtClose;
    }
    void fullDrive()
    {
        QFETCH(QChar, drive);
        QFETCH(QString, instruction);
        QFETCH(QString, atClose);
        test::BackupFolder f;
        // Some bulk, so that the archive spans several pages of the filesystem.
        addOne(*f.club, QString::fromLatin1(randomBytes(20000).toBase64()));

        // Measure one archive on an ordinary drive.
        Backup probe(f.pf.context(), *f.club);
        probe.open();
        probe.chooseDrive(u'D');
        QVERIFY(test::runBackup(probe));
        const qint64 size = QFileInfo(f.onDrive(u'D', QStringLiteral("Vud.zip"))).size();
        QVERIFY(size > 3 * 4096);

        const QString root = f.addDrive(drive);
        const qint64 pages = (size + 4095) / 4096;
        test::SmallFilesystem fs(root, (pages + 1) * 4096);
        if (!fs.mounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small filesystem here: ") + fs.error()));

        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(drive);
        QVERIFY(test::runBackup(b));
        const QString vud = root + QStringLiteral("/Vud.zip");
        const QString vud1 = root + QStringLiteral("/Vud_1.zip");
        const QByteArray first = test::fileHash(vud);
        const qint64 persons = test::personsInArchive(vud);
        QVERIFY(persons > 0);

        addOne(*f.club, QStringLiteral("YENİ"));
        b.open();
        b.chooseDrive(drive);
        QVERIFY(!test::runBackup(b));
        QCOMPARE(b.status(), text::kFailed);
        QCOMPARE(b.statusTone(), Tone::Red);
        QCOMPARE(b.instruction(), instruction);
        QCOMPARE(b.instructionTone(), Tone::Black);
        QVERIFY(!b.controlsEnabled());
        QVERIFY(!b.animationRunning());
        // No partial archive, no probe, no temporary file: only the earlier
        // archive, whole, under its new name.
        QCOMPARE(test::filesIn(root), QStringList{QStringLiteral("Vud_1.zip")});
        QCOMPARE(test::fileHash(vud1), first);
        QCOMPARE(test::personsInArchive(vud1), persons);
        // The copy in the backup folder was made all the same.
        QCOMPARE(test::personsIn(f.pf.programFile(QStringLiteral("Backup.mdb"))), persons + 1);

        // The close right after is refused once, with the texts for closing.
        QVERIFY(!b.requestClose());
        QCOMPARE(b.status(), text::kFailed);
        QCOMPARE(b.instruction(), atClose);
        QCOMPARE(b.instructionTone(), Tone::Black);
        QVERIFY(b.requestClose());
    }

    // A copy that cannot be made (the backup folder's drive is gone) ends the
    // attempt without an archive, and nothing is left half-written on the drive.
    void copyFailsWithoutArchive()
    {
        test::BackupFolder f;
        f.pf.userSettings().setOdbcDbq(QStringLiteral("vud"), QStringLiteral("M:\\PLT.MDB"));
        Backup b(f.pf.context(), *f.club);
        QCOMPARE(b.backupFolder(), QStringLiteral("M:\\TRN_PROG\\"));
        b.open();
        b.chooseDrive(u'D');
        writeFile(f.onDrive(u'D', QStringLiteral("Vud.zip")), "earlier archive");
        QVERIFY(!test::runBackup(b));
        QCOMPARE(b.status(), text::kFailed);
        QCOMPARE(b.instruction(), text::kMissing);
        QCOMPARE(test::filesIn(f.pf.drive(u'D')), QStringList{QStringLiteral("Vud_1.zip")});
    }
};

// Closing: refused once right after a failed backup, so the user reads why.
class BackupClose : public QObject {
    Q_OBJECT
private slots:
    void closeWithoutBackupGoesThrough()
    {
        test::BackupFolder f;
        Backup b(f.pf.context(), *f.club);
        b.open();
        QVERIFY(b.requestClose());
        QCOMPARE(b.instruction(), text::kChooseDrive);
    }

    void closeAfterSuccessGoesThrough()
    {
        test::BackupFolder f;
        Backup b(f.pf.context(), *f.club);
        b.open();
        QVERIFY(test::runBackup(b));
        QVERIFY(b.requestClose());
        QCOMPARE(b.instruction(), text::kDoneA);
    }

    // The archive removed from the drive after the backup said it was done:
    // closing then reports it missing.
    void archiveGoneBeforeClosing_data()
    {
        QTest::addColumn<QChar>("drive");
        QTest::addColumn<QString>("atClose");
        QTest::newRow("floppy A") << QChar(u'A') << text::kMissingAtCloseA;
        QTest::newRow("drive D") << QChar(u'D') << text::kMissingAtClose;
    }
    void archiveGoneBeforeClosing()
    {
        QFETCH(QChar, drive);
        QFETCH(QString, atClose);
        test::BackupFolder f;
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(drive);
        QVERIFY(test::runBackup(b));
        QVERIFY(QFile::remove(f.onDrive(drive, QStringLiteral("Vud.zip"))));
        QVERIFY(!b.requestClose());
        QCOMPARE(b.status(), text::kFailed);
        QCOMPARE(b.statusTone(), Tone::Red);
        QCOMPARE(b.instruction(), atClose);
        QCOMPARE(b.instructionTone(), Tone::Black);
        QVERIFY(!b.controlsEnabled());
        QVERIFY(b.requestClose());
        QVERIFY(b.requestClose());
    }

    // Closing right after "Kaydet", while the archiver still writes: the close
    // is refused once with its texts; the archiver then finishes on its own,
    // and the next opening's backup waits for it before moving files, so both
    // archives come out whole.
    void closeWhileArchiving()
    {
        test::BackupFolder f;
        const qint64 persons = f.club->count(QStringLiteral("SELECT COUNT(*) FROM C_MUSTERI"));
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        b.save();
        // The result comes through the event loop, so the archiver counts as
        // running until then.
        QVERIFY(b.busy());
        QVERIFY(b.animationRunning());
        QVERIFY(!b.requestClose());
        QCOMPARE(b.status(), text::kFailed);
        QCOMPARE(b.instruction(), text::kMissingAtClose);
        QVERIFY(b.requestClose());

        addOne(*f.club, QStringLiteral("SONRA"));
        b.open();
        QVERIFY(b.controlsEnabled());
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        QCOMPARE(b.instruction(), text::kDone);
        QCOMPARE(test::personsInArchive(f.onDrive(u'D', QStringLiteral("Vud_1.zip"))), persons);
        QCOMPARE(test::personsInArchive(f.onDrive(u'D', QStringLiteral("Vud.zip"))), persons + 1);
        // A result of the earlier opening arriving late changes nothing.
        QTest::qWait(50);
        QCOMPARE(b.instruction(), text::kDone);
        QVERIFY(b.archiveWritten());
    }

    // After a refused close, the next opening arms the check again.
    void failureRefusesOnceEachOpening()
    {
        test::BackupFolder f;
        f.pf.userSettings().setOdbcDbq(QStringLiteral("vud"), QStringLiteral("M:\\PLT.MDB"));
        Backup b(f.pf.context(), *f.club);
        for (int opening = 0; opening < 2; ++opening) {
            b.open();
            QVERIFY(b.closeCheckArmed());
            QVERIFY(!test::runBackup(b));
            QCOMPARE(b.instruction(), text::kMissingA);
            QVERIFY(!b.requestClose());
            QCOMPARE(b.instruction(), text::kMissingAtCloseA);
            QVERIFY(!b.closeCheckArmed());
            QVERIFY(b.requestClose());
        }
    }
};

ZEP_TEST_BOTH(BackupRotation)
ZEP_TEST(BackupFailures)
ZEP_TEST(BackupClose)
#include "tst_backup.moc"

#include "backup/backup.h"
#include "backup/texts.h"
#include "backupfixture.h"
#include "data/archive.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace zep;
using backup::Backup;
using backup::Tone;
namespace text = backup::text;

// What the backup says about the archive it reports, and what it leaves when
// a limit stops it.
class BackupLimits : public QObject {
    Q_OBJECT
private slots:
    // Success is what the drive holds: an archive that does not hold the copy
    // whole is no backup.
    void archiveIsLookedAt_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("whole") << QString();
        QTest::newRow("cut short") << QStringLiteral("truncate");
        QTest::newRow("not an archive") << QStringLiteral("junk");
        QTest::newRow("other entry") << QStringLiteral("rename");
        QTest::newRow("other size") << QStringLiteral("size");
    }
    void archiveIsLookedAt()
    {
        QFETCH(QString, damage);
        test::BackupFolder f;
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        const QString vud = f.onDrive(u'D', text::kArchive);
        const QString copy = f.pf.programFile(text::kCopy);
        QVERIFY(Backup::archiveHolds(vud, copy));
        QCOMPARE(test::personsInArchive(vud), f.club->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")));
        if (damage.isEmpty())
            return;
        if (damage == QLatin1String("truncate")) {
            QFile a(vud);
            QVERIFY(a.open(QIODevice::ReadWrite));
            QVERIFY(a.resize(a.size() / 2));
        } else if (damage == QLatin1String("junk")) {
            QVERIFY(test::writeFile(vud, QByteArray(5000, 'x')));
        } else if (damage == QLatin1String("rename")) {
            QVERIFY(archive::packFile(vud, QStringLiteral("Baska.mdb"), copy).ok);
        } else {
            QVERIFY(test::writeFile(copy + QStringLiteral(".x"), QByteArray(100, 'y')));
            QVERIFY(archive::packFile(vud, text::kCopy, copy + QStringLiteral(".x")).ok);
        }
        QVERIFY(!Backup::archiveHolds(vud, copy));
    }

    // A damaged club database is reported as damaged, not as a full disk, and
    // the earlier archive stays whole.
    void damagedDatabaseIsReportedAsDamaged()
    {
        test::BackupFolder f;
        const QString file = f.pf.programFile(QStringLiteral("PLT.MDB"));
        // The schema lies in the pages of the empty database: only the rows'
        // pages after them are damaged, so the file still opens.
        const qint64 schemaPages = QFileInfo(file).size() / 4096;
        for (int i = 0; i < 400; ++i)
            test::addPerson(*f.club, {{QStringLiteral("Adi"), QStringLiteral("KİŞİ%1").arg(i)},
                                      {QStringLiteral("Adres"), QString(300, QChar(u'A' + i % 26))}});
        QVERIFY(test::writeFile(f.onDrive(u'D', text::kArchive), "earlier archive"));
        {
            QFile g(file);
            QVERIFY(g.open(QIODevice::ReadWrite));
            const qint64 pages = g.size() / 4096;
            QVERIFY(pages > schemaPages + 4);
            for (qint64 p = std::max(pages / 2, schemaPages); p < pages - 1; ++p) {
                g.seek(p * 4096);
                g.write(QByteArray(4096, '\xEE'));
            }
        }
        // A connection of its own, which has no page of the file in memory yet.
        auto damaged = db::Connection::open(file);
        Backup b(f.pf.context(), *damaged);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(!test::runBackup(b));
        QCOMPARE(b.status(), text::kFailed);
        QCOMPARE(b.instruction(), text::kDamaged);
        QCOMPARE(test::filesIn(f.pf.drive(u'D')), QStringList{QStringLiteral("Vud_1.zip")});
        QVERIFY(!QFile::exists(f.pf.programFile(QStringLiteral("Backup.mdb.part"))));
    }

    // A file-size limit stops the copy: the message is shown, this process
    // lives on, the earlier archive is whole, and the temporary files left by
    // an earlier attempt that was cut off are gone after the next one.
    void fileSizeLimitStopsTheBackup()
    {
#ifdef __linux__
        test::BackupFolder f;
        Backup first(f.pf.context(), *f.club);
        first.open();
        first.chooseDrive(u'D');
        QVERIFY(test::runBackup(first));
        const QString vud = f.onDrive(u'D', text::kArchive);
        const QByteArray earlier = test::fileHash(vud);
        // Bulk that makes the next copy larger than the limit.
        test::addPerson(*f.club, {{QStringLiteral("Adi"), QStringLiteral("BÜYÜK")},
                                  { QStringLiteral("Adres"),
                                    QString(400000, QChar(u'Z')) }});
        // What a cut-off attempt leaves behind.
        QVERIFY(test::writeFile(vud + QStringLiteral(".part"), "half an archive"));
        QVERIFY(test::writeFile(f.pf.programFile(QStringLiteral("Backup.mdb.part")), "half a copy"));

        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        bool written = true;
        {
            test::FileSizeLimit limit(QFileInfo(f.pf.programFile(QStringLiteral("PLT.MDB"))).size() / 2);
            QVERIFY(limit.ok());
            written = test::runBackup(b);
        }
        QVERIFY(!written);
        QCOMPARE(b.status(), text::kFailed);
        QCOMPARE(b.instruction(), text::kMissing);
        QCOMPARE(test::filesIn(f.pf.drive(u'D')), QStringList{QStringLiteral("Vud_1.zip")});
        QCOMPARE(test::fileHash(f.onDrive(u'D', text::kPreviousArchive)), earlier);
        QVERIFY(!QFile::exists(f.pf.programFile(QStringLiteral("Backup.mdb.part"))));

        // Without the limit the next opening backs up, and leaves no temporary file.
        QVERIFY(test::writeFile(vud + QStringLiteral(".part"), "half an archive"));
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        QVERIFY(!QFile::exists(vud + QStringLiteral(".part")));
        QCOMPARE(test::personsInArchive(vud), f.club->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")));
#else
        QSKIP("needs a file-size limit");
#endif
    }

    // Two failed attempts in a row, each a fresh opening: the last whole
    // backup (archive and copy) is still there after the second, byte for
    // byte; the next attempt that succeeds rotates as usual. The failure is a
    // file-size limit that stops the copy, or a drive too small for the
    // archive (the copy is made, the archive is not).
    void twoFailuresInARowKeepTheLastBackup_data()
    {
        QTest::addColumn<bool>("fullDrive");
        QTest::newRow("file-size limit") << false;
        QTest::newRow("full drive") << true;
    }
    void twoFailuresInARowKeepTheLastBackup()
    {
        QFETCH(bool, fullDrive);
        test::BackupFolder f;
        std::unique_ptr<test::SmallFilesystem> fs;
        QChar drive = u'D';
        if (fullDrive) {
            drive = u'E';
            const QString root = f.addDrive(drive);
            fs = std::make_unique<test::SmallFilesystem>(root, 64 * 1024);
            if (!fs->mounted())
                QSKIP(qPrintable(QStringLiteral("cannot mount a small filesystem here: ") + fs->error()));
        }
        Backup first(f.pf.context(), *f.club);
        first.open();
        first.chooseDrive(drive);
        QVERIFY(test::runBackup(first));
        const QString vud = f.onDrive(drive, text::kArchive);
        const QString vud1 = f.onDrive(drive, text::kPreviousArchive);
        const QString copy = f.pf.programFile(text::kCopy);
        const QString copy1 = f.pf.programFile(text::kPreviousCopy);
        const QByteArray archived = test::fileHash(vud);
        const QByteArray copied = test::fileHash(copy);
        const qint64 persons = test::personsInArchive(vud);
        QVERIFY(persons >= 0);

        // Bulk the archive cannot squeeze below the limits.
        QByteArray noise(300000, Qt::Uninitialized);
        for (char& ch : noise)
            ch = char(QRandomGenerator::global()->bounded(256));
        test::addPerson(*f.club, {{QStringLiteral("Adi"), QStringLiteral("BÜYÜK")},
                                  {QStringLiteral("Adres"), QString::fromLatin1(noise.toBase64())}});
        Backup b(f.pf.context(), *f.club);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const QString label = QStringLiteral("attempt %1").arg(attempt);
            b.open();
            b.chooseDrive(drive);
            bool written = true;
            if (fullDrive) {
                written = test::runBackup(b);
            } else {
                test::FileSizeLimit limit(QFileInfo(f.pf.programFile(QStringLiteral("PLT.MDB"))).size() / 2);
                QVERIFY(limit.ok());
                written = test::runBackup(b);
            }
            QVERIFY2(!written, qPrintable(label));
            QCOMPARE(b.status(), text::kFailed);
            // The archive of the first backup, whole, as the earlier one.
            QCOMPARE(test::filesIn(QFileInfo(vud).absolutePath()), QStringList{text::kPreviousArchive});
            QVERIFY2(test::fileHash(vud1) == archived, qPrintable(label));
            QCOMPARE(test::personsInArchive(vud1), persons);
            if (fullDrive) {
                // The copy was made each time: the first backup's copy is the earlier one.
                QCOMPARE(test::personsIn(copy), persons + 1);
                QVERIFY2(attempt == 1 ? test::fileHash(copy1) == copied : test::personsIn(copy1) == persons + 1,
                         qPrintable(label));
            } else {
                // No copy was made: the first backup's copy stays the newest.
                QVERIFY2(test::fileHash(copy) == copied, qPrintable(label));
                QVERIFY(!QFile::exists(copy + QStringLiteral(".part")));
            }
        }
        if (fullDrive)
            return;
        // Without the limit the next attempt succeeds and rotates.
        b.open();
        b.chooseDrive(drive);
        QVERIFY(test::runBackup(b));
        QCOMPARE(test::personsInArchive(vud), persons + 1);
        QCOMPARE(test::fileHash(vud1), archived);
        QCOMPARE(test::fileHash(copy1), copied);
    }
};

// The drive list follows the removable volumes mounted at each opening.
class BackupDrives : public QObject {
    Q_OBJECT
private slots:
    void driveListIsReadAgainAtEachOpening()
    {
        test::BackupFolder f;
        QStringList mounted;
        f.pf.volumes().setRemovableSource([&mounted] { return mounted; });
        QTemporaryDir stick;
        Backup b(f.pf.context(), *f.club);
        b.open();
        const QList<QChar> before = b.drives();
        QVERIFY(!before.contains(u'E'));

        // Plugged in while the program runs: offered at the next opening.
        mounted << stick.path();
        b.open();
        QCOMPARE(b.drives().size(), before.size() + 1);
        QVERIFY(b.drives().contains(u'E'));
        QCOMPARE(f.pf.volumes().root(u'E'), stick.path());
        b.chooseDrive(u'E');
        QVERIFY(test::runBackup(b));
        QVERIFY(QFile::exists(stick.path() + QStringLiteral("/Vud.zip")));

        // Pulled out: gone again; the drives of the settings stay.
        mounted.clear();
        b.open();
        QCOMPARE(b.drives(), before);
    }

    // Only a disk the system flags removable counts, with its partitions; a
    // fixed disk mounted below /mnt does not.
    void removableFlagDecides_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("removable");
        QTest::newRow("stick") << QStringLiteral("/dev/sdb") << true;
        QTest::newRow("stick partition") << QStringLiteral("/dev/sdb1") << true;
        QTest::newRow("fixed disk partition") << QStringLiteral("/dev/sda2") << false;
        QTest::newRow("unknown device") << QStringLiteral("/dev/sdz1") << false;
        QTest::newRow("not a device") << QStringLiteral("tmpfs") << false;
        QTest::newRow("sd card partition") << QStringLiteral("/dev/mmcblk0p1") << true;
    }
    void removableFlagDecides()
    {
        QFETCH(QString, device);
        QFETCH(bool, removable);
        QTemporaryDir sys;
        const auto disk = [&](const QString& name, const char* flag, const QStringList& parts) {
            QDir().mkpath(sys.path() + QStringLiteral("/block/") + name);
            QVERIFY(
                test::writeFile(sys.path() + QStringLiteral("/block/") + name + QStringLiteral("/removable"), flag));
            for (const QString& p : parts)
                QDir().mkpath(sys.path() + QStringLiteral("/block/") + name + u'/' + p);
        };
        disk(QStringLiteral("sda"), "0\n", {QStringLiteral("sda1"), QStringLiteral("sda2")});
        disk(QStringLiteral("sdb"), "1\n", {QStringLiteral("sdb1")});
        disk(QStringLiteral("mmcblk0"), "1\n", {QStringLiteral("mmcblk0p1")});
        QCOMPARE(Volumes::removableDevice(device, sys.path()), removable);
    }
};

ZEP_TEST(BackupLimits)
ZEP_TEST(BackupDrives)
#include "tst_limits.moc"

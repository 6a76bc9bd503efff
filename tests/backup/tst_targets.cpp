#include "backup/backup.h"
#include "backup/texts.h"
#include "backup/ui/tyedekleme.h"
#include "backupfixture.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace zep;
using backup::Backup;
namespace text = backup::text;

// Where a backup can go (a stick the desktop mounted, a folder of the user's
// choice) and the line that says where it went.
class BackupTargets : public QObject {
    Q_OBJECT
private slots:
    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing") << qint64(0) << "0 bayt";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 bayt";
        QTest::newRow("a kilobyte") << qint64(1024) << "1,0 KB";
        QTest::newRow("one and a half") << qint64(1536) << "1,5 KB";
        QTest::newRow("999 kilobytes") << qint64(999 * 1024) << "999,0 KB";
        QTest::newRow("below a megabyte") << qint64(1024 * 1024 - 1) << "1,0 MB";
        QTest::newRow("a megabyte") << qint64(1024 * 1024) << "1,0 MB";
        QTest::newRow("a database") << qint64(13002342) << "12,4 MB";
        QTest::newRow("gigabytes") << (qint64(5) << 30) << "5,0 GB";
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(Backup::sizeText(bytes), shown);
    }

    // After a whole backup one line says where the archive is (on this
    // machine and as the drive's path), its size and that it was checked;
    // a failed one says nothing of the kind, and the next opening forgets it.
    void resultLineSaysWhereAndHowBig()
    {
        test::BackupFolder f;
        const QString root = f.addDrive(u'D');
        Backup b(f.pf.context(), *f.club);
        b.open();
        QCOMPARE(b.resultLine(), QString());
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        const QString archive = root + QStringLiteral("/Vud.zip");
        QCOMPARE(b.resultLine(), text::kWritten.arg(QDir::toNativeSeparators(archive), QStringLiteral("D:\\Vud.zip"),
                                                    Backup::sizeText(QFileInfo(archive).size())));
        QVERIFY(b.resultLine().contains(QStringLiteral("denetlendi")));
        b.open();
        QCOMPARE(b.resultLine(), QString());
        // A drive that takes no files (its root is a file): no line.
        const QString locked = f.addDrive(u'E');
        QVERIFY(QDir(locked).removeRecursively());
        QVERIFY(test::writeFile(locked, "not a folder"));
        b.open();
        b.chooseDrive(u'E');
        b.save();
        QCOMPARE(b.status(), text::kFailed);
        QCOMPARE(b.resultLine(), QString());
    }

    // "Klasör Seç ...": the folder becomes a drive from Z down, is chosen,
    // takes the backup, and is offered again at the next opening (also of a
    // new run) while it exists; a cancelled picker changes nothing.
    void chosenFolderIsATarget()
    {
        test::BackupFolder f;
        QTemporaryDir folder;
        Backup b(f.pf.context(), *f.club);
        b.open();
        const QList<QChar> before = b.drives();
        f.pf.prompts().answerFile(QString());
        QVERIFY(!b.chooseFolder());
        QCOMPARE(b.drives(), before);
        QCOMPARE(f.pf.prompts().fileRequests().last().title, text::kChooseFolderTitle);

        f.pf.prompts().answerFile(folder.path());
        QVERIFY(b.chooseFolder());
        QCOMPARE(b.drive(), QChar(u'Z'));
        QCOMPARE(b.drives(), before + QList<QChar>{u'Z'});
        QCOMPARE(b.driveCaption(u'Z'), QStringLiteral("Z:   ") + QDir::toNativeSeparators(folder.path()));
        QVERIFY(test::runBackup(b));
        QVERIFY(QFile::exists(folder.path() + QStringLiteral("/Vud.zip")));
        QVERIFY(b.resultLine().startsWith(text::kWritten.left(10)));

        // Chosen again: the same letter, no second one.
        b.open();
        f.pf.prompts().answerFile(folder.path());
        QVERIFY(b.chooseFolder());
        QCOMPARE(b.drives(), before + QList<QChar>{u'Z'});

        // A new run starts with the volume table of its own settings.
        f.pf.volumes().remove(u'Z');
        Backup next(f.pf.context(), *f.club);
        next.open();
        QVERIFY(next.drives().contains(u'Z'));
        QCOMPARE(f.pf.volumes().root(u'Z'), QDir::cleanPath(folder.path()));
        QVERIFY(f.pf.prompts().allAnswersUsed());

        // Gone since: not offered.
        f.pf.volumes().remove(u'Z');
        const QString path = folder.path();
        folder.remove();
        next.open();
        QVERIFY(!next.drives().contains(u'Z'));
        QVERIFY(!QFileInfo::exists(path));
    }

    // A stick is a volume the system flags removable, one on a USB port, or
    // one the desktop mounted below /media or /run/media.
    void removableMounts_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("removable");
        QTest::newRow("flagged stick") << "/dev/sdb1"
                                       << "/mnt/stick" << true;
        QTest::newRow("usb disk not flagged") << "/dev/sdc1"
                                              << "/mnt/usb" << true;
        QTest::newRow("fixed disk under /media") << "/dev/sda2"
                                                 << "/media/ali/YEDEK" << true;
        QTest::newRow("under /run/media") << "/dev/sda2"
                                          << "/run/media/ali/YEDEK" << true;
        QTest::newRow("/media itself") << "/dev/sda2"
                                       << "/media" << false;
        QTest::newRow("fixed disk elsewhere") << "/dev/sda2"
                                              << "/mnt/data" << false;
        QTest::newRow("a folder named like it") << "/dev/sda2"
                                                << "/mediaX/ali" << false;
    }
    void removableMounts()
    {
        QFETCH(QString, device);
        QFETCH(QString, root);
        QFETCH(bool, removable);
        QTemporaryDir sys;
        const auto disk = [&](const QString& name, const char* flag, const QString& place) {
            const QString real = sys.path() + QStringLiteral("/devices/") + place + u'/' + name;
            QDir().mkpath(real + u'/' + name + u'1');
            QVERIFY(test::writeFile(real + QStringLiteral("/removable"), flag));
            QDir().mkpath(sys.path() + QStringLiteral("/block"));
            QVERIFY(QFile::link(real, sys.path() + QStringLiteral("/block/") + name));
        };
        disk(QStringLiteral("sda"), "0\n", QStringLiteral("pci0000:00/ata1/host0"));
        disk(QStringLiteral("sdb"), "1\n", QStringLiteral("pci0000:00/usb1/1-1"));
        disk(QStringLiteral("sdc"), "0\n", QStringLiteral("pci0000:00/usb2/2-3"));
        QCOMPARE(Volumes::removableMount(device, root, sys.path()), removable);
    }

    // The window: the folder entry last in the list, and the result line
    // under the instruction once the backup stands.
    void windowOffersAFolderAndShowsTheResult()
    {
        test::BackupFolder f;
        QTemporaryDir folder;
        backup::TYedekleme w(f.pf.context(), *f.club);
        w.show();
        auto* drives = w.findChild<QComboBox*>(QStringLiteral("DriveComboBox1"));
        auto* result = w.findChild<QLabel*>(QStringLiteral("lblSonuc"));
        QVERIFY(drives && result);
        QVERIFY(result->isHidden());
        QCOMPARE(drives->itemText(drives->count() - 1), text::kChooseFolder);
        f.pf.prompts().answerFile(folder.path());
        drives->setCurrentIndex(drives->count() - 1);
        emit drives->activated(drives->count() - 1);
        QCOMPARE(w.logic().drive(), QChar(u'Z'));
        QVERIFY(drives->currentText().startsWith(QStringLiteral("Z:")));
        QCOMPARE(drives->itemText(drives->count() - 1), text::kChooseFolder);
        QSignalSpy done(&w.logic(), &Backup::finished);
        w.logic().save();
        QVERIFY(!w.logic().busy() || done.wait(30000));
        QVERIFY(w.logic().archiveWritten());
        QVERIFY(!result->isHidden());
        QCOMPARE(result->text(), w.logic().resultLine());
        QVERIFY(result->text().contains(QDir::toNativeSeparators(folder.path())));
        w.close();
    }

    // Looking through the closed list with the arrows or the wheel passes
    // over "Klasör Seç ..." without opening the picker (an unscripted picker
    // fails the test) and leaves the drive as it was; chosen from the open
    // list it still asks.
    void steppingOverTheFolderEntryAsksNothing_data()
    {
        QTest::addColumn<int>("key");  // 0: the wheel, turned down
        QTest::newRow("down") << int(Qt::Key_Down);
        QTest::newRow("end") << int(Qt::Key_End);
        QTest::newRow("page down") << int(Qt::Key_PageDown);
        QTest::newRow("wheel") << 0;
    }
    void steppingOverTheFolderEntryAsksNothing()
    {
        QFETCH(int, key);
        test::BackupFolder f;
        backup::TYedekleme w(f.pf.context(), *f.club);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* drives = w.findChild<QComboBox*>(QStringLiteral("DriveComboBox1"));
        QVERIFY(drives);
        const int last = drives->count() - 1;
        QCOMPARE(drives->itemText(last), text::kChooseFolder);
        // The last drive before the folder entry is chosen.
        drives->setCurrentIndex(last - 1);
        emit drives->activated(last - 1);
        const QChar chosen = w.logic().drive();
        QVERIFY(!chosen.isNull());
        drives->setFocus();
        if (key) {
            QTest::keyClick(drives, Qt::Key(key));
        } else {
            QWheelEvent wheel(QPointF(5, 5), drives->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(drives, &wheel);
        }
        QVERIFY(f.pf.prompts().fileRequests().isEmpty());
        QCOMPARE(w.logic().drive(), chosen);
        QCOMPARE(drives->currentIndex(), last - 1);

        // From the open list (Enter or a click there), the folder is asked for.
        f.pf.prompts().answerFile(QString());
        drives->setCurrentIndex(last);
        emit drives->activated(last);
        QCOMPARE(f.pf.prompts().fileRequests().size(), 1);
        QCOMPARE(w.logic().drive(), chosen);
        w.close();
    }
};

ZEP_TEST(BackupTargets)
#include "tst_targets.moc"

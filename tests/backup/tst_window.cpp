#include "backup/texts.h"
#include "backup/ui/tyedekleme.h"
#include "backupfixture.h"
#include "core/ui/announce.h"
#include "core/ui/busyanimation.h"
#include "support/testmain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

using namespace zep;
using backup::Backup;
using backup::TYedekleme;
using zep::BusyAnimation;
namespace text = backup::text;

namespace {

// A label's text as the person reads it: the window keeps a message's closing
// dots to their word with a no-break space.
QString shown(const QLabel* label)
{
    // text() returns a copy, so the replacement changes only the result and the label keeps its
    // no-break spaces.
    return label->text().replace(QChar(0x00A0), u' ');
}

struct Window {
    explicit Window(test::BackupFolder& f) : w(f.pf.context(), *f.club)
    {
        drives = w.findChild<QComboBox*>(QStringLiteral("DriveComboBox1"));
        save = w.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        close = w.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        status = w.findChild<QLabel*>(QStringLiteral("lblDurum"));
        instruction = w.findChild<QLabel*>(QStringLiteral("lblAciklama"));
        animation = w.findChild<BusyAnimation*>(QStringLiteral("Animate1"));
    }
    // The drives of the list ("A:"), each shown with its folder, and the
    // last entry, which asks for a folder.
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < drives->count(); ++i)
            out << (drives->itemData(i).isValid() ? drives->itemText(i).left(2) : drives->itemText(i));
        return out;
    }
    void choose(const QString& name)
    {
        const int i = name == text::kChooseFolder ? drives->count() - 1
                                                  : drives->findData(QVariant::fromValue(QChar(name.at(0))));
        drives->setCurrentIndex(i);
        emit drives->activated(i);
    }
    // Presses "Kaydet" and lets the archiver end.
    bool pressSave()
    {
        QSignalSpy done(&w.logic(), &Backup::finished);
        QTest::mouseClick(save, Qt::LeftButton);
        return w.logic().busy() ? done.wait(30000) : !done.isEmpty();
    }

    TYedekleme w;
    QComboBox* drives;
    QPushButton* save;
    QPushButton* close;
    QLabel* status;
    QLabel* instruction;
    BusyAnimation* animation;
};

}  // namespace

class TYedeklemeWindow : public QObject {
    Q_OBJECT
private slots:
    void driveList_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("current");
        const QString folder = text::kChooseFolder;
        QTest::newRow("with floppy") << "ACD" << QStringList{"A:", "C:", "D:", folder} << "A:";
        QTest::newRow("no floppy") << "CDE" << QStringList{"C:", "D:", "E:", folder} << "";
        QTest::newRow("lower-case letter") << "cdb" << QStringList{"B:", "C:", "D:", folder} << "";
    }
    void driveList()
    {
        QFETCH(QString, letters);
        QFETCH(QStringList, items);
        QFETCH(QString, current);
        test::BackupFolder f;
        for (QChar l : f.pf.volumes().letters())
            if (l != u'C')
                f.pf.volumes().remove(l);
        for (QChar l : letters)
            if (l.toUpper() != u'C')
                f.addDrive(l);
        Window win(f);
        QVERIFY(win.drives && win.save && win.close && win.status && win.instruction && win.animation);
        win.w.show();
        QCOMPARE(win.w.windowTitle(), text::kCaption);
        QCOMPARE(win.w.findChild<QLabel*>(QStringLiteral("Label1"))->text(), text::kDriveLabel);
        QCOMPARE(win.save->text(), text::kSave);
        QCOMPARE(win.close->text(), text::kClose);
        QCOMPARE(win.items(), items);
        QCOMPARE(win.drives->currentText().left(2), current);
        // Each drive says which folder of this machine it is.
        for (int i = 0; i + 1 < win.drives->count(); ++i) {
            const QChar l = win.drives->itemData(i).toChar();
            QCOMPARE(win.drives->itemText(i),
                     Backup::driveName(l) + QStringLiteral("   ") + QDir::toNativeSeparators(f.pf.volumes().root(l)));
        }
        QCOMPARE(shown(win.instruction), text::kChooseDrive);
        QVERIFY(win.instruction->styleSheet().contains(QLatin1String("black")));
        QCOMPARE(win.status->text(), QString());
        QVERIFY(win.save->isEnabled());
        QVERIFY(win.drives->isEnabled());
        QVERIFY(win.animation->isHidden());
        // A choice in the list is the logic's drive.
        win.choose(QStringLiteral("D:"));
        QCOMPARE(win.w.logic().drive(), QChar(u'D'));
        win.w.close();
    }

    // Without A: nothing is preselected, so saving brings up one prompt and starts no archiver.
    // The window then closes at the first attempt, unlike after a failed backup.
    void noDriveAsksForOne()
    {
        test::BackupFolder f;
        f.pf.volumes().remove(u'A');
        Window win(f);
        win.w.show();
        QTest::mouseClick(win.save, Qt::LeftButton);
        QCOMPARE(f.pf.prompts().texts(), QStringList{text::kNoDrive});
        QVERIFY(win.save->isEnabled());
        QVERIFY(win.w.close());
    }

    // While the archiver writes, the animation runs and "Kaydet" is off; at
    // the end the window shows the result and closes at once.
    void successfulBackup()
    {
        test::BackupFolder f;
        Window win(f);
        win.w.show();
        QSignalSpy done(&win.w.logic(), &Backup::finished);
        QTest::mouseClick(win.save, Qt::LeftButton);
        QVERIFY(win.w.logic().busy());
        QVERIFY(win.animation->isVisible());
        QVERIFY(win.animation->running());
        QVERIFY(!win.save->isEnabled());
        QVERIFY(!win.drives->isEnabled());
        QVERIFY(done.wait(30000));
        QVERIFY(win.animation->isHidden());
        QVERIFY(!win.animation->running());
        QCOMPARE(win.status->text(), text::kDoneStatusA);
        QVERIFY(win.status->styleSheet().contains(QLatin1String("green")));
        QCOMPARE(shown(win.instruction), text::kDoneA);
        // The end is said to a screen reader, not only shown in the labels.
        QCOMPARE(lastAnnouncement(&win.w),
                 text::kDoneStatusA.trimmed() + QStringLiteral(". ") + text::kDoneA.trimmed());
        QVERIFY(!win.save->isEnabled());
        QVERIFY(QFile::exists(f.onDrive(u'A', QStringLiteral("Vud.zip"))));
        QTest::mouseClick(win.close, Qt::LeftButton);
        QVERIFY(!win.w.isVisible());
        // The next opening is ready again.
        win.w.show();
        QVERIFY(win.save->isEnabled());
        QCOMPARE(win.status->text(), QString());
        QCOMPARE(shown(win.instruction), text::kChooseDrive);
        win.w.close();
    }

    // Every way of closing meets the close check: refused once right after a
    // failure, allowed the second time.
    void closeRefusedOnceAfterFailure_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Kapat") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("title bar") << "close";
    }
    void closeRefusedOnceAfterFailure()
    {
        QFETCH(QString, how);
        test::BackupFolder f;
        // The backup folder is on a drive that is not there: no copy, no archive.
        f.pf.userSettings().setOdbcDbq(QStringLiteral("vud"), QStringLiteral("M:\\PLT.MDB"));
        Window win(f);
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        win.choose(QStringLiteral("D:"));
        // finished is emitted for a failed backup too, so pressSave returns true here and the
        // labels tell the outcome.
        QVERIFY(win.pressSave());
        QCOMPARE(win.status->text(), text::kFailed);
        QVERIFY(win.status->styleSheet().contains(QLatin1String("red")));
        QCOMPARE(shown(win.instruction), text::kMissing);
        QVERIFY(!win.save->isEnabled());

        // Closes in the way the row names. It is called twice, so the refusal and the later
        // acceptance are tested by the same route.
        auto closeOnce = [&] {
            if (how == QLatin1String("button"))
                QTest::mouseClick(win.close, Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&win.w, Qt::Key_Escape);
            else
                win.w.close();
        };
        closeOnce();
        QVERIFY(win.w.isVisible());
        QCOMPARE(win.status->text(), text::kFailed);
        // The refused close swaps the instruction for its closing variant in black, while the
        // failure status and the disabled controls stay.
        QCOMPARE(shown(win.instruction), text::kMissingAtClose);
        QVERIFY(win.instruction->styleSheet().contains(QLatin1String("black")));
        QVERIFY(!win.save->isEnabled());
        QVERIFY(!win.drives->isEnabled());
        closeOnce();
        QVERIFY(!win.w.isVisible());
    }

    // "Geri Yükle" sits beside "Kaydet", follows it, and runs the restore.
    void restoreButton()
    {
        test::BackupFolder f;
        Window win(f);
        auto* restore = win.w.findChild<QPushButton*>(QStringLiteral("BitBtnGeriYukle"));
        QVERIFY(restore);
        win.w.show();
        QCOMPARE(restore->text(), text::kRestore);
        QVERIFY(restore->isEnabled());
        // Inside a dialog Qt makes push buttons auto-default, which lets Enter press them; a
        // restore must not start that way.
        QVERIFY(!restore->autoDefault());
        win.choose(QStringLiteral("D:"));
        // D: holds no archive yet, so the restore ends in a prompt, and the save that follows must
        // still work.
        QTest::mouseClick(restore, Qt::LeftButton);
        QCOMPARE(f.pf.prompts().lastText(), text::kNoBackup);
        // After a backup both stay off until the next opening.
        QVERIFY(win.pressSave());
        QVERIFY(!restore->isEnabled());
        win.w.close();
    }

    // At the opening the animation is hidden: nothing of the window stands
    // empty above the status line, and the texts use the window's width.
    void noEmptyBandAtTheTop()
    {
        test::BackupFolder f;
        Window win(f);
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        QVERIFY(win.animation->isHidden());
        const int top = win.w.layout()->contentsMargins().top();
        const int statusTop = win.status->mapTo(&win.w, QPoint(0, 0)).y();
        // The status line may sit at most 2 pixels below the top margin: with a margin of 9, 11
        // passes and 12 fails. Room kept for the hidden animation would push it lower.
        QVERIFY2(statusTop <= top + 2, qPrintable(QStringLiteral("status line at %1").arg(statusTop)));
        // The texts have the window's width: nothing stands beside them.
        QVERIFY(win.instruction->width() >= win.drives->width());
        // Pictures are saved only when the variable names a folder. For the failure picture, E: is
        // added, the logic reopened to take it up, and the drive's folder deleted after it is
        // chosen, so the save finds it gone.
        if (const QString keep = qEnvironmentVariable("ZEP_KEEP_SCREENSHOTS"); !keep.isEmpty()) {
            win.w.grab().save(QDir(keep).filePath(QStringLiteral("yedekleme.png")));
            f.addDrive(u'E');
            win.w.logic().open();
            win.w.logic().chooseDrive(u'E');
            QFile::remove(f.onDrive(u'E', QString()));
            QDir(f.onDrive(u'E', QString())).removeRecursively();
            win.w.logic().save();
            QTest::qWait(50);
            win.w.grab().save(QDir(keep).filePath(QStringLiteral("yedekleme-hata.png")));
        }
        win.w.close();
    }

    // However a message wraps in the window, its closing "...!" never stands
    // alone on a line.
    void closingDotsNeverWrapAlone_data()
    {
        QTest::addColumn<QString>("message");
        for (const QString& m : {text::kNotWritableA, text::kNotWritable, text::kDoneA, text::kDone, text::kMissingA,
                                 text::kMissing, text::kMissingAtCloseA, text::kDamaged, text::kChooseDrive})
            QTest::newRow(qPrintable(m.left(30))) << m;
    }
    void closingDotsNeverWrapAlone()
    {
        QFETCH(QString, message);
        test::BackupFolder f;
        Window win(f);
        const QString shownText = TYedekleme::shownText(message);
        // Only spaces may differ from the original message. The copy is needed because replace()
        // works in place and shownText is const.
        QCOMPARE(QString(shownText).replace(QChar(0x00A0), u' '), message);
        // Wraps the text in the label's font at 194 widths, from 120 to 699 pixels, without
        // resizing the window.
        for (int width = 120; width <= 700; width += 3) {
            QTextLayout layout(shownText, win.instruction->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            QStringList lines;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width decides how much text the line takes, so it must be set before the
                // length is read and before the next line is created.
                line.setLineWidth(width);
                lines << layout.text().mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
            for (const QString& l : lines) {
                QString rest = l;
                // A line with nothing left once dots, exclamation marks and no-break spaces are
                // gone held only the closing: "...!" fails, "word ...!" passes. Empty lines are
                // accepted.
                rest.remove(u'.').remove(u'!').remove(QChar(0x00A0));
                QVERIFY2(!rest.trimmed().isEmpty() || l.isEmpty(),
                         qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(lines.join(u'|'))));
            }
        }
    }

    // Qt reads no AVI: a copy.avi in the program folder leaves our own animation.
    void animationFileQtCannotRead()
    {
        test::BackupFolder f;
        QFile avi(f.pf.programFile(QStringLiteral("copy.avi")));
        QVERIFY(avi.open(QIODevice::WriteOnly));
        // The length 16 is given because the text contains zero bytes, where a plain C string
        // would end. The literal is split because the A of "AVI" would otherwise be read as
        // another hex digit of \x00.
        avi.write(QByteArray("RIFF\x24\x00\x00\x00"
                             "AVI LIST",
                             16) +
                  QByteArray(64, '\0'));
        avi.close();
        Window win(f);
        QVERIFY(!win.animation->usesFile());
        win.w.show();
        QSignalSpy done(&win.w.logic(), &Backup::finished);
        QTest::mouseClick(win.save, Qt::LeftButton);
        QVERIFY(win.animation->running());
        QVERIFY(done.wait(30000));
        win.w.close();
    }
};

ZEP_TEST_BOTH(TYedeklemeWindow)
#include "tst_window.moc"

/*
 * Drives the real import window with scripted prompts and checks both what it shows and what ends
 * up in the registry. One test follows a single CSV file through choosing, mapping, preview,
 * commit and deletion of the run; the other hands over two files that must be turned away. Within
 * a test the steps build on one another, so moving one changes the state that later checks expect.
 * Each answer to a prompt is scripted before the click that raises it, because the click runs the
 * window's handler before it returns.
 */
#include "importfixture.h"
#include "sheets/ui/texcelaktar.h"
#include "support/testmain.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace zep;
using test::ImportFixture;

// The window of the import: the file chosen through the prompts, the
// columns' fields changeable, rows left out by their box, the rows written
// on "Aktar", the earlier import listed with its delete.
class ImportWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The three rows give the numbers checked below: two can be added, and the third cannot
    // because its identity number is "1" instead of 11 digits. Unticking the second row leaves one
    // chosen, so the commit reports 1 person, its progress has a total of 1 and the registry holds
    // 1.
    void chooseMapPreviewAndCommit()
    {
        ImportFixture f;
        const QString path = f.write(
            ImportFixture::csv(ImportFixture::athleteHeaders(),
                               {ImportFixture::athlete(QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                                       QStringLiteral("123456789"), QStringLiteral("0000042")),
                                ImportFixture::athlete(QStringLiteral("AYŞE"), QStringLiteral("KAYA"),
                                                       QStringLiteral("234567891"), QStringLiteral("0000043")),
                                ImportFixture::with(ImportFixture::athlete(QStringLiteral("CAN"), QStringLiteral("ÖZ"),
                                                                           QString(), QStringLiteral("0000044")),
                                                    QStringLiteral("TC Kimlik No"), QStringLiteral("1"))}));
        // The window is built on the fixture's context and connection, so it is declared after the
        // fixture and destroyed before it.
        sheets::TExcelAktar w(f.pf.context(), f.c);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* commit = w.findChild<QPushButton*>(QStringLiteral("commit"));
        auto* preview = w.findChild<QPushButton*>(QStringLiteral("previewButton"));
        QVERIFY(!commit->isEnabled());
        QVERIFY(!preview->isEnabled());

        f.pf.prompts().answerFile(path);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("choose")), Qt::LeftButton);
        QCOMPARE(f.pf.prompts().fileRequests().last().filter,
                 QStringLiteral("Excel ve CSV Dosyaları|*.xlsx;*.csv;*.txt"));
        QCOMPARE(w.mappingGrid()->rowCount(), ImportFixture::athleteHeaders().size());
        // The number in the object name is the column's place in the file, counted from 0; the
        // same 7 indexes mapping() below.
        auto* weight = w.findChild<QComboBox*>(QStringLiteral("target7"));
        QCOMPARE(weight->currentText(), QStringLiteral("Kilo"));
        QVERIFY(preview->isEnabled());
        // A column left out: the weight is not read, so it goes in as "0".
        weight->setCurrentIndex(0);
        QCOMPARE(w.import()->mapping()[7], QString());

        QTest::mouseClick(preview, Qt::LeftButton);
        QCOMPARE(w.tabs()->currentIndex(), 1);
        QTableWidget* grid = w.previewGrid();
        QCOMPARE(grid->rowCount(), 3);
        // In the preview, column 2 holds the row's state, 3 the person's name and 5 the reason for
        // a refusal.
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("Eklenecek"));
        QCOMPARE(grid->item(2, 2)->text(), QStringLiteral("Aktarılamaz"));
        QCOMPARE(grid->item(2, 3)->text(), QStringLiteral("CAN ÖZ"));
        QCOMPARE(grid->item(2, 5)->text(),
                 QStringLiteral("T.C. Kimlik Numarasını 11 hane ve rakam olarak giriniz ...!"));
        // A refused row has no box to tick, so the user cannot force it into the commit.
        QVERIFY(!(grid->item(2, 0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(w.summary()->text().startsWith(QStringLiteral("2 eklenecek, 0 güncellenecek, 1 aktarılamaz")));
        // The change of the box alone must update both the import's choice and the end of the
        // summary; no button is pressed in between.
        grid->item(1, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(w.import()->chosenCount(), 1);
        QVERIFY(w.summary()->text().endsWith(QStringLiteral("1 satır seçili.")));

        f.pf.prompts().answer(true);
        QTest::mouseClick(commit, Qt::LeftButton);
        QCOMPARE(f.pf.prompts().lastText(), QStringLiteral("1 kişi eklendi, 0 kişinin bilgileri güncellendi ...!"));
        // The trying and the writing each showed their progress to the end,
        // and neither was still standing when the question or the closing
        // message came (a progress window left open covered the message).
        const QList<test::ScriptedPrompts::ProgressSeen> works = f.pf.prompts().progresses();
        QCOMPARE(works.size(), 2);
        QCOMPARE(works[0].text, QStringLiteral("Satırlar deneniyor ..."));
        QCOMPARE(works[1].text, QStringLiteral("Kişiler kaydediliyor ..."));
        for (const auto& work : works) {
            QVERIFY(!work.open);
            QCOMPARE(work.lastDone, work.lastTotal);
        }
        // The total counts the chosen rows, not the three rows of the file.
        QCOMPARE(works[1].lastTotal, 1);
        for (const auto& s : f.pf.prompts().shown())
            QCOMPARE(s.progressesOpen, 0);
        QVERIFY(w.findChildren<QProgressDialog*>().isEmpty());
        QCOMPARE(f.persons(), 1);
        // The condition "1 = 1" holds for any row, which is enough here because the count above
        // has shown there is just one person.
        QCOMPARE(f.person(QStringLiteral("1 = 1")).value(QStringLiteral("E38")).toString(), QStringLiteral("0"));
        QVERIFY(!commit->isEnabled());

        QCOMPARE(w.tabs()->currentIndex(), 2);
        QCOMPARE(w.runsGrid()->rowCount(), 1);
        QCOMPARE(w.runsGrid()->item(0, 2)->text(), QStringLiteral("liste.csv"));
        QCOMPARE(w.runsGrid()->item(0, 3)->text(), QStringLiteral("1"));
        // The delete button works on the selected run, so the selection has to come before the
        // click.
        w.runsGrid()->selectRow(0);
        f.pf.prompts().answer(true);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("deleteRun")), Qt::LeftButton);
        QCOMPARE(f.persons(), 0);
        // Deleting takes back the persons but keeps the run in the list, with its column 5 down to
        // 0.
        QCOMPARE(w.runsGrid()->item(0, 5)->text(), QStringLiteral("0"));
    }

    void refusedFile()
    {
        ImportFixture f;
        sheets::TExcelAktar w(f.pf.context(), f.c);
        // A heading line without a data row: the file can be read, yet there is nothing to import.
        const QString empty = f.write(QByteArray("Adı;Soyadı\r\n"));
        QVERIFY(!w.openFile(empty));
        QCOMPARE(f.pf.prompts().lastText(),
                 QStringLiteral("Dosyada başlık satırından sonra aktarılacak bir satır yok ...!"));
        // The length is given by hand: 8 escaped bytes and the 5 of " eski" make 13.
        const QString old = f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 eski", 13), QStringLiteral("x.xls"));
        QVERIFY(!w.openFile(old));
        QCOMPARE(f.pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY(f.pf.prompts().lastText().startsWith(QStringLiteral("Dosya okunamadı ...!\rDosya eski Excel")));
        // Neither refusal may leave an import object behind.
        QVERIFY(!w.import());
    }
};

// The Q_OBJECT class is defined in a source file, so moc's output has to be included after it.
ZEP_TEST(ImportWindowTest)
#include "tst_window.moc"

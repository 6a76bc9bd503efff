/*
 * Drives the report windows by keys, clicks and direct calls, and checks what the user would see
 * in the title dialogs, the import status window, the preview and its page view. Functions that
 * show a modal window return only when it closes, so their tests first queue a zero timer that
 * finds the window, looks into it and closes it. Kept titles live in the static entry() of
 * TBaslik1 and TBaslik2, outside any one dialog, and so pass from test to test unless cleared. The
 * preview is measured against paginate() on the same report, the page view against pages of known
 * colours.
 */
#include "reports/lists.h"
#include "reports/ui/imtrapor.h"
#include "reports/ui/preview.h"
#include "reports/ui/previewpages.h"
#include "reports/ui/reports.h"
#include "reports/ui/titledialogs.h"
#include "reporttools.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "support/typing.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

using namespace zep;
using test::typeText;
using namespace zep::reports;

class TitleDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() before each test function and each of its data rows. Without it the
    // title accepted in one row would come up, selected, in the next.
    void init()
    {
        TBaslik1::entry().clearText();
        TBaslik2::entry().clearText();
    }

    void typedKeys_data()
    {
        QTest::addColumn<bool>("generalList");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Turkish casing keeps two pairs of letters: i becomes İ and ı becomes I. Ordinary
        // upper-casing would turn the i of istanbul into a dotless I.
        QTest::newRow("TBaslik1 upper-cases") << true << "istanbul ılgaz"
                                              << "İSTANBUL ILGAZ";
        QTest::newRow("TBaslik1 keeps capitals") << true << "ANKARA 2026"
                                                 << "ANKARA 2026";
        QTest::newRow("TBaslik2 as typed") << false << "istanbul ılgaz"
                                           << "istanbul ılgaz";
    }
    void typedKeys()
    {
        QFETCH(bool, generalList);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // What follows goes through the shared base class, so both dialogs pass the same checks
        // and differ only in the text shown.
        std::unique_ptr<TitleDialogWindow> d;
        if (generalList)
            d = std::make_unique<TBaslik1>();
        else
            d = std::make_unique<TBaslik2>();
        QCOMPARE(d->windowTitle(), QStringLiteral("Rapor Başlığı Girişi"));
        d->show();
        // Focus is given only in an active window, so the check of focusWidget() has to wait for
        // it.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QCOMPARE(d->focusWidget(), d->edit());
        typeText(d->edit(), typed);
        QCOMPARE(d->edit()->text(), shown);
        // One Enter accepts.
        QTest::keyClick(d->edit(), Qt::Key_Return);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(d->text(), shown);
    }

    // The kept title comes back selected: a first click into it and typing
    // replace it, and no click puts the new text beside the old one.
    void keptTitleReplacedAfterAClick_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::newRow("typed at once") << 0;
        QTest::newRow("a click, then typed") << 1;
    }
    void keptTitleReplacedAfterAClick()
    {
        QFETCH(int, clicks);
        // Set before the dialog is made, as the dialog takes over the kept title when it is built.
        TBaslik1::entry().setText(QStringLiteral("GENEL LİSTE OCAK"));
        TBaslik1 d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.edit()->selectedText(), QStringLiteral("GENEL LİSTE OCAK"));
        // The click lands near the right edge. Were it to place the cursor, the old title would
        // stay and the typed text would join it.
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(d.edit(), Qt::LeftButton, {}, QPoint(d.edit()->width() - 8, d.edit()->height() / 2));
        typeText(d.edit(), QStringLiteral("çizelge şubat"));
        QCOMPARE(d.edit()->text(), QStringLiteral("ÇİZELGE ŞUBAT"));
        // Key_Enter is the key of the number pad, Key_Return the main one used in typedKeys();
        // either has to accept.
        QTest::keyClick(d.edit(), Qt::Key_Enter);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(TBaslik1::entry().text(), QStringLiteral("ÇİZELGE ŞUBAT"));
    }

    // A second click (after the first kept the selection) places the cursor,
    // so a title can still be mended where it stands.
    void secondClickPlacesTheCursor()
    {
        TBaslik2::entry().setText(QStringLiteral("Liste"));
        TBaslik2 d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Both clicks go to the same point, so only their order can make the difference.
        const QPoint end(d.edit()->width() - 4, d.edit()->height() / 2);
        QTest::mouseClick(d.edit(), Qt::LeftButton, {}, end);
        QVERIFY(d.edit()->hasSelectedText());
        QTest::mouseClick(d.edit(), Qt::LeftButton, {}, end);
        QVERIFY(!d.edit()->hasSelectedText());
        // The cursor now stands after the last letter, so the typed text is added: "Liste" and "
        // 2" give "Liste 2".
        typeText(d.edit(), QStringLiteral(" 2"));
        QCOMPARE(d.edit()->text(), QStringLiteral("Liste 2"));
    }

    // "İptal", Escape and the caption's click followed by "İptal" leave the
    // kept title as it was and tell the caller nothing is to be printed.
    void cancelKeepsTheTitle_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("İptal") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("caption emptied, then İptal") << "caption";
    }
    void cancelKeepsTheTitle()
    {
        QFETCH(QString, how);
        TBaslik2::entry().setText(QStringLiteral("Kış Dönemi"));
        TBaslik2 d;
        QCOMPARE(d.cancelButton()->text(), QStringLiteral("İptal"));
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // The edit now differs from the kept title. A dialog that passed each key on to entry()
        // would fail the comparison below.
        typeText(d.edit(), QStringLiteral("Yaz"));
        // The caption row goes on to the cancel button as well, since only "escape" takes the
        // other branch.
        if (how == QLatin1String("caption"))
            QTest::mouseClick(d.caption(), Qt::LeftButton);
        if (how == QLatin1String("escape"))
            QTest::keyClick(d.edit(), Qt::Key_Escape);
        else
            QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(TBaslik2::entry().text(), QStringLiteral("Kış Dönemi"));
        // A fresh dialog is asked too, as it is what the user sees next.
        TBaslik2 again;
        again.show();
        QCOMPARE(again.edit()->text(), QStringLiteral("Kış Dönemi"));
    }

    void textIsKeptAndCaptionEmptiesIt()
    {
        {
            // The inner block destroys the dialog, so the next one can have the text only from
            // entry().
            TBaslik2 d;
            d.show();
            typeText(d.edit(), QStringLiteral("Kış Dönemi"));
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
        }
        TBaslik2 again;
        // Not shown yet: the kept title must be in the edit as soon as the dialog is built.
        QCOMPARE(again.edit()->text(), QStringLiteral("Kış Dönemi"));
        // The other dialog keeps its own text.
        QCOMPARE(TBaslik1().edit()->text(), QString());
        again.show();
        QTest::mouseClick(again.caption(), Qt::LeftButton);
        QCOMPARE(again.edit()->text(), QString());
        // The emptied edit becomes the kept title only now, with OK; cancelling after the same
        // click keeps the old one, as cancelKeepsTheTitle() shows.
        QTest::mouseClick(again.okButton(), Qt::LeftButton);
        QCOMPARE(again.text(), QString());
        QCOMPARE(TBaslik2::entry().text(), QString());
    }

    // The hook for the prompts seam: shows the dialog modally and gives its text.
    void showTitleDialogGivesTheText()
    {
        // The keys must be queued before the call to showTitleDialog(), which does not return
        // while the dialog is open. The timer then fires in the dialog's own event loop, when it
        // is the active modal widget.
        auto typeAndConfirm = [](const QString& keys) {
            // The keys are captured by value, because the outer lambda has returned long before
            // the timer fires.
            QTimer::singleShot(0, [keys] {
                auto* d = qobject_cast<TitleDialogWindow*>(QApplication::activeModalWidget());
                QVERIFY(d);
                typeText(d->edit(), keys);
                QTest::keyClick(d->edit(), Qt::Key_Enter);
            });
        };
        typeAndConfirm(QStringLiteral("izmir"));
        QCOMPARE(showTitleDialog(TitleDialog::GeneralList, nullptr), QStringLiteral("İZMİR"));
        // The kept text comes back selected: confirming keeps it, typing replaces it.
        typeAndConfirm(QString());
        QCOMPARE(showTitleDialog(TitleDialog::GeneralList, nullptr), QStringLiteral("İZMİR"));
        typeAndConfirm(QStringLiteral("bursa"));
        QCOMPARE(showTitleDialog(TitleDialog::GeneralList, nullptr), QStringLiteral("BURSA"));
        // Registry opens the dialog that leaves letters as typed, with a kept title of its own, so
        // "izmir" stays small and BURSA is still there for the last check.
        typeAndConfirm(QStringLiteral("izmir"));
        QCOMPARE(showTitleDialog(TitleDialog::Registry, nullptr), QStringLiteral("izmir"));
        // Cancelled: no title at all, and the kept one stays.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<TitleDialogWindow*>(QApplication::activeModalWidget());
            QVERIFY(d);
            typeText(d->edit(), QStringLiteral("ankara"));
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        // No value at all, and not an empty string: an empty title is a proper answer, for which
        // previewGeneralList() prints its default title.
        QCOMPARE(showTitleDialog(TitleDialog::GeneralList, nullptr), std::nullopt);
        QCOMPARE(TBaslik1::entry().text(), QStringLiteral("BURSA"));
    }
};

class StatusWindowTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheLogic()
    {
        test::ScriptedPrompts prompts;
        TImtRapor w(prompts);
        QCOMPARE(w.windowTitle(), QStringLiteral("Rapor"));
        w.show();
        // The test acts on the report and reads the widgets, so each check shows that a change in
        // the logic has reached the window.
        StatusReport& s = w.report();
        s.setImportRunning(true);
        QVERIFY(w.smsButton()->isHidden());
        s.append(QStringLiteral("BAŞLIK"), StatusColour::Navy);
        s.append(QStringLiteral("kayıt tamam"), StatusColour::DarkGreen);
        s.append(QStringLiteral("kayıt hatalı"), StatusColour::Red);
        s.setProgress(40);
        QCOMPARE(w.progressBar()->value(), 40);
        QVERIFY(w.list()->isReadOnly());
        QCOMPARE(w.list()->toPlainText(), QStringLiteral("BAŞLIK\nkayıt tamam\nkayıt hatalı"));
        QList<QColor> colours;
        // Each status line is a text block of its own, and its first fragment carries the colour
        // it was added with.
        for (QTextBlock b = w.list()->document()->begin(); b.isValid(); b = b.next())
            colours.append(b.begin().fragment().charFormat().foreground().color());
        QCOMPARE(colours, (QList<QColor>{QColor(0, 0, 128), QColor(0, 111, 0), QColor(255, 0, 0)}));

        QTemporaryDir dir;
        s.setFileName(dir.filePath(QStringLiteral("Rapor3.rtf")));
        QTest::mouseClick(w.errorListButton(), Qt::LeftButton);
        QCOMPARE(prompts.opened(), QStringList{dir.filePath(QStringLiteral("Rapor3.rtf"))});

        int closed = 0;
        connect(&s, &StatusReport::closed, this, [&] { ++closed; });
        QTest::mouseClick(w.closeButton(), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(closed, 1);
        // isHidden() asks for the button's own state. isVisible() would be false here in any case,
        // as the window around it has just closed.
        QVERIFY(!w.smsButton()->isHidden());
        s.clear();
        QCOMPARE(w.list()->toPlainText(), QString());
    }
};

// The general list of `persons` persons "SPORCU 00", "SPORCU 01", ... with
// registry numbers from 3000000.
Report generalListOf(db::Connection& c, int persons, const QString& title)
{
    // Names are padded to the width of the highest number so that they sort as text in the order
    // of their numbers: 70 persons end at 69 and need 2 digits, 700 need 3. Unpadded, SPORCU 10
    // would come before SPORCU 2. max() keeps 0 persons from giving -1.
    const int digits = int(QString::number(std::max(0, persons - 1)).size());
    {
        // The inner block ends the transaction before the list is built from the same connection.
        db::Transaction tx(c);
        for (int i = 0; i < persons; ++i)
            test::addPerson(c, {{"Ad_Soyad", QStringLiteral("SPORCU %1").arg(i, digits, 10, QChar(u'0'))},
                                {"Vergi_Numarasi", QString::number(3000000 + i)}});
        tx.commit();
    }
    GeneralList list;
    list.setTitle(title);
    list.setDate(QStringLiteral("21.12.2026"));
    list.restartNumbering();
    return list.build(c);
}

class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void navigationAndSaving()
    {
        test::ProgramFolder pf;
        const Report r = generalListOf(pf.createClubDatabase(), 70, QStringLiteral("ÖNİZLEME"));
        // Counted from the report itself, so a change of layout does not upset the test as long as
        // there are two pages to move between.
        const int pages = paginate(r).size();
        QVERIFY(pages >= 2);

        ReportPreview p(pf.context(), r);
        QCOMPARE(p.windowTitle(), QStringLiteral("Rapor Önizleme"));
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QCOMPARE(p.pageCount(), pages);
        QCOMPARE(p.currentPage(), 1);
        p.nextPage();
        QCOMPARE(p.currentPage(), 2);
        p.lastPage();
        QCOMPARE(p.currentPage(), pages);
        // A step past either end must stay where it is, here on the last page and below on the
        // first.
        p.nextPage();
        QCOMPARE(p.currentPage(), pages);
        p.firstPage();
        p.previousPage();
        QCOMPARE(p.currentPage(), 1);
        // If ZEP_KEEP_REPORTS names a folder, a picture of the window is left there to look at;
        // otherwise this does nothing.
        if (const QString keep = qEnvironmentVariable("ZEP_KEEP_REPORTS"); !keep.isEmpty())
            p.grab().save(QDir(keep).filePath(QStringLiteral("preview.png")));
        const qreal zoom = p.view()->zoomFactor();
        p.zoomIn();
        QVERIFY(p.view()->zoomFactor() > zoom);

        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("liste.csv"));
        pf.prompts().answerFile(csv);
        QVERIFY(p.saveExport(ExportFormat::Csv));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The UTF-8 byte order mark, by which spreadsheet programs can tell the encoding and show
        // the Turkish letters rightly.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Names count from 0 and rows from 1, so row 70 is SPORCU 69 with number 3000000 + 69. The
        // columns this person has no data for still get their commas, and the line breaks on both
        // sides pin it as a whole line.
        QVERIFY(QString::fromUtf8(bytes).contains(QStringLiteral("\r\n70,SPORCU 69,3000069,,,,\r\n")));
        QCOMPARE(pf.prompts().fileRequests().last().defaultSuffix, QStringLiteral("csv"));

        const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
        pf.prompts().answerFile(pdf);
        QVERIFY(p.savePdf());
        bool ok = false;
        const QString text =
            test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &ok);
        QVERIFY(ok);
        // The title stands in the page header, so the PDF must show it once for each page.
        QCOMPARE(text.count(QStringLiteral("ÖNİZLEME")), pages);

        // A file that cannot be written is reported.
        pf.prompts().answerFile(dir.filePath(QStringLiteral("no/such/liste.html")));
        QVERIFY(!p.saveExport(ExportFormat::Html));
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY(pf.prompts().lastText().startsWith(QStringLiteral("Rapor dosyaya yazılamadı:")));
        // Cancelled: nothing happens.
        pf.prompts().answerFile(QString());
        // A cancelled dialog returns false just as a failed write does, so the result alone does
        // not tell a caller which it was.
        QVERIFY(!p.saveExport(ExportFormat::Text));
    }

    // Once the pages are all laid out the counter says so: no "…" left
    // behind, whether the end came from the preview laying out by itself or
    // from a caller asking for the count (the print dialog).
    void pageCounterComesToItsEnd_data()
    {
        QTest::addColumn<int>("persons");
        QTest::addColumn<bool>("askCount");
        QTest::newRow("no row, laid out by itself") << 0 << false;
        QTest::newRow("one page, laid out by itself") << 3 << false;
        QTest::newRow("two pages, laid out by itself") << 70 << false;
        QTest::newRow("two pages, count asked") << 70 << true;
        QTest::newRow("many pages, laid out by itself") << 700 << false;
    }
    void pageCounterComesToItsEnd()
    {
        QFETCH(int, persons);
        QFETCH(bool, askCount);
        test::ProgramFolder pf;
        const Report r = generalListOf(pf.createClubDatabase(), persons, QStringLiteral("SAYAÇ"));
        const int pages = int(paginate(r).size());
        // Holds the data rows to their names: 70 and 700 persons must take more than one page, 0
        // and 3 must not.
        QCOMPARE(pages > 1, persons >= 70);

        ReportPreview p(pf.context(), r);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        auto* counter = p.findChild<QLabel*>(QStringLiteral("pageLabel"));
        QVERIFY(counter);
        // Asking for the count makes the preview lay out the rest at once; the other rows leave
        // that to the event loop.
        if (askCount)
            QCOMPARE(p.pageCount(), pages);
        const QString whole = QStringLiteral("Sayfa 1 / %1").arg(pages);
        // QTRY_COMPARE keeps the event loop running and looks again until the text fits or time
        // runs out. A plain comparison could come before the preview has finished its pages.
        QTRY_COMPARE(counter->text(), whole);
        QVERIFY(p.view()->allKnown());
    }

    // The hook the person list calls: an empty title gives the default title,
    // the numbering starts from 1 on each call.
    void generalListHook()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{"Ad_Soyad", QStringLiteral("AHMET")}});
        test::addPerson(c, {{"Ad_Soyad", QStringLiteral("BEKİR")}});
        // The second round is the one that matters: numbering carried over from the first would
        // give 3 AHMET.
        for (int round = 0; round < 2; ++round) {
            QStringList seen;
            QTimer::singleShot(0, [&seen] {
                auto* p = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
                QVERIFY(p);
                // The first two texts of a band are the row's number and the name, so a row reads
                // "1 AHMET". The header's title is put in front afterwards.
                for (const Band& b : p->report().bands)
                    seen.append(b.textsInOrder().mid(0, 2).join(u' '));
                seen.prepend(p->report().pageHeader.textsInOrder().first());
                // Ends the modal loop, so previewGeneralList() returns and the collected texts can
                // be compared.
                p->accept();
            });
            previewGeneralList(pf.context(), c, {}, QString(), QStringLiteral("21.12.2026"), nullptr);
            QCOMPARE(seen, (QStringList{QStringLiteral("ZORVAN SPORCU LİSTESİ"), QStringLiteral("1 AHMET"),
                                        QStringLiteral("2 BEKİR")}));
        }
    }

    // The person record form's hook: the one person, in the layout of the role.
    void personRegistryHook_data()
    {
        QTest::addColumn<bool>("regionMode");
        QTest::addColumn<QString>("document");
        QTest::newRow("region mode") << true << "TPrintMenu1S1";
        QTest::newRow("club mode") << false << "TPrintMenu1S";
    }
    void personRegistryHook()
    {
        QFETCH(bool, regionMode);
        QFETCH(QString, document);
        test::ProgramFolder pf;
        // Set before the preview is asked for, as the layout is chosen by it: TPrintMenu1S1 in
        // region mode, TPrintMenu1S in club mode.
        pf.edition().regionMode = regionMode;
        db::Connection& c = pf.createClubDatabase();
        // This person must not appear: the key given to the preview belongs to the other one.
        test::addPerson(c, {{"Ad_Soyad", QStringLiteral("AHMET")}});
        const qint64 key =
            test::addPerson(c, {{"Ad_Soyad", QStringLiteral("BEKİR")}, {"E70", QStringLiteral("MEMUR")}});
        QString name;
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* p = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
            QVERIFY(p);
            name = p->report().name;
            for (const Band& b : p->report().bands)
                texts += b.textsInOrder();
            // Put in front of the texts of the bands, so that the title is at index 0.
            texts.prepend(p->report().pageHeader.textsInOrder().first());
            p->accept();
        });
        previewPersonRegistry(pf.context(), c, key, QStringLiteral("ZORVAN SİCİL BİLGİLERİ"),
                              QStringLiteral("21.12.2026"), QStringLiteral(" Meslek"), QStringLiteral(" Sağlık"),
                              nullptr);
        QCOMPARE(name, document);
        QCOMPARE(texts.first(), QStringLiteral("ZORVAN SİCİL BİLGİLERİ"));
        QVERIFY(texts.contains(QStringLiteral("BEKİR")));
        QVERIFY(!texts.contains(QStringLiteral("AHMET")));
        // Only the first layout takes the form's captions.
        QCOMPARE(texts.contains(QStringLiteral(" Meslek")), !regionMode);
        // The value comes right after its caption, which in region mode is the layout's own "
        // Mesleği". Were the caption not there, indexOf() would give -1, the index would be 0, and
        // the title found there would fail the comparison.
        QCOMPARE(texts.at(texts.indexOf(regionMode ? QStringLiteral(" Mesleği") : QStringLiteral(" Meslek")) + 1),
                 QStringLiteral("MEMUR"));
    }

    void databaseFailureIsShown()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::PersonSet broken;
        // Ordering by a column that does not exist makes the query fail. No timer is queued to
        // close a window, so the call must report the error and return without opening one.
        broken.orderBy = QStringLiteral("NoSuchColumn");
        previewRegistryDocument(pf.context(), c, broken, QString(), QStringLiteral("21.12.2026"),
                                RegistryLayout::Second, QString(), QString(), nullptr);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY(pf.prompts().lastText().startsWith(QStringLiteral("Rapor hazırlanamadı.")));
    }
};

// A report of one band a page, each band a picture of its own colour.
Report colouredPages(int count)
{
    Report r;
    r.name = QStringLiteral("TEST");
    for (int i = 0; i < count; ++i) {
        Band b;
        b.name = QStringLiteral("page");
        // High enough that two bands do not share a page, which the count of 400 pages relies on.
        b.height = 700;
        QImage img(8, 8, QImage::Format_RGB32);
        // Neighbouring pages are 37 degrees of hue apart. As 37 and 360 have no common factor, a
        // colour comes again only after 360 pages.
        img.fill(QColor::fromHsv((i * 37) % 360, 255, 255));
        b.image(0, 0, page::kContentWidth, 700, img);
        r.bands.append(b);
    }
    return r;
}

// Must follow the formula in colouredPages(). Pages count from 1 and bands from 0, so page 2 is
// band 1 with hue 37.
QColor pageColour(int page)
{
    return QColor::fromHsv(((page - 1) * 37) % 360, 255, 255);
}

// Allows for small shifts when the picture is scaled. A step of 37 degrees changes at least one
// channel by far more than 8, so neighbours are never taken for each other.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

class PreviewPagesTest : public QObject {
    Q_OBJECT
private slots:
    // A long document opens without drawing its pages: only those in view are
    // drawn, and each page shows where the navigation says it is.
    void drawsOnlyWhatIsSeen()
    {
        const Report r = colouredPages(400);
        PreviewPages view(r);
        view.resize(600, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.pageCount(), 400);
        QCOMPARE(view.fit(), PreviewPages::Fit::Width);
        QImage seen = view.viewport()->grab().toImage();
        QVERIFY(view.pagesDrawn() >= 1);
        // The bound is for 400 pages: a view that drew its pages on opening would be far above it.
        QVERIFY(view.pagesDrawn() <= 3);
        const QPoint middle(seen.width() / 2, seen.height() / 2);
        QVERIFY(near(seen.pixelColor(middle), pageColour(1)));

        // A long jump, a jump back, the last page, its neighbour and the first, so that errors in
        // page positions that add up along the document show.
        for (int page : {250, 2, 400, 399, 1}) {
            const int before = view.pagesDrawn();
            view.setCurrentPage(page);
            QCOMPARE(view.currentPage(), page);
            seen = view.viewport()->grab().toImage();
            // The middle of the view must lie on the page asked for; currentPage() alone would not
            // show a wrong scroll position.
            QVERIFY2(near(seen.pixelColor(middle), pageColour(page)), qPrintable(QString::number(page)));
            QVERIFY(view.pagesDrawn() - before <= 3);
        }
        // Pages seen a moment ago are not drawn again.
        const int before = view.pagesDrawn();
        // Pages 399 and 1 have been shown since page 400 was drawn, so its picture has to be kept
        // at least that long.
        view.setCurrentPage(400);
        view.viewport()->grab();
        QCOMPARE(view.pagesDrawn(), before);

        // Zooming keeps the page and draws it at the new size.
        view.setCurrentPage(120);
        const double zoom = view.zoomFactor();
        view.zoomIn();
        QVERIFY(view.zoomFactor() > zoom);
        // Zooming by hand ends the fit to the width, or the next resize could undo it.
        QCOMPARE(view.fit(), PreviewPages::Fit::None);
        QCOMPARE(view.currentPage(), 120);
        seen = view.viewport()->grab().toImage();
        QVERIFY(near(seen.pixelColor(middle), pageColour(120)));

        // A whole page in view.
        view.fitInView();
        // Zoom times kHeight is the page's height on the screen, which must not exceed the view.
        QVERIFY(view.zoomFactor() * page::kHeight <= view.viewport()->height());
        QCOMPARE(view.currentPage(), 120);
        view.zoomOut();
        QVERIFY(view.zoomFactor() * page::kHeight < view.viewport()->height());
        // The page is now smaller than the view, so its neighbours may show as well; the current
        // page must still be the one asked for.
        view.setCurrentPage(121);
        QCOMPARE(view.currentPage(), 121);
    }

    // A report with no rows still has its one page of header and footer.
    void reportWithoutRows()
    {
        const Report r;
        PreviewPages view(r);
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.viewport()->grab();
        QCOMPARE(view.pageCount(), 1);
        // Page 3 and, below, page 0 do not exist; both requests end at page 1.
        view.setCurrentPage(3);
        view.zoomIn();
        view.setCurrentPage(0);
        QCOMPARE(view.currentPage(), 1);
        view.viewport()->grab();
        // One drawing at the opening size and one after the zoom. The two page requests lead to
        // the same page and add none.
        QCOMPARE(view.pagesDrawn(), 2);
    }
};

ZEP_TEST_BOTH(TitleDialogTest)
ZEP_TEST_BOTH(StatusWindowTest)
ZEP_TEST_BOTH(PreviewTest)
ZEP_TEST_BOTH(PreviewPagesTest)

#include "tst_widgets.moc"

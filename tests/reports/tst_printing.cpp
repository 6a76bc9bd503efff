/*
 * Prints small generated reports and reads the results back, to check which pages come out, in
 * what order, and what the user is told. Each generated page carries its number between two marker
 * words, so the text pdftotext extracts shows which page landed where. A recording queue stands in
 * for the printer, and scripted prompts supply the progress display and can cancel it. The
 * recorder reads the PDF inside its submit call, as the spool file is gone once printDocument
 * returns. The same path is then driven from the preview window, through its print command,
 * shortcut keys and tool bar.
 */
#include "reports/printing.h"
#include "reports/render.h"
#include "reports/ui/preview.h"
#include "reports/ui/previewpages.h"
#include "reporttools.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageRanges>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cups/cups.h>

using namespace zep;
using namespace zep::reports;

namespace {

// A document of `count` pages, each a band of its own that names its page.
Report numberedPages(int count)
{
    Report r;
    r.name = QStringLiteral("TEST");
    r.title = QStringLiteral("Deneme");
    for (int i = 1; i <= count; ++i) {
        Band b;
        b.name = QStringLiteral("page");
        // Two bands of this height don't fit on one page, so `count` bands give `count` pages.
        b.height = 700;
        // Page 12 reads SAYFA12SONU. The closing word ends the digits, so text that pdftotext puts
        // right after them can't become part of the number; printedPages looks for these same two
        // words.
        b.text(0, 0, 300, 20, QStringLiteral("SAYFA%1SONU").arg(i), 12);
        r.bands.append(b);
    }
    return r;
}

// The page each page of a PDF file is, read back by pdftotext.
QList<int> printedPages(const QString& pdf)
{
    bool ok = false;
    const QString text = test::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &ok);
    // No test expects a page -1, so a missing or failing pdftotext makes the comparison fail
    // instead of passing for a file without pages.
    if (!ok)
        return {-1};
    QList<int> pages;
    // pdftotext ends every page with a form feed.
    const QStringList parts = text.split(u'\f');
    // The loop leaves out the last part, which is what follows the final form feed: two pages give
    // three parts, and the third is no page.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const qsizetype at = parts[i].indexOf(QStringLiteral("SAYFA"));
        const qsizetype end = parts[i].indexOf(QStringLiteral("SONU"), at);
        // The 5 is the length of SAYFA: in SAYFA12SONU the start is 0 and the end 7, so mid(5, 2)
        // yields 12. A page lacking a marker is listed as 0, which keeps its place in the list and
        // shows up as a wrong page.
        pages.append(at < 0 || end < 0 ? 0 : parts[i].mid(at + 5, end - at - 5).toInt());
    }
    return pages;
}

// A print queue that keeps what it was handed (the file's pages read while it exists).
class RecordingQueue final : public PrintQueue {
public:
    // Job number 7 with no error text is the accepted case. Tests of a refusal put job 0 and a
    // reason here before printing.
    Handed answer{7, {}};
    int calls = 0;
    QString printer, title;
    QList<int> pages;
    QList<PrintOption> options;
    int copies = 0;
    bool collate = false;
    // Only the path is kept, so that a test can check afterwards that the file was removed.
    QString file;

    // Records the arguments of the latest call, overwriting those of an earlier one, and returns
    // the prepared answer unchanged.
    Handed submit(const QString& p, const QString& pdf, const QString& t, const QList<PrintOption>& o, int c,
                  bool col) override
    {
        ++calls;
        printer = p;
        title = t;
        file = pdf;
        // This has to happen before returning: the caller deletes the spool file after the
        // hand-over, and a later read would find nothing.
        pages = printedPages(pdf);
        options = o;
        copies = c;
        collate = col;
        return answer;
    }
};

// Builds a choice that goes to the queue, because a printer is named and outputFile stays empty.
// Page numbers count from 1 and are printed in the order of the list.
PrintChoice toPrinter(const QList<int>& pages, int copies = 1, bool collate = true)
{
    PrintChoice c;
    c.printer = QStringLiteral("OFIS");
    c.pages.order = pages;
    c.pages.copies = copies;
    c.pages.collate = collate;
    c.options = {PrintOption("media", "A4")};
    return c;
}

}  // namespace

// What the print dialog's settings choose, printed into a PDF file: the pages
// there, counted and named.
class PrintRangeTest : public QObject {
    Q_OBJECT
private slots:
    // The expected lists assume a document of five pages with page 3 current, the numbers the test
    // passes to choiceOf.
    void chosenPagesArePrinted_data()
    {
        QTest::addColumn<QString>("range");  // "all", "from-to", a page list, "current"
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QList<int>>("printed");
        QTest::newRow("all pages") << "all" << 1 << true << false << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("from 2 to 2") << "2-2" << 1 << true << false << QList<int>{2};
        QTest::newRow("from 1 to 1") << "1-1" << 1 << true << false << QList<int>{1};
        QTest::newRow("last page alone") << "5-5" << 1 << true << false << QList<int>{5};
        QTest::newRow("list 3") << "list:3" << 1 << true << false << QList<int>{3};
        QTest::newRow("list 1,3-4") << "list:1,3-4" << 1 << true << false << QList<int>{1, 3, 4};
        // The upper end lies past the document and is brought down to 5, which leaves pages 4 and
        // 5.
        QTest::newRow("range past the end is cut") << "4-99" << 1 << true << false << QList<int>{4, 5};
        QTest::newRow("current page") << "current" << 1 << true << false << QList<int>{3};
        QTest::newRow("reverse order") << "2-4" << 1 << true << true << QList<int>{4, 3, 2};
        // Collated copies repeat the whole set, 2 3 2 3. The next row turns collation off, and
        // each page is repeated before the following one, 2 2 3 3.
        QTest::newRow("two copies collated") << "2-3" << 2 << true << false << QList<int>{2, 3, 2, 3};
        QTest::newRow("two copies not collated") << "2-3" << 2 << false << false << QList<int>{2, 2, 3, 3};
        QTest::newRow("list with copies") << "list:1,5" << 3 << true << false << QList<int>{1, 5, 1, 5, 1, 5};
    }
    // Sets up a QPrinter the way the dialog would leave it, turns it into a PrintChoice with
    // choiceOf, prints that, and reads the pages back from the PDF. A wrong page list can
    // therefore come from either the translation or the printing.
    void chosenPagesArePrinted()
    {
        QFETCH(QString, range);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(bool, reverse);
        QFETCH(QList<int>, printed);
        const Document doc = documentOf(numberedPages(5));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("baski.pdf"));

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        printer.setPageOrder(reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        // The text of the range column selects the QPrinter call. "all" matches no branch and
        // leaves the printer's initial print range as it is.
        if (range == QStringLiteral("current")) {
            printer.setPrintRange(QPrinter::CurrentPage);
        } else if (range.startsWith(QStringLiteral("list:"))) {
            printer.setPrintRange(QPrinter::PageRange);
            // Cuts off the five characters of "list:", so "list:1,3-4" hands "1,3-4" to
            // QPageRanges.
            printer.setPageRanges(QPageRanges::fromString(range.mid(5)));
        } else if (range != QStringLiteral("all")) {
            printer.setPrintRange(QPrinter::PageRange);
            // "4-99" is split at the dash into from 4 and to 99. No limit is applied here, so that
            // choiceOf and the printing have to deal with the excess.
            printer.setFromTo(range.section(u'-', 0, 0).toInt(), range.section(u'-', 1, 1).toInt());
        }
        const PrintChoice choice = choiceOf(printer, 5, 3);
        // An empty printer name together with an output file is what sends printDocument to the
        // file instead of the queue.
        QVERIFY(choice.printer.isEmpty());
        QCOMPARE(choice.outputFile, file);

        test::ScriptedPrompts prompts;
        RecordingQueue queue;
        const auto progress = prompts.progress(QStringLiteral("yazdırılıyor"));
        const PrintOutcome out = printDocument(doc, choice, queue, *progress);
        QCOMPARE(int(out.kind), int(PrintOutcome::Kind::Written));
        QCOMPARE(out.file, file);
        // Printing into a file must not touch the queue, even though one is passed in.
        QCOMPARE(queue.calls, 0);
        QCOMPARE(printedPages(file), printed);
        // The progress counts every page written and ends at its total.
        const auto seen = prompts.progresses().last();
        // For pages 1 and 5 in three copies the file has 6 pages, but the total is 6 / 3 = 2.
        QCOMPARE(seen.lastTotal, qint64(printed.size() / copies));  // each page once, its copies shared
        QCOMPARE(seen.lastDone, seen.lastTotal);
        QCOMPARE(printOutcomeText(choice, out), QStringLiteral("Rapor dosyaya yazıldı:\r") + file);
    }

    // Copies share their page's drawing: two copies cost far less than twice the file.
    void copiesShareTheirPage()
    {
        const Document doc = documentOf(numberedPages(20));
        QTemporaryDir dir;
        QString error;
        PdfPages one, ten;
        // Both choices hold the same twenty pages in the same order, so the number of copies is
        // the only difference between the two files.
        for (int p = 1; p <= 20; ++p) {
            one.order.append(p);
            ten.order.append(p);
        }
        ten.copies = 10;
        QCOMPARE(writePdfFile(doc, dir.filePath(QStringLiteral("1.pdf")), one, &error), FileOutcome::Written);
        QCOMPARE(writePdfFile(doc, dir.filePath(QStringLiteral("10.pdf")), ten, &error), FileOutcome::Written);
        // 20 pages times 10 copies. Without this count, a file that simply lacked its copies would
        // also pass the size check below.
        QCOMPARE(printedPages(dir.filePath(QStringLiteral("10.pdf"))).size(), 200);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("10.pdf"))).size() <
                2 * QFileInfo(dir.filePath(QStringLiteral("1.pdf"))).size());
    }
};

// A job goes to the print queue as one copy of the chosen pages with the
// copies asked of the queue; a job the queue does not take is reported with
// its reason and leaves nothing behind.
class PrintQueueTest : public QObject {
    Q_OBJECT
private slots:
    void jobIsHandedOver()
    {
        const Document doc = documentOf(numberedPages(5));
        test::ScriptedPrompts prompts;
        RecordingQueue queue;
        // Three pages in two copies: the queue must receive a file of three pages and the number
        // 2, not a file of six pages. Multiplying in both places would print four sets.
        const PrintChoice choice = toPrinter({2, 3, 4}, 2, true);
        const auto progress = prompts.progress(QStringLiteral("yazdırılıyor"));
        const PrintOutcome out = printDocument(doc, choice, queue, *progress);
        QCOMPARE(int(out.kind), int(PrintOutcome::Kind::Printed));
        // The job number is the one the queue answered, passed through to the outcome.
        QCOMPARE(out.job, 7);
        QCOMPARE(queue.calls, 1);
        QCOMPARE(queue.printer, QStringLiteral("OFIS"));
        // The job is named after the report's title, not its name, which is TEST.
        QCOMPARE(queue.title, QStringLiteral("Deneme"));
        QCOMPARE(queue.pages, (QList<int>{2, 3, 4}));
        QCOMPARE(queue.copies, 2);
        QVERIFY(queue.collate);
        QVERIFY(queue.options.contains(PrintOption("media", "A4")));
        // The spool file is gone once handed over.
        QVERIFY(!QFile::exists(queue.file));
        // A job that was taken gives an empty text, so there is nothing to show the user.
        QVERIFY(printOutcomeText(choice, out).isEmpty());
    }

    void refusedJobIsReported()
    {
        const Document doc = documentOf(numberedPages(3));
        test::ScriptedPrompts prompts;
        RecordingQueue queue;
        // Job 0 marks a job that was not taken; the text beside it ends up as the last line of the
        // message.
        queue.answer = {0, QStringLiteral("The printer or class does not exist.")};
        const PrintChoice choice = toPrinter({1, 2, 3});
        const auto progress = prompts.progress(QStringLiteral("yazdırılıyor"));
        const PrintOutcome out = printDocument(doc, choice, queue, *progress);
        QCOMPARE(int(out.kind), int(PrintOutcome::Kind::Failed));
        // One call only: a refusal is not followed by a second attempt.
        QCOMPARE(queue.calls, 1);
        QVERIFY(!QFile::exists(queue.file));
        QCOMPARE(printOutcomeText(choice, out),
                 QStringLiteral("Rapor yazıcıya gönderilemedi.\rYazıcı: OFIS\rThe printer or class does not exist."));
    }

    // The system's queue itself, its print service out of reach: the job is
    // not taken, and the service's library says why.
    void unreachableServiceRefusesTheJob()
    {
        QTemporaryDir dir;
        // Points the CUPS library at a socket path in a fresh folder where nothing listens, so the
        // result doesn't depend on a print service running on the machine. It must be set before
        // submit connects.
        cupsSetServer(QFile::encodeName(dir.filePath(QStringLiteral("yok.sock"))).constData());
        const QString pdf = dir.filePath(QStringLiteral("bir.pdf"));
        QVERIFY(writePdf(numberedPages(1), pdf));
        const auto queue = systemPrintQueue();
        const PrintQueue::Handed h =
            queue->submit(QStringLiteral("OFIS"), pdf, QStringLiteral("Deneme"), {PrintOption("media", "A4")}, 2, true);
        // Null brings back the default server. This comes before the checks, since a failing
        // QCOMPARE returns at once and would leave the setting behind for later tests.
        cupsSetServer(nullptr);
        QCOMPARE(h.job, 0);
        QVERIFY2(!h.error.trimmed().isEmpty(), "the service's reason");
    }

    // "İptal" during the pages: no job, no file, no message.
    void cancelledPrintLeavesNothing_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("to the printer") << false;
        QTest::newRow("into a file") << true;
    }
    void cancelledPrintLeavesNothing()
    {
        QFETCH(bool, toFile);
        const Document doc = documentOf(numberedPages(6));
        QTemporaryDir dir;
        PrintChoice choice = toPrinter({1, 2, 3, 4, 5, 6});
        if (toFile) {
            // With the printer cleared and a file named, the same page list takes the file route.
            choice.printer.clear();
            choice.outputFile = dir.filePath(QStringLiteral("iptal.pdf"));
        }
        test::ScriptedPrompts prompts;
        // The cancel falls on the third of six steps, when printing has begun but pages are still
        // to come.
        prompts.cancelProgressAt(3);
        RecordingQueue queue;
        const auto progress = prompts.progress(QStringLiteral("yazdırılıyor"));
        const PrintOutcome out = printDocument(doc, choice, queue, *progress);
        QCOMPARE(int(out.kind), int(PrintOutcome::Kind::Cancelled));
        QCOMPARE(queue.calls, 0);
        // Exactly three steps show that the work stopped at the cancel and did not run through the
        // remaining pages.
        QCOMPARE(prompts.progresses().last().steps, 3);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("iptal.pdf"))));
        // The folder must be empty, not just without iptal.pdf, so a partly written file under
        // another name would be noticed too.
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(printOutcomeText(choice, out).isEmpty());
    }
};

// The preview's print command: the chooser is told the pages, a refused job
// is reported in an error box, a file says where it went; Ctrl+P and the
// other keys reach their commands and the tool bar takes the focus.
class PreviewPrintTest : public QObject {
    Q_OBJECT
private slots:
    // Runs the print command three times on one preview, with a different chooser each time: a
    // refused job, a file, and a cancelled dialog.
    void printCommandReportsTheOutcome()
    {
        test::ProgramFolder pf;
        ReportPreview p(pf.context(), numberedPages(4));
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        // Page 2 of 4 is made current so that the two numbers given to the chooser differ and
        // can't be swapped unseen.
        p.view()->setCurrentPage(2);
        // The queue is shared, so the test can still read what was recorded after handing it to
        // the preview.
        auto queue = std::make_shared<RecordingQueue>();
        queue->answer = {0, QStringLiteral("Bağlantı reddedildi")};
        p.setPrintQueue(queue);
        int told = 0, current = 0;
        p.setPrintChooser([&](int pages, int cur) -> std::optional<PrintChoice> {
            told = pages;
            current = cur;
            // Returns the current page it was told, which ties the recorded page list below to
            // that argument.
            return toPrinter({cur});
        });
        p.print();
        QCOMPARE(told, 4);
        QCOMPARE(current, 2);
        QCOMPARE(queue->pages, QList<int>{2});
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QCOMPARE(pf.prompts().lastText(),
                 QStringLiteral("Rapor yazıcıya gönderilemedi.\rYazıcı: OFIS\rBağlantı reddedildi"));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dosya.pdf"));
        p.setPrintChooser([&](int, int) -> std::optional<PrintChoice> {
            PrintChoice c;
            c.outputFile = file;
            c.pages.order = {1, 4};
            return c;
        });
        p.print();
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Plain);
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Rapor dosyaya yazıldı:\r") + file);
        QCOMPARE(printedPages(file), (QList<int>{1, 4}));

        // The dialog cancelled: nothing printed, nothing said.
        const qsizetype said = pf.prompts().shown().size();
        // An empty optional stands for a dialog that was closed without a choice. The number of
        // messages shown so far must stay the same.
        p.setPrintChooser([](int, int) { return std::optional<PrintChoice>(); });
        p.print();
        QCOMPARE(pf.prompts().shown().size(), said);
    }

    void keysReachTheCommands()
    {
        test::ProgramFolder pf;
        ReportPreview p(pf.context(), numberedPages(3));
        p.show();
        // Keyboard focus needs an active window, so the test waits for that and not just for the
        // window to be exposed.
        QVERIFY(QTest::qWaitForWindowActive(&p));
        int asked = 0;
        // Counts the request and declines it, so the shortcut is proved to reach the command
        // without anything being printed.
        p.setPrintChooser([&](int, int) {
            ++asked;
            return std::optional<PrintChoice>();
        });
        QTest::keyClick(p.view(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(asked, 1);
        // Ctrl+S saves as PDF: the file picker of "PDF Olarak Kaydet" (cancelled here).
        pf.prompts().answerFile(QString());
        QTest::keyClick(p.view(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(pf.prompts().fileRequests().last().title, QStringLiteral("PDF Olarak Kaydet"));
        // Page keys.
        QTest::keyClick(p.view(), Qt::Key_End, Qt::ControlModifier);
        // Starting from page 1 of 3, the keys lead to 3, 2, 1 and 2. Ending on page 2 matters: the
        // Space press further down can then visibly go back to page 1.
        QCOMPARE(p.currentPage(), 3);
        QTest::keyClick(p.view(), Qt::Key_PageUp);
        QCOMPARE(p.currentPage(), 2);
        QTest::keyClick(p.view(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(p.currentPage(), 1);
        QTest::keyClick(p.view(), Qt::Key_PageDown);
        QCOMPARE(p.currentPage(), 2);
        // The tool bar is reached by Tab and pressed by Space, its buttons
        // named for a screen reader.
        QWidget* printButton = p.findChild<QWidget*>(QStringLiteral("printActionButton"));
        // The button is looked up by object name, and a null pointer here would crash the lines
        // below.
        QVERIFY(printButton);
        QCOMPARE(printButton->accessibleName(), QStringLiteral("Yazdır"));
        printButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(printButton, Qt::Key_Tab);
        // Tab moves from the print button to the first page button and then to the previous page
        // button, so this part depends on the order of the buttons in the tool bar.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("firstPageActionButton"));
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("İlk Sayfa"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(p.currentPage(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("previousPageActionButton"));
        // Ctrl+W closes it.
        QTest::keyClick(p.view(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!p.isVisible());
        // Closing by key ends the dialog as accepted, which is the result the caller of the
        // preview sees.
        QCOMPARE(p.result(), int(QDialog::Accepted));
    }
};

ZEP_TEST(PrintRangeTest)
ZEP_TEST(PrintQueueTest)
ZEP_TEST(PreviewPrintTest)

#include "tst_printing.moc"

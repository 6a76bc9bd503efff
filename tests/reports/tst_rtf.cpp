/*
 * Checks the RTF writer and the status report that saves through it, from exact escaped bytes up
 * to the document as the external unrtf tool shows it. RtfTest drives RtfDocument directly: its
 * setters hold until changed, so a test sets the state and then adds the line that takes it.
 * StatusReportTest drives StatusReport with ScriptedPrompts in the user's place and then asks
 * which files were opened and which messages shown. Lengths go in as points and come out as twips,
 * twentieths of a point, so many expected numbers are the given ones times 20.
 */
#include "reports/rtf.h"
#include "reports/status.h"
#include "reporttools.h"
#include "rtfpage.h"
#include "support/scriptedprompts.h"
#include "support/testmain.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using namespace zep;
using namespace zep::reports;

namespace {

// The document as a real reader sees it: unrtf's HTML output.
QString readBack(const RtfDocument& doc, bool* ok)
{
    // The folder and doc.rtf go when this function returns, so only the HTML outlives the call.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.rtf"));
    *ok = false;
    // A failed save returns with *ok still false, so the caller's one check covers both the save
    // and the tool run.
    if (!doc.save(path))
        return {};
    return test::runTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), path}, ok);
}

// The HTML's text with the entities decoded.
QString plain(const QString& html)
{
    // A letter may come as itself or as an entity such as &#305;. Parsing the HTML makes both the
    // same character, so tests can search for plain Turkish text.
    QTextDocument d;
    d.setHtml(html);
    return d.toPlainText();
}

}  // namespace

class RtfTest : public QObject {
    Q_OBJECT
private slots:
    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("plain") << "Sicil No" << QByteArray("Sicil No");
        // The three characters that RTF reserves each get a backslash in front, or a reader would
        // take them for a control word or a group.
        QTest::newRow("control characters") << "a\\b{c}" << QByteArray("a\\\\b\\{c\\}");
        // The space ends the control word \tab and is swallowed by the reader, so it adds no blank
        // before the colon.
        QTest::newRow("tab") << "No\t:" << QByteArray("No\\tab :");
        QTest::newRow("Turkish letters") << "ŞşİıĞğ"
                                         << QByteArray(
                                                "\\u350\\'de\\u351\\'fe\\u304\\'dd\\u305\\'fd\\u286\\'d0\\u287\\'f0");
        QTest::newRow("Latin-1 letters") << "Üç" << QByteArray("\\u220\\'dc\\u231\\'e7");
        // The euro sign has a byte in code page 1254, 80, and so gets it as its fallback; the
        // check mark has none and falls back to a question mark.
        QTest::newRow("outside the code page") << "€✓" << QByteArray("\\u8364\\'80\\u10003?");
        QTest::newRow("above 32767") << QString(QChar(0xFF21)) << QByteArray("\\u-223?");
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, rtf);
        QCOMPARE(rtfEscape(text), rtf);
    }

    void structure()
    {
        RtfDocument doc;
        doc.setFont(QStringLiteral("Tahoma"));
        // In twips these are 88 * 20 = 1760 and 176.5 * 20 = 3530; the half point must not be lost
        // on the way.
        doc.setTabStops({88, 176.5});
        doc.setAlignment(RtfDocument::Alignment::Center);
        doc.setColour(QColor(0, 0, 128));
        // \fs counts half points, so 12 is expected as \fs24 and the later 10 as \fs20.
        doc.setSize(12);
        doc.setBold(true);
        doc.addLine(QStringLiteral("BAŞLIK"));
        // Font and tab stops are not set again, so the second line must repeat \f0 and both \tx
        // words.
        doc.setAlignment(RtfDocument::Alignment::Right);
        doc.setColour(Qt::black);
        doc.setSize(10);
        doc.setBold(false);
        doc.addLine(QStringLiteral("sağ"));
        const QByteArray rtf = doc.toRtf();
        // The \' bytes in the body mean Turkish letters only under code page 1254; under 1252, for
        // one, DE is another letter.
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1254\\deff0"));
        QVERIFY(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}"));
        // Black first, then navy; \cf counts from 1 as entry 0 is the reader's default.
        QVERIFY(rtf.contains("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue128;}"));
        // Alignment and tabs belong to the paragraph and stand before the brace; font, size,
        // colour and weight stand inside it and end with the line. Navy was set first but is
        // second in the table, hence \cf2.
        QVERIFY(rtf.contains("\\pard\\qc\\tx1760\\tx3530{\\f0\\fs24\\cf2\\b BA\\u350\\'deLIK}\\par"));
        QVERIFY(rtf.contains("\\pard\\qr\\tx1760\\tx3530{\\f0\\fs20\\cf1\\b0 sa\\u287\\'f0}\\par"));
        // Neither line holds a brace of its own, which would be counted here too, so the counts
        // differ only if a group is left open or closed twice.
        QCOMPARE(rtf.count('{'), rtf.count('}'));
        QCOMPARE(doc.plainText(), QStringLiteral("BAŞLIK\nsağ"));
    }

    // A real reader (unrtf) shows the text, the colours and the bold runs,
    // with every Turkish letter intact.
    void readerShowsTextColoursAndBold()
    {
        RtfDocument doc;
        doc.setFont(QStringLiteral("Tahoma"));
        doc.setColour(QColor(0, 0, 128));
        doc.setBold(true);
        doc.setSize(12);
        doc.setAlignment(RtfDocument::Alignment::Center);
        doc.addLine(QStringLiteral("T ü r k i y e   Z o r v a n   F e d e r a s y o n u"));
        // A line keeps the state it was added under: this must not take the bold from the title
        // above, which navyBold looks for further down.
        doc.setBold(false);
        doc.setColour(Qt::black);
        doc.setSize(10);
        doc.setAlignment(RtfDocument::Alignment::Left);
        doc.setTabStops({32, 80});
        doc.addLine(QStringLiteral("ÇĞİÖŞÜ çğıöşü\tSicil No\t: 1234567"));
        doc.setColour(QColor(255, 0, 0));
        // Each run has its own bold flag but shares the line and the red colour. The braces in {1}
        // must be escaped, or a reader would take them for a group and drop them.
        doc.addRuns({doc.run(QStringLiteral("Kayıt yapılamadı: "), true), doc.run(QStringLiteral("ŞEN {1}"), false)});
        bool ok = false;
        const QString html = readBack(doc, &ok);
        QVERIFY2(ok, "unrtf must be installed");
        const QString text = plain(html);
        QVERIFY2(text.contains(QStringLiteral("T ü r k i y e")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ÇĞİÖŞÜ çğıöşü")));
        QVERIFY(text.contains(QStringLiteral("Sicil No")));
        QVERIFY(text.contains(QStringLiteral("Kayıt yapılamadı: ŞEN {1}")));
        // The ü may be a letter or an entity, as both are right in HTML, but the bold tag must
        // stand directly inside the navy one.
        const QRegularExpression navyBold(QStringLiteral("<font color=\"#000080\"><b>T (?:&uuml;|&#252;|ü) r k i y e"));
        QVERIFY(navyBold.match(html).hasMatch());
        QVERIFY(html.contains(QStringLiteral("#ff0000")) || html.contains(QStringLiteral("#FF0000")));
        // The red line's first run is bold, its second is not.
        const QRegularExpression redBold(QStringLiteral("<b>Kay(?:&#305;|ı)t yap(?:&#305;|ı)lamad(?:&#305;|ı):"));
        QVERIFY(redBold.match(html).hasMatch());
        QVERIFY(!html.contains(QStringLiteral("<b>&#350;EN")));
        QVERIFY(html.contains(QStringLiteral("<center>")));
    }

    // The file names its page: A4 with margins narrow enough that a list's
    // last tab stop and the column after it stay on the line. Without the
    // words a reader takes its own page (1.25-inch margins) and wraps the
    // last column onto a line of its own.
    void namesA4PageThatHoldsItsTabStops()
    {
        RtfDocument doc;
        doc.setFont(QStringLiteral("Tahoma"));
        doc.setSize(10);
        doc.setTabStops({32, 80, 272, 332, 396});
        doc.setBold(true);
        doc.addLine(QStringLiteral("S.No\tSicil No\tAdı Soyadı\tEski Kuşağı\tYeni Kuşağı\tLisans No"));
        doc.setBold(false);
        doc.addLine(QStringLiteral("1\t7000001\tÇAĞLA ŞEN\tK.KAHVERENGİ KUŞAK\t1.DAN\tLİS-2026-0042"));
        const test::RtfPageWords w = test::rtfPageWords(doc.toRtf());
        // A4 is 595.28 by 841.89 points: times 20 that is 11905.6 and 16837.8, rounded to whole
        // twips. The side margins of 720 are 36 points, half an inch.
        QCOMPARE(w.paperWidth, 11906);
        QCOMPARE(w.paperHeight, 16838);
        QCOMPARE(w.left, 720);
        QCOMPARE(w.right, 720);
        QCOMPARE(w.top, 600);
        QCOMPARE(w.bottom, 600);
        QCOMPARE(w.lastTabStop, 396 * 20);
        // The reader's default page leaves 415 points; these words leave 523.
        QCOMPARE(w.textWidth(), 10466);
        for (const auto& [line, end] : test::rtfLineEnds(doc))
            QVERIFY2(end * 20 <= w.textWidth(), qPrintable(QStringLiteral("%1 ends at %2 pt").arg(line).arg(end)));

        // A document may name a page of its own.
        RtfDocument::Page wide;
        // Landscape is just the two A4 sides exchanged, with no flag for it; 72 points of margin
        // become 1440 twips.
        wide.width = 841.89;
        wide.height = 595.28;
        wide.left = wide.right = 72;
        // The page belongs to the whole document, so it counts even though the lines were added
        // before it was set.
        doc.setPage(wide);
        const test::RtfPageWords landscape = test::rtfPageWords(doc.toRtf());
        QCOMPARE(landscape.paperWidth, 16838);
        QCOMPARE(landscape.paperHeight, 11906);
        QCOMPARE(landscape.left, 1440);
        QCOMPARE(landscape.right, 1440);
    }

    void saveReplacesAReadOnlyFileAndReportsFailure()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Rapor2.rtf"));
        {
            // The inner block closes the file, so "old" is on disk and no handle is open when
            // save() comes to replace it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // An ordinary user can no longer open the file for writing, so save() has to get the new
        // text in place in another way.
        QFile::setPermissions(path, QFile::ReadOwner);
        RtfDocument doc;
        doc.addLine(QStringLiteral("yeni"));
        QVERIFY(doc.save(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("yeni"));
        QString why;
        // The folders on this path do not exist; save() must return false and give a reason, not
        // create them.
        QVERIFY(!doc.save(dir.filePath(QStringLiteral("no/such/folder.rtf")), &why));
        QVERIFY(!why.isEmpty());
    }
};

class StatusReportTest : public QObject {
    Q_OBJECT
private slots:
    void linesKeepTheirColoursInTheSavedList()
    {
        // Declared before the report that is built on it, here and in the tests below, so that it
        // is destroyed after it.
        test::ScriptedPrompts prompts;
        StatusReport s(prompts);
        QStringList seen;
        connect(&s, &StatusReport::lineAppended, this, [&](const StatusLine& l) { seen.append(l.text); });
        s.append(QStringLiteral("İMTİHAN AKTARIMI"), StatusColour::Navy);
        s.append(QStringLiteral("1234567 Kuşak hatalı"), StatusColour::Black);
        s.append(QStringLiteral("AYŞE ŞAHİN kaydedildi"), StatusColour::DarkGreen);
        s.append(QStringLiteral("ÖMER IŞIK kaydedilemedi"), StatusColour::Red);
        QCOMPARE(seen.size(), 4);
        // 111 is 6F in hex, so this same shade is looked for as #006f00 in the HTML below.
        QCOMPARE(statusColour(StatusColour::DarkGreen), QColor(0, 111, 0));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Rapor7.rtf"));
        // The name has to be set before errorList(), which saves the list there and then asks the
        // prompts to open it.
        s.setFileName(file);
        s.errorList();
        QCOMPARE(prompts.opened(), QStringList{file});
        QVERIFY(prompts.shown().isEmpty());
        bool ok = false;
        const QString html = test::runTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), file}, &ok);
        QVERIFY2(ok, "unrtf must be installed");
        const QString text = plain(html);
        for (const StatusLine& l : s.lines())
            QVERIFY2(text.contains(l.text), qPrintable(l.text));
        for (const char* colour : {"#000080", "#000000", "#006f00", "#ff0000"})
            QVERIFY2(html.contains(QLatin1String(colour), Qt::CaseInsensitive), colour);
        // Lines stay in order.
        QVERIFY(text.indexOf(QStringLiteral("İMTİHAN")) < text.indexOf(QStringLiteral("ÖMER")));
    }

    // The saved list names an A4 page with the margins of the other documents.
    void savedListNamesItsPage()
    {
        test::ScriptedPrompts prompts;
        StatusReport s(prompts);
        s.append(QStringLiteral("Kulüp : ZORVAN GENÇLİK SPOR KULÜBÜ"), StatusColour::Navy);
        s.append(QStringLiteral("AYŞE ŞAHİN (1000001) --> Güncellendi."), StatusColour::DarkGreen);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Rapor7.rtf"));
        QVERIFY(s.save(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const test::RtfPageWords w = test::rtfPageWords(f.readAll());
        QCOMPARE(w.paperWidth, 11906);
        QCOMPARE(w.paperHeight, 16838);
        QCOMPARE(w.left, 720);
        QCOMPARE(w.right, 720);
        QVERIFY(w.top > 0 && w.bottom > 0);
        // The margins were read from the saved bytes, the line ends come from the document in
        // memory; the two must agree for the text to fit.
        for (const auto& [line, end] : test::rtfLineEnds(s.document()))
            QVERIFY2(end * 20 <= w.textWidth(), qPrintable(line));
    }

    // Saved, but nothing on the system opens it: the user is told where the
    // file is instead of seeing nothing.
    void savedListWithoutAProgram()
    {
        test::ScriptedPrompts prompts;
        // The request to open is turned down but still recorded, which is why opened() holds the
        // file below.
        prompts.refuseOpening();
        StatusReport s(prompts);
        s.append(QStringLiteral("AYŞE ŞAHİN (1000001) --> Güncellendi."), StatusColour::DarkGreen);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Rapor7.rtf"));
        s.setFileName(file);
        s.errorList();
        QVERIFY(QFile::exists(file));
        QCOMPARE(prompts.opened(), QStringList{file});
        // The whole list is compared, so this is the only message, with the path after the
        // carriage return.
        QCOMPARE(
            prompts.texts(),
            QStringList{QStringLiteral("Liste kaydedildi, fakat dosyayı açacak bir program bulunamadı ...!\r") + file});
        // Plain and not Error, because the save itself worked.
        QCOMPARE(prompts.lastKind(), MessageKind::Plain);
    }

    void unwritableListIsReportedAndNotOpened()
    {
        test::ScriptedPrompts prompts;
        StatusReport s(prompts);
        s.append(QStringLiteral("x"), StatusColour::Black);
        QTemporaryDir dir;
        // The folder "missing" is never made, so the write fails, and errorList() must stop there
        // without trying to open the file.
        s.setFileName(dir.filePath(QStringLiteral("missing/Rapor7.rtf")));
        s.errorList();
        QVERIFY(prompts.opened().isEmpty());
        QCOMPARE(prompts.lastKind(), MessageKind::Error);
        QVERIFY(prompts.lastText().startsWith(QStringLiteral("Hatalı Listesi dosyaya yazılamadı:")));
    }

    void smsListAndVisibility()
    {
        test::ScriptedPrompts prompts;
        StatusReport s(prompts);
        QList<bool> visible;
        int closed = 0;
        connect(&s, &StatusReport::smsVisibleChanged, this, [&](bool v) { visible.append(v); });
        connect(&s, &StatusReport::closed, this, [&] { ++closed; });
        // A running import hides the SMS list and close() brings it back, so the signal gives
        // false, then true, and nothing more.
        s.setImportRunning(true);
        QVERIFY(!s.smsVisible());
        s.append(QStringLiteral("ŞEN 0532"), StatusColour::Black);
        s.append(QStringLiteral("GÜL 0533"), StatusColour::DarkGreen);
        // Progress is held within 0 to 100: 140 becomes 100 and -3 becomes 0.
        s.setProgress(140);
        QCOMPARE(s.progress(), 100);
        s.setProgress(-3);
        QCOMPARE(s.progress(), 0);

        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("sms.txt"));
        // The scripted file dialog gives this path as its answer; the empty string further down
        // stands for a cancelled dialog.
        prompts.answerFile(target);
        s.smsList();
        QCOMPARE(prompts.opened(), QStringList{target});
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is UTF-8 and each line ends in CR LF, the last one too; the colours leave no
        // trace in it.
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("ŞEN 0532\r\nGÜL 0533\r\n"));
        // Cancelled: nothing written, nothing opened.
        prompts.answerFile(QString());
        s.smsList();
        QCOMPARE(prompts.opened().size(), 1);

        // The import was never set to finished, so closing alone must show the SMS list again, and
        // closed() must come just once.
        s.close();
        QVERIFY(s.smsVisible());
        QCOMPARE(visible, (QList<bool>{false, true}));
        QCOMPARE(closed, 1);
    }
};

ZEP_TEST_BOTH(RtfTest)
ZEP_TEST_BOTH(StatusReportTest)

#include "tst_rtf.moc"

/*
 * Builds the general athlete list and the exam result list from small club databases and checks
 * what comes out in up to three forms: the bands and texts of the Report, the exported CSV or
 * text, and the PDF read back by pdftotext. A database test makes its own ProgramFolder, adds
 * persons, sets up the list object and then calls build, so no rows carry over from one test to
 * the next. State does carry over inside a list object: its running number and settings outlive a
 * build, and several tests build twice from one object to check that. The rules for numbering,
 * default titles and band switches are also tested alone, without a database.
 */
#include "reports/lists.h"
#include "reports/registry.h"
#include "reports/render.h"
#include "reporttools.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace zep;
using namespace zep::reports;

// Lets ExportFormat travel through QVariant, which the data tables need for addColumn and QFETCH.
// The macro specialises a template of Qt, so it stands outside the namespaces and spells out the
// full type name.
Q_DECLARE_METATYPE(zep::reports::ExportFormat)

namespace {

// Adds one person with the fields the lists print. The licence number is derived from the registry
// number, so 1000001 gets L1000001, and the coach is the same for everybody; the expected rows
// below count on both.
void addAthlete(db::Connection& c, const QString& name, const QString& sicil, const QString& oldBelt = {},
                const QString& newBelt = {})
{
    // In the general list E26 prints under "Lisans No", E75 under "E. Kuşağı", E25 under "Y.
    // Kuşağı" and E48 under "Antrenörü". Exchanging two of these keys breaks the caption tests.
    test::addPerson(c, {{QStringLiteral("Ad_Soyad"), name},
                        {QStringLiteral("Vergi_Numarasi"), sicil},
                        {QStringLiteral("E26"), QStringLiteral("L") + sicil},
                        {QStringLiteral("E75"), oldBelt},
                        {QStringLiteral("E25"), newBelt},
                        {QStringLiteral("E48"), QStringLiteral("HASAN USTA")}});
}

// The fields of an exported line: CSV with its quotes undone, or the text
// export's tab-separated fields.
QStringList exportedFields(const QString& line, ExportFormat format)
{
    // The text format has no quoting to undo. split keeps empty parts, so an empty value still
    // counts as a field.
    if (format == ExportFormat::Text)
        return line.split(u'\t');
    QStringList out;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        // A doubled quote inside a quoted field stands for one quote character: "a""b" gives a"b.
        // This case has to come before the plain quote below, which would switch quoting off and
        // on again and lose the character.
        if (quoted && ch == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
            field += u'"';
            ++i;
        } else if (ch == u'"') {
            // A single quote opens or closes the quoted part and does not become part of the
            // value.
            quoted = !quoted;
        } else if (ch == u',' && !quoted) {
            // A comma separates fields outside quotes; inside them it falls through to the last
            // branch and stays in the value.
            out.append(field);
            field.clear();
        } else {
            field += ch;
        }
    }
    // No comma follows the last field, so it is added here. An empty line therefore gives one
    // empty field, not an empty list.
    out.append(field);
    return out;
}

// The running numbers of the rows, read from the report.
QStringList numbersOf(const Report& r, const QString& band)
{
    // Relies on the running number being the first text of the band in reading order. The band
    // must hold at least one text, as first() may not be called on an empty list.
    QStringList out;
    for (const Band* b : r.bandsNamed(band))
        out.append(b->textsInOrder().first());
    return out;
}

// The running numbers as the printed PDF shows them: the first field of every
// line that ends a row ("<n> <name> ...").
QStringList pdfNumbers(const QString& pdf, const QStringList& names)
{
    // The outer loop walks the printed lines, so the numbers come in print order whatever the
    // order of the names. Squeezing the lines first matters: with leading blanks left in, the
    // first section would be empty. A line holding two of the names would be counted twice.
    QStringList out;
    for (const QString& l : test::squeezedLines(pdf))
        for (const QString& n : names)
            if (l.contains(n))
                out.append(l.section(u' ', 0, 0));
    return out;
}

// Details with every part filled but the third commission member, who stays empty. A test that
// needs a part missing clears it in its own copy.
ExamDetails fullDetails()
{
    ExamDetails d;
    d.region = QStringLiteral("ANKARA");
    d.place = QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ");
    d.date = QStringLiteral("19.12.2026");
    d.members[0] = {QStringLiteral("ALİ KOÇ"), QStringLiteral("1000001"), QStringLiteral("3")};
    d.members[1] = {QStringLiteral("VELİ ŞEN"), QStringLiteral("1000002"), QStringLiteral("4")};
    d.head = {QStringLiteral("SELİM ÖZTÜRK"), QStringLiteral("1000009"), QStringLiteral("6")};
    d.headCoachCertificate = QStringLiteral("AB-77");
    d.representative = QStringLiteral("MURAT ÇELİK");
    d.note = QStringLiteral("Sınav salonu değişti.");
    d.paymentMethod = QStringLiteral("BANKA");
    d.receiptDate = QStringLiteral("12.12.2026");
    d.receiptDescription = QStringLiteral("DEKONT 55");
    return d;
}

}  // namespace

// Tests of GeneralList, and of RunningNumber by itself. Qt Test calls a slot ending in _data first
// and then runs the slot of the same name once for each row it filled in.
class GeneralListTest : public QObject {
    Q_OBJECT
private slots:
    // One list object builds three reports in a row, so a counter that is not set back would show
    // up in the later ones.
    void runningNumbersRestartOnEveryPreview()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        addAthlete(c, QStringLiteral("CEMİL ÇAKIR"), QStringLiteral("1000003"));
        addAthlete(c, QStringLiteral("AYŞE ŞAHİN"), QStringLiteral("1000001"));
        addAthlete(c, QStringLiteral("BÜLENT ÖZ"), QStringLiteral("1000002"));
        const QStringList names = {QStringLiteral("AYŞE ŞAHİN"), QStringLiteral("BÜLENT ÖZ"),
                                   QStringLiteral("CEMİL ÇAKIR")};

        GeneralList list;
        list.setTitle(QStringLiteral("GENEL LİSTE"));
        list.setDate(QStringLiteral("21.12.2026"));
        list.restartNumbering();
        const Report first = list.build(c);
        QCOMPARE(numbersOf(first, QStringLiteral("row")), (QStringList{"1", "2", "3"}));
        bool ok = false;
        // The name given here keeps the PDF as generallist.pdf when ZEP_KEEP_REPORTS is set. The
        // second print passes no name and so goes to a temporary folder.
        const QString pdf = test::pdfText(first, &ok, QStringLiteral("generallist"));
        QVERIFY2(ok, "pdftotext (poppler-utils) must be installed");
        // Ordered by Ad_Soyad, numbered in print order.
        QCOMPARE(pdfNumbers(pdf, names), (QStringList{"1", "2", "3"}));

        // A second preview of another set numbers from 1 again.
        db::PersonSet two;
        // Leaves out the person who was number 1 before. The remaining two were 2 and 3 and must
        // now be 1 and 2; a counter that simply ran on would give 4 and 5.
        two.condition = QStringLiteral("Vergi_Numarasi <> ?");
        two.params = {QStringLiteral("1000001")};
        list.setPersons(two);
        list.restartNumbering();
        const Report second = list.build(c);
        QCOMPARE(numbersOf(second, QStringLiteral("row")), (QStringList{"1", "2"}));
        const QString pdf2 = test::pdfText(second, &ok);
        QVERIFY(ok);
        QCOMPARE(pdfNumbers(pdf2, names), (QStringList{"1", "2"}));

        // Printing again from the same preview, without a new restart mark,
        // starts from 1 as well: reaching the end set the counter back.
        QCOMPARE(numbersOf(list.build(c), QStringLiteral("row")), (QStringList{"1", "2"}));
    }

    // In a spreadsheet every title of the exported list stands over its own
    // column: the header has a field for each field of a row, the running
    // number's one empty, and an empty value keeps its place.
    void exportedTitlesOverTheirColumns_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<QString>("lineEnd");
        // The line end belongs to the format and serves as the separator when the output is split
        // below.
        QTest::newRow("csv") << ExportFormat::Csv << QStringLiteral("\r\n");
        QTest::newRow("text") << ExportFormat::Text << QStringLiteral("\n");
    }
    void exportedTitlesOverTheirColumns()
    {
        QFETCH(ExportFormat, format);
        QFETCH(QString, lineEnd);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        addAthlete(c, QStringLiteral("AYŞE ŞAHİN"), QStringLiteral("1000001"), QStringLiteral("SARI KUŞAK"),
                   QStringLiteral("YEŞİL KUŞAK"));
        // Added without addAthlete to get two special cases into one row. E75 is missing in the
        // middle of the row, so an export that dropped empty values would move the new belt under
        // the old belt's title. The comma in the coach's name would split the CSV field unless the
        // export quotes it.
        test::addPerson(c, {{QStringLiteral("Ad_Soyad"), QStringLiteral("BURAK ÇELİK")},
                            {QStringLiteral("Vergi_Numarasi"), QStringLiteral("1000002")},
                            {QStringLiteral("E26"), QStringLiteral("L1000002")},
                            {QStringLiteral("E25"), QStringLiteral("BEYAZ KUŞAK")},
                            {QStringLiteral("E48"), QStringLiteral("USTA, HASAN")}});
        GeneralList list;
        list.setTitle(QStringLiteral("ZORVAN SPORCU LİSTESİ"));
        list.setDate(QStringLiteral("21.12.2026"));
        list.restartNumbering();
        QString text = QString::fromUtf8(exportBytes(list.build(c), format));
        // A byte order mark still present after decoding would stick to the title and make the
        // comparison of the first line fail.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QStringList lines = text.split(lineEnd);
        // The last line ends with a line end too, so the split leaves an empty piece behind it.
        // Taking it off checks that and leaves the real lines.
        QCOMPARE(lines.takeLast(), QString());
        // Title, column titles, two rows and the date: 1 + 1 + 2 + 1 = 5. The rows therefore start
        // at index 2.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("ZORVAN SPORCU LİSTESİ"));
        QCOMPARE(lines[4], QStringLiteral("21.12.2026"));
        const QStringList header = exportedFields(lines[1], format);
        QCOMPARE(header, (QStringList{QString(), QStringLiteral("Adı Soyadı"), QStringLiteral("Sicil No"),
                                      QStringLiteral("Lisans No"), QStringLiteral("E. Kuşağı"),
                                      QStringLiteral("Y. Kuşağı"), QStringLiteral("Antrenörü")}));
        const QList<QStringList> rows = {{"1", QStringLiteral("AYŞE ŞAHİN"), "1000001", "L1000001",
                                          QStringLiteral("SARI KUŞAK"), QStringLiteral("YEŞİL KUŞAK"), "HASAN USTA"},
                                         {"2", QStringLiteral("BURAK ÇELİK"), "1000002", "L1000002", QString(),
                                          QStringLiteral("BEYAZ KUŞAK"), "USTA, HASAN"}};
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList fields = exportedFields(lines[2 + r], format);
            // A failed QCOMPARE leaves the test function, so the loop below cannot read past the
            // end of a row that is too short.
            QCOMPARE(fields.size(), header.size());
            for (int i = 0; i < header.size(); ++i)
                QVERIFY2(fields[i] == rows[r][i],
                         qPrintable(QStringLiteral("row %1 under \"%2\": %3").arg(r + 1).arg(header[i], fields[i])));
        }
    }

    // Each printed value stands under its own caption.
    void valuesUnderTheirCaptions()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        addAthlete(c, QStringLiteral("AYŞE ŞAHİN"), QStringLiteral("1000001"), QStringLiteral("SARI KUŞAK"),
                   QStringLiteral("YEŞİL KUŞAK"));
        GeneralList list;
        const Report r = list.build(c);
        // None of the expected values is empty, which matters below: a caption with nothing under
        // it yields an empty string and so fails.
        const QMap<QString, QString> expected = {{QStringLiteral("Adı Soyadı"), QStringLiteral("AYŞE ŞAHİN")},
                                                 {QStringLiteral("Sicil No"), "1000001"},
                                                 {QStringLiteral("Lisans No"), "L1000001"},
                                                 {QStringLiteral("E. Kuşağı"), QStringLiteral("SARI KUŞAK")},
                                                 {QStringLiteral("Y. Kuşağı"), QStringLiteral("YEŞİL KUŞAK")},
                                                 {QStringLiteral("Antrenörü"), "HASAN USTA"}};
        const QList<const Band*> rows = r.bandsNamed(QStringLiteral("row"));
        QCOMPARE(rows.size(), 1);
        int checked = 0;
        // The header also holds texts that are not in the map, such as the title and the empty
        // caption of the number column; these are passed over.
        for (const TextItem& caption : r.pageHeader.texts) {
            if (!expected.contains(caption.text))
                continue;
            // A value counts as standing under a caption when their left edges are less than half
            // a point apart.
            QString under;
            for (const TextItem& t : rows.first()->texts)
                if (qAbs(t.rect.left() - caption.rect.left()) < 0.5)
                    under = t.text;
            QCOMPARE(under, expected.value(caption.text));
            ++checked;
        }
        // Makes sure that all six captions were met. Without this count a header that lost a
        // caption would pass, as the loop would just compare less.
        QCOMPARE(checked, int(expected.size()));
    }

    // A value wider than its column keeps the size of the others: it wraps,
    // and the row grows to hold it.
    void longValuesKeepTheirSize_data()
    {
        QTest::addColumn<QString>("belt");
        QTest::newRow("demo belt") << "K.KAHVERENGİ KUŞAK";
        QTest::newRow("federation belt") << "SİYAH KUŞAK 1.DAN (DENKLİK)";
        QTest::newRow("short belt") << "1.DAN";
    }
    void longValuesKeepTheirSize()
    {
        QFETCH(QString, belt);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // The same belt goes in as old and new, so both belt columns are tried and the text must
        // turn up in two cells at the end.
        addAthlete(c, QStringLiteral("AYŞE ŞAHİN"), QStringLiteral("1000001"), belt, belt);
        GeneralList list;
        const Report r = list.build(c);
        // value(0) gives a null pointer when there is no row, so the check below fails cleanly
        // where an index would run out of range.
        const Band* row = r.bandsNamed(QStringLiteral("row")).value(0);
        QVERIFY(row);
        // Font metrics take their resolution from the paint device. At 72 dots per inch (72 /
        // 0.0254 is about 2835 per metre) the measured sizes can be compared directly with the
        // rectangles, which are in points.
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(2835);  // 72 dots per inch: one dot a point
        device.setDotsPerMeterY(2835);
        int belts = 0;
        for (const TextItem& t : row->texts) {
            // Every cell must keep 8 points, so a long value may not be made to fit by shrinking
            // it.
            QCOMPARE(t.size, 8.0);
            const QFontMetricsF fm(reportFont(t.size), &device);
            if (t.wrap) {
                // The text is laid out in a box as wide as the cell and practically without a
                // lower limit, so the height that comes back is what the wrapped text really
                // needs.
                const QRectF need =
                    fm.boundingRect(QRectF(0, 0, t.rect.width(), 1e6), Qt::TextWordWrap | Qt::AlignLeft, t.text);
                QVERIFY2(need.height() <= t.rect.height(), qPrintable(t.text));
            } else {
                // A cell that does not wrap has one line, so here the width decides.
                QVERIFY2(fm.horizontalAdvance(t.text) <= t.rect.width(), qPrintable(t.text));
            }
            // A cell that grew must have taken the row with it, or its last line would reach into
            // the next row.
            QVERIFY(t.rect.bottom() <= row->height);
            if (t.text == belt)
                ++belts;
        }
        QCOMPARE(belts, 2);
    }

    // The persons are listed in Turkish alphabetical order.
    void turkishOrder()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // One name for each of the 29 letters of the Turkish alphabet, in its order. Sorting by
        // code point would put Ç, Ö, Ü, Ğ, İ and Ş after Z, and so fail.
        const QStringList order = {"ALİ",  "BORA", "CEM",  "ÇAĞLA", "DERYA", "EMRE", "FUAT",  "GÜL",   "ĞANİ", "HAKAN",
                                   "IŞIL", "İPEK", "JALE", "KAYA",  "LALE",  "MERT", "NUR",   "OZAN",  "ÖMER", "PELİN",
                                   "RIZA", "SUNA", "ŞULE", "TUNA",  "UMUT",  "ÜMİT", "VEDAT", "YASİN", "ZEKİ"};
        // Stored back to front: ZEKİ gets 3000000 and ALİ 3000028. Neither the order of insertion
        // nor that of the registry numbers can pass for the alphabetical one.
        for (int i = 0; i < order.size(); ++i)
            addAthlete(c, order.at(order.size() - 1 - i), QString::number(3000000 + i));
        GeneralList list;
        const Report r = list.build(c);
        // The name cells are picked out by their left edge at 28 points. If the name column moves,
        // this position has to move with it, or the list stays empty.
        QStringList printed;
        for (const Band* b : r.bandsNamed(QStringLiteral("row")))
            for (const TextItem& t : b->texts)
                if (qAbs(t.rect.left() - 28) < 0.5)
                    printed << t.text;
        QCOMPARE(printed, order);
    }

    void runningNumber_data()
    {
        QTest::addColumn<QString>("script");  // s = step, r = restart mark, e = end
        QTest::addColumn<QString>("numbers");
        QTest::newRow("restart then rows") << "rsss"
                                           << "123";
        // Traced: the mark, then 1 and 2, then the end sets the counter back, and the next three
        // steps give 1, 2, 3. Marks and ends add no digit of their own.
        QTest::newRow("end resets") << "rssesss"
                                    << "12123";
        QTest::newRow("restart mid list") << "rssrss"
                                          << "1212";
        // A fresh counter gives 1 on its first step even without a mark.
        QTest::newRow("no mark continues") << "sss"
                                           << "123";
    }
    // Plays a script on a bare RunningNumber. The numbers are joined without a separator, so the
    // expected strings are clear only while each number has one digit.
    void runningNumber()
    {
        QFETCH(QString, script);
        QFETCH(QString, numbers);
        RunningNumber n;
        QString got;
        for (QChar op : script) {
            if (op == u'r')
                n.setRestart();
            else if (op == u'e')
                n.reachEnd();
            else
                got += QString::number(n.step());
        }
        QCOMPARE(got, numbers);
        // A step must use up the restart mark; if it stayed set, the following row would be 1
        // again. The scripts above all end in a step, so the mark has to be gone in each case.
        QVERIFY(!n.restartMark() || !script.endsWith(u's'));
    }

    void captionsValuesAndPages()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // The number is padded to three digits, SPORCU 000 to SPORCU 069, so that order by name is
        // also order by number. Person i thus prints as row i + 1.
        for (int i = 0; i < 70; ++i)
            addAthlete(c, QStringLiteral("SPORCU %1").arg(i, 3, 10, QChar(u'0')), QString::number(2000000 + i),
                       QStringLiteral("SARI KUŞAK"), QStringLiteral("YEŞİL KUŞAK"));
        GeneralList list;
        list.setTitle(generalListDefaultTitle(pf.edition()));
        list.setDate(QStringLiteral("21.12.2026"));
        list.restartNumbering();
        const Report r = list.build(c);
        // The body holds the rows alone; title and captions belong to the page header and are not
        // counted here.
        QCOMPARE(r.bands.size(), 70);
        QCOMPARE(r.pageHeader.textsInOrder(),
                 (QStringList{QStringLiteral("ZORVAN SPORCU LİSTESİ"), QString(), QStringLiteral("Adı Soyadı"),
                              QStringLiteral("Sicil No"), QStringLiteral("Lisans No"), QStringLiteral("E. Kuşağı"),
                              QStringLiteral("Y. Kuşağı"), QStringLiteral("Antrenörü")}));
        // Index 4 is the fifth person: running number 5, but SPORCU 004 and 2000004, as those
        // count from 0.
        QCOMPARE(r.bands[4].textsInOrder(),
                 (QStringList{"5", QStringLiteral("SPORCU 004"), "2000004", "L2000004", QStringLiteral("SARI KUŞAK"),
                              QStringLiteral("YEŞİL KUŞAK"), QStringLiteral("HASAN USTA")}));
        const QList<Page> pages = paginate(r);
        // With a single page the checks for repeated titles and rising page numbers would show
        // nothing.
        QVERIFY(pages.size() >= 2);
        bool ok = false;
        const QString pdf = test::pdfText(r, &ok);
        QVERIFY(ok);
        // Every page repeats the title and the captions and ends with its number and the date.
        const QStringList pageTexts = pdf.split(u'\f', Qt::SkipEmptyParts);
        // pdftotext ends each page with a form feed, so the pieces of the split are the pages;
        // they must be as many as paginate laid out.
        QCOMPARE(pageTexts.size(), pages.size());
        for (int i = 0; i < pageTexts.size(); ++i) {
            const QStringList lines = test::squeezedLines(pageTexts[i]);
            QCOMPARE(lines.first(), QStringLiteral("ZORVAN SPORCU LİSTESİ"));
            QVERIFY(lines[1].startsWith(QStringLiteral("Adı Soyadı Sicil No Lisans No")));
            QCOMPARE(lines.last(), QStringLiteral("%1 21.12.2026").arg(i + 1));
        }
        // The layout mode may put several blanks between the columns. The first search holds when
        // number and name are one blank apart; otherwise the whole last row is looked for among
        // the squeezed lines.
        QVERIFY(pdf.contains(QStringLiteral("70 SPORCU 069")) ||
                test::squeezedLines(pdf).contains(
                    QStringLiteral("70 SPORCU 069 2000069 L2000069 SARI KUŞAK YEŞİL KUŞAK HASAN USTA")));
    }

    void defaultTitles()
    {
        // The titles depend on the edition alone, and a default one is enough here. The flag of
        // registryDefaultTitle drops the word SPORCU from the title.
        Edition e;
        QCOMPARE(generalListDefaultTitle(e), QStringLiteral("ZORVAN SPORCU LİSTESİ"));
        QCOMPARE(registryDefaultTitle(e), QStringLiteral("ZORVAN SPORCU SİCİL BİLGİLERİ"));
        QCOMPARE(registryDefaultTitle(e, true), QStringLiteral("ZORVAN SİCİL BİLGİLERİ"));
        // An emptied title dialog leaves the caller's default; a typed one wins.
        QCOMPARE(titleOrDefault(QString(), generalListDefaultTitle(e)), QStringLiteral("ZORVAN SPORCU LİSTESİ"));
        QCOMPARE(titleOrDefault(QStringLiteral("ANKARA"), generalListDefaultTitle(e)), QStringLiteral("ANKARA"));
    }
};

// Tests of the exam list in two stages: first the decision which bands print, taken by
// ExamBands::forDetails, then the document that ExamResultList builds with it.
class ExamListTest : public QObject {
    Q_OBJECT
private slots:
    void bandSwitches_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QStringList>("members");  // name|number per member
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("commission");
        QTest::addColumn<bool>("payment");
        QTest::addColumn<bool>("noteBand");
        QTest::newRow("no members, blank note")
            << "049" << QStringList{"|", "|", "|"} << " " << false << false << false;
        QTest::newRow("no members, empty note") << "049" << QStringList{"|", "|", "|"} << "" << false << false << false;
        // A name without a number is enough for the commission band, and so is a number without a
        // name in the next row. It does not matter which of the three places is filled.
        QTest::newRow("member 3 name only") << "049" << QStringList{"|", "|", "AHMET|"} << "X" << true << false << true;
        // The note here is two blanks and still gets its band. An empty note and a single blank
        // are the two values that switch it off, so trimming the note would change the result.
        QTest::newRow("member 2 number only")
            << "049" << QStringList{"|", "|1234567", "|"} << "  " << true << false << true;
        // Payment follows the sport code of the edition, not the details: 028 has the band even
        // without members.
        QTest::newRow("edition 028 pays") << "028" << QStringList{"|", "|", "|"} << "NOT" << false << true << true;
        QTest::newRow("edition 038 does not pay")
            << "038" << QStringList{"A|1", "|", "|"} << "" << true << false << false;
    }
    void bandSwitches()
    {
        QFETCH(QString, edition);
        QFETCH(QStringList, members);
        QFETCH(QString, note);
        QFETCH(bool, commission);
        QFETCH(bool, payment);
        QFETCH(bool, noteBand);
        Edition e;
        e.sportCode = edition;
        ExamDetails d;
        for (int i = 0; i < 3; ++i) {
            // The text before the bar is the name and the text after it the number, so "|1234567"
            // is a member with a number alone.
            d.members[size_t(i)].name = members[i].section(u'|', 0, 0);
            d.members[size_t(i)].registryNumber = members[i].section(u'|', 1, 1);
            d.members[size_t(i)].danGrade = QStringLiteral("2");  // a grade alone does not make a member
        }
        d.note = note;
        const ExamBands b = ExamBands::forDetails(d, e);
        QCOMPARE(b.commission, commission);
        QCOMPARE(b.payment, payment);
        QCOMPARE(b.note, noteBand);
    }

    // The printed list: what the bands switched off leave out, read back from the PDF.
    void printedBands_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<bool>("members");
        QTest::addColumn<QString>("note");
        QTest::newRow("049 full") << "049" << true << "Sınav salonu değişti.";
        QTest::newRow("049 no members, blank note") << "049" << false << " ";
        QTest::newRow("028 with payment") << "028" << true << "";
    }
    void printedBands()
    {
        QFETCH(QString, edition);
        QFETCH(bool, members);
        QFETCH(QString, note);
        test::ProgramFolder pf;
        // Has to be set before the document is constructed from the edition and before the bands
        // are decided, as both take it from here.
        pf.edition().sportCode = edition;
        db::Connection& c = pf.createClubDatabase();
        addAthlete(c, QStringLiteral("ZEYNEP IŞIK"), QStringLiteral("1000011"), QStringLiteral("SARI KUŞAK"),
                   QStringLiteral("YEŞİL KUŞAK"));
        addAthlete(c, QStringLiteral("ONUR GÜL"), QStringLiteral("1000012"), QStringLiteral("BEYAZ KUŞAK"),
                   QStringLiteral("SARI KUŞAK"));
        ExamDetails d = fullDetails();
        // Empties all three members but leaves the head of the commission, whose band is expected
        // in every case below.
        if (!members)
            d.members = {};
        d.note = note;
        ExamResultList doc(pf.edition());
        db::PersonSet set;
        // By registry number 1000011 comes before 1000012; by name the two would change places.
        // The numbered lines checked below thus also show that the given order is used.
        set.orderBy = QStringLiteral("Vergi_Numarasi");
        doc.setCandidates(set);
        doc.setDetails(d);
        // The bands are decided from the details as they stand at this point, so members and note
        // must have their final values first.
        doc.setBands(ExamBands::forDetails(d, pf.edition()));
        doc.restartNumbering();
        const Report r = doc.build(c);

        bool ok = false;
        // The kept file is named after the edition, so both 049 cases use examlist-049.pdf.
        const QString pdf = test::pdfText(r, &ok, QStringLiteral("examlist-") + edition);
        QVERIFY2(ok, "pdftotext (poppler-utils) must be installed");
        const QStringList lines = test::squeezedLines(pdf);
        QVERIFY(lines.contains(QStringLiteral("Kuşak İmtihan Sonuçları Listesi")));
        QVERIFY(lines.contains(QStringLiteral("İli : ANKARA")));
        QVERIFY(lines.contains(QStringLiteral("İmtihan Yeri/Adresi : ZORVAN GENÇLİK SPOR KULÜBÜ")));
        QVERIFY(lines.contains(QStringLiteral("İmtihan Tarihi : 19.12.2026")));
        QVERIFY(lines.contains(QStringLiteral("S.No Sicil No Adı Soyadı Eski Kuşağı Yeni Kuşağı Lisans No")));
        QVERIFY(lines.contains(QStringLiteral("1 1000011 ZEYNEP IŞIK SARI KUŞAK YEŞİL KUŞAK L1000011")));
        QVERIFY(lines.contains(QStringLiteral("2 1000012 ONUR GÜL BEYAZ KUŞAK SARI KUŞAK L1000012")));
        // The head band always prints, with the federation's name.
        QVERIFY(lines.contains(QStringLiteral("Sınav Komisyonu Başkanı İl Temsilcisi ZORVAN FEDERASYONU")));
        QVERIFY(lines.contains(QStringLiteral("SELİM ÖZTÜRK MURAT ÇELİK TASTİK OLUNUR")));
        QVERIFY(pdf.contains(QStringLiteral("Ant.Bel.No")));

        // Each optional band is checked twice, by its caption in the PDF and by its name in the
        // report, so a band that is built but not printed is noticed as well.
        QCOMPARE(pdf.contains(QStringLiteral("Sınav Komisyonu Üyesi -1")), members);
        QCOMPARE(r.hasBand(QStringLiteral("commission")), members);
        QCOMPARE(pdf.contains(QStringLiteral("Ücret Gönderim Şekli")), edition == QLatin1String("028"));
        QCOMPARE(r.hasBand(QStringLiteral("payment")), edition == QLatin1String("028"));
        // The same rule as in forDetails: empty and exactly one blank mean no note.
        const bool noteBand = !note.isEmpty() && note != QLatin1String(" ");
        QCOMPARE(r.hasBand(QStringLiteral("note")), noteBand);
        QCOMPARE(lines.contains(QStringLiteral("Açıklama")), noteBand);
        if (noteBand)
            QVERIFY(lines.contains(note));
        // The members stand side by side and so read back as one line. The third is empty and adds
        // nothing to it.
        if (members)
            QVERIFY(lines.contains(QStringLiteral("ALİ KOÇ VELİ ŞEN")));
    }

    void editionCaptionsAndLogos()
    {
        const ReportCaptions c = ReportCaptions::forEdition(Edition{});
        QCOMPARE(c.examListTitle, QStringLiteral("Kuşak İmtihan Sonuçları Listesi"));
        QCOMPARE(c.federationUpper, QStringLiteral("ZORVAN FEDERASYONU"));
        QCOMPARE(c.federationSpaced, QStringLiteral("T ü r k i y e   Z o r v a n   F e d e r a s y o n u"));
        QCOMPARE(c.bodySize, QStringLiteral(" Zorvan Beden No"));
        QCOMPARE(c.shoeSize, QStringLiteral(" Zorvan Ayakkabı No"));
        QVERIFY(c.logos);

        test::ProgramFolder pf;
        db::Connection& conn = pf.createClubDatabase();
        ExamResultList doc(pf.edition());
        // No candidates are set and the database has no persons added; the header with its logos
        // must be there all the same.
        doc.setDetails(fullDetails());
        Report r = doc.build(conn);
        QCOMPARE(r.pageHeader.images.size(), 2);
        for (const ImageItem& img : r.pageHeader.images) {
            QVERIFY(!img.image.isNull());
            QCOMPARE(img.rect.size(), QSizeF(page::pixels(89), page::pixels(89)));
        }
        QVERIFY(r.pageHeader.textsInOrder().contains(c.federationSpaced));
        // Switched off, the logos do not print.
        ReportCaptions off = c;
        // Changes a copy and hands it to the same document, so the next build must use the new
        // captions in place of those from the edition.
        off.logos = false;
        doc.setCaptions(off);
        QVERIFY(doc.build(conn).pageHeader.images.isEmpty());
    }

    void longNoteGrowsItsBand()
    {
        test::ProgramFolder pf;
        db::Connection& conn = pf.createClubDatabase();
        ExamResultList doc(pf.edition());
        ExamDetails d = fullDetails();
        doc.setDetails(d);
        // The height is read within this one statement, while the temporary report still exists; a
        // pointer to its band kept for later would dangle.
        const double shortHeight = doc.build(conn).bandsNamed(QStringLiteral("note")).first()->height;
        // Forty sentences force wrapping, and the line break adds a last line of its own. Finding
        // that line in the PDF shows that the note prints to its end and that the band did not
        // just become taller.
        d.note = QStringLiteral("Sınav salonu değişti. ").repeated(40) + QStringLiteral("\nİkinci satır");
        doc.setDetails(d);
        const Report r = doc.build(conn);
        QVERIFY(r.bandsNamed(QStringLiteral("note")).first()->height > shortHeight * 3);
        bool ok = false;
        const QString pdf = test::pdfText(r, &ok);
        QVERIFY(ok);
        QVERIFY(pdf.contains(QStringLiteral("İkinci satır")));
    }
};

ZEP_TEST_BOTH(GeneralListTest)
ZEP_TEST_BOTH(ExamListTest)

#include "tst_lists.moc"

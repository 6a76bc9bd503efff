/*
 * Runs the spreadsheet readers against real, generated and deliberately broken input, and checks
 * the date and header helpers they offer. Qt Test calls a slot once for each row that the function
 * of the same name ending in _data has added, and QFETCH picks the columns up by name and type.
 * Workbooks come from stored files, from a Python script, or from in-memory parts that are edited
 * and then zipped into a temporary directory. Sheets that read well are mostly flattened to
 * strings and compared whole, while refusals are recognised by a fragment of their Turkish
 * message, so rewording a message breaks its row here.
 */
#include "core/text.h"
#include "sheets/csv.h"
#include "sheets/sheet.h"
#include "sheets/xlsx.h"
#include "support/testmain.h"
#include "workbooks.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;
using sheets::Limits;
using sheets::ReadResult;

// QTest::addColumn and QFETCH carry values in a QVariant, which has to know the type. The macro
// specialises a global template, so it stands outside the anonymous namespace and names the type
// in full.
Q_DECLARE_METATYPE(zep::test::Parts)
Q_DECLARE_METATYPE(zep::sheets::Limits)

namespace {

// Every row as "number: cell|cell|...", each padded to the sheet's width.
QStringList shape(const sheets::Sheet& s)
{
    QStringList out;
    for (const sheets::Row& r : s.rows) {
        QStringList cells = r.cells;
        // A row may hold fewer cells than the sheet is wide, so trailing empty cells show up as
        // trailing bars: with four columns, a row whose last value is in C reads "2: ||ŞEN|".
        while (cells.size() < s.columns)
            cells.append(QString());
        // The number is the one the reader gave the row, not its position in the list, so a
        // skipped row shows as a gap in the numbering.
        out.append(QString::number(r.number) + QStringLiteral(": ") + cells.join(u'|'));
    }
    return out;
}

// Run by Python with the output path as its only argument. The hidden sheet comes first, so a
// reader that simply took sheet 0 would return "okunmaz". The row of seven None values still uses
// up row 3, which is why İPEK is expected at row 4.
const char* kOpenpyxlAthletes = R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
hidden = wb.active
hidden.title = "Gizli"
hidden["A1"] = "okunmaz"
hidden.sheet_state = "hidden"
ws = wb.create_sheet("Sporcular")
ws.append(["Adı Soyadı", "TC Kimlik No", "Sicil No", "Doğum Tarihi", "Kilo", "Cep Tel", "Notu"])
ws.append(["ÇAĞLA ŞİMŞEK", 12345678950, "0000042", datetime.date(2010, 3, 5), 40.5, 5321234567, None])
ws.append([None] * 7)
ws.append(["İPEK IŞIK", "01234567890", 7, datetime.datetime(1999, 12, 31), 55, "0532 123 45 67", 5])
ws.append(["ÖZGÜR ÇELİK", None, None, None, None, None, "x"])
wb.create_sheet("Notlar")["A1"] = "ikinci sayfa"
wb.active = 1
wb.save(sys.argv[1])
)";

// Spaces are legal XML white space between elements, so they swell a sheet part without changing
// what it says. The cast to int holds because the callers ask for at most 1 << 20 bytes.
QByteArray bigBlank(qint64 bytes)
{
    return QByteArray(int(bytes), ' ');
}

}  // namespace

class SheetReaderTest : public QObject {
    Q_OBJECT
private slots:
    // The same athletes written by two spreadsheet programs read the same:
    // shared strings, a date, a decimal, numbers kept whole, a number stored
    // as text with its zeros, an empty row skipped, empty cells kept in
    // place, a formula's value, the hidden sheet passed over.
    void workbooksOfOtherPrograms_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("openpyxl") << QStringLiteral("openpyxl");
        QTest::newRow("LibreOffice") << QStringLiteral("libreoffice");
    }
    void workbooksOfOtherPrograms()
    {
        QFETCH(QString, writer);
        QTemporaryDir dir;
        // The stored LibreOffice file is the default; only the openpyxl row replaces it, with a
        // workbook made on the spot in the temporary directory.
        QString path = test::sheetData(QStringLiteral("libreoffice-athletes.xlsx"));
        if (writer == QLatin1String("openpyxl")) {
            path = dir.filePath(QStringLiteral("openpyxl.xlsx"));
            // QVERIFY leaves the slot when it fails, so a script that could not run is reported
            // here and not as a reading error further down.
            QVERIFY(test::openpyxl(QString::fromUtf8(kOpenpyxlAthletes), path));
        }
        const ReadResult r = sheets::readXlsx(path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.sheetNames, (QStringList{QStringLiteral("Sporcular"), QStringLiteral("Notlar")}));
        QCOMPARE(r.sheet.name, QStringLiteral("Sporcular"));
        // Dates come out as dd.MM.yyyy and decimals with a comma, whatever the cell's own format.
        // The eleven-digit number must keep every digit, and row 3 is absent because it was empty.
        QCOMPARE(shape(r.sheet),
                 (QStringList{
                     QStringLiteral("1: Adı Soyadı|TC Kimlik No|Sicil No|Doğum Tarihi|Kilo|Cep Tel|Notu"),
                     QStringLiteral("2: ÇAĞLA ŞİMŞEK|12345678950|0000042|05.03.2010|40,5|5321234567|"),
                     QStringLiteral("4: İPEK IŞIK|01234567890|7|31.12.1999|55|0532 123 45 67|5"),
                     QStringLiteral("5: ÖZGÜR ÇELİK||||||x"),
                 }));
        // The index counts visible sheets only: in the openpyxl workbook "Notlar" is the third
        // sheet, yet it is reached as 1.
        const ReadResult second = sheets::readXlsx(path, 1);
        QVERIFY2(second.ok(), qPrintable(second.error));
        QCOMPARE(shape(second.sheet), QStringList{QStringLiteral("1: ikinci sayfa")});
        // That workbook does hold three sheets, but just two are visible, so index 2 has to fail
        // and not fall back to another sheet.
        QVERIFY(!sheets::readXlsx(path, 2).ok());
    }

    // A CSV file LibreOffice read in Windows-1254 and saved as a workbook:
    // its registry numbers and phone numbers became numbers, its dates stayed
    // text.
    void libreOfficeFromTurkishCsv()
    {
        const ReadResult r = sheets::readXlsx(test::sheetData(QStringLiteral("libreoffice-from-csv.xlsx")));
        QVERIFY2(r.ok(), qPrintable(r.error));
        const QStringList rows = shape(r.sheet);
        // QCOMPARE returns on a mismatch, which keeps the indexing of rows below within range.
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0].startsWith(QStringLiteral("1: Adı Soyadı|TC Kimlik No|Sicil No|Doğum Tarihi|Cinsiyet|")));
        // Only the start of the row is pinned, so columns after these may change freely. A failure
        // prints the whole row.
        QVERIFY2(rows[2].startsWith(
                     QStringLiteral("3: ÇİĞDEM IŞIK|10000000078|102|12.11.2020|BAYAN|SARI KUŞAK|BEYAZ "
                                    "KUŞAK|5321112234|ÖMER|AYŞE|MUĞLA|A RH-|BEKAR|MUĞLA|BODRUM|ÇARŞI|1|2|3|")),
                 qPrintable(rows[2]));
    }

    // Shapes other writers use: inline strings, rich text with phonetic
    // runs, cells and rows without references, booleans, formula strings, a
    // custom date format next to a custom number format, and the 1904 system.
    void partsAsOtherWritersWriteThem_data()
    {
        QTest::addColumn<test::Parts>("parts");
        QTest::addColumn<QStringList>("expected");
        // A cell's s attribute is an index into this list, so the order matters: s="1" is the
        // custom date 164, s="2" the custom number 165, and s="3" the built-in date 14.
        const QByteArray xfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"14\"/>";
        // Format 165 has its d inside quotes, as literal text, so a cell that uses it must stay a
        // number.
        const QByteArray fmts =
            "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy;@\"/>"
            "<numFmt numFmtId=\"165\" formatCode=\"&quot;d&quot;0.00\"/>";
        // Cells without a reference take the next column, and a row without a number follows the
        // one before. The two runs join to "VELİ" while the phonetic text "yomi" is left out. C2
        // looks up shared string 0 and leaves A2 and B2 empty.
        QTest::newRow("inline and rich text")
            << test::workbook(
                   "<row><c t=\"inlineStr\"><is><t>ALİ</t></is></c><c t=\"inlineStr\"><is><r><t>VE</t></r>"
                   "<r><t>Lİ</t></r><rPh><t>yomi</t></rPh></is></c><c t=\"b\"><v>1</v></c>"
                   "<c t=\"str\"><f>A1</f><v>ALİ</v></c></row>"
                   "<row><c r=\"C2\" t=\"s\"><v>0</v></c></row>",
                   {QStringLiteral("ŞEN")})
            << QStringList{QStringLiteral("1: ALİ|VELİ|1|ALİ"), QStringLiteral("2: ||ŞEN|")};
        // The same serial 40242 is a date under style 1 and a number under style 2. 40242.75 loses
        // its time of day, 1.5E3 is written out as 1500, and 60 under a date style stays "60"
        // because the 1900 system has no real day for it.
        QTest::newRow("dates and numbers")
            << test::workbook(
                   "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>40242</v></c><c r=\"B3\" s=\"2\"><v>40242</v></c>"
                   "<c r=\"C3\" s=\"3\"><v>40242.75</v></c><c r=\"D3\"><v>1.5E3</v></c>"
                   "<c r=\"E3\"><v>-0.25</v></c><c r=\"F3\" s=\"1\"><v>60</v></c></row>",
                   {}, xfs, fmts)
            << QStringList{QStringLiteral("3: 05.03.2010|40242|05.03.2010|1500|-0,25|60")};
        // In this system serial 0 is a valid first day, and the serials run 1462 lower than in the
        // 1900 system: 38780 here and 40242 there are both 5 March 2010.
        QTest::newRow("1904 dates") << test::workbook("<row><c s=\"3\"><v>0</v></c><c s=\"3\"><v>38780</v></c></row>",
                                                      {}, xfs, {}, "<workbookPr date1904=\"1\"/>")
                                    << QStringList{QStringLiteral("1: 01.01.1904|05.03.2010")};
    }
    void partsAsOtherWritersWriteThem()
    {
        QFETCH(test::Parts, parts);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        QVERIFY(test::writeZip(path, parts));
        const ReadResult r = sheets::readXlsx(path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(shape(r.sheet), expected);
    }

    // Every bound tried at it and one past it, and the other ways a file
    // from outside can try to make the reader follow it or drown it.
    void hostileWorkbooks_data()
    {
        QTest::addColumn<test::Parts>("parts");
        QTest::addColumn<Limits>("limits");
        QTest::addColumn<QString>("refusal");  // empty: read
        Limits small;
        small.maxPartBytes = 1 << 20;
        const QByteArray row = "<row><c t=\"inlineStr\"><is><t>A</t></is></c></row>";
        // 900,000 blanks leave room under 1,048,576 bytes for the XML that surrounds them.
        QTest::newRow("part below its bound") << test::workbook(row + bigBlank(900'000)) << small << QString();
        // The blanks alone fill the bound exactly, so the row and the markup around it carry the
        // part past it.
        QTest::newRow("part past its bound (a bomb)")
            << test::workbook(row + bigBlank(1 << 20)) << small << QStringLiteral("okunamayacak kadar büyük");
        Limits rows;
        rows.maxRows = 3;
        QTest::newRow("rows at the bound") << test::workbook(row + row + row) << rows << QString();
        QTest::newRow("rows past the bound")
            << test::workbook(row + row + row + row) << rows << QStringLiteral("çok fazla satır");
        Limits columns;
        columns.maxColumns = 4;
        // D is the fourth column and E the fifth, so a single cell is enough to reach or pass a
        // bound of 4. The bound concerns the position of a cell, not how many a row has.
        QTest::newRow("columns at the bound")
            << test::workbook("<row><c r=\"D1\"><v>1</v></c></row>") << columns << QString();
        QTest::newRow("columns past the bound")
            << test::workbook("<row><c r=\"E1\"><v>1</v></c></row>") << columns << QStringLiteral("çok fazla sütun");
        // XFD is column 16384, far past the bound of 4, but the cell carries only a style.
        // Programs may style cells far out, so cells without a value must not make a sheet too
        // wide.
        QTest::newRow("an empty cell far out counts for nothing")
            << test::workbook("<row><c r=\"A1\"><v>1</v></c><c r=\"XFD1\" s=\"0\"/></row>") << columns << QString();
        // Read as letters in base 26 this is column 321,272,406. It has to end in the ordinary
        // refusal, not in a row padded to that width.
        QTest::newRow("a column reference beyond any sheet")
            << test::workbook("<row><c r=\"ZZZZZZ1\"><v>1</v></c></row>") << columns
            << QStringLiteral("çok fazla sütun");
        Limits cells;
        cells.maxCells = 3;
        // Neither row passes the bound of 3 by itself. The count runs over the whole sheet, and
        // the fourth cell breaks it.
        QTest::newRow("cells past the bound")
            << test::workbook("<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c><c><v>4</v></c></row>")
            << cells << QStringLiteral("çok fazla hücre");
        Limits strings;
        strings.maxSharedStrings = 2;
        QTest::newRow("shared strings at the bound")
            << test::workbook(row, {QStringLiteral("a"), QStringLiteral("b")}) << strings << QString();
        // The row uses inline text and refers to none of these strings, so the table is bounded by
        // its own size and not by what the cells use.
        QTest::newRow("shared strings past the bound")
            << test::workbook(row, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) << strings
            << QStringLiteral("çok fazla metin");
        Limits chars;
        chars.maxCellChars = 5;
        // Six characters against a bound of five, in a string that no cell refers to: the length
        // is checked for the table itself.
        QTest::newRow("a shared string past the cell bound")
            << test::workbook(row, {QStringLiteral("123456")}) << chars << QStringLiteral("çok uzun");
        // The table holds one string, at index 0, so index 1 points just past its end.
        QTest::newRow("a string that is not there")
            << test::workbook("<row><c t=\"s\"><v>1</v></c></row>", {QStringLiteral("a")}) << Limits{}
            << QStringLiteral("olmayan bir metne");

        // The loop binds by reference, so replace edits the parts in place. It changes nothing
        // when the searched text is absent, so these patterns must match what test::workbook
        // writes; otherwise the workbook reads well and the row fails for want of a refusal.
        test::Parts external = test::workbook(row);
        for (auto& [name, bytes] : external)
            if (name == QLatin1String("xl/_rels/workbook.xml.rels"))
                bytes.replace("Target=\"worksheets/sheet1.xml\"",
                              "Target=\"file:///etc/passwd\" TargetMode=\"External\"");
        QTest::newRow("a sheet in another file") << external << Limits{} << QStringLiteral("bağlantı");
        // The target climbs more levels than the folder of the workbook part is deep. It must be
        // refused as a broken workbook and never looked up on disk.
        test::Parts outside = test::workbook(row);
        for (auto& [name, bytes] : outside)
            if (name == QLatin1String("xl/_rels/workbook.xml.rels"))
                bytes.replace("Target=\"worksheets/sheet1.xml\"", "Target=\"../../../../etc/passwd\"");
        QTest::newRow("a target above the archive") << outside << Limits{} << QStringLiteral("bozuk ya da eksik");
        // Only the type of the relationship changes; the part behind it is still a proper
        // worksheet, so the refusal has to come from the type.
        test::Parts chart = test::workbook(row);
        for (auto& [name, bytes] : chart)
            if (name == QLatin1String("xl/_rels/workbook.xml.rels"))
                bytes.replace("relationships/worksheet\"", "relationships/chartsheet\"");
        QTest::newRow("a chart sheet") << chart << Limits{} << QStringLiteral("tablo sayfası değil");
        test::Parts laughs = test::workbook(row);
        // Relies on test::workbook putting the sheet part last. The entities expand to a mere 100
        // characters, ten times ten, so it is the DTD itself that is refused and not the size of
        // the text.
        laughs.last().second.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                     "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">"
                                     "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>");
        laughs.last().second.replace("<t>A</t>", "<t>&b;</t>");
        QTest::newRow("a DTD with entities") << laughs << Limits{} << QStringLiteral("DTD");
        test::Parts cut = test::workbook(row + row);
        // 40 bytes are fewer than one row takes, so the first row is still whole. The slot also
        // checks that this row is not handed out along with the error.
        cut.last().second.chop(40);
        QTest::newRow("a sheet cut short") << cut << Limits{} << QStringLiteral("bozuk ya da eksik");
        test::Parts noSheets = test::workbook(row);
        for (auto& [name, bytes] : noSheets)
            if (name == QLatin1String("xl/workbook.xml"))
                bytes.replace("<sheet name", "<sheet state=\"hidden\" name");
        QTest::newRow("only hidden sheets") << noSheets << Limits{} << QStringLiteral("görünen bir sayfa yok");
    }
    void hostileWorkbooks()
    {
        QFETCH(test::Parts, parts);
        QFETCH(Limits, limits);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        QVERIFY(test::writeZip(path, parts));
        // -1 stands for no particular sheet; it is passed here only to reach the limits argument
        // after it.
        const ReadResult r = sheets::readXlsx(path, -1, limits);
        if (refusal.isEmpty()) {
            QVERIFY2(r.ok(), qPrintable(r.error));
            QVERIFY(!r.sheet.rows.isEmpty());
        } else {
            // A refusal must give the expected reason and no rows, so a caller cannot mistake a
            // partly read sheet for a complete one.
            QVERIFY2(r.error.contains(refusal), qPrintable(r.error));
            QVERIFY(r.sheet.rows.isEmpty());
        }
    }

    // Files that are no workbook at all, or no file.
    void notWorkbooks()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("eski.xls"));
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
        // Closing writes out the buffered bytes; the reader opens the file by its path and would
        // otherwise find it empty or short.
        f.close();
        QVERIFY(sheets::readSpreadsheet(old).error.contains(QStringLiteral("eski Excel biçiminde")));

        const QString junk = dir.filePath(QStringLiteral("bozuk.xlsx"));
        QFile j(junk);
        QVERIFY(j.open(QIODevice::WriteOnly));
        // Begins like a ZIP archive, so looking at the first bytes alone would not be enough to
        // refuse it.
        j.write("PK\x03\x04 not really an archive");
        j.close();
        QVERIFY(sheets::readXlsx(junk).error.contains(QStringLiteral("değil")));

        const QString good = dir.filePath(QStringLiteral("iyi.xlsx"));
        QVERIFY(test::writeZip(good, test::workbook("<row><c><v>1</v></c></row>")));
        const QString link = dir.filePath(QStringLiteral("bag.xlsx"));
        QVERIFY(QFile::link(good, link));
        // The link leads to a workbook that reads well by its own path, as the next check shows,
        // so it is the link that is refused and not the content.
        QVERIFY(sheets::readSpreadsheet(link).error.contains(QStringLiteral("bağlantı")));
        QVERIFY(sheets::readSpreadsheet(good).ok());

        Limits tiny;
        // One byte under the file's size refuses it and the exact size accepts it, so the bound is
        // inclusive.
        tiny.maxFileBytes = QFileInfo(good).size() - 1;
        QVERIFY(sheets::readSpreadsheet(good, -1, tiny).error.contains(QStringLiteral("büyük")));
        tiny.maxFileBytes = QFileInfo(good).size();
        QVERIFY(sheets::readSpreadsheet(good, -1, tiny).ok());
        QVERIFY(!sheets::readSpreadsheet(dir.filePath(QStringLiteral("yok.xlsx"))).ok());
    }

    // One table in every encoding and separator a CSV file comes in, with a
    // quoted field that holds separators, quotes and a line break.
    void csvFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        // Builds the table with the wanted separator in place of {S}. The first quoted field holds
        // a semicolon and a comma under every separator, which must not be taken for field breaks.
        // The last line has no line end, so the final record must be kept without one.
        auto with = [](QChar sep) {
            return QStringLiteral(
                       "Adı{S}Soyadı{S}Not\r\nŞÜKRÜ{S}GÜNEŞ{S}\"a;b, \"\"c\"\"\"\r\n\r\nÇİĞDEM{S}IŞIK{S}"
                       "\"iki\nsatır\"\r\nİPEK{S}ÖZ{S}son")
                .replace(QStringLiteral("{S}"), QString(sep));
        };
        const QString rows = with(u';');
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + rows.toUtf8() << QStringLiteral("UTF-8");
        QTest::newRow("UTF-8, tabs") << with(u'\t').toUtf8() << QStringLiteral("UTF-8");
        // Carries no mark and no other hint, so the encoding has to be worked out from the bytes.
        QTest::newRow("Windows-1254") << toCp1254(rows) << QStringLiteral("Windows-1254");
        QByteArray utf16("\xFF\xFE", 2);
        const QString tabbed = with(u'\t');
        // utf16() yields two-byte units in the machine's own order, which on a little-endian
        // machine is the order the mark FF FE announces. The size counts units, hence the
        // doubling.
        utf16.append(reinterpret_cast<const char*>(tabbed.utf16()), tabbed.size() * 2);
        QTest::newRow("UTF-16 as Excel's Unicode text") << utf16 << QStringLiteral("UTF-16");
        QTest::newRow("a separator line")
            << (QStringLiteral("sep=|\n") + with(u'|')).toUtf8() << QStringLiteral("UTF-8");
    }
    void csvFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("liste.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const ReadResult r = sheets::readSpreadsheet(path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.encoding, encoding);
        // Compares with the row's name in the data function, so the two texts must change
        // together.
        const bool sepLine = QByteArray(QTest::currentDataTag()) == "a separator line";
        const int first = sepLine ? 2 : 1;
        QCOMPARE(shape(r.sheet), (QStringList{
                                     QStringLiteral("%1: Adı|Soyadı|Not").arg(first),
                                     QStringLiteral("%1: ŞÜKRÜ|GÜNEŞ|a;b, \"c\"").arg(first + 1),
                                     QStringLiteral("%1: ÇİĞDEM|IŞIK|iki satır").arg(first + 3),
                                     QStringLiteral("%1: İPEK|ÖZ|son").arg(first + 5),
                                 }));
    }

    void csvRefusals()
    {
        QTemporaryDir dir;
        // Reuses one path, truncating it each time so that no tail of a longer text remains. The
        // QFile closes as the lambda returns, so the bytes are on disk before readCsv opens the
        // path.
        auto write = [&dir](const QByteArray& bytes) {
            const QString path = dir.filePath(QStringLiteral("x.csv"));
            QFile f(path);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(bytes);
            return path;
        };
        QVERIFY(sheets::readCsv(write("A;B\n\"acik;kalan\n")).error.contains(QStringLiteral("kapanmayan")));
        // The length is given because a QByteArray made from a plain literal would stop at the
        // zero byte and lose what this case is about.
        QVERIFY(sheets::readCsv(write(QByteArray("A\0B", 3))).error.contains(QStringLiteral("metin")));
        Limits rows;
        rows.maxRows = 2;
        // The line end after "b" does not open a third row, so two rows meet a bound of 2.
        QVERIFY(sheets::readCsv(write("a\nb\n"), rows).ok());
        QVERIFY(sheets::readCsv(write("a\nb\nc\n"), rows).error.contains(QStringLiteral("çok fazla satır")));
        Limits columns;
        columns.maxColumns = 2;
        // Four fields, but the last two are empty and do not count towards the width; a value in
        // the third field does.
        QVERIFY(sheets::readCsv(write("a;b;;\n"), columns).ok());
        QVERIFY(sheets::readCsv(write("a;b;c\n"), columns).error.contains(QStringLiteral("çok fazla sütun")));
        Limits chars;
        chars.maxCellChars = 3;
        // The quotes are not part of the cell, so "def" counts as three characters.
        QVERIFY(sheets::readCsv(write("abc;\"def\"\n"), chars).ok());
        QVERIFY(sheets::readCsv(write("abcd\n"), chars).error.contains(QStringLiteral("çok uzun")));
        // The same bound again for a quoted field, so that quoting is no way round it.
        QVERIFY(sheets::readCsv(write("\"abcd\"\n"), chars).error.contains(QStringLiteral("çok uzun")));
    }

    // An invalid QDate means the serial stands for no day. The 1900 system counts a 29 February
    // 1900 that never existed: 59 is 28 February, 60 is nothing, 61 is 1 March, so serials on
    // either side of the gap need different starting days.
    void dateSerials_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QDate>("date");
        QTest::newRow("first day") << 1.0 << false << QDate(1900, 1, 1);
        QTest::newRow("before the day that never was") << 59.0 << false << QDate(1900, 2, 28);
        QTest::newRow("29 February 1900") << 60.0 << false << QDate();
        QTest::newRow("after it") << 61.0 << false << QDate(1900, 3, 1);
        // The fraction is the time of day and is cut off, not rounded: 40242.99 is still 5 March.
        QTest::newRow("with a time") << 40242.99 << false << QDate(2010, 3, 5);
        QTest::newRow("zero") << 0.0 << false << QDate();
        QTest::newRow("negative") << -1.0 << false << QDate();
        QTest::newRow("last day") << 2958465.0 << false << QDate(9999, 12, 31);
        QTest::newRow("past it") << 2958466.0 << false << QDate();
        QTest::newRow("1904 zero") << 0.0 << true << QDate(1904, 1, 1);
        QTest::newRow("1904") << 38780.0 << true << QDate(2010, 3, 5);
    }
    void dateSerials()
    {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QDate, date);
        // Two invalid dates compare equal, so this one check also covers the serials that must
        // give no date.
        QCOMPARE(sheets::serialDate(serial, date1904), date);
    }

    // Built-in formats are known by their id and come with an empty code; custom ones, here 164,
    // are judged by their code. A format that shows only a time does not count as a date.
    void dateFormats_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date");
        QTest::newRow("general") << 0 << QString() << false;
        QTest::newRow("built-in date") << 14 << QString() << true;
        QTest::newRow("built-in date and time") << 22 << QString() << true;
        QTest::newRow("built-in time") << 21 << QString() << false;
        QTest::newRow("built-in number") << 4 << QString() << false;
        QTest::newRow("custom date") << 164 << QStringLiteral("dd\\.mm\\.yyyy") << true;
        QTest::newRow("custom month and year") << 164 << QStringLiteral("mmm yy") << true;
        // The mm here means minutes, so an m alone does not make a format a date.
        QTest::newRow("custom time") << 164 << QStringLiteral("hh:mm:ss") << false;
        QTest::newRow("d only in quotes") << 164 << QStringLiteral("\"day\" 0.00") << false;
        // Red and the locale mark both stand in brackets, which do not display as date fields, so
        // the d in Red must be passed over.
        QTest::newRow("d only in brackets") << 164 << QStringLiteral("[Red][$-41F]0.00") << false;
        QTest::newRow("escaped d") << 164 << QStringLiteral("\\d0") << false;
    }
    void dateFormats()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(bool, date);
        QCOMPARE(sheets::isDateFormat(id, code), date);
    }

    // Different spellings of one caption must give one key: spaces and full stops go, case is
    // levelled, and Turkish letters become their plain Latin neighbours.
    void headerKeys_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("key");
        QTest::newRow("caption") << QStringLiteral("T.C. Kimlik No") << QStringLiteral("tckimlikno");
        QTest::newRow("lower case") << QStringLiteral("tc kimlik no") << QStringLiteral("tckimlikno");
        // Plain Unicode lower-casing turns İ into i followed by a combining dot, which would spoil
        // the key, so this letter needs its own care.
        QTest::newRow("dotted capital") << QStringLiteral("TC KİMLİK NO") << QStringLiteral("tckimlikno");
        QTest::newRow("no Turkish letters") << QStringLiteral("DOGUM TARIHI") << QStringLiteral("dogumtarihi");
        QTest::newRow("Turkish letters") << QStringLiteral("Doğum Tarihi") << QStringLiteral("dogumtarihi");
        QTest::newRow("dotless") << QStringLiteral("adı soyadı") << QStringLiteral("adisoyadi");
        // All four forms of i end as the same letter, which lets "DOGUM TARIHI" match "Doğum
        // Tarihi".
        QTest::newRow("every letter pair") << QStringLiteral("ÇçĞğİıIiÖöŞşÜü") << QStringLiteral("ccggiiiioossuu");
    }
    void headerKeys()
    {
        QFETCH(QString, header);
        QFETCH(QString, key);
        QCOMPARE(sheets::headerKey(header), key);
    }
};

ZEP_TEST(SheetReaderTest)
#include "tst_reader.moc"

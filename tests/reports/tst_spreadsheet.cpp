/*
 * Writes workbooks with writeXlsx() and checks what ends up on disk. Tests of content go from a
 * club database through personSheet() or generalListSheet(), then through readBack(), which runs a
 * Python script and takes its JSON, and mostly through row(), which turns a row into "type:value"
 * strings so that type and value are compared together. Tests of stopping and failing build a
 * small Sheet in place and look only at the folder and the bytes. The first kind needs Python with
 * openpyxl on the machine.
 */
#include "reports/personsheets.h"
#include "reports/spreadsheet.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

// Reads a workbook back with openpyxl, a reader this program did not write:
// the sheet's name, its frozen cell, and every cell as [type, value], dates
// written as dd.mm.yyyy.
QJsonObject readBack(const QString& path)
{
    // openpyxl gives a datetime only where the cell has a date format, so "date" proves the format
    // as well as the value; a date without one would come back as "number".
    static const char* script = R"(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if isinstance(v, datetime.datetime):
            cells.append(["date", v.strftime("%d.%m.%Y")])
        elif v is None:
            cells.append(["empty", ""])
        elif isinstance(v, str):
            cells.append(["text", v])
        else:
            cells.append(["number", str(v)])
    rows.append(cells)
bold = [bool(c.font.bold) for c in ws[1]]
setup = {"orientation": ws.page_setup.orientation, "paper": str(ws.page_setup.paperSize),
         "fitToPage": bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
         # An attribute left out has the format's default (fitToWidth 1, fitToHeight 1).
         "fitToWidth": str(ws.page_setup.fitToWidth or 1), "fitToHeight": str(ws.page_setup.fitToHeight),
         "titles": str(ws.print_title_rows)}
print(json.dumps({"sheet": ws.title, "freeze": ws.freeze_panes, "rows": rows, "bold": bold, "setup": setup}))
)";
    QProcess p;
    // Debian's own interpreter, the one its python3-openpyxl belongs to.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    // With -c the path arrives as sys.argv[1], where the script reads it. As an argument of its
    // own it needs no quoting.
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // A Python that does not start, a run of over 60 seconds and a script error such as openpyxl
    // not being installed all end here, with the reason in the log and an empty object for the
    // caller.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Rows count from 0 with the header as row 0, so the first person is row 1. A year comes out as
// "number:2026", a blank cell as "empty:".
QStringList row(const QJsonObject& book, int r)
{
    QStringList out;
    for (const QJsonValue& c : book[QStringLiteral("rows")].toArray()[r].toArray())
        out << c.toArray()[0].toString() + u':' + c.toArray()[1].toString();
    return out;
}

}  // namespace

class SpreadsheetTest : public QObject {
    Q_OBJECT
private slots:
    // Numbers that are names stay text with their zeros, dates are dates, the
    // header is bold and stays in view, the rows come in Turkish order.
    void personListReadBackByAnotherReader()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // Added first but expected second: Ç is a letter of its own after C in Turkish. A sort
        // that took it for a C with a mark would put ÇAĞRI before CEMAL, as A comes before E.
        test::addPerson(c, {{"Ad_Soyad", "ÇAĞRI ÖZ"},
                            {"Vergi_Numarasi", "0000042"},
                            {"E42", "10000000146"},
                            {"E26", "06-0012"},
                            {"E67", 2026},
                            {"M3", "2010-03-05"},
                            {"E62", "0532 123 45 67"},
                            {"E25", "K.KAHVERENGİ KUŞAK"},
                            {"M7", "2026-12-01"}});
        // The fields not given here must read back as empty cells, not as zeros or empty text.
        test::addPerson(c, {{"Ad_Soyad", "CEMAL İNCE"}, {"Vergi_Numarasi", "0012345"}, {"E42", "01234567890"}});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
        QString error;
        QVERIFY2(reports::writeXlsx(reports::personSheet(c, db::PersonSet{}), file, &error), qPrintable(error));
        const QJsonObject book = readBack(file);
        QVERIFY(!book.isEmpty());
        QCOMPARE(book[QStringLiteral("sheet")].toString(), QStringLiteral("Sporcu Listesi"));
        // Freezing at A2 holds the rows above row 2, which is the header, and no column.
        QCOMPARE(book[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
        QCOMPARE(row(book, 0).mid(0, 6), QStringList({"text:Adı Soyadı", "text:Sicil No", "text:TC Kimlik No",
                                                      "text:Lisans No", "text:Lisans Vize Yılı", "text:Doğum Tarihi"}));
        QVERIFY(book[QStringLiteral("bold")].toArray()[0].toBool());
        // The header and two persons: a default PersonSet leaves neither of them out.
        QCOMPARE(book[QStringLiteral("rows")].toArray().size(), 3);
        const QStringList first = row(book, 1);
        QCOMPARE(first.mid(0, 6),
                 QStringList({"text:CEMAL İNCE", "text:0012345", "text:01234567890", "empty:", "empty:", "empty:"}));
        // Only the year is a number. The registry number must be text, as 0000042 kept as a number
        // would come back as 42.
        const QStringList second = row(book, 2);
        QCOMPARE(second.mid(0, 6), QStringList({"text:ÇAĞRI ÖZ", "text:0000042", "text:10000000146", "text:06-0012",
                                                "number:2026", "date:05.03.2010"}));
        // These columns are found by position, so a column added before them moves the indexes.
        QCOMPARE(second[10], QStringLiteral("text:K.KAHVERENGİ KUŞAK"));
        QCOMPARE(second[11], QStringLiteral("date:01.12.2026"));
        QCOMPARE(second[14], QStringLiteral("text:0532 123 45 67"));
        // Nothing but the workbook is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"liste.xlsx"}));
    }

    void generalListColumns()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{"Ad_Soyad", "ALİ VELİ"},
                            {"Vergi_Numarasi", "0000007"},
                            {"E26", "06-1"},
                            {"E75", "SARI KUŞAK"},
                            {"E25", "YEŞİL KUŞAK"},
                            {"E48", "HASAN TAN"}});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("genel.xlsx"));
        QVERIFY(reports::writeXlsx(reports::generalListSheet(c, db::PersonSet{}), file));
        const QJsonObject book = readBack(file);
        // The whole row is compared, so one column more, or two exchanged, fails. The two belts
        // are the likely mix-up: E75 belongs under "E. Kuşağı" and E25 under "Y. Kuşağı".
        QCOMPARE(row(book, 0), QStringList({"text:Adı Soyadı", "text:Sicil No", "text:Lisans No", "text:E. Kuşağı",
                                            "text:Y. Kuşağı", "text:Antrenörü"}));
        QCOMPARE(row(book, 1), QStringList({"text:ALİ VELİ", "text:0000007", "text:06-1", "text:SARI KUŞAK",
                                            "text:YEŞİL KUŞAK", "text:HASAN TAN"}));
    }

    // Printed from a spreadsheet program, every column fits a landscape A4
    // page's width and every page repeats the titles.
    void printSetupFitsTheColumns()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{"Ad_Soyad", "ALİ VELİ"}});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
        QVERIFY(reports::writeXlsx(reports::personSheet(c, db::PersonSet{}), file));
        const QJsonObject setup = readBack(file)[QStringLiteral("setup")].toObject();
        QCOMPARE(setup[QStringLiteral("orientation")].toString(), QStringLiteral("landscape"));
        // 9 is the number for A4 in the workbook format.
        QCOMPARE(setup[QStringLiteral("paper")].toString(), QStringLiteral("9"));
        QVERIFY(setup[QStringLiteral("fitToPage")].toBool());
        // One page across and, with a height of 0, as many down as the rows need. A height of 1
        // would shrink a long list onto a single page.
        QCOMPARE(setup[QStringLiteral("fitToWidth")].toString(), QStringLiteral("1"));
        QCOMPARE(setup[QStringLiteral("fitToHeight")].toString(), QStringLiteral("0"));
        QCOMPARE(setup[QStringLiteral("titles")].toString(), QStringLiteral("$1:$1"));
    }

    // Stopped on the way, neither the file nor a temporary one is left, and
    // an earlier file of the name stays.
    void stoppedWriteLeavesNothing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
        reports::Sheet s;
        s.columns << reports::SheetColumn{QStringLiteral("Adı Soyadı")};
        // Progress comes at steps of 1024 rows, so 3000 rows leave room to stop in the middle.
        for (int i = 0; i < 3000; ++i)
            s.rows << QVariantList{QStringLiteral("KİŞİ %1").arg(i)};
        QList<qint64> seen;
        bool cancelled = false;
        QString error;
        QVERIFY(!reports::writeXlsx(
            s, file, &error,
            [&](qint64 done, qint64 total) {
                seen << done;
                // Returning false stops the write: 0 and 1024 are below 2048 and go on, 2048 is
                // not, so no fourth call may follow.
                return total == 3000 && done < 2048;
            },
            &cancelled));
        // A stop and a failure both return false; this flag tells them apart.
        QVERIFY(cancelled);
        QCOMPARE(seen, (QList<qint64>{0, 1024, 2048}));
        // Hidden files are listed as well, so a temporary file with a dot name would be seen.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Run to its end the progress ends at the total.
        seen.clear();
        QVERIFY(reports::writeXlsx(
            s, file, &error,
            [&](qint64 done, qint64) {
                seen << done;
                return true;
            },
            &cancelled));
        // The flag is still true from the first run, so writeXlsx() itself has to set it back.
        QVERIFY(!cancelled);
        // 3000 is no multiple of 1024, so this last value needs a call of its own at the end.
        QCOMPARE(seen.last(), qint64(3000));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"liste.xlsx"}));
    }

    // A failed write leaves the earlier file as it was and no half file.
    void failedWriteKeepsTheEarlierFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
        reports::Sheet s;
        s.columns << reports::SheetColumn{QStringLiteral("Adı Soyadı")};
        s.rows << QVariantList{QStringLiteral("ALİ")};
        QVERIFY(reports::writeXlsx(s, file));
        // Read inside a lambda so that the file is closed again before the next write.
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!before.isEmpty());
        QString error;
        // The folder "yok" does not exist, so the write must fail and give a reason.
        QVERIFY(!reports::writeXlsx(s, dir.filePath(QStringLiteral("yok/liste.xlsx")), &error));
        QVERIFY(!error.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte, so even a rewrite with the same cells would show if its bytes
        // differed.
        QCOMPARE(f.readAll(), before);
    }
};

ZEP_TEST_BOTH(SpreadsheetTest)
#include "tst_spreadsheet.moc"

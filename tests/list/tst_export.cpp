/*
 * Runs the list's two exports against a club database and checks the workbook that lands on disk,
 * not the writer's own data. A test queues the user's answers first, calls the export, then
 * compares the recorded prompts and progress with what was expected. The saved file goes through a
 * Python process that turns it into tagged strings, so cell types are compared along with their
 * text. Cancelled and failed exports are judged by the folder they leave behind, which has to be
 * empty.
 */
#include "list/texts.h"
#include "listfixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;
using test::ListFixture;
using M = list::PersonResultModel;

namespace {

// Reads a workbook back with openpyxl, a reader this program did not write:
// every row as its cells' "type:value", dates as dd.mm.yyyy.
QList<QStringList> readBack(const QString& path)
{
    // The type goes in front of the value so that a number stored as text can be told from a real
    // one: text 0090 gives "text:0090", while a numeric cell would give "number:90" and fail the
    // comparison.
    static const char* script = R"(
import json, sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if isinstance(v, datetime.datetime):
            cells.append("date:" + v.strftime("%d.%m.%Y"))
        elif v is None:
            cells.append("empty:")
        elif isinstance(v, str):
            cells.append("text:" + v)
        else:
            cells.append("number:" + str(v))
    rows.append(cells)
print(json.dumps({"sheet": ws.title, "freeze": ws.freeze_panes, "rows": rows}))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // A missing interpreter or openpyxl, a timeout after 60 seconds or an unreadable workbook all
    // end here. The empty list then makes the caller's comparison fail, and the Python error goes
    // to the log.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    const QJsonObject book = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QList<QStringList> out;
    // Entry 0 is not a row of the sheet but its title and freeze position. The sheet's rows
    // therefore start at 1 with the header, and the first person is at 2.
    out << QStringList{book[QStringLiteral("sheet")].toString(), book[QStringLiteral("freeze")].toString()};
    for (const QJsonValue& r : book[QStringLiteral("rows")].toArray()) {
        QStringList cells;
        for (const QJsonValue& c : r.toArray())
            cells << c.toString();
        out << cells;
    }
    return out;
}

// Three persons whose order by name (CEREN, ÇAĞLA, SUNA) differs from their order by number (SUNA,
// CEREN, ÇAĞLA), so an export in the wrong order shows. The list is opened last, once they are all
// stored.
struct Registry {
    ListFixture f;
    QTemporaryDir out;
    // Keys returned by addPerson, so that a test can find a person's row whatever the current sort
    // order is.
    qint64 ceren = 0, cagla = 0, suna = 0;
    Registry()
    {
        ceren = test::addPerson(f.c, {{"Ad_Soyad", "CEREN AK"},
                                      {"Vergi_Numarasi", "0090"},
                                      {"E42", "01234567890"},
                                      {"E26", "7"},
                                      {"M3", "1999-12-31"},
                                      {"E75", "SARI"},
                                      {"E25", "YEŞİL"},
                                      {"E48", "ŞAHİN"}});
        cagla = test::addPerson(f.c, {{"Ad_Soyad", "ÇAĞLA DEMİR"},
                                      {"Vergi_Numarasi", "100"},
                                      {"E42", "12345678901"},
                                      {"E26", "12"},
                                      {"M3", "2001-03-05"}});
        suna = test::addPerson(f.c, {{"Ad_Soyad", "SUNA TAŞ"}, {"Vergi_Numarasi", "9"}});
        f.list->open();
    }
    // Only builds the path inside the temporary folder; nothing is created, so a file found there
    // later came from the export.
    QString file(const QString& name) { return out.filePath(name); }
    // The first cell of each person row.
    QStringList names(const QList<QStringList>& book)
    {
        QStringList n;
        // Skips the sheet entry and the header. A failed read gives an empty book, for which the
        // loop does not run and the result is empty.
        for (qsizetype r = 2; r < book.size(); ++r)
            n << book[r].value(0);
        return n;
    }
};

}  // namespace

class ExportTest : public QObject {
    Q_OBJECT
private slots:
    // With nobody marked every person found goes out, in the grid's order,
    // with nothing asked; numbers stay text with their leading zeros, the
    // birth date is a date.
    void allFoundInTheGridsOrder()
    {
        Registry r;
        // Sorted by value: as plain text the order would be 0090, 100, 9.
        r.f.list->sortBy(M::SicilNumarasi);  // 9, 0090, 100
        // Answers are queued before the call because the export asks for them while it runs;
        // allAnswersUsed() then proves that the dialog really came up.
        r.f.pf.prompts().answerFile(r.file(QStringLiteral("liste.xlsx")));
        r.f.list->exportPersons();
        QVERIFY(r.f.pf.prompts().allAnswersUsed());
        QCOMPARE(r.f.pf.prompts().fileRequests().size(), 1);
        QCOMPARE(r.f.pf.prompts().fileRequests().first().suggestedName, list::texts::kExportPersonsFile);
        QCOMPARE(r.f.pf.prompts().fileRequests().first().defaultSuffix, QStringLiteral("xlsx"));
        QCOMPARE(r.f.pf.prompts().lastText(), list::texts::kExported);
        QCOMPARE(r.f.pf.prompts().lastKind(), MessageKind::Plain);
        const QList<QStringList> book = readBack(r.file(QStringLiteral("liste.xlsx")));
        // The sheet entry, the header and three persons.
        QCOMPARE(book.size(), 5);
        QCOMPARE(book[0], (QStringList{"Sporcu Listesi", "A2"}));
        QCOMPARE(book[1].mid(0, 6), (QStringList{"text:Adı Soyadı", "text:Sicil No", "text:TC Kimlik No",
                                                 "text:Lisans No", "text:Lisans Vize Yılı", "text:Doğum Tarihi"}));
        QCOMPARE(r.names(book), (QStringList{"text:SUNA TAŞ", "text:CEREN AK", "text:ÇAĞLA DEMİR"}));
        // Second person in number order, so index 3. She has no visa year, which must give an
        // empty cell and not an empty text or a zero.
        QCOMPARE(book[3].mid(0, 6), (QStringList{"text:CEREN AK", "text:0090", "text:01234567890", "text:7",
                                                 "empty:", "date:31.12.1999"}));
    }

    // A name criterion: the persons with its own letters first, as in the grid.
    void exactLettersFirstAsInTheGrid()
    {
        Registry r;
        test::addPerson(r.f.c, {{"Ad_Soyad", "CEMAL DEMIR"}});
        r.f.list->setNameCriterion(QStringLiteral("DEMİR"));
        r.f.list->search();
        QCOMPARE(r.f.names(), (QStringList{"ÇAĞLA DEMİR", "CEMAL DEMIR"}));
        r.f.pf.prompts().answerFile(r.file(QStringLiteral("liste.xlsx")));
        r.f.list->exportPersons();
        QCOMPARE(r.names(readBack(r.file(QStringLiteral("liste.xlsx")))),
                 (QStringList{"text:ÇAĞLA DEMİR", "text:CEMAL DEMIR"}));
    }

    // With some marked the user chooses: the marked ones or all found; the
    // question names both numbers and relabels its buttons.
    void markedOrAll_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("the marked ones") << true << QStringList{"text:CEREN AK", "text:SUNA TAŞ"};
        QTest::newRow("all found") << false << QStringList{"text:CEREN AK", "text:ÇAĞLA DEMİR", "text:SUNA TAŞ"};
    }
    void markedOrAll()
    {
        QFETCH(bool, marked);
        QFETCH(QStringList, names);
        Registry r;
        // Marked in the reverse of the grid's order: SUNA first, then CEREN. The expected names
        // start with CEREN, so the export must follow the grid and not the order of marking.
        r.f.list->toggleMark(r.f.rowOf(r.suna));
        r.f.list->toggleMark(r.f.rowOf(r.ceren));
        // True presses the yes button, which carries the text for the marked ones; false presses
        // the one for all found.
        r.f.pf.prompts().answer(marked);
        r.f.pf.prompts().answerFile(r.file(QStringLiteral("secili.xlsx")));
        r.f.list->exportPersons();
        QVERIFY(r.f.pf.prompts().allAnswersUsed());
        const auto& shown = r.f.pf.prompts().shown();
        QVERIFY(shown.first().question);
        // Two marked out of three found, in that order in the text.
        QCOMPARE(shown.first().text, list::texts::kExportWhich.arg(2).arg(3));
        QCOMPARE(shown.first().asked.yesText, QStringLiteral("İşaretliler"));
        QCOMPARE(shown.first().asked.noText, QStringLiteral("Hepsi"));
        QCOMPARE(shown.first().asked.raisePixels, 8);
        QCOMPARE(r.names(readBack(r.file(QStringLiteral("secili.xlsx")))), names);
        // The marks are as they were.
        QCOMPARE(r.f.mark(r.suna), QStringLiteral("ş"));
        QCOMPARE(r.f.mark(r.cagla), QStringLiteral("o"));
    }

    // The general list's columns, from the same list.
    void generalList()
    {
        Registry r;
        r.f.pf.prompts().answerFile(r.file(QStringLiteral("genel")));  // the suffix is added
        r.f.list->exportGeneralList();
        const QList<QStringList> book = readBack(r.file(QStringLiteral("genel.xlsx")));
        QCOMPARE(book.size(), 5);
        QCOMPARE(book[0].first(), QStringLiteral("Genel Liste"));
        QCOMPARE(book[1], (QStringList{"text:Adı Soyadı", "text:Sicil No", "text:Lisans No", "text:E. Kuşağı",
                                       "text:Y. Kuşağı", "text:Antrenörü"}));
        // First person in name order. The two belt columns come from different fields, E75 (SARI)
        // before E25 (YEŞİL), so swapped columns would show here.
        QCOMPARE(book[2],
                 (QStringList{"text:CEREN AK", "text:0090", "text:7", "text:SARI", "text:YEŞİL", "text:ŞAHİN"}));
    }

    // A long export shows its progress over reading and writing the rows, in
    // stretches whose order is the grid's; "İptal" at any point leaves no file
    // and says nothing.
    void longExportShowsProgress_data()
    {
        QTest::addColumn<int>("cancelAt");  // 0: runs to its end
        QTest::newRow("to its end") << 0;
        QTest::newRow("stopped while reading") << 2;
        QTest::newRow("stopped while writing") << 5;
    }
    void longExportShowsProgress()
    {
        QFETCH(int, cancelAt);
        ListFixture f;
        const int persons = 4100;  // three stretches of rows
        {
            db::Transaction t(f.c);
            // Keys in the reverse of the names' order.
            for (int i = 0; i < persons; ++i)
                test::addPerson(f.c, {{"Ad_Soyad", QStringLiteral("KİŞİ %1").arg(persons - i, 5, 10, QChar(u'0'))}});
            t.commit();
        }
        f.list->open();
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("liste.xlsx"));
        f.pf.prompts().answerFile(file);
        // Set before the export starts; 0 lets it run through, as the first data row expects.
        f.pf.prompts().cancelProgressAt(cancelAt);
        f.list->exportPersons();
        const auto progress = f.pf.prompts().progresses();
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress[0].text, list::texts::kExporting);
        if (cancelAt > 0) {
            QVERIFY(progress[0].cancelled);
            QCOMPARE(progress[0].steps, cancelAt);
            QVERIFY(f.pf.prompts().shown().isEmpty());
            // Hidden entries are listed too, so a leftover temporary file with a leading dot would
            // also fail the test.
            QVERIFY(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
            return;
        }
        // Each person counts twice, once read and once written: 4100 persons make 8200, under a
        // single progress display.
        QCOMPARE(progress[0].lastTotal, qint64(2 * persons));
        QCOMPARE(progress[0].lastDone, qint64(2 * persons));
        QVERIFY(progress[0].steps > 6);
        QCOMPARE(f.pf.prompts().lastText(), list::texts::kExported);
        const QList<QStringList> book = readBack(file);
        QCOMPARE(book.size(), persons + 2);
        // Person i stands at index i + 1: "KİŞİ 00001" at 2, "KİŞİ 04100" at 4101. Checking them
        // all catches a row lost, doubled or misplaced where two stretches meet.
        for (int i = 1; i <= persons; ++i)
            QCOMPARE(book[i + 1].value(0), QStringLiteral("text:KİŞİ %1").arg(i, 5, 10, QChar(u'0')));
    }

    // A file that cannot be written is an error box and nothing is left;
    // a cancelled file dialog writes nothing and says nothing more; the
    // launch checks come first.
    void failuresLeaveNothing()
    {
        Registry r;
        // The folder "yok" was never made, so the file cannot be created. The export must not make
        // the folder either, which the empty listing below confirms.
        const QString bad = r.file(QStringLiteral("yok/liste.xlsx"));
        r.f.pf.prompts().answerFile(bad);
        r.f.list->exportPersons();
        QCOMPARE(r.f.pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY(r.f.pf.prompts().lastText().startsWith(list::texts::kExportFailed));
        QVERIFY(!QFile::exists(bad));
        QVERIFY(QDir(r.out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

        // Drops the error box and the first file request, so that the checks below see only what
        // follows.
        r.f.pf.prompts().clear();
        // An empty path stands for a dialog closed without a choice.
        r.f.pf.prompts().answerFile({});
        r.f.list->exportPersons();
        QVERIFY(r.f.pf.prompts().shown().isEmpty());
        QVERIFY(QDir(r.out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

        // No name matches, so the export has to stop with a message before it asks for a file.
        r.f.list->setNameCriterion(QStringLiteral("KİMSE"));
        r.f.list->search();
        r.f.list->exportPersons();
        QCOMPARE(r.f.pf.prompts().lastText(), list::texts::kNobodyListed);
        r.f.list->close();
        r.f.list->exportGeneralList();
        QCOMPARE(r.f.pf.prompts().lastText(), list::texts::kSearchFirst);
        // The one request is that of the cancelled dialog; neither refused export got as far as
        // asking for a file.
        QCOMPARE(r.f.pf.prompts().fileRequests().size(), 1);
    }
};

ZEP_TEST_BOTH(ExportTest)

#include "tst_export.moc"

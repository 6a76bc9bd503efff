/*
 * Exercises the visa watch on fresh club databases, from the season it reckons with to the window
 * that shows the persons behind it. The reading tests insert persons, build a watch from an
 * edition and a fixed day, and take the lapses from read(). The report tests pass those lapses on
 * to report() and the export, so the order and wording found by reading must survive into print
 * and CSV. The window test drives the same data through its grid, its buttons and its two hooks.
 * Days are given as dates, never taken from the clock, except in the window test, where the window
 * is handed none.
 */
#include "list/ui/tvizetakip.h"
#include "list/visawatch.h"
#include "reports/export.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zep;

namespace {

// An invalid QVariant stands for a column without a value. Put into a row's map it replaces the
// base value but leaves the key there, which add() relies on for Tip.
QVariant none()
{
    return QVariant();
}

// The text must have the form dd.MM.yyyy, such as 01.10.2026; anything else gives an invalid date
// without an error.
QDate day(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

// A person with the columns the watch reads; Tip 1 (active) unless given.
qint64 add(db::Connection& c, const QString& name, QVariantMap columns)
{
    // The map is the function's own copy, so a base map such as lapsed can serve for several
    // persons.
    columns.insert(QStringLiteral("Ad_Soyad"), name);
    // The key is tested, not the value: a row that sets Tip to none() keeps it empty instead of
    // getting 1, which the row "activity empty" needs.
    if (!columns.contains(QStringLiteral("Tip")))
        columns.insert(QStringLiteral("Tip"), 1);
    return test::addPerson(c, columns);
}

QStringList names(const QList<list::VisaLapse>& lapses)
{
    QStringList out;
    for (const list::VisaLapse& l : lapses)
        out << l.name;
    return out;
}

}  // namespace

class VisaWatchTest : public QObject {
    Q_OBJECT
private slots:
    // Under 049 the season is the calendar year, so it changes between 31.12.2026 and 01.01.2027.
    // Under 052 it spans two years and turns on 1 October: 30.09.2026 still belongs to 2025-2026,
    // the next day to 2026-2027, and so does 15.01.2027.
    void season_data()
    {
        QTest::addColumn<QString>("sportCode");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("season");
        QTest::newRow("049 last day of the year") << "049" << day("31.12.2026") << "2026";
        QTest::newRow("049 first day of the next") << "049" << day("01.01.2027") << "2027";
        QTest::newRow("049 in the autumn") << "049" << day("01.10.2026") << "2026";
        QTest::newRow("052 the day before the turn") << "052" << day("30.09.2026") << "2025-2026";
        QTest::newRow("052 the turn") << "052" << day("01.10.2026") << "2026-2027";
        QTest::newRow("052 in January") << "052" << day("15.01.2027") << "2026-2027";
    }
    void season()
    {
        QFETCH(QString, sportCode);
        QFETCH(QDate, today);
        QFETCH(QString, season);
        Edition e;
        e.sportCode = sportCode;
        QCOMPARE(list::currentVisaSeason(e, today), season);
    }

    // One person a row, each changing one value against a person who needs
    // nothing; the count the main window shows and the list agree on each.
    void whoIsListed_data()
    {
        QTest::addColumn<QString>("sportCode");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<QString>("missing");  // empty: not listed
        // This day lies in season 2026 for 049 and in 2026-2027 for 052, so most rows of both
        // codes can share it.
        const QDate d = day("21.12.2026");
        // E26 makes the licence visa due and E67 holds its year; with 2026 the person is just up
        // to date on the day above.
        const QVariantMap athlete{{"E26", "06-123"}, {"E67", 2026}};
        // Takes the map by value and returns the changed copy, so the base persons stay as they
        // are and calls can be nested to change two columns.
        auto with = [](QVariantMap m, const char* column, const QVariant& v) {
            m.insert(QString::fromLatin1(column), v);
            return m;
        };
        QTest::newRow("licence visa of this year") << "049" << d << athlete << "";
        QTest::newRow("licence visa of next year") << "049" << d << with(athlete, "E67", 2027) << "";
        QTest::newRow("licence visa of last year") << "049" << d << with(athlete, "E67", 2025) << "Lisans vizesi 2025";
        QTest::newRow("licence without a visa") << "049" << d << with(athlete, "E67", none()) << "Lisans vizesi yok";
        // The same athlete as in the first row; only the day moves on, and 2026 is then behind
        // 2027.
        QTest::newRow("the year turned") << "049" << day("01.01.2027") << athlete << "Lisans vizesi 2026";
        QTest::newRow("no licence number") << "049" << d << with(with(athlete, "E26", none()), "E67", none()) << "";
        QTest::newRow("blank licence number") << "049" << d << with(with(athlete, "E26", "  "), "E67", none()) << "";
        // The visa of 2020 would be listed for an active person, so only Tip can keep this one
        // out. The next row does the same with an empty Tip.
        QTest::newRow("not active") << "049" << d << with(with(athlete, "E67", 2020), "Tip", 0) << "";
        QTest::newRow("activity empty") << "049" << d << with(with(athlete, "E67", 2020), "Tip", none()) << "";
        // The coach visa is due because of the grade in E52; a year in E69 alone asks for nothing,
        // as the row without a grade shows. Here the year is text, while the athlete's is a
        // number, and both forms must be understood.
        const QVariantMap coach{{"E52", "1.KADEME ANTRENÖR"}, {"E69", "2026"}};
        QTest::newRow("coach visa of this year") << "049" << d << coach << "";
        QTest::newRow("coach visa behind") << "049" << d << with(coach, "E69", "2024") << "Antrenörlük vizesi 2024";
        QTest::newRow("coach visa empty") << "049" << d << with(coach, "E69", "") << "Antrenörlük vizesi yok";
        QTest::newRow("visa year without a grade") << "049" << d << with(coach, "E52", none()) << "";
        const QVariantMap referee{{"E51", "İL HAKEMİ"}, {"E68", "2026"}};
        QTest::newRow("referee visa of this year") << "049" << d << referee << "";
        QTest::newRow("referee visa behind") << "049" << d << with(referee, "E68", "2025") << "Hakemlik vizesi 2025";
        // The parts come in a fixed order: licence, coach, referee. E68 is not in the map at all,
        // so the referee part reads "yok" instead of naming a year.
        QTest::newRow("all three behind")
            << "049" << d
            << QVariantMap{{"E26", "06-1"}, {"E67", 2025}, {"E52", "ANTRENÖR"}, {"E69", "2024"}, {"E51", "HAKEM"}}
            << "Lisans vizesi 2025, Antrenörlük vizesi 2024, Hakemlik vizesi yok";
        QTest::newRow("052 season of now") << "052" << d << with(athlete, "E67", "2026-2027") << "";
        QTest::newRow("052 season before")
            << "052" << d << with(athlete, "E67", "2025-2026") << "Lisans vizesi 2025-2026";
        // The value that was behind in the row above is current here, since on 30.09.2026 the
        // season 2025-2026 still runs.
        QTest::newRow("052 season before the turn")
            << "052" << day("30.09.2026") << with(athlete, "E67", "2025-2026") << "";
        // A single year does not cover a 052 season, even the one that begins in that year, so
        // 2026 is reported as behind 2026-2027.
        QTest::newRow("052 plain year") << "052" << d << athlete << "Lisans vizesi 2026";
        QTest::newRow("052 next season already") << "052" << d << with(athlete, "E67", "2027-2028") << "";
        // Under 052 the coach and referee columns hold grade lists, not years.
        QTest::newRow("052 coach") << "052" << d << with(coach, "E69", "1.KADEME(12)") << "";
    }
    void whoIsListed()
    {
        QFETCH(QString, sportCode);
        QFETCH(QDate, today);
        QFETCH(QVariantMap, columns);
        QFETCH(QString, missing);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // Somebody who needs nothing stands beside the person of the row.
        Edition e;
        e.sportCode = sportCode;
        // The neighbour's visa must be ahead on every day used in the rows, in the form the sport
        // code expects. For a day in 2026 that is "2027-2028" under 052 and the number 2027
        // otherwise.
        const QVariant ahead = sportCode == QLatin1String("052")
                                   ? QVariant(QStringLiteral("%1-%2").arg(today.year() + 1).arg(today.year() + 2))
                                   : QVariant(today.year() + 1);
        add(c, QStringLiteral("AHMET ARSLAN"), {{"E26", "06-9"}, {"E67", ahead}});
        const qint64 key = add(c, QStringLiteral("BURAK ÇELİK"), columns);
        const list::VisaWatch watch(e, today);
        const QList<list::VisaLapse> lapses = watch.read(c);
        // Compared before the branch below, so count() is checked against read() for the rows that
        // list nobody too.
        QCOMPARE(watch.count(c), qint64(lapses.size()));
        if (missing.isEmpty()) {
            QVERIFY2(lapses.isEmpty(), qPrintable(names(lapses).join(u',')));
            return;
        }
        // A failed QCOMPARE leaves the function, so lapses[0] is read only when there is an entry.
        // The key then shows that it is the row's person and not the neighbour.
        QCOMPARE(lapses.size(), 1);
        QCOMPARE(lapses[0].key, key);
        QCOMPARE(lapses[0].name, QStringLiteral("BURAK ÇELİK"));
        QCOMPARE(lapses[0].missing.join(QStringLiteral(", ")), missing);
    }

    // Listed and printed in Turkish order, each line's columns side by side.
    void turkishOrderAndPrintedColumns()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const QVariantMap lapsed{{"E26", "06-1"}, {"E67", 2024}};
        // Inserted out of order, so that a list in insertion order would fail. Byte order would
        // put Ç, İ and Ş behind Z, and ignoring the marks would put ÇAĞLA before CEMİL and İLKER
        // before IŞIL.
        for (const char* n : {"ÇAĞLA DEMİR", "CEMİL ER", "İLKER UZ", "IŞIL TAN", "DENİZ AK", "ŞULE GÜR", "SELİM OK"})
            add(c, QString::fromUtf8(n), lapsed);
        test::addPerson(c, {{"Ad_Soyad", "ZEKİ ÖZ"}, {"Vergi_Numarasi", "0001234"}, {"E26", "06-77"}, {"Tip", 1}});
        const list::VisaWatch watch(Edition{}, day("21.12.2026"));
        const QList<list::VisaLapse> lapses = watch.read(c);
        QCOMPARE(names(lapses), QStringList({"CEMİL ER", "ÇAĞLA DEMİR", "DENİZ AK", "IŞIL TAN", "İLKER UZ", "SELİM OK",
                                             "ŞULE GÜR", "ZEKİ ÖZ"}));
        const reports::Report r = watch.report(lapses, QStringLiteral("21.12.2026"));
        QCOMPARE(r.title, QStringLiteral("2026 Vizesi Eksik Olanlar"));
        // The empty text after the title belongs to the running number; it keeps the four captions
        // in step with the five texts of each row.
        QCOMPARE(r.pageHeader.textsInOrder(),
                 QStringList({"2026 Vizesi Eksik Olanlar", "", "Adı Soyadı", "Sicil No", "Lisans No", "Eksik Olan"}));
        const QList<const reports::Band*> rows = r.bandsNamed(QStringLiteral("row"));
        QCOMPARE(rows.size(), 8);
        // A missing registry number still takes its place as an empty text, so the licence number
        // does not slide to the left. In the last row the leading zeros of 0001234 must be kept.
        QCOMPARE(rows[0]->textsInOrder(), QStringList({"1", "CEMİL ER", "", "06-1", "Lisans vizesi 2024"}));
        QCOMPARE(rows[7]->textsInOrder(), QStringList({"8", "ZEKİ ÖZ", "0001234", "06-77", "Lisans vizesi yok"}));
    }

    // In a spreadsheet every caption of the exported list stands over its own
    // column: the running number's field is empty in the header.
    void exportedCaptionsOverTheirColumns()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        add(c, QStringLiteral("EMRE KAYA"), {{"Vergi_Numarasi", "1000001"}, {"E26", "06-5"}, {"E67", 2025}});
        add(c, QStringLiteral("ÖMER ŞEN"),
            {{"E26", "06-6"}, {"E52", "ANTRENÖR"}, {"E69", "2023"}, {"E51", "HAKEM"}, {"E68", "2024"}});
        const list::VisaWatch watch(Edition{}, day("21.12.2026"));
        const reports::Report r = watch.report(watch.read(c), QStringLiteral("21.12.2026"));
        const QList<QStringList> lines = reports::exportLines(r);
        QCOMPARE(lines.size(), 5);  // title, captions, two persons, the date
        QCOMPARE(lines[1], QStringList({"", "Adı Soyadı", "Sicil No", "Lisans No", "Eksik Olan"}));
        QCOMPARE(lines[2], QStringList({"1", "EMRE KAYA", "1000001", "06-5", "Lisans vizesi 2025"}));
        // Several lapses of one person share a single field, joined by commas, which is why the
        // CSV line below must quote that field.
        QCOMPARE(lines[3], QStringList({"2", "ÖMER ŞEN", "", "06-6",
                                        "Lisans vizesi yok, Antrenörlük vizesi 2023, Hakemlik vizesi 2024"}));
        const QStringList csv =
            QString::fromUtf8(reports::exportBytes(r, reports::ExportFormat::Csv)).split(QStringLiteral("\r\n"));
        // The leading comma is the empty field of the running number. value() gives an empty
        // string for a line that is not there, so a short export fails the comparison instead of
        // reading past the list.
        QCOMPARE(csv.value(1), QStringLiteral(",Adı Soyadı,Sicil No,Lisans No,Eksik Olan"));
        QCOMPARE(csv.value(2), QStringLiteral("1,EMRE KAYA,1000001,06-5,Lisans vizesi 2025"));
        QCOMPARE(
            csv.value(3),
            QStringLiteral("2,ÖMER ŞEN,,06-6,\"Lisans vizesi yok, Antrenörlük vizesi 2023, Hakemlik vizesi 2024\""));
    }

    // Follows one session: show the list, print it, open a person by double click, close with
    // Escape. Both hooks are set before the window is shown, and they record what they are given.
    void window()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        add(c, QStringLiteral("EMRE KAYA"), {{"E26", "06-5"}, {"E67", 2025}});
        const qint64 second = add(c, QStringLiteral("ÖMER ŞEN"), {{"E52", "ANTRENÖR"}, {"E69", "2023"}});
        list::TVizeTakip w(pf.context(), c);
        QList<QStringList> printed;
        w.preview = [&](const reports::Report& r) {
            for (const reports::Band* b : r.bandsNamed(QStringLiteral("row")))
                printed << b->textsInOrder();
        };
        QList<qint64> opened;
        // The hook writes through the connection the window was given, and does so before it
        // returns; the window has to read the list again after the call to notice the change.
        w.openPerson = [&](qint64 key) {
            opened << key;
            // The person got the visa meanwhile: the list follows.
            c.exec(QStringLiteral("update C_MUSTERI set E69 = '2026' where Musteri_Key = ?"), {key});
        };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("grid"));
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 2);
        // The grid has no running number: the name is column 0 and the lapse column 3, whereas a
        // printed row has them at 1 and 4.
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("EMRE KAYA"));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("Lisans vizesi 2025"));
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("ÖMER ŞEN"));
        QCOMPARE(grid->item(1, 2)->text(), QString());
        QCOMPARE(grid->item(1, 3)->text(), QStringLiteral("Antrenörlük vizesi 2023"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("heading"))->text(),
                 QStringLiteral("2026 vizesi eksik olanlar: 2 kişi"));
        w.findChild<QPushButton*>(QStringLiteral("print"))->click();
        QCOMPARE(printed.size(), 2);
        QCOMPARE(printed[1], QStringList({"2", "ÖMER ŞEN", "", "", "Antrenörlük vizesi 2023"}));
        // The signal is emitted directly, for row 1, so no mouse position is involved. The checks
        // follow without waiting, so the hook and the new reading must both be done when the emit
        // returns.
        emit grid->cellDoubleClicked(1, 0);
        QCOMPARE(opened, QList<qint64>({second}));
        // ÖMER ŞEN's coach visa is now 2026 and no longer behind, which leaves only EMRE KAYA with
        // 2025.
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("EMRE KAYA"));
        // Escape closes it, as Kapat does.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
};

ZEP_TEST_BOTH(VisaWatchTest)
#include "tst_visawatch.moc"

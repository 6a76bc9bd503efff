#include "dashboard/dashboard.h"
#include "dashboard/ui/tgeneldurum.h"
#include "list/visawatch.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;
using dashboard::Count;

namespace {

QStringList counts(const QList<Count>& list)
{
    QStringList out;
    for (const Count& c : list)
        out << c.label + u'=' + QString::number(c.count);
    return out;
}

// Persons whose every figure is known: today is 21.12.2026.
struct Registry {
    test::ProgramFolder pf;
    db::Connection& c = pf.createClubDatabase();
    void add(const QVariantMap& v)
    {
        QVariantMap row = v;
        if (!row.contains(QStringLiteral("Tip")))
            row.insert(QStringLiteral("Tip"), 1);
        row.insert(QStringLiteral("Adi"), QStringLiteral("K%1").arg(++n));
        test::addPerson(c, row);
    }
    int n = 0;
};

// The text of the page the window prints (as "Yazdır" does, into a PDF).
QString printedText(dashboard::TGenelDurum& w)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("durum.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageOrientation(QPageLayout::Landscape);
        QPainter p(&writer);
        w.paintPage(p, QRect(QPoint(), QSize(writer.width(), writer.height())));
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return QStringLiteral("(pdftotext did not finish)");
    return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace

class DashboardTest : public QObject {
    Q_OBJECT
private slots:
    void ages_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("age");
        QTest::newRow("birthday today") << QDate(2014, 12, 21) << 12;
        QTest::newRow("birthday tomorrow") << QDate(2014, 12, 22) << 11;
        QTest::newRow("birthday yesterday") << QDate(2014, 12, 20) << 12;
        QTest::newRow("29 February") << QDate(2012, 2, 29) << 14;
        QTest::newRow("born today") << QDate(2026, 12, 21) << 0;
    }
    void ages()
    {
        QFETCH(QDate, birth);
        QFETCH(int, age);
        QCOMPARE(dashboard::ageInYears(birth, QDate(2026, 12, 21)), age);
    }

    // Every figure on a registry made to tell its edges apart: active and
    // not, belts known, unknown and none, ages on both sides of a band's
    // edge, the licence age at and past its limit, registrations on both
    // sides of the twelve months.
    void figures()
    {
        Registry r;
        r.add({{"E25", "SARI KUŞAK"}, {"M3", "2014-12-21"}, {"E50", "SPORCU"}, {"M2", "2026-01-01"}});   // 12
        r.add({{"E25", "SARI KUŞAK"}, {"M3", "2014-12-22"}, {"E50", "SPORCU"}, {"M2", "2025-12-31"}});   // 11
        r.add({{"E25", "BEYAZ KUŞAK"}, {"M3", "2019-01-01"}, {"E50", "SPORCU"}, {"M2", "2026-12-21"}});  // 7
        r.add({{"E25", "BEYAZ KUŞAK"}, {"M3", "2018-12-01"}, {"E50", "SPORCU"}, {"E26", "0612345"}});    // 8, licensed
        r.add({{"E25", "MOR KUŞAK"}, {"M3", "1990-05-05"}, {"E50", ""}});  // 36, no athlete
        r.add({{"E25", ""}, {"M3", "2021-06-01"}, {"M2", "2027-01-01"}});  // 5
        r.add({{"E25", "1.DAN"}});                                         // no birth
        r.add({{"E25", "1.DAN"},
               {"M3", "2000-01-01"},
               {"E50", "SPORCU"},
               {"Tip", 0},
               {"M2", "2026-06-15"}});                                                            // not active
        r.add({{"E25", "1.DAN"}, {"M3", "2000-01-01"}, {"E50", "SPORCU"}, {"Tip", QVariant()}});  // not active
        const dashboard::Figures f = dashboard::compute(r.c, r.pf.edition(), QDate(2026, 12, 21));
        QCOMPARE(f.persons, 9);
        QCOMPARE(f.active, 7);
        QCOMPARE(counts(f.byBelt), (QStringList{QStringLiteral("BEYAZ KUŞAK=2"), QStringLiteral("SARI KUŞAK=2"),
                                                QStringLiteral("1.DAN=1"), QStringLiteral("Diğer kuşaklar=1"),
                                                QStringLiteral("Kuşağı yok=1")}));
        QCOMPARE(counts(f.byAge),
                 (QStringList{QStringLiteral("MİNİKLER (6-11)=3"), QStringLiteral("YILDIZLAR (12-14)=1"),
                              QStringLiteral("GENÇLER (15-17)=0"), QStringLiteral("BÜYÜKLER (18-99)=1"),
                              QStringLiteral("Diğer yaşlar=1"), QStringLiteral("Doğum tarihi yok=1")}));
        // Athletes past seven without a licence number: the twelve- and
        // eleven-year-olds; the seven-year-old is at the limit, the
        // eight-year-old has one, the others are no athletes or not active.
        QCOMPARE(f.licenceMissing, 2);
        QCOMPARE(f.season, QStringLiteral("2026"));
        QCOMPARE(f.visaMissing, list::VisaWatch(r.pf.edition(), QDate(2026, 12, 21)).count(r.c));
        QCOMPARE(f.visaMissing, 1);  // the licensed eight-year-old has no visa year
        QCOMPARE(f.newPerMonth.size(), 12);
        QCOMPARE(f.newPerMonth.first().label, QStringLiteral("Oca 2026"));
        QCOMPARE(f.newPerMonth.last().label, QStringLiteral("Ara 2026"));
        QStringList months = counts(f.newPerMonth);
        QCOMPARE(months.first(), QStringLiteral("Oca 2026=1"));
        QCOMPARE(months[5], QStringLiteral("Haz 2026=1"));
        QCOMPARE(months.last(), QStringLiteral("Ara 2026=1"));
        qint64 total = 0;
        for (const Count& c : f.newPerMonth)
            total += c.count;
        QCOMPARE(total, 3);
    }

    // The window shows the figures as numbers and as bars, and prints them.
    void window()
    {
        Registry r;
        for (int i = 0; i < 3; ++i)
            r.add({{"E25", "SARI KUŞAK"}, {"M3", "2010-01-01"}, {"M2", "2026-11-05"}});
        r.add({{"E25", "BEYAZ KUŞAK"}, {"M3", "2019-01-01"}, {"Tip", 0}});
        dashboard::TGenelDurum w(r.pf.context(), r.c);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("persons"))->text().contains(QStringLiteral(">4<")));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("active"))->text().contains(QStringLiteral(">3<")));
        QVERIFY(
            w.findChild<QLabel*>(QStringLiteral("visaMissing"))->text().contains(QStringLiteral("2026 Vizesi Eksik")));
        auto bars = [&w](const char* chart) {
            QStringList out;
            auto* view = w.findChild<QChartView*>(QLatin1String(chart));
            const auto series = qobject_cast<QAbstractBarSeries*>(view->chart()->series().first());
            for (int i = 0; i < series->barSets().first()->count(); ++i)
                out << QString::number(series->barSets().first()->at(i));
            return out;
        };
        QCOMPARE(bars("beltChart"), QStringList{QStringLiteral("3")});
        QCOMPARE(bars("monthChart").size(), 12);
        QCOMPARE(bars("monthChart")[10], QStringLiteral("3"));

        const QString printed = printedText(w);
        QVERIFY2(printed.contains(QStringLiteral("Kayıtlı Kişi")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("Kuşaklara Göre Faal Kişiler")));
        QVERIFY(printed.contains(QStringLiteral("SARI KUŞAK")));
    }

    // On a large registry the numbers of the bars and their axes are grouped
    // in thousands as the tiles are.
    void largeNumbersGrouped()
    {
        Registry r;
        {
            db::Transaction tx(r.c);
            for (int i = 0; i < 1234; ++i)
                r.add({{"E25", "SARI KUŞAK"}, {"M3", "2010-01-01"}, {"M2", "2026-11-05"}});
            tx.commit();
        }
        dashboard::TGenelDurum w(r.pf.context(), r.c);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("persons"))->text().contains(QStringLiteral(">1.234<")));
        const QStringList words = printedText(w).split(QRegularExpression(QStringLiteral("\\s+")));
        // Three tiles, and the belt's, the age group's and the month's bar;
        // the axes keep their ticks (a format the grouping does not take
        // would leave them empty).
        QVERIFY2(words.count(QStringLiteral("1.234")) == 6, qPrintable(words.join(u' ')));
        QVERIFY2(words.count(QStringLiteral("1.000")) == 3 && words.count(QStringLiteral("500")) == 3,
                 qPrintable(words.join(u' ')));
        QVERIFY2(!words.contains(QStringLiteral("1234")), qPrintable(words.join(u' ')));
    }
};

ZEP_TEST(DashboardTest)
#include "tst_dashboard.moc"

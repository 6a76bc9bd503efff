#include "exam/listdocument.h"
#include "reports/rtfpage.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;

// Liste.rtf opened in a word processor: every line of the list, its last
// column included, stays on one line of the page the file names.
class ListPageTest : public QObject {
    Q_OBJECT
private slots:
    void linesStayOnTheirLine_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::newRow("038") << "038";
        QTest::newRow("028") << "028";
    }
    void linesStayOnTheirLine()
    {
        QFETCH(QString, edition);
        Edition e;
        e.sportCode = edition;
        reports::ExamDetails d;
        d.region = QStringLiteral("ANKARA");
        d.place = QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ");
        d.date = QStringLiteral("10.09.2026");
        d.members = {reports::ExamMember{QStringLiteral("AYŞE ÇELİK"), "2345678", QStringLiteral("3.DAN")},
                     reports::ExamMember{QStringLiteral("CAN ÖZ"), "3456789", QStringLiteral("2.DAN")},
                     reports::ExamMember{QStringLiteral("İLKER GÜNDOĞDU"), "4567890", QStringLiteral("4.DAN")}};
        d.head = {QStringLiteral("MEHMET KAYA"), "1234567", QStringLiteral("5.DAN")};
        d.headCoachCertificate = QStringLiteral("AB-77");
        d.representative = QStringLiteral("ALİ DEMİR");
        d.note = QStringLiteral("Sınav salonu değişti");
        if (edition == QLatin1String("028")) {
            d.paymentMethod = QStringLiteral("BANKA");
            d.receiptDate = QStringLiteral("01.09.2026");
            d.receiptDescription = QStringLiteral("DEKONT 42");
        }
        // A licence number of a dozen characters in the last column.
        const QList<exam::ListLine> lines = {{"7000001", QStringLiteral("ÇAĞLA ŞEN"), QStringLiteral("1.DAN"),
                                              QStringLiteral("2.DAN"), QStringLiteral("LİS-2026-042")},
                                             {"7000002", QStringLiteral("ÖMER IŞIK"), QStringLiteral("SARI KUŞAK"),
                                              QStringLiteral("YEŞİL KUŞAK"), QStringLiteral("L-55")}};
        const reports::RtfDocument doc =
            exam::listDocument(reports::ReportCaptions::forEdition(e), d, reports::ExamBands::forDetails(d, e), lines);
        const test::RtfPageWords w = test::rtfPageWords(doc.toRtf());
        QCOMPARE(w.paperWidth, 11906);
        QCOMPARE(w.paperHeight, 16838);
        QVERIFY(w.top > 0 && w.bottom > 0);
        QVERIFY2(w.lastTabStop < w.textWidth(), qPrintable(QString::number(w.textWidth())));
        QStringList seen;
        for (const auto& [line, end] : test::rtfLineEnds(doc)) {
            // The payment line ends in the receipt's description, free text
            // that may run on to a second line as the note does.
            if (line.startsWith(QStringLiteral("Ücret Gönderim Şekli")))
                continue;
            QVERIFY2(
                end * 20 <= w.textWidth(),
                qPrintable(
                    QStringLiteral("\"%1\" ends at %2 of %3 points").arg(line).arg(end).arg(w.textWidth() / 20.0)));
            seen.append(line);
        }
        QVERIFY(seen.contains(QStringLiteral("S.No\tSicil No\tAdı Soyadı\tEski Kuşağı\tYeni Kuşağı\tLisans No")));
        QVERIFY(seen.contains(QStringLiteral("1\t7000001\tÇAĞLA ŞEN\t1.DAN\t2.DAN\tLİS-2026-042")));
        // Dump the file for a look in a word processor, when asked for.
        if (const QString keep = qEnvironmentVariable("ZEP_KEEP_REPORTS"); !keep.isEmpty())
            QVERIFY(doc.save(keep + QStringLiteral("/Liste-") + edition + QStringLiteral(".rtf")));
    }
};

ZEP_TEST(ListPageTest)

#include "tst_listpage.moc"

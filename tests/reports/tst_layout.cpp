#include "reports/band.h"
#include "reports/export.h"
#include "reports/render.h"
#include "reporttools.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

using namespace zep::reports;

namespace {

Band band(const QString& name, double height, bool keepWithNext = false)
{
    Band b;
    b.name = name;
    b.height = height;
    b.keepWithNext = keepWithNext;
    b.text(0, 0, 200, qMin(height, 12.0), name);
    return b;
}

// The body bands of each page, by name.
QList<QStringList> layoutOf(const Report& r)
{
    QList<QStringList> out;
    for (const Page& p : paginate(r)) {
        QStringList names;
        for (const Placed& pl : p.placed)
            if (pl.band != &r.pageHeader && pl.band != &r.pageFooter)
                names.append(pl.band->name);
        out.append(names);
    }
    return out;
}

Report withBody(const QList<Band>& bands)
{
    Report r;
    r.pageHeader = band(QStringLiteral("header"), 40);
    r.pageFooter = band(QStringLiteral("footer"), 22);
    r.bands = bands;
    return r;
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void bandsFlowOntoPages()
    {
        // The body holds 841.89 - 60 - 40 - 22 = 719.89 points.
        const Report r = withBody({band("a", 300), band("b", 300), band("c", 300), band("d", 719), band("e", 10)});
        QCOMPARE(layoutOf(r), (QList<QStringList>{{"a", "b"}, {"c"}, {"d"}, {"e"}}));
        const QList<Page> pages = paginate(r);
        // Header at the top margin, body below it, footer above the bottom margin, on every page.
        for (const Page& p : pages) {
            QCOMPARE(p.placed.first().band, &r.pageHeader);
            QCOMPARE(p.placed.first().top, page::kMarginTop);
            QCOMPARE(p.placed.last().band, &r.pageFooter);
            QCOMPARE(p.placed.last().top, page::kHeight - page::kMarginBottom - 22);
        }
        QCOMPARE(pages[0].placed[1].top, page::kMarginTop + 40);
        QCOMPARE(pages[0].placed[2].top, page::kMarginTop + 340);
        QCOMPARE(pages[3].number, 4);
    }

    void headerMovesWithItsFirstRow()
    {
        // A list header that fits but whose first row does not goes to the next page with it.
        const Report r = withBody({band("person", 650), band("list", 36, true), band("row", 40), band("row2", 12)});
        QCOMPARE(layoutOf(r), (QList<QStringList>{{"person"}, {"list", "row", "row2"}}));
        const Report fits = withBody({band("person", 600), band("list", 36, true), band("row", 40)});
        QCOMPARE(layoutOf(fits), (QList<QStringList>{{"person", "list", "row"}}));
    }

    void emptyReportHasOnePage()
    {
        const Report r = withBody({});
        QCOMPARE(paginate(r).size(), 1);
    }

    void pageNumbersAndPictureRendered()
    {
        QList<Band> bands;
        for (int i = 0; i < 3; ++i)
            bands.append(band(QStringLiteral("BAND %1").arg(i), 700));
        Report r = withBody(bands);
        TextItem& n = r.pageFooter.text(0, 8, page::kContentWidth, 12, QString(), 8, false, Align::Center);
        n.field = Field::PageNumber;
        QImage red(10, 10, QImage::Format_RGB32);
        red.fill(Qt::red);
        r.bands[0].image(100, 100, 100, 100, red);
        bool ok = false;
        const QString pdf = zep::test::pdfText(r, &ok);
        QVERIFY2(ok, "pdftotext (poppler-utils) must be installed");
        const QStringList pages = pdf.split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QStringList lines = zep::test::squeezedLines(pages[i]);
            QCOMPARE(lines.last(), QString::number(i + 1));
            QVERIFY(lines.contains(QStringLiteral("BAND %1").arg(i)));
        }
        // The exports leave the page number out.
        QCOMPARE(toText(r), QStringLiteral("header\nBAND 0\nBAND 1\nBAND 2\nfooter\n"));
        // The picture is stretched into its rectangle: 100 points at 72 dpi.
        const QImage img = renderPageImage(r, 0, 72);
        const QPoint inside(int(page::kMarginLeft) + 150, int(page::kMarginTop + 40) + 150);
        QCOMPARE(QColor(img.pixel(inside)), QColor(Qt::red));
        const QPoint outside(int(page::kMarginLeft) + 215, int(page::kMarginTop + 40) + 150);
        QCOMPARE(QColor(img.pixel(outside)), QColor(Qt::white));
    }

    // A PDF stores each picture once however many pages show it; a JPEG
    // photo goes in as the file it was read from. Both print where they were
    // placed, read back by poppler's renderer.
    void picturesInThePdf()
    {
        QImage red(10, 10, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QImage blue(40, 48, QImage::Format_RGB32);
        blue.fill(QColor(0, 0, 255));
        QByteArray jpeg;
        {
            QBuffer buf(&jpeg);
            QVERIFY(buf.open(QIODevice::WriteOnly));
            QVERIFY(blue.save(&buf, "JPG", 95));
        }
        QList<Band> bands;
        for (int i = 0; i < 3; ++i)
            bands.append(band(QStringLiteral("BAND %1").arg(i), 700));
        Report r = withBody(bands);
        r.pageHeader.image(300, 0, 30, 30, red);
        r.bands[1].image(100, 100, 100, 120, QImage::fromData(jpeg), jpeg);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(writePdf(r, pdf));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.count("/Subtype /Image"), 2);
        QVERIFY(bytes.contains(jpeg));

        bool ok = false;
        zep::test::runTool(QStringLiteral("pdftoppm"),
                           {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), pdf,
                            dir.filePath(QStringLiteral("p"))},
                           &ok);
        QVERIFY2(ok, "pdftoppm (poppler-utils) must be installed");
        const auto pixel = [&](int pageNo, double x, double y) {
            const QImage img(dir.filePath(QStringLiteral("p-%1.png").arg(pageNo)));
            return QColor(img.pixel(int(page::kMarginLeft + x), int(y)));
        };
        for (int pageNo = 1; pageNo <= 3; ++pageNo)
            QCOMPARE(pixel(pageNo, 315, page::kMarginTop + 15), QColor(Qt::red));
        // The photo on the second page only, stretched into its place.
        const double top = page::kMarginTop + 40;
        const QColor photo = pixel(2, 150, top + 160);
        QVERIFY2(photo.blue() > 200 && photo.red() < 50 && photo.green() < 50, qPrintable(photo.name()));
        QCOMPARE(pixel(1, 150, top + 160), QColor(Qt::white));
        QCOMPARE(pixel(2, 215, top + 160), QColor(Qt::white));
    }

    // A value too long even at two thirds of its size is cut short with an
    // ellipsis; what prints is the beginning of the value.
    void valueTooLongIsCutShort_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("whole");
        QTest::newRow("room enough") << 300.0 << true;
        QTest::newRow("shrinks to fit") << 130.0 << true;
        QTest::newRow("cut short") << 60.0 << false;
    }
    void valueTooLongIsCutShort()
    {
        QFETCH(double, width);
        QFETCH(bool, whole);
        const QString value = QStringLiteral("ATATÜRK BULVARI 12, KIZILAY");
        Report r = withBody({});
        Band b;
        b.name = QStringLiteral("x");
        b.height = 20;
        b.text(0, 0, width, 14, value, 9);
        r.bands.append(b);
        bool ok = false;
        const QStringList lines = zep::test::squeezedLines(zep::test::pdfText(r, &ok));
        QVERIFY(ok);
        const QString printed = lines.value(1);
        if (whole) {
            QCOMPARE(printed, value);
        } else {
            QVERIFY2(printed.endsWith(QChar(0x2026)), qPrintable(printed));
            QVERIFY(printed.size() > 3);
            QVERIFY(value.startsWith(printed.chopped(1)));
        }
    }

    // Characters the report font may lack (beyond the basic plane, other
    // scripts), tabs and line breaks inside a value: the PDF is still written
    // and the Turkish text around them reads back whole.
    void unusualCharactersInAValue()
    {
        Report r = withBody({});
        Band b;
        b.name = QStringLiteral("x");
        b.height = 40;
        b.text(0, 0, 400, 14, QStringLiteral("ÇAĞRI\tŞEN \U0001F600 漢字 ĞÜŞİÖÇ"), 9);
        b.text(0, 20, 400, 14, QStringLiteral("İKİ\r\nSATIR"), 9);
        r.bands.append(b);
        bool ok = false;
        const QString text = zep::test::pdfText(r, &ok);
        QVERIFY(ok);
        QVERIFY2(text.contains(QStringLiteral("ÇAĞRI ŞEN")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ĞÜŞİÖÇ")));
        QVERIFY(text.contains(QStringLiteral("İKİ")) && text.contains(QStringLiteral("SATIR")));
    }

    // A value longer than its place shrinks before it is cut: the whole text stays readable.
    void longValueShrinksToFit()
    {
        Report r = withBody({});
        Band b;
        b.name = QStringLiteral("x");
        b.height = 20;
        b.text(0, 0, 150, 14, QStringLiteral("ATATÜRK BULVARI 12, KIZILAY"), 9);
        r.bands.append(b);
        bool ok = false;
        QVERIFY(zep::test::pdfText(r, &ok).contains(QStringLiteral("ATATÜRK BULVARI 12, KIZILAY")));
        QVERIFY(ok);
    }
};

ZEP_TEST_BOTH(LayoutTest)

#include "tst_layout.moc"

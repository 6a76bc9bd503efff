/*
 * Stores persons in a club database, builds registry reports from them, and checks the captions,
 * values, photos and detail lists. Many checks read the texts of the report's bands directly, and
 * several also print to PDF and read it back with the poppler tools. A photo is found by the
 * person's key, so the person is stored first and the picture file is named afterwards. Edition
 * settings and detail rows are put in place before the report is built. The second test class uses
 * registers of up to 130 persons, to cross the limits between the groups in which persons are
 * read.
 */
#include "data/nameorder.h"
#include "reports/document.h"
#include "reports/export.h"
#include "reports/registry.h"
#include "reports/render.h"
#include "reports/ui/previewpages.h"
#include "reporttools.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;
using namespace zep::reports;

namespace {

// Every value differs from every other, so that a value printed beside a
// neighbour's caption cannot pass.
QVariantMap fullPerson()
{
    // The map's keys are columns of the person table. Dates are stored year first and printed day
    // first: M4 holds 2015-05-20 and appears as 20.05.2015. Tests that need another value
    // overwrite a single entry of the returned map.
    return {
        {"Ad_Soyad", QStringLiteral("ŞÜKRÜ ÖĞÜTÇÜ")},
        {"Klup_Yetkilisi", QStringLiteral("HOCA")},
        {"Vergi_Numarasi", QStringLiteral("1234567")},
        {"Tip", 1},
        {"E26", QStringLiteral("LS-889")},
        {"Ferdi", 1},
        {"E67", 2026},
        {"E75", QStringLiteral("SARI KUŞAK")},
        {"E25", QStringLiteral("YEŞİL KUŞAK")},
        {"E58", QStringLiteral("ANKARA")},
        {"M7", QStringLiteral("2026-06-15")},
        {"Stil", QStringLiteral("KLASİK")},
        {"E48", QStringLiteral("HASAN USTA")},
        {"E49", QStringLiteral("MERKEZ SALONU")},
        {"E16", QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ")},
        {"Vergi_Dairesi", QStringLiteral("ANKARA")},
        {"Telefonlar", QStringLiteral("0312 111 22 33")},
        {"E10", QStringLiteral("0312 444 55 66")},
        {"E61", QStringLiteral("0312 777 88 99")},
        {"E62", QStringLiteral("0532 000 11 22")},
        {"Fax", QStringLiteral("0312 999 00 00")},
        {"Adres", QStringLiteral("ATATÜRK BULVARI 12")},
        {"Sokak", QStringLiteral("KIZILAY")},
        {"Mahalle", QStringLiteral("İŞ HANI")},
        {"No1", QStringLiteral("KAT 3")},
        {"Semt", QStringLiteral("ÇANKAYA")},
        {"Cadde", QStringLiteral("GÜL SOKAK 4")},
        {"E59", QStringLiteral("SPOR SALONU")},
        {"E60", QStringLiteral("ULUS")},
        {"E63", QStringLiteral("sukru@example.org")},
        {"E14", QStringLiteral("LİSE")},
        {"E33", QStringLiteral("İNGİLİZCE")},
        {"E70", QStringLiteral("ÖĞRETMEN")},
        {"E72", QStringLiteral("SAĞLIKLI")},
        {"E71", QStringLiteral("ÇALIŞKAN")},
        {"E73", QStringLiteral("YOK")},
        {"E37", QStringLiteral("180")},
        {"E38", QStringLiteral("75")},
        {"E34", QStringLiteral("L")},
        {"E35", QStringLiteral("52")},
        {"E36", QStringLiteral("43")},
        {"E64", QStringLiteral("170")},
        {"E65", QStringLiteral("42")},
        {"E66", QStringLiteral("44")},
        {"E23", QStringLiteral("MEHMET")},
        {"E18", QStringLiteral("BEKAR")},
        {"E19", QStringLiteral("YENİLEME")},
        {"E22", QStringLiteral("FATMA")},
        {"E27", QStringLiteral("KONYA")},
        {"E41", QStringLiteral("YENİMAHALLE")},
        {"E17", QStringLiteral("SİVAS")},
        {"E28", QStringLiteral("ÇANKAYA")},
        {"M4", QStringLiteral("2015-05-20")},
        {"M3", QStringLiteral("1990-02-01")},
        {"E29", QStringLiteral("BAHÇELİEVLER")},
        {"E21", QStringLiteral("A01 123456")},
        {"E39", QStringLiteral("0 RH+")},
        {"E40", QStringLiteral("-")},
        {"E42", QStringLiteral("10000000146")},
        {"E44", QStringLiteral("İSLAM")},
        {"E31", QStringLiteral("12")},
        {"E24", QStringLiteral("U1234")},
        {"E15", QStringLiteral("ERKEK")},
        {"E30", QStringLiteral("34")},
        {"E47", QStringLiteral("KAYA")},
        {"E32", QStringLiteral("56")},
    };
}

// Returns the text that follows the first exact match of the caption, so the leading space many
// captions have must be given. An empty value still has a text of its own and comes back as "",
// which keeps it apart from a caption that isn't there or has nothing after it. Any text can serve
// as the caption, also a value whose right-hand neighbour is wanted.
QString lineOf(const Band& band, const QString& caption)
{
    // The value printed right of a caption: the next text on the same line.
    const QStringList t = band.textsInOrder();
    const int i = t.indexOf(caption);
    return i >= 0 && i + 1 < t.size() ? t[i + 1] : QStringLiteral("<missing>");
}

void writePhoto(const QString& hostPath)
{
    // The ellipse covers 13 to 37 across and 8 to 36 down, so the corners keep the blue ground
    // colour. photoPrintsFromItsFile takes its sample near the top left corner and relies on that.
    QImage img(50, 60, QImage::Format_RGB32);
    img.fill(QColor(90, 120, 200));
    QPainter p(&img);
    p.setBrush(QColor(240, 200, 170));
    p.drawEllipse(QRectF(13, 8, 24, 28));
    // The painter must be finished before the image it draws on is saved.
    p.end();
    QVERIFY(img.save(hostPath, "JPG"));
}

// Declared here because photoInAnyLetterCase needs it before its body, which comes in the later
// unnamed namespace of the same source.
void writeColouredPhoto(const QString& hostPath, int i);

// Builds the whole report at once. Without a person set it covers every stored person. The date is
// fixed so that the footer can be compared, and the captions for profession and health keep their
// defaults.
Report build(test::ProgramFolder& pf, RegistryLayout layout, const db::PersonSet& set = {})
{
    RegistryInputs in;
    in.date = QStringLiteral("21.12.2026");
    in.persons = set;
    in.layout = layout;
    return RegistryDocument(pf.context(), pf.club()).build(in);
}

}  // namespace

// Each test sets up its own program folder and club database, so persons, photo files and edition
// settings of one test don't show up in another.
class RegistryTest : public QObject {
    Q_OBJECT
private slots:
    void secondLayoutPrintsEveryCaptionAndValue()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // The key is assigned when the person is stored, and the photo's file name is built from
        // it: R, the key, then .jpg.
        const qint64 key = test::addPerson(c, fullPerson());
        writePhoto(pf.programFile(QStringLiteral("R%1.jpg").arg(key)));
        const Report r = build(pf, RegistryLayout::Second);
        QCOMPARE(r.name, QStringLiteral("TPrintMenu1S1"));
        // One person makes a single band in this layout, which has no detail lists after it.
        QCOMPARE(r.bands.size(), 1);
        const Band& b = r.bands[0];
        QCOMPARE(b.textsInOrder().first(), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ / ANKARA"));
        // Pairs of a caption and the text expected right after it. The captions include their
        // leading space, because lineOf compares them exactly.
        const QList<QPair<const char*, const char*>> expected = {
            {" ADI SOYADI", "ŞÜKRÜ ÖĞÜTÇÜ"},
            {" Federasyon Sicil No", "1234567"},
            {" Lisans Numarası", "LS-889"},
            {" Lisans Vize Yılı", "2026"},
            {" Eski Kuşağı", "SARI KUŞAK"},
            {" Yeni Kuşağı", "YEŞİL KUŞAK"},
            {" Antrenörü", "HASAN USTA"},
            {" Salonu", "MERKEZ SALONU"},
            {" İrtibat Telefonu", "0312 111 22 33"},
            {" İş Telefonu", "0312 444 55 66"},
            {" Ev Telefonu", "0312 777 88 99"},
            {" Cep Telefonu", "0532 000 11 22"},
            {" Fax Numarası", "0312 999 00 00"},
            {" Posta Adresi", "ATATÜRK BULVARI 12, KIZILAY"},
            {" İş Adresi", "İŞ HANI, KAT 3"},
            {" Ev Adresi", "ÇANKAYA, GÜL SOKAK 4"},
            {" Salon Adresi", "SPOR SALONU, ULUS"},
            {" e-mail Adresi", "sukru@example.org"},
            {" Eğitim Durumu", "LİSE"},
            {" Bildiği Yabancı Diller", "İNGİLİZCE"},
            {" Mesleği", "ÖĞRETMEN"},
            {" Sağlık Bilgileri", "SAĞLIKLI"},
            {" Düşünceler", "ÇALIŞKAN"},
            {" Ceza Durumu", "YOK"},
            {" Boy", "180"},
            {" Kilo", "75"},
            {" Beden", "L"},
            {" Elbise Ölçüsü", "52"},
            {" Ayakkabı Numarası", "43"},
            {" Zorvan Beden No", "170"},
            {" Zorvan Ayakkabı No", "42"},
            {" Spor Ayakkabı No", "44"},
            {" Baba Adı", "MEHMET"},
            {" Medeni Hali", "BEKAR"},
            {" Veriliş Nedeni", "YENİLEME"},
            {" Ana Adı", "FATMA"},
            {" İl", "KONYA"},
            {" Verildiği Yer", "YENİMAHALLE"},
            {" Doğum Yeri", "SİVAS"},
            {" İlçe", "ÇANKAYA"},
            {" Verildiği Tarih", "20.05.2015"},
            {" Doğum Tarihi", "01.02.1990"},
            {" Mahalle", "BAHÇELİEVLER"},
            {" N.C. Seri No", "A01 123456"},
            {" Kan Grubu", "0 RH+"},
            {" Köy", "-"},
            {" T.C. Kimlik No", "10000000146"},
            {" Dini", "İSLAM"},
            {" Cilt No", "12"},
            {" Pasaport No", "U1234"},
            {" Cinsiyeti", "ERKEK"},
            {" Hane No", "34"},
            {" Kızlık Soyadı", "KAYA"},
            {" Sıra No", "56"},
        };
        // Goes by the order of texts in the band, so a value that slipped to a neighbouring
        // caption is noticed even though both texts are still on the page.
        for (const auto& [caption, value] : expected)
            QCOMPARE(lineOf(b, QString::fromUtf8(caption)), QString::fromUtf8(value));
        // These three texts have no value beside them, so their presence is all that is checked.
        QVERIFY(b.textsInOrder().contains(QStringLiteral("FERDİ SPORCU")));
        QVERIFY(b.textsInOrder().contains(QStringLiteral(" FİZİKSEL DURUM ")));
        QVERIFY(b.textsInOrder().contains(QStringLiteral(" NÜFUS BİLGİLERİ ")));
        // The photo at the top right, stretched into 100 by 120 pixels.
        QCOMPARE(b.images.size(), 1);
        // Bands measure in points: 100 pixels at 96 per inch are 100 * 72 / 96 = 75 points, and
        // 120 pixels are 90. Subtracting 75 from the content width sets the picture flush with the
        // right edge.
        QCOMPARE(b.images[0].rect, QRectF(page::kContentWidth - 75, 0, 75, 90));
        // The second layout's footer holds the date and no page number.
        QCOMPARE(r.pageFooter.textsInOrder(), QStringList{QStringLiteral("21.12.2026")});
        QCOMPARE(r.pageHeader.textsInOrder(), QStringList{QStringLiteral("ZORVAN SPORCU SİCİL BİLGİLERİ")});

        bool ok = false;
        const QString pdf = test::pdfText(r, &ok, QStringLiteral("registry-second"));
        QVERIFY2(ok, "pdftotext (poppler-utils) must be installed");
        // In these lines a caption has lost its leading space and stands one space from its value,
        // which is why the texts compared below differ from those of the bands.
        const QStringList lines = test::squeezedLines(pdf);
        QVERIFY(lines.contains(QStringLiteral("ZORVAN SPORCU SİCİL BİLGİLERİ")));
        QVERIFY(lines.contains(QStringLiteral("ADI SOYADI ŞÜKRÜ ÖĞÜTÇÜ")));
        QVERIFY(lines.contains(QStringLiteral("Posta Adresi ATATÜRK BULVARI 12, KIZILAY")));
        // Three captions with their values share one printed line, so this also checks their order
        // from left to right.
        QVERIFY(lines.contains(QStringLiteral("Baba Adı MEHMET Medeni Hali BEKAR Veriliş Nedeni YENİLEME")));
        // A complete person with a readable photo must give no message at all.
        QVERIFY(pf.prompts().shown().isEmpty());
    }

    // The joined lines leave out empty parts and their separators.
    void joinedLines_data()
    {
        // Adres and Sokak make up the postal address. The separator may appear only between two
        // parts that are both filled.
        QTest::addColumn<QString>("adres");
        QTest::addColumn<QString>("sokak");
        QTest::addColumn<QString>("postal");
        QTest::newRow("both") << "ATATÜRK BULVARI"
                              << "KIZILAY"
                              << "ATATÜRK BULVARI, KIZILAY";
        QTest::newRow("Sokak alone") << ""
                                     << "KIZILAY"
                                     << "KIZILAY";
        QTest::newRow("Adres alone") << "ATATÜRK BULVARI"
                                     << ""
                                     << "ATATÜRK BULVARI";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    void joinedLines()
    {
        QFETCH(QString, adres);
        QFETCH(QString, sokak);
        QFETCH(QString, postal);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{"Ad_Soyad", QStringLiteral("A")}, {"Adres", adres}, {"Sokak", sokak}});
        // Both layouts have this caption and must join the address in the same way.
        for (RegistryLayout layout : {RegistryLayout::Second, RegistryLayout::First}) {
            const Report r = build(pf, layout);
            QCOMPARE(lineOf(r.bands[0], QStringLiteral(" Posta Adresi")), postal);
        }
        bool ok = false;
        const QStringList lines = test::squeezedLines(test::pdfText(build(pf, RegistryLayout::Second), &ok));
        QVERIFY(ok);
        // With both parts empty the expected text would end in a space, which the printed line
        // doesn't have; trimming leaves just "Posta Adresi".
        QVERIFY(lines.contains((QStringLiteral("Posta Adresi ") + postal).trimmed()));
    }

    // The belt, coach and referee lines always start with their first part.
    void leadingLines_data()
    {
        // Unlike the addresses, these lines keep their first part even when it is empty, so the
        // result can begin with a comma.
        QTest::addColumn<QString>("sportCode");
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<QString>("belt");
        QTest::addColumn<QString>("coach");
        QTest::addColumn<QString>("referee");
        // E25, the grade, is missing. Its empty place is kept and the rest follows, which gives ",
        // ANKARA, 15.06.2026"; M7 supplies the date.
        QTest::newRow("belt without grade")
            << "049" << QVariantMap{{"E58", "ANKARA"}, {"M7", "2026-06-15"}} << ", ANKARA, 15.06.2026"
            << ""
            << "";
        // Here the belt has no date in M7, and that part drops out together with its separator:
        // "1.DAN, ANKARA, KLASİK". Only the first part is kept when empty.
        QTest::newRow("full lines") << "049"
                                    << QVariantMap{{"E25", "1.DAN"},     {"E58", "ANKARA"}, {"Stil", "KLASİK"},
                                                   {"E52", "ANTRENÖR"},  {"E56", "İZMİR"},  {"M5", "2020-01-02"},
                                                   {"E51", "İL HAKEMİ"}, {"E57", "BURSA"},  {"M6", "2021-03-04"}}
                                    << "1.DAN, ANKARA, KLASİK"
                                    << "ANTRENÖR, İZMİR, 02.01.2020"
                                    << "İL HAKEMİ, BURSA, 04.03.2021";
        // The columns for place and date are filled as in the row above, but with sport code 052
        // only the grades of coach and referee are printed.
        QTest::newRow("edition 052 keeps the first parts only")
            << "052" << QVariantMap{{"E52", "ANTRENÖR"},  {"E56", "İZMİR"}, {"M5", "2020-01-02"},
                                    {"E51", "İL HAKEMİ"}, {"E57", "BURSA"}, {"M6", "2021-03-04"}}
            << ""
            << "ANTRENÖR"
            << "İL HAKEMİ";
        // A place alone gives ", İZMİR", while the belt and referee lines, with none of their
        // columns filled, stay entirely empty and get no comma.
        QTest::newRow("coach place without grade") << "049" << QVariantMap{{"E56", "İZMİR"}} << ""
                                                   << ", İZMİR"
                                                   << "";
    }
    void leadingLines()
    {
        QFETCH(QString, sportCode);
        QFETCH(QVariantMap, columns);
        QFETCH(QString, belt);
        QFETCH(QString, coach);
        QFETCH(QString, referee);
        test::ProgramFolder pf;
        // Both edition settings are made before the report is built, as the texts of these lines
        // depend on the edition.
        pf.edition().sportCode = sportCode;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        columns.insert(QStringLiteral("Ad_Soyad"), QStringLiteral("A"));
        test::addPerson(c, columns);
        const Report r = build(pf, RegistryLayout::First);
        QCOMPARE(r.name, QStringLiteral("TPrintMenu1S"));
        QCOMPARE(lineOf(r.bands[0], QStringLiteral(" Kuşak")), belt);
        QCOMPARE(lineOf(r.bands[0], QStringLiteral(" Antrenörlük Durumu")), coach);
        QCOMPARE(lineOf(r.bands[0], QStringLiteral(" Hakemlik Durumu")), referee);
        // Only the row with an empty grade goes on to the PDF, to make sure that the leading comma
        // also survives printing.
        if (belt.startsWith(QStringLiteral(", "))) {
            bool ok = false;
            const QStringList lines = test::squeezedLines(test::pdfText(r, &ok));
            QVERIFY(ok);
            // Compares just the start of the line, since other texts may be printed to the right
            // of the belt.
            QVERIFY(std::any_of(lines.begin(), lines.end(),
                                [&](const QString& l) { return l.startsWith(QStringLiteral("Kuşak ") + belt); }));
        }
    }

    // The heading joins two names with a fixed " / ". For a person with neither of them the slash
    // still prints alone, unlike the address lines, where the separator disappears.
    void clubRegionLineAlwaysHasItsSlash()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{"Ad_Soyad", QStringLiteral("A")}});
        QCOMPARE(build(pf, RegistryLayout::Second).bands[0].textsInOrder().first(), QStringLiteral(" / "));
    }

    // No photo file, or a file that is no picture: the band prints without a
    // picture and nothing is said.
    void photoLeftOutSilently_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file
        // The first row writes no file at all, and the second writes bytes with a .jpg name that
        // can't be decoded. Both must end the same way.
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("this is not a jpeg");
    }
    void photoLeftOutSilently()
    {
        QFETCH(QByteArray, content);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const qint64 key = test::addPerson(c, fullPerson());
        // An empty byte array stands for "no file"; an empty file is not created for it.
        if (!content.isEmpty()) {
            QFile f(pf.programFile(QStringLiteral("R%1.jpg").arg(key)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        for (RegistryLayout layout : {RegistryLayout::Second, RegistryLayout::First}) {
            const Report r = build(pf, layout);
            // The unusable picture must be dropped while the band is built, not only when it is
            // drawn.
            QVERIFY(r.bands[0].images.isEmpty());
            bool ok = false;
            // The person's name must still be printed, so a bad photo doesn't cost the person's
            // page.
            QVERIFY(test::pdfText(r, &ok).contains(QStringLiteral("ŞÜKRÜ ÖĞÜTÇÜ")));
            QVERIFY(ok);
        }
        // Checked after both layouts have been built and printed, so it covers messages from
        // either step.
        QVERIFY(pf.prompts().shown().isEmpty());
    }

    // A photo prints in its place on the screen and printer pages and in the
    // PDF; the document keeps only the photo's file, not its pixels.
    void photoPrintsFromItsFile()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const qint64 key = test::addPerson(c, fullPerson());
        const QString file = pf.programFile(QStringLiteral("R%1.jpg").arg(key));
        writePhoto(file);
        const Report r = build(pf, RegistryLayout::Second);
        QCOMPARE(r.bands[0].images.size(), 1);
        const ImageItem& img = r.bands[0].images[0];
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The item carries the file's bytes exactly as stored. Together with the null image on the
        // next line this shows that the picture isn't decoded while the report is built.
        QCOMPARE(img.encoded, f.readAll());
        QVERIFY(img.image.isNull());

        // A point in the photo's background, 5 points inside its top left corner.
        const QPointF inside(page::kMarginLeft + page::kContentWidth - 75 + 5, page::kMarginTop + 28 + 5);
        // JPEG compression and scaling shift colours a little, so each channel may differ by up to
        // 29 from the colour that writePhoto used.
        const auto isPhoto = [](const QColor& px) {
            return qAbs(px.red() - 90) < 30 && qAbs(px.green() - 120) < 30 && qAbs(px.blue() - 200) < 30;
        };
        // At 72 dots per inch one pixel is one point, so the position computed in points can be
        // used directly as a pixel position.
        const QImage screen = renderPageImage(r, 0, 72);
        QVERIFY2(isPhoto(screen.pixelColor(inside.toPoint())), qPrintable(screen.pixelColor(inside.toPoint()).name()));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(writePdf(r, pdf));
        bool ok = false;
        // Uses 72 dots per inch again so that the same point fits the page image made from the
        // PDF. With -singlefile the output is named p.png, without a page number.
        test::runTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("p"))},
                      &ok);
        QVERIFY2(ok, "pdftoppm (poppler-utils) must be installed");
        const QImage printed(dir.filePath(QStringLiteral("p.png")));
        QVERIFY2(isPhoto(printed.pixelColor(inside.toPoint())),
                 qPrintable(printed.pixelColor(inside.toPoint()).name()));
        // Left of the photo the page is white.
        QCOMPARE(printed.pixelColor(inside.toPoint() - QPoint(12, 0)), QColor(Qt::white));
    }

    // The photo is found whatever the letter case of its file name, with a
    // person without a photo in the same document; where the program's own
    // spelling is there too, that one prints.
    void photoInAnyLetterCase_data()
    {
        // The first column is the pattern for the file name. The second asks for another file in
        // the usual spelling beside it.
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("ownSpellingToo");
        QTest::newRow("own spelling") << "R%1.jpg" << false;
        QTest::newRow("lower case") << "r%1.jpg" << false;
        QTest::newRow("upper-case suffix") << "r%1.JPG" << false;
        // Needs a file system that keeps the two spellings as separate files. The two pictures
        // have different colours, so the bytes in the report tell which file was taken.
        QTest::newRow("another spelling beside the own one") << "r%1.JPG" << true;
    }
    void photoInAnyLetterCase()
    {
        QFETCH(QString, spelling);
        QFETCH(bool, ownSpellingToo);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // AHMET ARSLAN comes before BERNA BOZ in print order, so the person without a photo is
        // bands[0] and the one with a photo is bands[1].
        const qint64 without = test::addPerson(c, {{"Ad_Soyad", QStringLiteral("AHMET ARSLAN")}});
        const qint64 with = test::addPerson(c, {{"Ad_Soyad", QStringLiteral("BERNA BOZ")}});
        writeColouredPhoto(pf.programFile(spelling.arg(with)), 1);
        const QString own = pf.programFile(QStringLiteral("R%1.jpg").arg(with));
        if (ownSpellingToo)
            writeColouredPhoto(own, 2);
        const Report r = build(pf, RegistryLayout::Second);
        QCOMPARE(r.bands.size(), 2);
        // The person without a photo must not be given the picture of the other one.
        QVERIFY(r.bands[0].images.isEmpty());
        QCOMPARE(r.bands[1].images.size(), 1);
        // The usual spelling wins where it exists. Otherwise the file written under the row's own
        // spelling is the expected one.
        QFile f(ownSpellingToo ? own : pf.programFile(spelling.arg(with)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(r.bands[1].images[0].encoded, f.readAll());
        // The first person's key isn't needed in a check; this keeps the compiler from warning
        // about it.
        Q_UNUSED(without);
    }

    // Photos follow the data folder rule: in club mode with the database on
    // drive D they come from D:\TRN_PROG\.
    void photoFromTheDataFolder()
    {
        test::ProgramFolder pf;
        // The rule applies to club mode only, so region mode is switched off explicitly.
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        const qint64 key = test::addPerson(c, fullPerson());
        // The stored database path, d:\trn_prog\plt.mdb, decides where photos are looked for. It
        // is in lower case while the folder made below is in upper case, so the lookup must not
        // depend on letter case.
        pf.userSettings().setOdbcDbq(QStringLiteral("vud"), QStringLiteral("d:\\trn_prog\\plt.mdb"));
        QVERIFY(QDir().mkpath(pf.drive(u'D') + QStringLiteral("/TRN_PROG")));
        writePhoto(pf.programFile(QStringLiteral("R%1.jpg").arg(key)));
        // A photo in the program folder alone must not be found here. This has to be checked
        // before the second picture is written, or the result would prove nothing.
        QVERIFY(build(pf, RegistryLayout::First).bands[0].images.isEmpty());
        writePhoto(pf.drive(u'D') + QStringLiteral("/TRN_PROG/R%1.jpg").arg(key));
        // The report is built anew, and the picture now present in the data folder is picked up.
        QCOMPARE(build(pf, RegistryLayout::First).bands[0].images.size(), 1);
    }

    // The second title of club mode prints as typed; the list's marks in the
    // same column print as no title there, and as stored in region mode.
    void firstLayoutTitleIsNoMark_data()
    {
        // The same column holds either a title or a mark set in the list. In club mode the small
        // letters "o" and "ş" count as marks.
        QTest::addColumn<bool>("region");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("printed");
        QTest::newRow("club, not marked") << false << "o"
                                          << "";
        QTest::newRow("club, marked") << false << "ş"
                                      << "";
        QTest::newRow("club, a title") << false << "HOCA"
                                       << "HOCA";
        // The comparison with the marks is exact in letter case: a capital "O" is a title and
        // prints, while the small "o" above doesn't.
        QTest::newRow("club, one letter") << false << "O"
                                          << "O";
        // In region mode the column isn't read as a mark, so the same "o" comes out as stored.
        QTest::newRow("region, not marked") << true << "o"
                                            << "o";
    }
    void firstLayoutTitleIsNoMark()
    {
        QFETCH(bool, region);
        QFETCH(QString, stored);
        QFETCH(QString, printed);
        test::ProgramFolder pf;
        pf.edition().regionMode = region;
        db::Connection& c = pf.createClubDatabase();
        QVariantMap p = fullPerson();
        // Replaces the HOCA that fullPerson puts in this column with the value of the row.
        p.insert("Klup_Yetkilisi", stored);
        test::addPerson(c, p);
        const Report r = build(pf, RegistryLayout::First);
        QVERIFY(!r.bands.isEmpty());
        QCOMPARE(lineOf(r.bands[0], QStringLiteral(" Diğer Ad/Unvan")), printed);
        // The name and the registration number beside the title must stay as they are, whether or
        // not a title is printed.
        QCOMPARE(lineOf(r.bands[0], QStringLiteral(" ADI SOYADI")), QStringLiteral("ŞÜKRÜ ÖĞÜTÇÜ"));
        QCOMPARE(lineOf(r.bands[0], QStringLiteral(" Federasyon Sicil No")), QStringLiteral("1234567"));
    }

    // Fills some columns that fullPerson lacks and checks the captions that belong to the first
    // layout, in the bands and then in the PDF.
    void firstLayoutCaptions()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        QVariantMap p = fullPerson();
        p.insert("Tip", 0);
        p.insert("E74", QStringLiteral("KORYO"));
        p.insert("M9", QStringLiteral("2024-09-09"));
        p.insert("DosyaNo", QStringLiteral("D-12"));
        p.insert("E68", QStringLiteral("2025"));
        p.insert("M8", QStringLiteral("2026-01-10"));
        const qint64 key = test::addPerson(c, p);
        writePhoto(pf.programFile(QStringLiteral("R%1.jpg").arg(key)));
        const Report r = build(pf, RegistryLayout::First);
        const Band& b = r.bands[0];
        QCOMPARE(b.images.size(), 1);
        QCOMPARE(b.images[0].rect, QRectF(page::kContentWidth - 75, 0, 75, 90));
        QCOMPARE(lineOf(b, QStringLiteral(" Diğer Ad/Unvan")), QStringLiteral("HOCA"));
        QCOMPARE(lineOf(b, QStringLiteral(" Federasyon Sicil No")), QStringLiteral("1234567"));
        // Here a value serves as the caption: the status has no caption of its own and is found as
        // the text to the right of the registration number. The next line finds the athlete's
        // status to the right of LS-889 in the same way.
        QCOMPARE(lineOf(b, QStringLiteral("1234567")), QStringLiteral("FAAL DEĞİL"));
        QCOMPARE(lineOf(b, QStringLiteral("LS-889")), QStringLiteral("FERDİ SPORCU"));
        // KORYO and the stored date 2024-09-09 are joined into one text, with the date turned to
        // 09.09.2024.
        QCOMPARE(lineOf(b, QStringLiteral(" Poomse/Mil")), QStringLiteral("KORYO, 09.09.2024"));
        QCOMPARE(lineOf(b, QStringLiteral(" Dosya No")), QStringLiteral("D-12"));
        QCOMPARE(lineOf(b, QStringLiteral(" Son Ald.Seminer Tar.")), QStringLiteral("10.01.2026"));
        QCOMPARE(lineOf(b, QStringLiteral(" Hakemlik Vize Yılı")), QStringLiteral("2025"));
        QCOMPARE(lineOf(b, QStringLiteral(" Kulübü")), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        QCOMPARE(lineOf(b, QStringLiteral(" Zorvan Beden No")), QStringLiteral("170"));
        QCOMPARE(lineOf(b, QStringLiteral(" Zorvan Ayakkabı No")), QStringLiteral("42"));
        QCOMPARE(lineOf(b, QStringLiteral(" Mesleği")), QStringLiteral("ÖĞRETMEN"));
        bool ok = false;
        const QStringList lines = test::squeezedLines(test::pdfText(r, &ok, QStringLiteral("registry-first-full")));
        QVERIFY(ok);
        // The registration number and the status that follows it must end up on the same printed
        // line.
        QVERIFY(lines.contains(QStringLiteral("Federasyon Sicil No 1234567 FAAL DEĞİL")));
        // With all four parts filled the belt line runs grade, place, date, style. The check
        // covers only the start of the line, as more text may follow on the right.
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith(QStringLiteral("Kuşak YEŞİL KUŞAK, ANKARA, 15.06.2026, KLASİK"));
        }));
        // The first layout numbers its pages.
        QCOMPARE(r.pageFooter.texts.size(), 2);
        // The page number is a field that gets its value for each page, so the test looks for the
        // kind of field and not for a text.
        QVERIFY(std::any_of(r.pageFooter.texts.begin(), r.pageFooter.texts.end(),
                            [](const TextItem& t) { return t.field == Field::PageNumber; }));
    }

    // Edition 038 prints a club's registration and branch dates in the
    // profession and health lines.
    void clubTitleCaptions_data()
    {
        // The first five rows are spellings of the club title, with and without Turkish letters,
        // and one with a word in front. The last two show that both conditions are needed: a club
        // title and sport code 038.
        QTest::addColumn<QString>("sportCode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("profession");
        QTest::addColumn<QString>("health");
        QTest::newRow("038 KULÜP") << "038"
                                   << "KULÜP"
                                   << " Kulüp Tescil Tarihi"
                                   << " Branş Ekleme Tarihi";
        QTest::newRow("038 KLUP") << "038"
                                  << "KLUP"
                                  << " Kulüp Tescil Tarihi"
                                  << " Branş Ekleme Tarihi";
        QTest::newRow("038 KLÜP") << "038"
                                  << "KLÜP"
                                  << " Kulüp Tescil Tarihi"
                                  << " Branş Ekleme Tarihi";
        QTest::newRow("038 KULUP") << "038"
                                   << "KULUP"
                                   << " Kulüp Tescil Tarihi"
                                   << " Branş Ekleme Tarihi";
        QTest::newRow("038 İPTAL KULÜP") << "038"
                                         << "İPTAL KULÜP"
                                         << " Kulüp Tescil Tarihi"
                                         << " Branş Ekleme Tarihi";
        // With code 038 but an athlete's title, the captions handed in are used unchanged.
        QTest::newRow("038 athlete") << "038"
                                     << "SPORCU"
                                     << " Meslek Bilgisi"
                                     << " Sağlık Durumu";
        // A club title under another sport code also leaves the captions handed in as they are.
        QTest::newRow("049 KULÜP") << "049"
                                   << "KULÜP"
                                   << " Meslek Bilgisi"
                                   << " Sağlık Durumu";
    }
    void clubTitleCaptions()
    {
        QFETCH(QString, sportCode);
        QFETCH(QString, title);
        QFETCH(QString, profession);
        QFETCH(QString, health);
        test::ProgramFolder pf;
        pf.edition().sportCode = sportCode;
        db::Connection& c = pf.createClubDatabase();
        QVariantMap p = fullPerson();
        // E43 is the column whose title decides between the two pairs of captions.
        p.insert("E43", title);
        test::addPerson(c, p);
        // Fills the inputs itself, because the build helper doesn't set the two captions that this
        // test is about.
        RegistryInputs in;
        in.layout = RegistryLayout::First;
        // The texts the person record form hands over.
        in.professionCaption = QStringLiteral(" Meslek Bilgisi");
        in.healthCaption = QStringLiteral(" Sağlık Durumu");
        const Report r = RegistryDocument(pf.context(), c).build(in);
        // Only the caption changes, not the column behind it: for a club under 038 the text
        // ÖĞRETMEN stands beside " Kulüp Tescil Tarihi".
        QCOMPARE(lineOf(r.bands[0], profession), QStringLiteral("ÖĞRETMEN"));
        QCOMPARE(lineOf(r.bands[0], health), QStringLiteral("SAĞLIKLI"));
    }

    // Each person band is followed by its own detail lists; a list without
    // rows prints no header.
    void twoPersonsWithTheirOwnDetailLists()
    {
        test::ProgramFolder pf;
        // Region mode is off here, as in the other tests that expect detail lists.
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        const qint64 a = test::addPerson(c, {{"Ad_Soyad", QStringLiteral("AHMET ARSLAN")}});
        const qint64 b = test::addPerson(c, {{"Ad_Soyad", QStringLiteral("BERNA BOZ")}});
        // Ahmet: two belts (stored out of date order) and a seminar; Berna: a
        // coach grade, a licence and a national result, no seminar.
        c.exec(
            "INSERT INTO F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key, Tarih, Yer, KarNo) VALUES "
            "(100, ?, 30, '2024-05-01', 'İZMİR', 'K2'), (101, ?, 20, '2023-04-01', 'ANKARA', 'K1')",
            {a, a});
        // Rows belong to a person through Musteri_Key, which is bound from the key that addPerson
        // returned. The fixed keys from 100 to 105 number the detail rows.
        c.exec(
            "INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer, Tarih, Yer) VALUES "
            "(102, ?, 'HAKEM SEMİNERİ', '2025-02-02', 'BURSA')",
            {a});
        c.exec(
            "INSERT INTO F_ANT (Ant_Key, Musteri_Key, Durum_Key, Tarih, Yer, KarNo) VALUES "
            "(103, ?, 12, '2022-02-02', 'SİVAS', 'A9')",
            {b});
        // The club and the region are stored as the keys 2 and 6. The report prints their names,
        // taken from rows that the new club database already holds.
        c.exec(
            "INSERT INTO F_LNC (Lnc_Key, Musteri_Key, Klup_Key, Bolge_Key, L_Tarih, V_Tarih) VALUES "
            "(104, ?, 2, 6, '2020-01-01', '2026-01-01')",
            {b});
        // Durum_Key is NULL on purpose: its column must stay in the printed row as an empty text,
        // so the values after it keep their places.
        c.exec(
            "INSERT INTO F_DER (Der_Key, Musteri_Key, Turnuva_Key, Durum_Key, Derece, Tarih, Odul, Gorev) "
            "VALUES (105, ?, 2, NULL, 1, '2025-03-15', 'ALTIN', 'SPORCU')",
            {b});
        const Report r = build(pf, RegistryLayout::First);
        // Reduces the report to one name per band so that the sequence can be compared at once.
        // Bands named "gap" are skipped. A person band is shown by its second text, the person's
        // name, and a list band by its own name.
        QStringList order;
        for (const Band& band : r.bands)
            if (band.name != QLatin1String("gap"))
                order.append(band.name == QLatin1String("person") ? band.textsInOrder().at(1) : band.name);
        QCOMPARE(order, (QStringList{QStringLiteral("AHMET ARSLAN"), "list:belts", "row:belts", "row:belts",
                                     "list:seminars", "row:seminars", QStringLiteral("BERNA BOZ"), "list:coach",
                                     "row:coach", "list:licences", "row:licences", "list:national", "row:national"}));
        const QList<const Band*> belts = r.bandsNamed(QStringLiteral("row:belts"));
        // Ordered by date: the yellow belt of 2023 first.
        QCOMPARE(belts[0]->textsInOrder(),
                 (QStringList{QStringLiteral("SARI KUŞAK"), QStringLiteral("ANKARA"), "01.04.2023", "K1"}));
        // Durum_Key 12 is printed as the name of the grade, and the date stored as 2022-02-02 with
        // the day first.
        QCOMPARE(r.bandsNamed(QStringLiteral("row:coach")).first()->textsInOrder(),
                 (QStringList{QStringLiteral("KIDEMLİ ANTRENÖR"), QStringLiteral("SİVAS"), "02.02.2022", "A9"}));
        // The last text is empty because the row has no value for that column; it still counts as
        // a text of the band.
        QCOMPARE(r.bandsNamed(QStringLiteral("row:licences")).first()->textsInOrder(),
                 (QStringList{QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"), "01.01.2020",
                              "01.01.2026", ""}));
        // The order in print isn't that of the table: the duty, SPORCU, comes before the prize,
        // ALTIN.
        QCOMPARE(r.bandsNamed(QStringLiteral("row:national")).first()->textsInOrder(),
                 (QStringList{QStringLiteral("TÜRKİYE ŞAMPİYONASI"), "", "1", "15.03.2025", "SPORCU", "ALTIN"}));
        // A list's header band holds the title of the list first and then the captions of its
        // columns.
        QCOMPARE(r.bandsNamed(QStringLiteral("list:seminars")).first()->textsInOrder(),
                 (QStringList{QStringLiteral(" Katıldığı Seminerler "), QStringLiteral(" Seminer Adı"), "Tarih",
                              QStringLiteral(" Verildiği Yer")}));

        bool ok = false;
        const QString pdf = test::pdfText(r, &ok, QStringLiteral("registry-first"));
        QVERIFY(ok);
        // In print: Ahmet's seminar header before Berna's name, and only once.
        QCOMPARE(pdf.count(QStringLiteral("Katıldığı Seminerler")), 1);
        QVERIFY(pdf.indexOf(QStringLiteral("Katıldığı Seminerler")) < pdf.indexOf(QStringLiteral("BERNA BOZ")));
        // Only Berna has a coach grade, so this header must come after her name and can't stand
        // among Ahmet's lists.
        QVERIFY(pdf.indexOf(QStringLiteral("Antrenörlük Kariyeri")) > pdf.indexOf(QStringLiteral("BERNA BOZ")));
        // Neither person has rows for these two lists, so their headers must not appear anywhere
        // in the PDF.
        QVERIFY(!pdf.contains(QStringLiteral("Hakemlik Kariyeri")));
        QVERIFY(!pdf.contains(QStringLiteral("Uluslar Arası Faaliyet")));
    }

    // The detail lists of a person set hold the rows of its persons only,
    // with the set's bound values.
    void detailListsOfThePersonSetOnly()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        const qint64 in = test::addPerson(c, {{"Ad_Soyad", QStringLiteral("O'NEIL")}});
        const qint64 out = test::addPerson(c, {{"Ad_Soyad", QStringLiteral("BAŞKA")}});
        // Both persons get a seminar. The second row is the one that would wrongly appear if the
        // lists were read without regard to the set.
        c.exec(
            "INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer, Tarih, Yer) VALUES "
            "(200, ?, 'KENDİ SEMİNERİ', '2025-02-02', 'BURSA'), (201, ?, 'BAŞKASININ', '2025-03-03', 'İZMİR')",
            {in, out});
        db::PersonSet set;
        // The condition carries a placeholder, and its value travels separately in params. The
        // apostrophe in O'NEIL would end the text early if the value were pasted into the SQL
        // statement.
        set.condition = QStringLiteral("Ad_Soyad = ?");
        set.params = {QStringLiteral("O'NEIL")};
        const Report r = build(pf, RegistryLayout::First, set);
        const QList<const Band*> rows = r.bandsNamed(QStringLiteral("row:seminars"));
        // The condition speaks of the person's name, which F_SEM doesn't have, so the seminar rows
        // have to be narrowed through the persons.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->textsInOrder().first(), QStringLiteral("KENDİ SEMİNERİ"));
    }

    // The same apostrophe is tried on the reading of the persons themselves, in the layout without
    // detail lists. Only the matching one of the two stored persons may be left.
    void personSetBindsItsValues()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{"Ad_Soyad", QStringLiteral("O'NEIL")}});
        test::addPerson(c, {{"Ad_Soyad", QStringLiteral("BAŞKA")}});
        db::PersonSet set;
        set.condition = QStringLiteral("Ad_Soyad = ?");
        set.params = {QStringLiteral("O'NEIL")};
        const Report r = build(pf, RegistryLayout::Second, set);
        QCOMPARE(r.bands.size(), 1);
        QCOMPARE(lineOf(r.bands[0], QStringLiteral(" ADI SOYADI")), QStringLiteral("O'NEIL"));
    }

    // The exports carry the same data: CSV with a byte-order mark, "," and
    // quotes around a value holding a comma; HTML escaped and bold kept.
    void exports()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, fullPerson());
        const Report r = build(pf, RegistryLayout::Second);
        const QByteArray csv = exportBytes(r, ExportFormat::Csv);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // Skips the three bytes of the UTF-8 byte-order mark, so that the startsWith check below
        // sees the title as the first characters.
        const QString csvText = QString::fromUtf8(csv.mid(3));
        // The joined address contains a comma and is put in quotes. The name in the next check has
        // none and stays bare.
        QVERIFY(csvText.contains(QStringLiteral(" Posta Adresi,\"ATATÜRK BULVARI 12, KIZILAY\"\r\n")));
        QVERIFY(csvText.contains(QStringLiteral(" ADI SOYADI,ŞÜKRÜ ÖĞÜTÇÜ\r\n")));
        // The page header comes out as the first line and the footer with the date as the last,
        // with the person's data between them.
        QVERIFY(csvText.startsWith(QStringLiteral("ZORVAN SPORCU SİCİL BİLGİLERİ\r\n")));
        QVERIFY(csvText.endsWith(QStringLiteral("21.12.2026\r\n")));
        const QByteArray text = exportBytes(r, ExportFormat::Text);
        QVERIFY(!text.startsWith("\xEF\xBB\xBF"));
        // Plain text puts tabs between the texts of a line, keeps the leading spaces of the
        // captions and has no byte-order mark.
        QVERIFY(QString::fromUtf8(text).contains(QStringLiteral(" Baba Adı\tMEHMET\t Medeni Hali\tBEKAR")));
        const QString html = QString::fromUtf8(exportBytes(r, ExportFormat::Html));
        QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        // The name is bold in the report and keeps its tags in the table cell, while an ordinary
        // value such as the blood group has none.
        QVERIFY(html.contains(QStringLiteral("<td><b>ŞÜKRÜ ÖĞÜTÇÜ</b></td>")));
        QVERIFY(html.contains(QStringLiteral("<td>0 RH+</td>")));

        QTemporaryDir dir;
        QVERIFY(writeExport(r, ExportFormat::Csv, dir.filePath(QStringLiteral("a.csv"))));
        QFile f(dir.filePath(QStringLiteral("a.csv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must hold exactly the bytes that exportBytes returns, mark included.
        QCOMPARE(f.readAll(), csv);
        // The folder "missing" doesn't exist. The export reports failure and doesn't create the
        // folder.
        QVERIFY(!writeExport(r, ExportFormat::Csv, dir.filePath(QStringLiteral("missing/a.csv"))));
    }
};

ZEP_TEST_BOTH(RegistryTest)

namespace {

// Names in Turkish order whose byte order differs (Ç, Ğ, İ, Ö, Ş, Ü after
// Z), none a part of another.
QStringList turkishOrderedNames(int n)
{
    // 29 first letters with 5 second letters give at most 145 names, so a larger n would return
    // fewer than asked. The largest register here has 130.
    const QStringList first = {"A", "B", "C", "Ç", "D", "E", "F", "G", "Ğ", "H", "I", "İ", "J", "K", "L",
                               "M", "N", "O", "Ö", "P", "R", "S", "Ş", "T", "U", "Ü", "V", "Y", "Z"};
    const QStringList second = {"A", "Ç", "I", "İ", "Ş"};
    QStringList names;
    // The outer loop runs over the first letter and the inner one over the second, each in
    // alphabetical order, so the list is already sorted: AARKAN AALTEPE, then AÇRKAN ÇALTEPE. The
    // second word repeats the two letters in reverse.
    for (const QString& a : first)
        for (const QString& b : second)
            if (names.size() < n)
                names.append(a + b + QStringLiteral("RKAN ") + b + a + QStringLiteral("LTEPE"));
    return names;
}

// A photo of its own colour for each person.
void writeColouredPhoto(const QString& hostPath, int i)
{
    QImage img(40, 48, QImage::Format_RGB32);
    // Person 1 gets (37, 91, 53) and person 2 gets (74, 182, 106). As 37 is odd, the red value
    // repeats only after 256 persons, so no two photos of one register are filled with the same
    // colour.
    img.fill(QColor((i * 37) % 256, (i * 91) % 256, (i * 53) % 256));
    QVERIFY(img.save(hostPath, "JPG"));
}

// What was stored, kept for comparison with the printed document.
struct LongRegistry {
    QStringList names;  // in print order
    QHash<QString, qint64> keys;
    // Counted while the files are written, and compared later with the number of images in the
    // PDF.
    int photos = 0;
};

// The persons stored in an order that is not their print order, every third
// with a photo, each with a seminar of its own.
LongRegistry fillLongRegistry(test::ProgramFolder& pf, int n)
{
    LongRegistry reg;
    reg.names = turkishOrderedNames(n);
    db::Connection& c = pf.createClubDatabase();
    // Fills the register from both ends towards the middle. For n = 5 the persons are stored as 0,
    // 4, 1, 3, 2, so a report that went by key instead of by name would come out visibly wrong.
    for (int step = 0; step < n; ++step) {
        // 0, n-1, 1, n-2, ...: keys run against the names' order.
        const int i = step % 2 == 0 ? step / 2 : n - 1 - step / 2;
        // The registration number is 5000000 plus the place in print order, so the test can work
        // out from a position which number belongs to which name.
        const qint64 key = test::addPerson(c, {{"Ad_Soyad", reg.names[i]}, {"Vergi_Numarasi", 5000000 + i}});
        reg.keys.insert(reg.names[i], key);
        // Adding 1000 to the person's key gives each seminar a key of its own. Its text carries
        // the same number as the person, which shows whose list it landed in.
        c.exec("INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer, Tarih, Yer) VALUES (?, ?, ?, '2025-02-02', 'BURSA')",
               {1000 + key, key, QStringLiteral("SEMİNER %1").arg(5000000 + i)});
        // Persons 0, 3, 6 and so on: in a register of 49 that makes 17 photos, the last for person
        // 48.
        if (i % 3 == 0) {
            writeColouredPhoto(pf.programFile(QStringLiteral("R%1.jpg").arg(key)), i);
            ++reg.photos;
        }
    }
    return reg;
}

// Returns a Document, from which pages can be laid one after another, while the build helper above
// returns the complete Report. The callers create the program folder before the document, so it
// outlives it.
Document longDocument(test::ProgramFolder& pf, RegistryLayout layout)
{
    RegistryInputs in;
    in.date = QStringLiteral("21.12.2026");
    in.layout = layout;
    return RegistryDocument(pf.context(), pf.club()).document(in);
}

}  // namespace

// Documents longer than the few dozen persons read at a time: every person
// prints, once, in Turkish order, with its own photo and lists.
class LongRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void everyPersonInTurkishOrder_data()
    {
        QTest::addColumn<RegistryLayout>("layout");
        QTest::addColumn<int>("persons");
        // Persons are read 48 at a time. The rows cover a full group, one person more, 48 + 48 +
        // 34 = 130, and 2 * 48 + 1 = 97, because mistakes are likeliest where one group ends and
        // the next begins.
        QTest::newRow("second layout, one chunk") << RegistryLayout::Second << 48;
        QTest::newRow("second layout, one past a chunk") << RegistryLayout::Second << 49;
        QTest::newRow("second layout, three chunks") << RegistryLayout::Second << 130;
        QTest::newRow("first layout, one past two chunks") << RegistryLayout::First << 97;
    }
    void everyPersonInTurkishOrder()
    {
        QFETCH(RegistryLayout, layout);
        QFETCH(int, persons);
        test::ProgramFolder pf;
        // The first layout is tested in club mode and the second in region mode.
        pf.edition().regionMode = layout == RegistryLayout::Second;
        const LongRegistry reg = fillLongRegistry(pf, persons);
        QStringList sorted = reg.names;
        // Confirms that the generated names are in the order the program itself uses. If they
        // weren't, the position checks below would measure against a wrong list.
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return db::nameLess(a, b); });
        QCOMPARE(sorted, reg.names);

        const Document doc = longDocument(pf, layout);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        QString why;
        QVERIFY2(writePdf(doc, pdf, &why), qPrintable(why));
        bool ok = false;
        const QString text = test::runTool(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")},
            &ok);
        QVERIFY2(ok, "pdftotext (poppler-utils) must be installed");

        // Each name once, in order, and each person's own seminar after its
        // name and before the next person's.
        qsizetype at = 0;
        // Walks through the names in print order and keeps the place of the last one found, so
        // each search result is compared with the person before it.
        for (int i = 0; i < reg.names.size(); ++i) {
            const qsizetype found = text.indexOf(reg.names[i]);
            // A name that is missing gives -1 and fails here as well, since `at` never falls below
            // 0.
            QVERIFY2(found >= at, qPrintable(reg.names[i]));
            // Searching on from just behind the find must give nothing, which rules out a person
            // printed twice at the limit between two groups.
            QCOMPARE(text.indexOf(reg.names[i], found + 1), qsizetype(-1));
            at = found;
            const QString number = QString::number(5000000 + i);
            const qsizetype own = text.indexOf(number, found);
            QVERIFY2(own > found, qPrintable(number));
            // The number must come before the next person's name, or it was printed under the
            // wrong person. The last person has no successor to compare with.
            if (i + 1 < reg.names.size())
                QVERIFY2(own < text.indexOf(reg.names[i + 1]), qPrintable(number));
            // The seminar's text is expected only in the first layout, which prints the detail
            // lists. In the second, the number found above is the registration number.
            if (layout == RegistryLayout::First)
                QVERIFY(text.indexOf(QStringLiteral("SEMİNER ") + number, found) > found);
        }
        if (layout == RegistryLayout::Second) {
            // One page a person: page i holds person i.
            const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
            // The page count has to match before the loop, which uses the person's index as the
            // page index. Empty parts are skipped because a form feed also follows the last page.
            QCOMPARE(pages.size(), persons);
            for (int i = 0; i < persons; ++i)
                QVERIFY2(pages[i].contains(reg.names[i]), qPrintable(reg.names[i]));
        }

        // Every photo is in the file, each once.
        const QString images = test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &ok);
        QVERIFY2(ok, "pdfimages (poppler-utils) must be installed");
        // The first two lines that pdfimages prints are the column heads and a rule, so they are
        // taken off before comparing with the photos written.
        QCOMPARE(images.split(u'\n', Qt::SkipEmptyParts).size() - 2, reg.photos);

        // The whole report built at once has the same pages.
        QCOMPARE(paginate(doc.report()).size(), qsizetype(text.split(u'\f', Qt::SkipEmptyParts).size()));
    }

    // A page made again from where it starts is the page the flow laid,
    // across the chunks the persons are read in.
    void pagesMadeAgainAreTheSame()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        fillLongRegistry(pf, 100);
        const Document doc = longDocument(pf, RegistryLayout::First);
        // Lays the pages in order. Each call to next fills `laid` and returns false once the
        // document is used up.
        PageFlow flow(doc);
        LaidPage laid;
        QList<PageStart> starts;
        QList<QStringList> texts;
        QList<QList<double>> tops;
        while (flow.next(laid)) {
            // Keeps the start of each page along with its texts and band positions, which is what
            // the pages made again are measured against.
            starts.append(laid.start);
            tops.append(laid.tops);
            QStringList t;
            for (const Band& b : laid.bands)
                t += b.textsInOrder();
            texts.append(t);
        }
        // A hundred persons in this layout must give at least a hundred pages; fewer would mean
        // that some were lost.
        QVERIFY(starts.size() >= 100);
        QCOMPARE(starts.first().number, 1);
        // Goes from the last page to the first, so that no page is made right after the one before
        // it. What layPage needs must come from the document and the stored start alone, even when
        // the persons have to be read from an earlier group.
        for (int i = int(starts.size()) - 1; i >= 0; --i) {
            const LaidPage again = layPage(doc, starts[i]);
            QStringList t;
            for (const Band& b : again.bands)
                t += b.textsInOrder();
            QCOMPARE(t, texts[i]);
            // Equal texts alone would not show a shifted band, so the vertical positions are
            // compared too.
            QCOMPARE(again.tops, tops[i]);
        }
        // Making pages again must not set the finished flow going once more.
        QVERIFY(!flow.next(laid));
    }

    // The preview shows its first page before it has laid out the rest, and
    // lays out the rest while it waits.
    void previewLaysOutTheRestWhileItWaits()
    {
        test::ProgramFolder pf;
        // 120 persons with one page each in the second layout give the 120 pages expected below.
        const LongRegistry reg = fillLongRegistry(pf, 120);
        const Document doc = longDocument(pf, RegistryLayout::Second);
        PreviewPages view(doc);
        view.resize(600, 800);
        view.show();
        // Paints the visible part at once, without returning to the event loop. The checks that
        // follow therefore see the state before the waiting time has been used to lay out more
        // pages.
        view.viewport()->grab();
        QVERIFY(view.pagesKnown() < 120);
        QVERIFY(!view.allKnown());
        // Lets the event loop run and tries again until the condition holds or the time is up. The
        // preview gets its idle time only here.
        QTRY_VERIFY(view.allKnown());
        QCOMPARE(view.pagesKnown(), 120);
        // The last page can be chosen now that it is known, and the view must report it as the
        // current one.
        view.setCurrentPage(120);
        QCOMPARE(view.currentPage(), 120);
        QVERIFY(view.pagesDrawn() >= 1);
    }
};

ZEP_TEST_BOTH(LongRegistryTest)

#include "tst_registry.moc"

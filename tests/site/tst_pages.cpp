// The pages the program reads, served by the real site and read back with the
// program's own page view and club list.
#include "data/db.h"
#include "data/rows.h"
#include "data/schema.h"
#include "site/office.h"
#include "sitefixture.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "web/clublist.h"
#include "web/clubwebname.h"
#include "web/exchange.h"
#include "web/site.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

// The club key page's title read by the positions the program uses: p is
// where the first "--" stands (counting from 1), the name runs to p - 6, the
// key takes p - 5 to p - 2, the region p + 2 to L - 4.
struct KeyTitle {
    // False means the title has no "--"; name, key and region then stay empty and tell nothing.
    bool hasKey = false;
    QString name, key, region;
};
// With the made-up title "ABCDE0007 --XYZ****", "--" starts at index 10, so p is 11. The name is
// left(5) = "ABCDE", the key is mid(5, 4) = "0007" and the region is mid(12, 19 - 4 - 12) = "XYZ".
// The character between key and "--" and the last four of the title are dropped without being
// looked at.
KeyTitle readKeyTitle(const QString& t)
{
    KeyTitle r;
    // The + 1 turns Qt's index from 0 into a position counted from 1, and turns the -1 for "not
    // found" into 0, which the next check catches.
    const qsizetype p = t.indexOf(QStringLiteral("--")) + 1;
    if (p <= 0)
        return r;
    r.hasKey = true;
    r.name = t.left(p - 6);
    // Position p - 5 counted from 1 is index p - 6, the same number as the length of the name, so
    // the key starts right where the name ends. The width of four is fixed, which is why the tests
    // pad keys with zeros.
    r.key = t.mid(p - 6, 4);
    r.region = t.mid(p + 1, t.size() - 4 - (p + 1));
    return r;
}

// Builds the address of the results page with an empty base, as f.url() puts the result on the
// test site. The name goes between double quotes, key and region go without; callers give the key
// already padded to four digits.
QString results(const QString& name, const QString& key, const QString& region)
{
    return web::pageAddress(QString(), QStringLiteral("/Fed/FedSonuclar.asp"),
                            {{QStringLiteral("KlAd"), u'"' + name + u'"'},
                             {QStringLiteral("DurumKey"), key},
                             {QStringLiteral("BolgeAd"), region}});
}

}  // namespace

// Each test builds its own SiteFixture, so no state passes from one test to the next. Clubs,
// persons and secrets go in before f.start(). Result copies, release files and belt changes come
// while the site runs, so the site has to notice them at a later request.
class SitePagesTest : public QObject {
    Q_OBJECT
private slots:
    // Takes one fetched page through two readers: ClubList directly, then the handler in
    // web::Exchange. Three clubs are added, so the list has four lines with its marking first
    // line.
    void clubListReadsBackWithTheProgramsReader()
    {
        test::SiteFixture f;
        const qint64 cag = f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        const qint64 dogu = f.addClub(QStringLiteral("DOĞU GENÇLİK SPOR"), QStringLiteral("ERZURUM"));
        // The characters &, < and > mean something in HTML, so this name comes back whole only if
        // the site escapes it and the reader undoes exactly that. The check on this club below
        // fails otherwise.
        f.addClub(QStringLiteral("A & B <SPOR> KULÜBÜ"), QStringLiteral("ANKARA"));
        QVERIFY(f.start());

        const test::Fetched page = test::fetchPage(f.url(web::pages::kClubList));
        QVERIFY(page.arrived);
        QCOMPARE(page.status, 200);
        web::ClubList list;
        list.setFromPage(page.text, page.title);
        QVERIFY(list.arrived());
        QCOMPARE(list.date(), QStringLiteral("21.12.2026"));
        // The federation link row is no club; the first line only marks the list.
        QCOMPARE(list.lines().size(), 4);
        QVERIFY(list.check(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR")).matches);
        QVERIFY(list.check(QStringLiteral("A & B <SPOR> KULÜBÜ"), QStringLiteral("ANKARA")).matches);
        // Name and region have to fit together: a listed name under another club's region is no
        // match, and neither is the mere beginning of a listed name.
        QVERIFY(!list.check(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("ANKARA")).matches);
        QVERIFY(!list.check(QStringLiteral("ÇAĞ SPOR"), QStringLiteral("İZMİR")).matches);
        // The number goes in without leading zeros here, unlike the four-digit key of the other
        // pages.
        QCOMPARE(list.nameOfNumber(QString::number(cag), QStringLiteral("İZMİR")), QStringLiteral("ÇAĞ SPOR KULÜBÜ"));
        QCOMPARE(list.nameOfNumber(QString::number(dogu), QStringLiteral("ERZURUM")),
                 QStringLiteral("DOĞU GENÇLİK SPOR"));
        // The number exists but belongs to a club in ERZURUM. With the wrong region the result is
        // an empty optional, not the name of that club.
        QVERIFY(!list.nameOfNumber(QString::number(dogu), QStringLiteral("İZMİR")).has_value());

        // The main window's handler on the same page: the club's own name hides the notice, another shows it.
        web::Exchange known;
        known.clubName = QStringLiteral("DOĞU GENÇLİK SPOR");
        known.region = QStringLiteral("ERZURUM");
        known.clubListPageArrived(page.text, page.title);
        // Notice and exam button go opposite ways: a matching club has no notice and may use the
        // button, a mismatch shows the notice and turns the button off.
        QVERIFY(!known.noticeShown());
        QVERIFY(known.examButtonEnabled());
        QCOMPARE(known.clubListDate(), QStringLiteral("21.12.2026"));
        web::Exchange renamed;
        // One word longer than the listed name, with the region still right, so the name by itself
        // must bring the mismatch notice.
        renamed.clubName = QStringLiteral("DOĞU GENÇLİK SPOR KULÜBÜ");
        renamed.region = QStringLiteral("ERZURUM");
        renamed.clubListPageArrived(page.text, page.title);
        QVERIFY(renamed.noticeShown());
        QCOMPARE(renamed.noticeText(), web::kNoticeNameMismatch);
        QVERIFY(!renamed.examButtonEnabled());
    }

    // The bare literals become QString cells, which is the type QFETCH asks for. They are read as
    // UTF-8, so the file has to stay in that encoding or the Turkish letters no longer fit the
    // clubs added in the test.
    void clubKeyPage_data()
    {
        QTest::addColumn<QString>("askName");
        QTest::addColumn<QString>("askRegion");
        QTest::addColumn<bool>("found");
        QTest::newRow("registered club") << "ÇAĞ SPOR KULÜBÜ"
                                         << "İZMİR" << true;
        QTest::newRow("name of another region") << "ÇAĞ SPOR KULÜBÜ"
                                                << "ANKARA" << false;
        // Differs from the registered name just by U in place of Ü, twice, so a lookup that folds
        // accents would wrongly find the club.
        QTest::newRow("name not exactly the same") << "ÇAĞ SPOR KULUBU"
                                                   << "İZMİR" << false;
        // If the & went out unencoded, the rest of the name would arrive as a second BolgeAd
        // parameter. The whole text has to reach the site as one name, which no club bears.
        QTest::newRow("quote and ampersand in the value") << "ÇAĞ\" SPOR&BolgeAd=İZMİR"
                                                          << "İZMİR" << false;
    }
    void clubKeyPage()
    {
        QFETCH(QString, askName);
        QFETCH(QString, askRegion);
        QFETCH(bool, found);
        test::SiteFixture f;
        // A second club in the same region, added first, so an answer that goes by region alone or
        // takes the first row gives the wrong key.
        f.addClub(QStringLiteral("BAŞKA KULÜP ADI"), QStringLiteral("İZMİR"));
        const qint64 key = f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        // The secret belongs to the registered club in each row, the failing ones included, so
        // there the asked name or region is what keeps the key back.
        const QString secret = f.issueSecret(key);
        QVERIFY(f.start());
        // As the program asks: the name between double quotes, the values as they are, percent-encoded.
        const test::Fetched page = test::fetchPage(
            f.url(web::pageAddress(
                QString(), web::pages::kClubKey,
                {{QStringLiteral("KlAd"), u'"' + askName + u'"'}, {QStringLiteral("BolgeAd"), askRegion}})),
            {}, test::bearer(secret));
        QVERIFY(page.arrived);
        const KeyTitle t = readKeyTitle(page.title);
        QCOMPARE(t.hasKey, found);
        if (found) {
            QCOMPARE(t.name, askName);
            QCOMPARE(t.region, askRegion);
            // Padded on the left to four digits: key 2 is expected as "0002". readKeyTitle cuts
            // exactly four characters, so an unpadded key would shift into the name.
            QCOMPARE(t.key, QString::number(key).rightJustified(4, u'0'));
        }
    }

    // Asks for the same address with the same secret before and after a result copy is put in the
    // inbox, then varies name, region and club one by one. A title starting with SONUC is the sign
    // that results were shown.
    void resultsPageOnlyWithImportedResultsOfThatClub()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        const qint64 other = f.addClub(QStringLiteral("DOĞU GENÇLİK SPOR"), QStringLiteral("ERZURUM"));
        const QByteArray own = test::bearer(f.issueSecret(key));
        const QByteArray others = test::bearer(f.issueSecret(other));
        QVERIFY(f.start());
        const QString k = QString::number(key).rightJustified(4, u'0');
        const QString name = QStringLiteral("ÇAĞ SPOR KULÜBÜ");
        const QString region = QStringLiteral("İZMİR");

        // No result copy exists yet, so this must be refused. It proves that the success further
        // down comes from the file and not from key and secret alone.
        QVERIFY(!test::fetchPage(f.url(results(name, k, region)), {}, own).title.startsWith(QLatin1String("SONUC")));

        // The import's result copy beside the package in the club's inbox folder.
        const QString folder = site::inboxFolder(f.data()) + u'/' + k + QStringLiteral("/052015");
        QVERIFY(QDir().mkpath(folder));
        {
            // The inner block ends the life of the connection, so the database is closed before
            // the site is asked to read it.
            auto fed = db::Connection::open(folder + QStringLiteral("/fed.mdb"), db::OpenMode::Create);
            db::schema::ensureClub(*fed);
            test::addPerson(*fed, {{QStringLiteral("Adi"), QStringLiteral("ELİF")},
                                   {QStringLiteral("Soyadi"), QStringLiteral("ŞAHİN")},
                                   {QStringLiteral("Vergi_Numarasi"), QStringLiteral("0001234")},
                                   {QStringLiteral("E25"), QStringLiteral("SARI KUŞAK")},
                                   {QStringLiteral("Terfi"), 2}});
            // The row with Terfi 2 above has to be listed, this one with Terfi 1 has to be left
            // out of the page.
            test::addPerson(*fed, {{QStringLiteral("Adi"), QStringLiteral("İŞLENMEMİŞ")},
                                   {QStringLiteral("Soyadi"), QStringLiteral("ADAY")},
                                   {QStringLiteral("Terfi"), 1}});
        }
        const test::Fetched page = test::fetchPage(f.url(results(name, k, region)), {}, own);
        QVERIFY(page.title.startsWith(QLatin1String("SONUC")));
        QVERIFY(page.text.contains(QStringLiteral("ELİF ŞAHİN")));
        QVERIFY(page.text.contains(QStringLiteral("0001234")));
        QVERIFY(!page.text.contains(QStringLiteral("İŞLENMEMİŞ")));

        // The key with another club's name or region shows nothing.
        const QString o = QString::number(other).rightJustified(4, u'0');
        QVERIFY(
            !test::fetchPage(f.url(results(QStringLiteral("DOĞU GENÇLİK SPOR"), k, QStringLiteral("ERZURUM"))), {}, own)
                 .title.startsWith(QLatin1String("SONUC")));
        QVERIFY(!test::fetchPage(f.url(results(name, k, QStringLiteral("ANKARA"))), {}, own)
                     .title.startsWith(QLatin1String("SONUC")));
        // Here name, key, region and secret all belong together, but the result copy lies in the
        // first club's folder. The second club must not be shown it.
        QVERIFY(!test::fetchPage(f.url(results(QStringLiteral("DOĞU GENÇLİK SPOR"), o, QStringLiteral("ERZURUM"))), {},
                                 others)
                     .title.startsWith(QLatin1String("SONUC")));
    }

    // Where a result copy lies decides whether the results page reads it: the
    // period folder and the import's staging folders in it, nothing deeper and
    // nothing a link leads to.
    void resultsPageFindsResultCopies_data()
    {
        QTest::addColumn<QString>("place");  // below the period folder; "->" makes a link to a copy outside
        QTest::addColumn<bool>("listed");
        QTest::newRow("period folder") << QStringLiteral("fed.mdb") << true;
        QTest::newRow("import's staging folder") << QStringLiteral("F200-Ab12Cd/fed.mdb") << true;
        QTest::newRow("two folders down") << QStringLiteral("F200-Ab12Cd/deeper/fed.mdb") << false;
        QTest::newRow("other name") << QStringLiteral("F200-Ab12Cd/fed2.mdb") << false;
        // A place that does not end in ".mdb" makes a link to the whole outside folder, which
        // holds a good fed.mdb. Followed, it would look just like a staging folder.
        QTest::newRow("linked folder") << QStringLiteral("->F200-link") << false;
        QTest::newRow("linked file") << QStringLiteral("F200-Ab12Cd/->fed.mdb") << false;
    }

    // Each row puts down a single copy with the same good content, so a page without results can
    // be put down to the place of the file and not to what is in it.
    void resultsPageFindsResultCopies()
    {
        QFETCH(QString, place);
        QFETCH(bool, listed);
        test::SiteFixture f;
        const QString name = QStringLiteral("ÇAĞ SPOR KULÜBÜ");
        const QString region = QStringLiteral("İZMİR");
        const qint64 key = f.addClub(name, region);
        const QString k = QString::number(key).rightJustified(4, u'0');
        const QByteArray own = test::bearer(f.issueSecret(key));
        QVERIFY(f.start());
        // The connection ends with the lambda, so the copy is closed before it is linked to or
        // read by the site.
        auto writeCopy = [](const QString& path) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            auto fed = db::Connection::open(path, db::OpenMode::Create);
            db::schema::ensureClub(*fed);
            test::addPerson(*fed, {{QStringLiteral("Adi"), QStringLiteral("ELİF")},
                                   {QStringLiteral("Soyadi"), QStringLiteral("ŞAHİN")},
                                   {QStringLiteral("Vergi_Numarasi"), QStringLiteral("0001234")},
                                   {QStringLiteral("E25"), QStringLiteral("SARI KUŞAK")},
                                   {QStringLiteral("Terfi"), 2}});
        };
        const QString period = site::inboxFolder(f.data()) + u'/' + k + QStringLiteral("/052015");
        QVERIFY(QDir().mkpath(period));
        const int arrow = place.indexOf(QStringLiteral("->"));
        if (arrow < 0) {
            writeCopy(period + u'/' + place);
        } else {
            // The link's target lies outside the data folder.
            const QString outside = f.root() + QStringLiteral("/elsewhere");
            writeCopy(outside + QStringLiteral("/fed.mdb"));
            // Takes the arrow out of the place. For "F200-Ab12Cd/->fed.mdb" the arrow is at 12, so
            // left(12) gives "F200-Ab12Cd/" and mid(14) gives "fed.mdb"; for "->F200-link" the
            // left part is empty.
            const QString link = period + u'/' + place.left(arrow) + place.mid(arrow + 2);
            QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
            const bool file = place.endsWith(QStringLiteral(".mdb"));
            QVERIFY(QFile::link(file ? outside + QStringLiteral("/fed.mdb") : outside, link));
        }
        const test::Fetched page = test::fetchPage(f.url(results(name, k, region)), {}, own);
        QVERIFY(page.arrived);
        // Title and text are both tied to the row's flag, so a refused page must not carry the
        // person's name either.
        QCOMPARE(page.title.startsWith(QLatin1String("SONUC")), listed);
        QCOMPARE(page.text.contains(QStringLiteral("ELİF ŞAHİN")), listed);
    }

    // Follows the way of the records: the page's title names stamp, key and file size, the key
    // leads to the file, and the file is opened as a database. Then the same is asked with nothing
    // changed and once more after a belt change.
    void recordsPageAndFile()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"), QStringLiteral("7Q"));
        const qint64 other = f.addClub(QStringLiteral("DOĞU GENÇLİK SPOR"), QStringLiteral("ERZURUM"));
        f.addPerson(key, QStringLiteral("ALİ"), QStringLiteral("YILMAZ"), QStringLiteral("SARI KUŞAK"),
                    QStringLiteral("0000042"));
        const qint64 elif = f.addPerson(key, QStringLiteral("ELİF"), QStringLiteral("ŞAHİN"),
                                        QStringLiteral("MAVİ KUŞAK"), QStringLiteral("0000043"));
        // A person of another club, who must not get into the file; the count of two rows below
        // would show it.
        f.addPerson(other, QStringLiteral("BAŞKA"), QStringLiteral("KULÜPTEN"), QStringLiteral("BEYAZ KUŞAK"),
                    QStringLiteral("0000044"));
        // Marked in the office's person list: the mark is the office's own.
        db::updateRow(f.office(), QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key"), elif,
                      {{QStringLiteral("Klup_Yetkilisi"), QStringLiteral("ş")}});
        const QString secret = f.issueSecret(key);
        QVERIFY(f.start());

        // The page's name follows the club web name rule, access code woven in.
        const QString webName =
            web::clubWebName(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"), QStringLiteral("7Q"));
        const test::Fetched page = test::fetchPage(f.url(web::pages::records(webName)), {}, test::bearer(secret));
        QVERIFY(page.arrived);
        const QString t = page.title;
        // The title is "KODX" (4 characters), the stamp (14), the key (4) and then the file size,
        // so the size starts at index 22. A title of 22 characters or fewer would have no size.
        QVERIFY2(t.size() > 22 && t.startsWith(QLatin1String("KODX")), qPrintable(t));
        const QString stamp = t.mid(4, 14);
        const QString fedKey = t.mid(18, 4);
        // toLongLong gives 0 for text that is no number, so the flag is needed to tell a broken
        // title from a size.
        bool sizeOk = false;
        const qint64 size = t.mid(22).toLongLong(&sizeOk);
        QVERIFY(sizeOk);
        QCOMPARE(fedKey, QString::number(key).rightJustified(4, u'0'));

        const QByteArray file =
            test::download(f.url(QStringLiteral("/db/Fed") + fedKey + QStringLiteral(".ZIP")), nullptr, secret);
        QCOMPARE(qint64(file.size()), size);
        QTemporaryDir dir;
        // The download is called .ZIP in its address, but its bytes are a database as they stand,
        // so they are written out and opened without unpacking.
        const QString copy = dir.filePath(QStringLiteral("PLTF.MDB"));
        {
            // The block closes the file, which writes out what is still buffered, before the
            // database is opened from the same path.
            QFile out(copy);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        {
            // This connection has to be gone before the new file is written over the same path
            // further down, hence the block.
            auto c = db::Connection::open(copy, db::OpenMode::ReadOnly);
            const db::Rows rows = c->rows(QStringLiteral(
                "select Adi, Soyadi, Vergi_Numarasi, E25, Terfi, Klup_Yetkilisi from C_MUSTERI order by Adi"));
            QCOMPARE(rows.size(), 2);
            QCOMPARE(db::text(rows[0], QStringLiteral("Adi")), QStringLiteral("ALİ"));
            QCOMPARE(db::text(rows[0], QStringLiteral("Vergi_Numarasi")), QStringLiteral("0000042"));
            QCOMPARE(db::text(rows[1], QStringLiteral("E25")), QStringLiteral("MAVİ KUŞAK"));
            for (const QSqlRecord& r : rows) {
                QCOMPARE(db::integer(r, QStringLiteral("Terfi")), 2);
                // Neither the office's mark nor an "o" a club would show as the second title.
                QCOMPARE(db::text(r, QStringLiteral("Klup_Yetkilisi")), QString());
            }
        }

        // Asked again with nothing changed: the same stamp, the same file.
        QCOMPARE(test::fetchPage(f.url(web::pages::records(webName)), {}, test::bearer(secret)).title, t);
        QCOMPARE(test::download(f.url(QStringLiteral("/db/Fed") + fedKey + QStringLiteral(".ZIP")), nullptr, secret),
                 file);

        // The office promotes a person: a new stamp, and the file carries the new belt.
        db::updateRow(f.office(), QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key"), elif,
                      {{QStringLiteral("E25"), QStringLiteral("TURUNCU KUŞAK")}});
        // The page is asked anew before the second download, because t2 holds the size that
        // download is measured against.
        const QString t2 = test::fetchPage(f.url(web::pages::records(webName)), {}, test::bearer(secret)).title;
        QVERIFY(t2.startsWith(QLatin1String("KODX")));
        QVERIFY(t2.mid(4, 14) != stamp);
        const QByteArray file2 =
            test::download(f.url(QStringLiteral("/db/Fed") + fedKey + QStringLiteral(".ZIP")), nullptr, secret);
        QCOMPARE(qint64(file2.size()), t2.mid(22).toLongLong());
        {
            QFile out(copy);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(file2);
        }
        // Declared after the temporary folder, so it is destroyed first and the database is closed
        // when the folder is removed.
        auto c = db::Connection::open(copy, db::OpenMode::ReadOnly);
        QCOMPARE(
            c->scalar(QStringLiteral("select E25 from C_MUSTERI where Adi = ?"), {QStringLiteral("ELİF")}).toString(),
            QStringLiteral("TURUNCU KUŞAK"));
    }

    // With the registry unchanged the made file is handed out again without a person read; a change of a
    // person (of any club: the registry tells no more) reads the club's persons once more.
    void recordsFileReusedUntilTheRegistryChanges()
    {
        test::SiteFixture f(true);
        const qint64 key = f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        const qint64 ali = f.addPerson(key, QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                       QStringLiteral("SARI KUŞAK"), QStringLiteral("0000042"));
        const QByteArray auth = test::bearer(f.issueSecret(key));
        // Written an hour ago, as a registry is between the office's sessions.
        const auto setOld = [&] {
            // A server's registry has no file time; its log tells a change.
            if (test::serverRun())
                return;
            QFile file(f.officePath());
            // ReadWrite matters: setFileTime needs an open file, and WriteOnly alone would cut the
            // registry to nothing.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        };
        setOld();
        QVERIFY(f.start());
        const QString page = web::pages::records(
            web::clubWebName(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"), QString()));
        const QString t = test::fetchPage(f.url(page), {}, auth).title;
        QVERIFY(t.startsWith(QLatin1String("KODX")));
        // The mark to compare with: the first page has to read persons at least once, while the
        // three pages and the download that follow must leave the counter where it is.
        const int reads = f.server().records().personReads();
        QVERIFY(reads >= 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(test::fetchPage(f.url(page), {}, auth).title, t);
        // "Authorization: Bearer " is 22 characters long, so mid(22) leaves the secret itself,
        // which download() takes in place of a header; trimmed() drops white space around it.
        QVERIFY(!test::download(f.url(QStringLiteral("/db/Fed") + t.mid(18, 4) + QStringLiteral(".ZIP")), nullptr,
                                auth.mid(22).trimmed())
                     .isEmpty());
        QCOMPARE(f.server().records().personReads(), reads);

        db::updateRow(f.office(), QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key"), ali,
                      {{QStringLiteral("E25"), QStringLiteral("TURUNCU KUŞAK")}});
        const QString t2 = test::fetchPage(f.url(page), {}, auth).title;
        QVERIFY(t2.startsWith(QLatin1String("KODX")));
        QVERIFY(t2.mid(4, 14) != t.mid(4, 14));
        // Asks for more reads, not for an exact number, so the site is free in how many reads one
        // new file takes.
        QVERIFY(f.server().records().personReads() > reads);
        // Even with the time set back, the registry's own change counter tells the next change.
        setOld();
        const int before = f.server().records().personReads();
        QCOMPARE(test::fetchPage(f.url(page), {}, auth).title, t2);
        db::updateRow(f.office(), QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key"), ali,
                      {{QStringLiteral("E25"), QStringLiteral("YEŞİL KUŞAK")}});
        // Comes after the update and before the request; the other way round the write would leave
        // a fresh file time and the change counter would not be put to the test.
        setOld();
        const QString t3 = test::fetchPage(f.url(page), {}, auth).title;
        QVERIFY(t3.mid(4, 14) != t2.mid(4, 14));
        QVERIFY(f.server().records().personReads() > before);
    }

    void recordsPageOfUnknownOrAmbiguousName_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("no club of that name") << web::pages::records(QStringLiteral("YOK_BOYLE_KULUP"));
        // Without its access code the name is not the club's page.
        QTest::newRow("access code left out") << web::pages::records(
            web::clubWebName(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"), QString()));
    }
    void recordsPageOfUnknownOrAmbiguousName()
    {
        QFETCH(QString, page);
        test::SiteFixture f;
        f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"), QStringLiteral("7Q"));
        QVERIFY(f.start());
        const test::Fetched p = test::fetchPage(f.url(page));
        // A page must arrive for an unknown name too; the refusal is told by the missing KODX in
        // its title, not by a failed request.
        QVERIFY(p.arrived);
        QVERIFY(!p.title.startsWith(QLatin1String("KODX")));
    }

    // First asks with no release in place, then fills the folder while the site runs. The title
    // must turn into KODX with the size of zep.exe, and each file must come back byte for byte.
    void updatePageAndRelease()
    {
        test::SiteFixture f;
        QVERIFY(f.start());
        QVERIFY(!test::fetchPage(f.url(web::pages::kUpdate)).title.startsWith(QLatin1String("KODX")));

        const QDir release(site::releaseFolder(f.data()));
        QVERIFY(QDir().mkpath(release.path()));
        QByteArray program(300000, '\0');
        // Gives a repeating pattern of 251 different values, starting 0, 131, 11 (262 - 251). With
        // zero bytes and values above 127 in it, a download treated as text would not come back
        // the same.
        for (int i = 0; i < program.size(); ++i)
            program[i] = char((i * 131) % 251);
        const QByteArray signature(64, 'S');
        const QByteArray animation("RIFF....AVI ");
        const QList<std::pair<QString, QByteArray>> files = {{QStringLiteral("zep.exe"), program},
                                                             {QStringLiteral("zep.exe.sig"), signature},
                                                             {QStringLiteral("zep.exe.manifest"), "ZEP-RELEASE 1\n"},
                                                             {QStringLiteral("zep.exe.manifest.sig"), signature},
                                                             {QStringLiteral("copy.zip"), animation}};
        for (const auto& [name, bytes] : files) {
            QFile out(release.filePath(name));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        QCOMPARE(test::fetchPage(f.url(web::pages::kUpdate)).title, QStringLiteral("KODX300000"));
        for (const auto& [name, bytes] : files) {
            int status = 0;
            // The download has to run before the status is compared, as it fills it in. The start
            // value 0 cannot pass for a 200.
            QCOMPARE(test::download(f.url(QStringLiteral("/destek/") + name), &status), bytes);
            QCOMPARE(status, 200);
        }
    }
};

ZEP_TEST_BOTH(SitePagesTest)

#include "tst_pages.moc"

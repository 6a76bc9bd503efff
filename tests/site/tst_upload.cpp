// The exam package upload as the exam screen sends it, and every way it is refused.
#include "data/archive.h"
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "site/multipart.h"
#include "sitefixture.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "web/pageview.h"
#include "web/site.h"

#include <zip.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

// Begins with many dashes itself, and a delimiter line puts two more in front. Content that holds
// a run of dashes therefore looks like the start of a delimiter, which the parser rows make use
// of.
const QByteArray kBoundary = QByteArrayLiteral("---------------------------123456789");
const QString kClub = QStringLiteral("ÇAĞ SPOR KULÜBÜ");
const QString kRegion = QStringLiteral("İZMİR");

using test::uploadBody;

// Without a secret the result still ends in CRLF, so a caller can append the bearer header later,
// as refused() does.
QByteArray uploadHeaders(const QString& secret = {})
{
    return "Content-Type: multipart/form-data; boundary=" + kBoundary + "\r\n" +
           (secret.isEmpty() ? QByteArray() : test::bearer(secret));
}

// The empty base address leaves a path without a host, so the same path can be sent to either of
// two sites.
QString uploadPath(const QString& club, const QString& region, const QString& period)
{
    return web::pageAddress(QString(), web::pages::kUpload,
                            {{QStringLiteral("kod"), QStringLiteral("1")},
                             {QStringLiteral("klp"), club},
                             {QStringLiteral("blg"), region},
                             {QStringLiteral("donem"), period}});
}

// The candidate count is also the simple way to get packages with different bytes for the same
// club and period.
QByteArray examPackage(const QString& club = kClub, const QString& region = kRegion, int candidates = 2)
{
    return test::examPackage(club, region, candidates);
}

// An archive with entries of any names, written with libzip as it stands (the
// project's archiver would refuse to write such names).
QByteArray rawZip(const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    // The folder is removed when the function returns, so the archive is read back into memory
    // before that.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("raw.zip")));
    int err = 0;
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return {};
    // libzip does not copy a buffer source and reads it at zip_close, so the bytes must live until
    // then. The list may move its elements as it grows, but each array's heap data stays where it
    // is and the pointers hold.
    QList<QByteArray> keep;
    for (const auto& [name, data] : entries) {
        keep.append(data);
        // The last argument, 0, leaves the buffer's ownership with keep: libzip must not free it.
        zip_source_t* s = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        // libzip refuses a second entry of exactly the same name, so a pair meant to clash has to
        // differ in letter case, as BG200.mdb and bg200.MDB do.
        zip_file_add(z, name.constData(), s, ZIP_FL_ENC_UTF_8);
    }
    // The archive is written here. Reading the file any earlier would find no entries.
    zip_close(z);
    return test::readAll(QString::fromLocal8Bit(path));
}

}  // namespace

// Each test that needs a site builds its own fixture, so inbox contents and registered clubs do
// not carry over from one data row to the next. The parser test calls the parser directly and
// needs no server.
class SiteUploadTest : public QObject {
    Q_OBJECT
private slots:
    void packageArrivesInTheInbox()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        const QString secret = f.issueSecret(key);
        QVERIFY(f.start());
        // Taken before the first upload and compared at the end, to show that keeping packages
        // changes nothing outside the data folder.
        const QStringList outside = f.outsideData();
        const QByteArray package = examPackage();
        QVERIFY(!package.isEmpty());

        // Sent through the program's own page view, as the exam screen sends it.
        const test::Fetched answer = test::fetchPage(f.url(uploadPath(kClub, kRegion, QStringLiteral("122026"))),
                                                     uploadBody(package), uploadHeaders(secret));
        QVERIFY(answer.arrived);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.title, QStringLiteral("ALINDI"));
        QVERIFY(answer.text.contains(QStringLiteral("Aday sayısı : 2")));
        QVERIFY(answer.text.contains(QStringLiteral("İmtihan tarihi : 20.05.2015")));
        QVERIFY(answer.text.contains(QStringLiteral("Fotoğraf sayısı : 1")));
        // The inbox names a club's folder by its key, padded to four digits: key 7 gives 0007, and
        // its package lands in 0007/122026/F200.zip.
        const QString k = QString::number(key).rightJustified(4, u'0');
        QCOMPARE(f.inboxFiles(), QStringList{k + QStringLiteral("/122026/F200.zip")});
        // Compared byte for byte: the site must store the package as sent, not repacked.
        QCOMPARE(test::readAll(site::inboxFolder(f.data()) + u'/' + k + QStringLiteral("/122026/F200.zip")), package);

        // A second package of the same period keeps the first.
        const QByteArray again = examPackage(kClub, kRegion, 3);
        // Same club, period and file name but other content, so the name is already taken when
        // this package arrives.
        QCOMPARE(test::fetchPage(f.url(uploadPath(kClub, kRegion, QStringLiteral("122026"))), uploadBody(again),
                                 uploadHeaders(secret))
                     .title,
                 QStringLiteral("ALINDI"));
        // The later package gets the suffix _2. Overwriting would lose the earlier one, and the
        // check after this shows that its bytes are unchanged.
        QCOMPARE(f.inboxFiles(),
                 (QStringList{k + QStringLiteral("/122026/F200.zip"), k + QStringLiteral("/122026/F200_2.zip")}));
        QCOMPARE(test::readAll(site::inboxFolder(f.data()) + u'/' + k + QStringLiteral("/122026/F200.zip")), package);
        QCOMPARE(f.outsideData(), outside);
    }

    // Two sites on one data folder, as behind one proxy: the second's start leaves the first's working files
    // alone, and packages sent to both at once are both kept under names of their own.
    void twoSitesOnOneDataFolder()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        const QString secret = f.issueSecret(key);
        QVERIFY(f.start());
        // The second site shares the fixture's database, data folder and clock. The clock is
        // passed by pointer, so the fixture has to outlive the second site; declared first, it is
        // destroyed last.
        site::SiteOptions o;
        o.officeDb = f.officePath();
        o.dataFolder = f.data();
        o.clock = &f.clock;
        const QString first = QDir(site::inboxFolder(f.data())).filePath(QStringLiteral(".partial"));
        // A running site has a working folder of its own under .partial. Its name is remembered
        // here, because a count alone would not show whose folder survived the second start.
        const QStringList before = QDir(first).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(before.size(), 1);
        site::SiteServer second(o);
        // Port 0 lets the system pick a free port; a returned 0 means the start failed.
        const quint16 port2 = second.start(QHostAddress::LocalHost, 0);
        QVERIFY(port2 != 0);
        // The first site's working folder is still there beside the second's.
        QVERIFY(QDir(first).entryList(QDir::Dirs | QDir::NoDotAndDotDot).contains(before.first()));

        const QByteArray a = examPackage(kClub, kRegion, 2), b = examPackage(kClub, kRegion, 3);
        const QString path = uploadPath(kClub, kRegion, QStringLiteral("122026"));
        // Two page views are used so that both uploads are under way before either is waited for.
        // The spies are connected before navigate(), so no completion signal can be missed.
        web::PageView one, two;
        QSignalSpy doneOne(&one, &web::PageView::navigationComplete), doneTwo(&two, &web::PageView::navigationComplete);
        one.navigate(f.url(path), web::kUploadFlags, uploadBody(a), uploadHeaders(secret));
        two.navigate(QStringLiteral("http://127.0.0.1:%1").arg(port2) + path, web::kUploadFlags, uploadBody(b),
                     uploadHeaders(secret));
        // Waiting runs the event loop, which both the page views and the sites need to make
        // progress.
        QTRY_VERIFY_WITH_TIMEOUT(doneOne.size() == 1 && doneTwo.size() == 1, 30000);
        QCOMPARE(one.title(), QStringLiteral("ALINDI"));
        QCOMPARE(two.title(), QStringLiteral("ALINDI"));
        const QString k = QString::number(key).rightJustified(4, u'0');
        QCOMPARE(f.inboxFiles(),
                 (QStringList{k + QStringLiteral("/122026/F200.zip"), k + QStringLiteral("/122026/F200_2.zip")}));
        const QString folder = site::inboxFolder(f.data()) + u'/' + k + QStringLiteral("/122026/");
        // Compared as sets, since either upload may finish first and take the plain name. What
        // must hold is that both packages are there whole.
        QCOMPARE(QSet<QByteArray>({test::readAll(folder + QStringLiteral("F200.zip")),
                                   test::readAll(folder + QStringLiteral("F200_2.zip"))}),
                 QSet<QByteArray>({a, b}));
    }

    void uploadCapIsExact_data()
    {
        QTest::addColumn<qint64>("slack");  // cap minus body size
        QTest::addColumn<bool>("kept");
        QTest::newRow("body of exactly the cap") << qint64(0) << true;
        // The cap is the body size plus the slack. For a body of 5000 bytes, slack 0 gives a cap
        // of 5000 and the upload is kept, while slack -1 gives 4999 and it is refused.
        QTest::newRow("one byte over the cap") << qint64(-1) << false;
    }
    // The cap counts the whole request body, with the multipart delimiters and headers, and not
    // the package alone. The body is therefore built first and the limit derived from its size.
    void uploadCapIsExact()
    {
        QFETCH(qint64, slack);
        QFETCH(bool, kept);
        const QByteArray body = uploadBody(examPackage());
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        site::SiteOptions o;
        o.maxUploadBytes = body.size() + slack;
        QVERIFY(f.start(o));
        const test::Fetched answer =
            test::fetchPage(f.url(uploadPath(kClub, kRegion, QStringLiteral("122026"))), body, uploadHeaders(secret));
        QVERIFY(answer.arrived);
        // 413 is the HTTP status for a body that is too large.
        QCOMPARE(answer.status, kept ? 200 : 413);
        QCOMPARE(f.inboxFiles().size(), kept ? 1 : 0);
        // A refused upload must not stop the site from answering the next request.
        QCOMPARE(test::fetchPage(f.url(web::pages::kClubList)).status, 200);
    }

    // Lays out files as a stopped run could have left them, then starts the site. Unfinished work
    // must go, while received packages and finished record files must stay.
    void leftoversOfAStoppedRunGoAtStart()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        const QString k = QString::number(key).rightJustified(4, u'0');
        const QString inbox = site::inboxFolder(f.data());
        const QString records = site::recordsFolder(f.data());
        // The site has not started yet, so the folders are made by hand.
        QVERIFY(QDir().mkpath(inbox + QStringLiteral("/.partial")));
        QVERIFY(QDir().mkpath(inbox + u'/' + k + QStringLiteral("/122026")));
        QVERIFY(QDir().mkpath(records));
        // The checks below go by index: 0 and 2 are unfinished files, 1 and 3 are finished ones.
        // In the records folder the mark is the .partial- prefix of the file name, in the inbox it
        // is the .partial folder.
        const QStringList files = {inbox + QStringLiteral("/.partial/half.zip"),
                                   inbox + u'/' + k + QStringLiteral("/122026/F200.zip"),
                                   records + QStringLiteral("/.partial-half.db"),
                                   records + QStringLiteral("/Fed") + k + QStringLiteral(".ZIP")};
        for (const QString& path : files) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // One byte is enough. The finished files are no valid archives either, and must still
            // survive the start.
            out.write("x");
        }
        QVERIFY(f.start());
        QVERIFY(!QFile::exists(files[0]));
        QVERIFY(QFile::exists(files[1]));
        QVERIFY(!QFile::exists(files[2]));
        QVERIFY(QFile::exists(files[3]));
    }

    // Every row starts from a valid upload and changes one thing: the club, region, period, body
    // or headers. The refusal can then be put down to that change, and the last column holds the
    // words that must name it.
    void refused_data()
    {
        QTest::addColumn<QString>("club");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QString>("why");  // what the answer page says

        const QByteArray good = examPackage();
        const QByteArray body = uploadBody(good);
        // Left without a secret, because the secret does not exist until refused() has set up its
        // own fixture and club.
        const QByteArray h = uploadHeaders();
        const QString p = QStringLiteral("122026");
        QTest::newRow("club not registered")
            << QStringLiteral("BİLİNMEYEN KULÜP") << kRegion << p << body << h << QStringLiteral("kayıtlı değildir");
        // The club name is registered, but under another region: name and region must match
        // together.
        QTest::newRow("club of another region")
            << kClub << QStringLiteral("ANKARA") << p << body << h << QStringLiteral("kayıtlı değildir");
        // The period is two digits of month followed by the year, so 132015 asks for month 13.
        QTest::newRow("month 13") << kClub << kRegion << QStringLiteral("132015") << body << h
                                  << QStringLiteral("Dönem");
        // The period becomes a folder name in the inbox, so anything that is not a month and year
        // must be refused before a path is built from it.
        QTest::newRow("period climbing out")
            << kClub << kRegion << QStringLiteral("../../x") << body << h << QStringLiteral("Dönem");
        QTest::newRow("club name climbing out")
            << QStringLiteral("../../..") << kRegion << p << body << h << QStringLiteral("kayıtlı değildir");
        QTest::newRow("not multipart") << kClub << kRegion << p << body
                                       << QByteArray("Content-Type: application/octet-stream\r\n")
                                       << QStringLiteral("multipart/form-data değil");
        QTest::newRow("other boundary") << kClub << kRegion << p << body
                                        << QByteArray("Content-Type: multipart/form-data; boundary=xyz\r\n")
                                        << QStringLiteral("sınırla başlamıyor");
        // Cutting the first two bytes leaves a body that no longer starts with the full delimiter.
        QTest::newRow("no opening delimiter")
            << kClub << kRegion << p << body.mid(2) << h << QStringLiteral("sınırla başlamıyor");
        // Ten bytes are more than the closing dashes and line end take up, so the cut reaches into
        // the last boundary itself.
        QTest::newRow("no close delimiter")
            << kClub << kRegion << p << body.left(body.size() - 10) << h << QStringLiteral("sınırla kapanmıyor");
        QTest::newRow("data after the close delimiter")
            << kClub << kRegion << p << body + "MORE" << h << QStringLiteral("kapanış sınırından sonra");
        QTest::newRow("part without Content-Disposition")
            << kClub << kRegion << p
            << QByteArray("--" + kBoundary + "\r\nContent-Type: text/html\r\n\r\n" + good + "\r\n--" + kBoundary +
                          "--\r\n")
            << h << QStringLiteral("Content-Disposition yok");
        // The body ends after a header line, with no blank line to close the headers and no
        // content.
        QTest::newRow("header lines never end")
            << kClub << kRegion << p
            << QByteArray("--" + kBoundary +
                          "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"F200.zip\"\r\n")
            << h << QStringLiteral("başlık satırları bitmiyor");
        QTest::newRow("two parts") << kClub << kRegion << p
                                   << QByteArray("--" + kBoundary +
                                                 "\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n1\r\n" +
                                                 body.mid(2))
                                   << h << QStringLiteral("tek bir paket dosyası");
        // The field name looks like a package name, but without a filename parameter the part does
        // not count as a file.
        QTest::newRow("plain field, no file")
            << kClub << kRegion << p
            << QByteArray("--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"F200.zip\"\r\n\r\n" + good +
                          "\r\n--" + kBoundary + "--\r\n")
            << h << QStringLiteral("tek bir paket dosyası");
        QTest::newRow("file name climbing out") << kClub << kRegion << p << uploadBody(good, "../../F200.zip/../x") << h
                                                << QStringLiteral("imtihan paketi adı değil");
        // Starts with the two letters a ZIP file starts with, so a look at the first bytes alone
        // would not refuse it.
        QTest::newRow("not an archive") << kClub << kRegion << p << uploadBody("PK but not really a zip file") << h
                                        << QStringLiteral("ZIP");
        // The first entry has a proper package database name, so the refusal must come from the
        // entry name that climbs out.
        QTest::newRow("archive entry climbing out")
            << kClub << kRegion << p << uploadBody(rawZip({{"BG200.mdb", "x"}, {"../../evil.txt", "evil"}})) << h
            << QStringLiteral("üst klasöre");
        QTest::newRow("archive entry with an absolute name")
            << kClub << kRegion << p << uploadBody(rawZip({{"BG200.mdb", "x"}, {"/tmp/evil.txt", "evil"}})) << h
            << QStringLiteral("mutlak yol");
        // Names that differ in letter case alone count as the same entry, since on a file system
        // that ignores case one would overwrite the other.
        QTest::newRow("archive with the same entry twice")
            << kClub << kRegion << p << uploadBody(rawZip({{"BG200.mdb", "x"}, {"bg200.MDB", "y"}})) << h
            << QStringLiteral("aynı adlı");
        QTest::newRow("archive without a package database")
            << kClub << kRegion << p << uploadBody(rawZip({{"R5.jpg", "photo"}})) << h
            << QStringLiteral("imtihan veritabanı");
        // The name is right and the content is not, so the database has to be opened and not just
        // found.
        QTest::newRow("package database that is no database")
            << kClub << kRegion << p << uploadBody(rawZip({{"BG200.mdb", "not a database"}})) << h
            << QStringLiteral("veritabanı kabul edilmedi");
        // The club in the address is registered and the secret is valid. What differs is the club
        // written inside the package.
        QTest::newRow("package of another club")
            << kClub << kRegion << p << uploadBody(examPackage(QStringLiteral("BAŞKA KULÜP ADI"), kRegion)) << h
            << QStringLiteral("gönderen kulüp değil");
        QTest::newRow("package without candidates")
            << kClub << kRegion << p << uploadBody(examPackage(kClub, kRegion, 0)) << h << QStringLiteral("adayı yok");
    }
    void refused()
    {
        QFETCH(QString, club);
        QFETCH(QString, region);
        QFETCH(QString, period);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, headers);
        QFETCH(QString, why);
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        QVERIFY(f.start());
        const QStringList outside = f.outsideData();

        // The secret is valid and belongs to the registered club in all rows, even where the row
        // names another club, so a missing secret is not what causes the refusal.
        const test::Fetched answer =
            test::fetchPage(f.url(uploadPath(club, region, period)), body, headers + test::bearer(secret));
        QVERIFY(answer.arrived);
        // The exact status is left open, as the rows fail for different reasons; any error status
        // will do.
        QVERIFY2(answer.status >= 400, qPrintable(QString::number(answer.status)));
        QCOMPARE(answer.title, QStringLiteral("HATA"));
        QVERIFY(answer.text.contains(QStringLiteral("alınmadı")));
        // Without this check a row could pass because the upload was refused for some other
        // reason.
        QVERIFY2(answer.text.contains(why), qPrintable(answer.text));
        // Nothing kept, no working file left, nothing outside the data folder touched.
        QCOMPARE(f.inboxFiles(), QStringList());
        QCOMPARE(f.outsideData(), outside);
        // And the site goes on answering.
        QCOMPARE(test::fetchPage(f.url(web::pages::kClubList)).status, 200);
    }

    // Rows that must fail carry an empty content, which the test does not look at.
    void multipartParser_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("content");
        const QByteArray b = "--" + kBoundary;
        // Ends after one header line, so a row can add further headers or the blank line that
        // starts the content.
        const QByteArray cd = "Content-Disposition: form-data; name=\"F\"; filename=\"F.zip\"\r\n";
        // One zero byte after the final line end is accepted; the row with two of them is refused.
        QTest::newRow("as the program sends it")
            << b + "\r\n" + cd + "Content-Type: text/html\r\n\r\nDATA\r\n" + b + "--\r\n" + QByteArray(1, '\0') << true
            << QByteArray("DATA");
        QTest::newRow("no epilogue") << b + "\r\n" + cd + "\r\nDATA\r\n" + b + "--" << true << QByteArray("DATA");
        // The content holds a line end with two dashes and then the first ten characters of the
        // delimiter. The parser must match the delimiter whole, and the CRLF right before it is
        // not part of the content.
        QTest::newRow("content holding CRLF and dashes")
            << b + "\r\n" + cd + "\r\nA\r\n--B\r\n" + b.left(10) + "\r\n" + b + "--\r\n"
            << true << QByteArray("A\r\n--B\r\n" + b.left(10));
        QTest::newRow("bare LF in the header lines")
            << b + "\r\n" + "Content-Disposition: form-data; name=\"F\"\n\r\nX\r\n" + b + "--\r\n"
            << false << QByteArray();
        QTest::newRow("two zero bytes after")
            << b + "\r\n" + cd + "\r\nDATA\r\n" + b + "--\r\n" + QByteArray(2, '\0') << false << QByteArray();
        QTest::newRow("empty field name")
            << b + "\r\nContent-Disposition: form-data; name=\"\"\r\n\r\nX\r\n" + b + "--" << false << QByteArray();
        // After a delimiter there must be a line end or two closing dashes; XX is neither.
        QTest::newRow("delimiter glued to junk")
            << b + "\r\n" + cd + "\r\nDATA\r\n" + b + "XX" << false << QByteArray();
        // A part that declares a transfer encoding is refused, and its encoded text is not passed
        // on as if it were the content.
        QTest::newRow("encoded content") << b + "\r\n" + cd + "Content-Transfer-Encoding: base64\r\n\r\nREFUQQ==\r\n" +
                                                b + "--"
                                         << false << QByteArray();
    }
    void multipartParser()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QByteArray, content);
        const site::FormData d =
            site::parseFormData(body, site::boundaryOf("multipart/form-data; boundary=" + kBoundary));
        QCOMPARE(bool(d), ok);
        // A refused body may have no parts, so the first part is read after success alone.
        if (ok) {
            QCOMPARE(d.parts.size(), 1);
            // A part is an offset and a length into the body, not a copy, so the body must be kept
            // as long as the parts are used. For the content DATA the length is 4.
            QCOMPARE(body.mid(d.parts[0].offset, d.parts[0].length), content);
        }
    }
};

ZEP_TEST_BOTH(SiteUploadTest)

#include "tst_upload.moc"

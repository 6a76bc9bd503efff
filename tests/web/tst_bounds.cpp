// The program's own bounds on what the site sends: records files, downloads
// and pages are cut off at a fixed cap whatever the site announces, and a page
// that never comes ends the navigation.
#include "exchangesupport.h"
#include "loopback.h"
#include "support/fixture.h"
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/download.h"
#include "web/exchange.h"
#include "web/pageview.h"
#include "web/records.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

const QString kStamp = QStringLiteral("20261221103000");
const QString kKey = QStringLiteral("0815");
const QString kFilePath = QStringLiteral("/db/Fed0815.ZIP");
constexpr qint64 kMiB = 1024 * 1024;

// The size text starts after 22 characters: 4 of KODX, 14 of the stamp and 4 of the key. A size of
// 262144 thus gives a title of 28.
QString recordsTitle(const QString& size)
{
    return QStringLiteral("KODX") + kStamp + kKey + size;
}

// A club and its records page handler, talking to the given site.
struct Club {
    // The handler is built from the three members above it, and members are initialised in the
    // order they are declared, so it has to stay last.
    test::ProgramFolder pf;
    test::RecordingSurface surface;
    web::Exchange ex;
    web::RecordsExchange records{pf.context(), ex, surface};

    explicit Club(const QString& site)
    {
        pf.installSettings().setValue(QStringLiteral("site/049"), site);
        pf.createClubDatabase();
        pf.club().exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = 'ESKI' WHERE Durum_Key = 1"));
        ex.timing = {0, 2000, 20000};
    }
    QString recordsFile() const { return pf.programFile(QStringLiteral("PLTF.MDB")); }
    QString folder() const { return pf.drive(u'C') + QStringLiteral("/CO/TRN_PROG"); }
};

// A page of exactly size bytes with that title.
QByteArray pageOfSize(const QString& title, qint64 size)
{
    // Filler is what the head and the end leave of the size. With the title KODX12345 they take 49
    // and 14 bytes, so a page of 65536 bytes gets 65473 of it; a size below those 63 cannot be
    // met.
    QByteArray page = "<html><head><title>" + title.toUtf8() + "</title></head><body>";
    const QByteArray end = "</body></html>";
    page += QByteArray(size - page.size() - end.size(), 'y');
    page += end;
    return page;
}

}  // namespace

// Bounds on the way to the disk. The server's count shows when the program hung up, and the folder
// watch shows that the surplus was not written first and removed later.
class DownloadBoundsTest : public QObject {
    Q_OBJECT
private slots:
    void recordsFileAtTheCap_data()
    {
        // The cap is given as a distance from the file's size, since that size is known only once
        // the database has been written.
        QTest::addColumn<qint64>("capBelowFile");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("file as large as the cap") << qint64(0) << true;
        QTest::newRow("file one byte over the cap") << qint64(1) << false;
    }
    void recordsFileAtTheCap()
    {
        QFETCH(qint64, capBelowFile);
        QFETCH(bool, fetched);
        test::HttpServer site;
        QVERIFY(site.start());
        Club c(site.base());
        // The club's person has no registry number, so S1 appearing there later shows that the
        // merge ran.
        test::addPerson(c.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                      {QStringLiteral("Soyadi"), QStringLiteral("VELİ")}});
        const QByteArray file = test::recordsFileBytes(c.pf.drive(u'D'), {test::fedRow("ALİ", "VELİ", 2, "S1")});
        test::HttpServer::Response r;
        r.contentType = "application/octet-stream";
        r.body = file;
        site.setResponse(kFilePath, r);
        // With 0 the cap equals the announced size and the file is fetched; with 1 the same file
        // is one byte too long, and the title alone settles it.
        c.ex.caps.recordsFile = file.size() - capBelowFile;

        // The call returns only when download and merge are over, which is why everything below is
        // checked at once without waiting.
        c.records.pageArrived(recordsTitle(QString::number(file.size())));

        using namespace web::texts;
        QCOMPARE(c.pf.prompts().texts(), fetched ? (QStringList{kRecordsAnnounce, kRecordsReceived, kMergeDone})
                                                 : (QStringList{kRecordsAnnounce, kRecordsMissing}));
        // Over the cap the file is not even asked for.
        QCOMPARE(site.requestsFor(kFilePath).size(), fetched ? 1 : 0);
        QCOMPARE(QFile::exists(c.recordsFile()), fetched);
        QCOMPARE(c.pf.club().scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI")).toString(),
                 fetched ? QStringLiteral("S1") : QString());
        QVERIFY(!c.surface.animating);
    }

    // The site announces one size and sends without end: the disk holds no
    // more than the cap at any moment, and nothing is left.
    void recordsFileFromAnEndlessSite_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QByteArray>("contentLength");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<int>("requests");
        // A size above the cap is refused on the title alone, hence no request. 262144 is below
        // the 1 MiB cap of the last two rows, so there the transfer itself has to be stopped.
        QTest::newRow("999999999999 announced, the program's cap")
            << "999999999999" << QByteArray() << web::kRecordsFileCap << 0;
        QTest::newRow("one byte over the program's cap")
            << QString::number(web::kRecordsFileCap + 1) << QByteArray() << web::kRecordsFileCap << 0;
        QTest::newRow("announced under the cap, endless body") << "262144" << QByteArray() << kMiB << 1;
        QTest::newRow("announced under the cap, Content-Length 999999999999")
            << "262144" << QByteArray("999999999999") << kMiB << 1;
    }
    void recordsFileFromAnEndlessSite()
    {
        QFETCH(QString, announced);
        QFETCH(QByteArray, contentLength);
        QFETCH(qint64, cap);
        QFETCH(int, requests);
        test::EndlessServer site;
        site.contentLength = contentLength;
        // Twice the 24 MiB allowed below, so reaching the server's own end could not pass as a
        // cut-off. Socket buffers take in more than the program reads, which is why that limit
        // lies so far above the cap.
        site.bound = 48 * kMiB;
        QVERIFY(site.start());
        Club c(site.url(QString()));
        c.ex.caps.recordsFile = cap;
        test::FolderWatch watch(c.folder());

        c.records.pageArrived(recordsTitle(announced));
        // The watch measures only when its timer fires, so one last measurement is taken by hand.
        watch.check();

        using namespace web::texts;
        QCOMPARE(c.pf.prompts().texts(), (QStringList{kRecordsAnnounce, kRecordsMissing}));
        QCOMPARE(site.requests(), requests);
        // For the announced 262144 the smaller of the two is the announcement, so the disk may not
        // even grow to the 1 MiB cap.
        QVERIFY2(watch.peakGrowth() <= qMin(cap, announced.toLongLong()),
                 qPrintable(QString::number(watch.peakGrowth())));
        // The server hears of the closed connection only in the event loop, so its view of the
        // matter has to be waited for.
        if (requests > 0) {
            // The program hung up long before the site's end.
            QTRY_VERIFY(site.cutOff());
            QVERIFY2(site.sent() < 24 * kMiB, qPrintable(QString::number(site.sent())));
        }
        QVERIFY(!QFile::exists(c.recordsFile()));
        // Nothing partial is left under another name either (the settings file comes when it is written).
        QStringList left = QDir(c.folder()).entryList(QDir::Files);
        left.removeAll(QStringLiteral("ZEP.INI"));
        QCOMPARE(left, QStringList{QStringLiteral("PLT.MDB")});
        QVERIFY(!c.surface.animating);
    }

    void downloadCutOffAtTheCap_data()
    {
        QTest::addColumn<QByteArray>("contentLength");
        QTest::newRow("no length") << QByteArray();
        QTest::newRow("Content-Length 999999999999") << QByteArray("999999999999");
        // One more than the 102400 bytes of the cap used below.
        QTest::newRow("Content-Length one byte over the cap") << QByteArray("102401");
    }
    // A head that announces more than the cap ends the transfer by itself,
    // without waiting for a body, the stall bound or the deadline.
    void headOverTheCap()
    {
        test::EndlessServer site;
        site.mode = test::EndlessServer::Mode::HeadOnly;
        site.contentLength = "999999999999";
        QVERIFY(site.start());
        QTemporaryDir dir;
        // The error text names the 4096 bytes, so neither the stall bound of two minutes nor the
        // deadline of 20 s can have ended the transfer.
        const web::DownloadResult got =
            web::downloadToFile(site.url(QStringLiteral("/db/Fed0815.ZIP")), dir.filePath(QStringLiteral("PLTF.MDB")),
                                {4096, 120000, 20000});
        QVERIFY(!got.ok);
        QCOMPARE(got.error, QStringLiteral("answer longer than 4096 bytes"));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        web::PageView view;
        view.setLimits({4096, 120000, 20000});
        QSignalSpy ends(&view, &web::PageView::navigationComplete);
        view.navigate(site.url(QStringLiteral("/db/klfile.asp")));
        // Waits longer than the 20 s deadline, so a view that ignored the head would be caught by
        // its error text rather than by a timeout of the test.
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 30000);
        QCOMPARE(ends.first().first().toBool(), false);
        QCOMPARE(view.errorText(), web::texts::kPageTooLong.arg(4096));
    }

    void downloadCutOffAtTheCap()
    {
        QFETCH(QByteArray, contentLength);
        constexpr qint64 cap = 100 * 1024;
        test::EndlessServer site;
        site.contentLength = contentLength;
        QVERIFY(site.start());
        QTemporaryDir dir;
        const QString dest = dir.filePath(QStringLiteral("ZEP.NEW"));
        test::FolderWatch watch(dir.path());
        const web::DownloadResult got =
            web::downloadToFile(site.url(QStringLiteral("/destek/zep.exe")), dest, {cap, 2000, 20000});
        watch.check();
        QVERIFY(!got.ok);
        QVERIFY(!got.error.isEmpty());
        QVERIFY(got.bytes <= cap);
        QVERIFY(watch.peakGrowth() <= cap);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QTRY_VERIFY(site.cutOff());
        QVERIFY(site.sent() < 24 * kMiB);
    }
};

// Bounds on pages, which are held in memory. The spies are set up before navigate.
// navigationComplete is expected once per navigation with true or false, while pageComplete comes
// only for a page that arrived whole.
class PageBoundsTest : public QObject {
    Q_OBJECT
private slots:
    void theProgramsBounds()
    {
        web::PageView view;
        // The other tests set smaller limits; this one reads those a new view starts with.
        QCOMPARE(view.limits().maxBytes, kMiB);
        QVERIFY(view.limits().stallMs > 0 && view.limits().stallMs <= 60 * 1000);
        QVERIFY(view.limits().totalMs > 0 && view.limits().totalMs <= 5 * 60 * 1000);
        QCOMPARE(web::kProgramFileCap, 256 * kMiB);
        QVERIFY(web::kRecordsFileCap >= 16 * kMiB && web::kRecordsFileCap <= 64 * kMiB);
    }

    void pageAtTheCap_data()
    {
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("arrives");
        constexpr qint64 cap = 64 * 1024;
        QTest::newRow("as long as the cap, with its length") << true << cap << true;
        QTest::newRow("one byte over the cap, with its length") << true << cap + 1 << false;
        QTest::newRow("as long as the cap, no length") << false << cap << true;
        QTest::newRow("one byte over the cap, no length") << false << cap + 1 << false;
    }
    void pageAtTheCap()
    {
        QFETCH(bool, withLength);
        QFETCH(qint64, size);
        QFETCH(bool, arrives);
        const QByteArray page = pageOfSize(QStringLiteral("KODX12345"), size);
        QCOMPARE(page.size(), size);
        test::HttpServer site;
        QVERIFY(site.start());
        test::HttpServer::Response r;
        r.body = page;
        site.setResponse(QStringLiteral("/destek/update.asp"), r);
        // Without a length the page ends where the connection does.
        test::EndlessServer unsized;
        unsized.contentType = "text/html; charset=utf-8";
        unsized.prefix = page;
        // With the whole page as prefix the bound is reached before any filler, so the server
        // closes straight after it: 65536 or 65537 bytes without a length.
        unsized.bound = size;
        QVERIFY(unsized.start());
        const QString address = withLength ? site.url(QStringLiteral("/destek/update.asp"))
                                           : unsized.url(QStringLiteral("/destek/update.asp"));

        web::PageView view;
        view.setLimits({64 * 1024, 5000, 20000});
        QSignalSpy pages(&view, &web::PageView::pageComplete);
        QSignalSpy ends(&view, &web::PageView::navigationComplete);
        view.navigate(address);
        QTRY_COMPARE(ends.size(), 1);
        QCOMPARE(ends.first().first().toBool(), arrives);
        QCOMPARE(pages.size(), arrives ? 1 : 0);
        QCOMPARE(view.title(), arrives ? QStringLiteral("KODX12345") : QString());
        QCOMPARE(view.errorText(), arrives ? QString() : web::texts::kPageTooLong.arg(64 * 1024));
        // The page is plain ASCII, so characters and bytes agree in number.
        QCOMPARE(view.html().size(), arrives ? size : 0);
        // A page that was cut off leaves no status, although the site did answer 200.
        QCOMPARE(view.status(), arrives ? 200 : 0);
    }

    // An endless page, and one that announces a huge length: cut off at the
    // cap, the memory it holds bounded by it.
    void endlessPage_data()
    {
        QTest::addColumn<QByteArray>("contentLength");
        QTest::newRow("no length") << QByteArray();
        QTest::newRow("Content-Length 999999999999") << QByteArray("999999999999");
    }
    void endlessPage()
    {
        QFETCH(QByteArray, contentLength);
        test::EndlessServer site;
        site.contentType = "text/html; charset=utf-8";
        // The title comes within the first bytes and would be complete long before the cap. It
        // must not be reported all the same.
        site.prefix = "<html><head><title>KODX1</title></head><body>";
        site.contentLength = contentLength;
        QVERIFY(site.start());
        web::PageView view;
        // The 30 s for the whole page exceed the 20 s the test waits, so the cap has to end the
        // navigation.
        view.setLimits({64 * 1024, 5000, 30000});
        QSignalSpy pages(&view, &web::PageView::pageComplete);
        QSignalSpy ends(&view, &web::PageView::navigationComplete);
        view.navigate(site.url(QStringLiteral("/Fed/FedSonuclar.asp")));
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 20000);
        QCOMPARE(ends.first().first().toBool(), false);
        QCOMPARE(pages.size(), 0);
        QCOMPARE(view.errorText(), web::texts::kPageTooLong.arg(64 * 1024));
        QVERIFY(view.html().isEmpty());
        QVERIFY(view.title().isEmpty());
        QCOMPARE(view.readyState(), int(web::PageView::Complete));
        QTRY_VERIFY(site.cutOff());
        QVERIFY2(site.sent() < 24 * kMiB, qPrintable(QString::number(site.sent())));
        // The view is ready for the next page.
        view.navigate(QStringLiteral("about:blank"));
        // The spy still counts the first navigation, so the second brings it to 2.
        QTRY_COMPARE(ends.size(), 2);
        QVERIFY(ends.last().first().toBool());
    }

    void siteThatNeverAnswers_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<int>("totalMs");
        // Each row makes one of the two limits short. The silent site runs into the 300 ms stall
        // bound; a byte every 50 ms does not let 5000 ms pass in silence, so the 600 ms for the
        // whole page end it.
        QTest::newRow("silent: no byte comes") << false << 300 << 20000;
        QTest::newRow("a byte now and then, never the end") << true << 5000 << 600;
    }
    void siteThatNeverAnswers()
    {
        QFETCH(bool, trickle);
        QFETCH(int, stallMs);
        QFETCH(int, totalMs);
        test::EndlessServer site;
        site.mode = trickle ? test::EndlessServer::Mode::Trickle : test::EndlessServer::Mode::Silent;
        site.contentType = "text/html";
        site.prefix = "<html><head><title>KODX";
        QVERIFY(site.start());
        web::PageView view;
        view.setLimits({kMiB, stallMs, totalMs});
        QSignalSpy pages(&view, &web::PageView::pageComplete);
        QSignalSpy ends(&view, &web::PageView::navigationComplete);
        QElapsedTimer clock;
        clock.start();
        view.navigate(site.url(QStringLiteral("/destek/update.asp")));
        QVERIFY(view.readyState() < web::PageView::Complete);
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 15000);
        // A lower bound shows that the wait really took place: at least 250 ms for the silent site
        // and 550 for the other, with 50 ms left for coarse timers.
        QVERIFY(clock.elapsed() >= qMin(stallMs, totalMs) - 50);
        QCOMPARE(ends.first().first().toBool(), false);
        QCOMPARE(pages.size(), 0);
        QCOMPARE(site.requests(), 1);
        // The limits of 300 and 600 ms are both told as 1, so a fraction of a second does not read
        // as 0.
        QCOMPARE(view.errorText(), trickle ? web::texts::kPageTooSlow.arg(1) : web::texts::kPageStalled.arg(1));
        QCOMPARE(view.readyState(), int(web::PageView::Complete));
        QCOMPARE(view.status(), 0);
    }
};

ZEP_TEST(DownloadBoundsTest)
ZEP_TEST(PageBoundsTest)
#include "tst_bounds.moc"

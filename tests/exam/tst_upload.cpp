/*
 * Checks the web upload from the inside out: first the bytes of the multipart body, then the
 * posting function against servers on this machine, then the exam screen's whole web sequence with
 * its prompts, database marks and closing. The screen finds its server through the "site/"
 * setting, so each screen test writes that address before it opens the screen. Prompts are
 * answered from a queue filled beforehand, and the tests then read back which boxes were shown.
 * The package is made on a worker, so webTransfer() is followed by waitForPackage() before
 * anything that depends on the archive is checked. Both the function tests and the screen tests
 * run through the same table of failing sites.
 */
#include "exam/upload.h"
#include "examfixture.h"
#include "rawserver.h"
#include "support/files.h"
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/pageview.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace zep;
namespace text = exam::text;

namespace {

// The bare boundary, as it stands in the Content-Type header. In the body each delimiter is "--"
// plus this value, and the last one has a further "--" behind it, so the dashes there differ in
// number from the header's.
const QByteArray kB = QByteArrayLiteral("---------------------------123456789");

// A site that takes the upload and answers with a page whose title the tests look for. In the
// tests it is declared after the fixture, so it is destroyed first and its signals cannot reach a
// screen that is already gone.
struct Site {
    Site(test::ExamFixture& t)
    {
        QVERIFY(server.start());
        server.setPage(QStringLiteral("/destek/fupload.asp"), QStringLiteral("Yükleme Tamam"),
                       QStringLiteral("Dosyanız alındı."));
        // The key ends in the edition's sport code, and the value is the address without a path;
        // the path /destek/fupload.asp is what the tests expect the screen to add.
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, server.base());
    }
    test::HttpServer server;
};

// The ways a post can fail to reach the federation.
enum class Unreached { ClosedPort, Dropped, Silent, Stalled };

// A site of that kind on loopback, and its address.
struct BadSite {
    // Only Dropped needs the dropping behaviour. For ClosedPort and Stalled the raw server gets a
    // behaviour too, but it is never started, so that choice has no effect there.
    explicit BadSite(Unreached kind)
        : raw(kind == Unreached::Dropped ? test::RawServer::Behaviour::Drop : test::RawServer::Behaviour::Silent)
    {
        switch (kind) {
            case Unreached::ClosedPort:
                // Nothing is started for this kind, so reached() stays false; the tests leave that
                // check out for it.
                address = test::RawServer::closedSite();
                break;
            case Unreached::Dropped:
            case Unreached::Silent:
                // If the start fails the address stays empty. The tests check for that first, so a
                // server that did not come up is not taken for the failure under test.
                if (raw.start())
                    address = raw.base();
                break;
            case Unreached::Stalled: {
                // The head of an answer and a part of its page, then nothing more.
                test::HttpServer::Response r;
                // The text breaks off inside the title, so the client has a valid start of an
                // answer but no whole page. This tells a bound on the whole answer from one that
                // ends with the first byte.
                r.body = "<html><head><title>Y";
                r.stall = true;
                // The same answer stands on two paths: this one is asked for by the screen, "/up"
                // by the tests that call the posting function directly.
                http.setResponse(QStringLiteral("/destek/fupload.asp"), r);
                http.setResponse(QStringLiteral("/up"), r);
                if (http.start())
                    address = http.base();
                break;
            }
        }
    }
    // Whether the post got as far as the other side.
    bool reached() const { return raw.connections() > 0 || !http.requests().isEmpty(); }

    // At most one of the two servers runs, depending on the kind, which is why reached() asks
    // both.
    test::RawServer raw;
    test::HttpServer http;
    QString address;
};

// Rows for both unreached() tests. A test function that uses them has to fetch "kind" and
// "boundMs" under these names and types.
void unreachedRows()
{
    QTest::addColumn<Unreached>("kind");
    QTest::addColumn<int>("boundMs");
    // The bound is far off where the network itself says no: the failure must not wait for it.
    QTest::newRow("closed port") << Unreached::ClosedPort << 60000;
    QTest::newRow("connection dropped") << Unreached::Dropped << 60000;
    // A short bound, because these two rows have to sit it out in full: the tests demand that at
    // least these 400 ms have passed.
    QTest::newRow("silent site") << Unreached::Silent << 400;
    QTest::newRow("answer stalls") << Unreached::Stalled << 400;
}

}  // namespace

// The multipart body byte for byte, as the federation's upload page reads it.
class UploadBody : public QObject {
    Q_OBJECT
private slots:
    void body_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");

        // The length is given because the content holds a zero byte: P, K, 3, 4, 0, CR, LF, z, i,
        // p make 10. Without it the array would end after four bytes, and the row would not show
        // that zeros and line ends pass through unchanged.
        const QByteArray bytes("PK\x03\x04\0\r\nzip", 10);
        // The part's name is the fixed field name, while the filename is the full path with its
        // backslashes neither doubled nor cut off. The body goes on after the closing boundary's
        // line end with a single zero byte, which counts in its length.
        QTest::newRow("the program's upload")
            << QStringList() << QStringList() << "C:\\CO\\TRN_PROG\\F200.zip" << bytes
            << ("--" + kB +
                "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"C:\\CO\\TRN_PROG\\"
                "F200.zip\"\r\nContent-Type: text/html\r\n\r\n" +
                bytes + "\r\n--" + kB + "--\r\n" + QByteArray(1, '\0'));
        // Fields come before the file, in list order and in UTF-8. With path and content both
        // empty the file part has a transfer encoding in place of a content type, and the closing
        // boundary follows the blank line directly, without the line end that otherwise stands
        // after the content.
        QTest::newRow("form fields first")
            << QStringList{"kod", "klp"} << QStringList{"1", "ŞEN"} << "" << QByteArray()
            << ("--" + kB + "\r\nContent-Disposition: form-data; name=\"kod\"\r\n\r\n1\r\n--" + kB +
                "\r\nContent-Disposition: form-data; name=\"klp\"\r\n\r\n" + QStringLiteral("ŞEN").toUtf8() + "\r\n--" +
                kB +
                "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"\"\r\n"
                "Content-Transfer-Encoding: binary\r\n\r\n--" +
                kB + "--\r\n" + QByteArray(1, '\0'));
        // The type follows from the extension, whatever its case: "b.JPEG" and "c.jpeg" both give
        // image/pjpeg. A zip and a name without an extension get text/html, the same as a real
        // HTML file.
        for (const auto& [ext, type] : {std::pair{"a.jpg", "image/pjpeg"}, std::pair{"b.JPEG", "image/pjpeg"},
                                        std::pair{"c.jpeg", "image/pjpeg"}, std::pair{"d.Png", "image/x-png"},
                                        std::pair{"e.PDF", "application/pdf"}, std::pair{"f.HTML", "text/html"},
                                        std::pair{"g.ZIP", "text/html"}, std::pair{"noextension", "text/html"}}) {
            QTest::newRow(ext) << QStringList() << QStringList() << QString::fromLatin1(ext) << QByteArray("xy")
                               << ("--" + kB + "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"" +
                                   QByteArray(ext) + "\"\r\nContent-Type: " + QByteArray(type) + "\r\n\r\nxy\r\n--" +
                                   kB + "--\r\n" + QByteArray(1, '\0'));
        }
    }
    void body()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        // Byte arrays are compared over their full length, so the zeros inside the content and at
        // the very end count as well.
        QCOMPARE(exam::multipartBody(names, values, {{exam::kUploadField, path, content}}), expected);
    }

    // The operation itself: what the local site receives, and what never leaves.
    void posted()
    {
        test::HttpServer server;
        QVERIFY(server.start());
        server.setPage(QStringLiteral("/up"), QStringLiteral("Alındı"), QStringLiteral("tamam"));
        QTemporaryDir dir;
        // The upper-case extension is on purpose: the expected body further down still has
        // image/pjpeg for it.
        const QString file = dir.filePath(QStringLiteral("R5.JPG"));
        const QByteArray bytes = test::ExamFixture::randomBytes(5000);
        test::ExamFixture::writeFile(file, bytes);
        web::PageView view;
        bool started = false;
        exam::UploadOptions o;
        // No pause before the post, so the test does not spend time on a delay that other tests
        // look at.
        o.pauseMs = 0;
        o.timeoutMs = 20000;
        o.started = [&started] { started = true; };
        const exam::UploadResult r =
            exam::UploadFilesHttpPost(view, server.url(QStringLiteral("/up?a=1")), {QStringLiteral("x")},
                                      {QStringLiteral("y")}, {QStringLiteral("foto")}, {file}, o);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(started);
        QCOMPARE(server.requests().size(), 1);
        const auto& req = server.requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.target, QByteArray("/up?a=1"));
        QCOMPARE(req.header("Content-Type"), "multipart/form-data; boundary=" + kB);
        // The filename is the path exactly as handed over, folder included, and the form field x
        // stands before the file part.
        QCOMPARE(req.body, "--" + kB + "\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\ny\r\n--" + kB +
                               "\r\nContent-Disposition: form-data; name=\"foto\"; filename=\"" + file.toUtf8() +
                               "\"\r\nContent-Type: image/pjpeg\r\n\r\n" + bytes + "\r\n--" + kB + "--\r\n" +
                               QByteArray(1, '\0'));
        // The title comes from the server's answer, so the page view given to the function has
        // loaded the reply and not merely sent the request.
        QCOMPARE(view.title(), QStringLiteral("Alındı"));
    }

    // Each row breaks one precondition: two names for one value, one file name without a file, and
    // lists that match in length but name a file that cannot be read.
    void refusedBeforePosting_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("fileNames");
        QTest::addColumn<QStringList>("fileValues");
        QTest::addColumn<QString>("error");
        QTest::newRow("names and values")
            << QStringList{"a", "b"} << QStringList{"1"} << QStringList() << QStringList() << text::kNamesValues;
        QTest::newRow("file names and values")
            << QStringList() << QStringList() << QStringList{"F200.zip"} << QStringList() << text::kFileNamesValues;
        QTest::newRow("unreadable file") << QStringList() << QStringList() << QStringList{"F200.zip"}
                                         << QStringList{"/nonexistent/F200.zip"} << text::kUnreadableArchive;
    }
    void refusedBeforePosting()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        QFETCH(QStringList, fileNames);
        QFETCH(QStringList, fileValues);
        QFETCH(QString, error);
        test::HttpServer server;
        QVERIFY(server.start());
        web::PageView view;
        exam::UploadOptions o;
        o.pauseMs = 0;
        o.timeoutMs = 20000;
        const exam::UploadResult r =
            exam::UploadFilesHttpPost(view, server.url(QStringLiteral("/up")), names, values, fileNames, fileValues, o);
        QVERIFY(!r.ok);
        // Only the start is compared, so the message may go on with details after the fixed text.
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
        // Gives a post that went out after all the time to arrive; without the wait the empty list
        // could just mean that the server had not seen it yet.
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
    }

    // A post that reaches no site, or gets no whole answer within the bound, fails.
    void unreached_data() { unreachedRows(); }
    void unreached()
    {
        QFETCH(Unreached, kind);
        QFETCH(int, boundMs);
        BadSite site(kind);
        QVERIFY(!site.address.isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("F200.zip"));
        test::ExamFixture::writeFile(file, test::ExamFixture::randomBytes(3000));
        web::PageView view;
        exam::UploadOptions o;
        o.pauseMs = 0;
        o.timeoutMs = boundMs;
        QElapsedTimer clock;
        clock.start();
        const exam::UploadResult r = exam::UploadFilesHttpPost(view, site.address + QStringLiteral("/up"), {}, {},
                                                               {exam::kUploadField}, {file}, o);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // The limit lies between the two bounds of the table. For the 60000 ms rows it proves that
        // the failure came from the network, since waiting for the bound would take twice as long
        // as is allowed here.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        // Where the other side stays quiet, only the bound can end the post, so it must have run
        // its full length and the error must be the one for a missing answer. The other two kinds
        // just need some error text.
        if (kind == Unreached::Silent || kind == Unreached::Stalled) {
            QVERIFY(clock.elapsed() >= boundMs);
            QCOMPARE(r.error, exam::text::kNoAnswer);
        }
        if (kind != Unreached::ClosedPort)
            QVERIFY(site.reached());
    }

    // The wait for the answer grows with the package: a slow line gets the
    // time its body takes at the lowest rate the bound allows for.
    void boundGrowsWithThePackage()
    {
        BadSite site(Unreached::Silent);
        QVERIFY(!site.address.isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("F200.zip"));
        test::ExamFixture::writeFile(file, test::ExamFixture::randomBytes(30000));
        // The size is taken from the built body and not from the file, because the boundaries and
        // part headers are sent too and count towards the time.
        const qint64 body = exam::multipartBody({}, {}, {{exam::kUploadField, file, test::readAll(file)}}).size();
        web::PageView view;
        exam::UploadOptions o;
        o.pauseMs = 0;
        // A small base and a low rate make the share of the size the larger one: 30000 bytes at
        // 20000 bytes per second add 1500 ms to the 200 ms, so the failure may not come before
        // about 1.7 seconds.
        o.timeoutMs = 200;
        o.minBytesPerSecond = 20000;
        QElapsedTimer clock;
        clock.start();
        const exam::UploadResult r = exam::UploadFilesHttpPost(view, site.address + QStringLiteral("/up"), {}, {},
                                                               {exam::kUploadField}, {file}, o);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, exam::text::kNoAnswer);
        QVERIFY2(clock.elapsed() >= 200 + body * 1000 / 20000, qPrintable(QString::number(clock.elapsed())));
        // The end of the body has arrived, so the time ran out waiting for the answer and not
        // because the package was cut short.
        QVERIFY(site.raw.received().endsWith(QByteArray("--\r\n") + QByteArray(1, '\0')));
    }
};
ZEP_TEST(UploadBody)

// " Web'den Aktar": the same sequence, the package in the program folder, the
// confirmation, the upload of the archive just written, and the re-send block.
class WebSubmission : public QObject {
    Q_OBJECT
private slots:
    void submitted()
    {
        test::ExamFixture t;
        Site site(t);
        const qint64 ali = t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.fillForm();
        // A day and a month of one digit each. The period in the request further down must be
        // "092026": the month filled up to two digits, then the year, without the day.
        t.screen->form().examDate = QStringLiteral("5.9.2026");
        // Drops what was recorded while the screen was opened and filled, so the count of one
        // below is about the transfer alone.
        t.pf.prompts().clear();
        t.pf.prompts().answer(true);  // "Devam"

        t.screen->webTransfer();
        t.screen->waitForPackage();
        // The sent mark is already set when the package is done and confirmed, before the answer
        // is in; the stage reaches Sent only later, hence the wait that follows.
        QVERIFY(t.screen->sent());
        QTRY_VERIFY_WITH_TIMEOUT(t.screen->stage() == exam::Stage::Sent, 20000);

        QVERIFY(t.pf.prompts().allAnswersUsed());
        QCOMPARE(t.pf.prompts().shown().size(), 1);  // no drive question in web mode
        const auto& asked = t.pf.prompts().shown().first();
        QCOMPARE(asked.text, text::kToWeb);
        QCOMPARE(asked.asked.yesText, QStringLiteral("Devam"));
        QCOMPARE(asked.asked.noText, QStringLiteral("İptal"));
        QCOMPARE(asked.asked.raisePixels, 8);
        QVERIFY(t.screen->sent());
        QVERIFY(!t.screen->listEnabled());
        QCOMPARE(t.c.count(QStringLiteral("select count(*) from C_MUSTERI where Terfi = 1 and Musteri_Key = ?"), {ali}),
                 qint64(1));

        const QString archive = t.pf.programFile(QStringLiteral("F%1.zip").arg(t.clubKey()));
        QVERIFY(QFile::exists(archive));
        const auto posts = site.server.requestsFor(QStringLiteral("/destek/fupload.asp"));
        QCOMPARE(posts.size(), 1);
        const auto& req = posts.first();
        QCOMPARE(req.method, QByteArray("POST"));
        const QUrlQuery query(QString::fromUtf8(req.query()));
        QCOMPARE(query.queryItemValue(QStringLiteral("kod")), QStringLiteral("1"));
        // Decoded in full before comparing, since the club name and the region can hold letters
        // and spaces that are percent-encoded in the address. The check for a raw space below
        // looks at the undecoded query.
        QCOMPARE(query.queryItemValue(QStringLiteral("klp"), QUrl::FullyDecoded), t.screen->clubName());
        QCOMPARE(query.queryItemValue(QStringLiteral("blg"), QUrl::FullyDecoded), t.screen->region());
        QCOMPARE(query.queryItemValue(QStringLiteral("donem")), QStringLiteral("092026"));
        QVERIFY(!req.query().contains(' '));
        QCOMPARE(req.header("Content-Type"), "multipart/form-data; boundary=" + kB);
        // Two names meet here: the field is called F200.zip for any club, while the filename
        // carries this club's key. The folder is the C: path the program shows, and the content is
        // read from where the fixture really keeps that file.
        const QByteArray expected =
            "--" + kB + "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"C:\\CO\\TRN_PROG\\F" +
            QByteArray::number(t.clubKey()) + ".zip\"\r\nContent-Type: text/html\r\n\r\n" + test::readAll(archive) +
            "\r\n--" + kB + "--\r\n" + QByteArray(1, '\0');
        // The sizes go first so that a difference in length is reported as two numbers; the
        // comparison after it only says yes or no.
        QCOMPARE(req.body.size(), expected.size());
        QVERIFY(req.body == expected);
        QCOMPARE(t.screen->pageView().title(), QStringLiteral("Yükleme Tamam"));
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(t.screen->waitText().isEmpty());

        // A second press sends nothing.
        t.pf.prompts().clear();
        // No answer is queued, because the block is a message and not a question. One text in the
        // list and still one request show that the sequence stopped there.
        t.screen->webTransfer();
        QCOMPARE(t.pf.prompts().texts(), QStringList{text::kResend});
        QVERIFY(!t.screen->busy());
        QCOMPARE(site.server.requestsFor(QStringLiteral("/destek/fupload.asp")).size(), 1);
        QVERIFY(t.screen->requestClose());

        // Shown again, the screen sends again.
        t.open();
        // The mark belongs to one showing of the screen: closing and opening clears it, which is
        // the way past the re-send block.
        QVERIFY(!t.screen->sent());
        t.pf.prompts().clear();
        t.pf.prompts().answer(true);
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QTRY_VERIFY_WITH_TIMEOUT(t.screen->stage() == exam::Stage::Sent, 20000);
        // The server has counted since the start of the test, so two means one post for each
        // showing.
        QCOMPARE(site.server.requestsFor(QStringLiteral("/destek/fupload.asp")).size(), 2);
    }

    // While the archive goes out the wait text and the animation show; the
    // answer ends them.
    void waitDisplay()
    {
        test::ExamFixture t;
        Site site(t);
        bool animated = false;
        QString waitText;
        // The state is sampled at the moment the request arrives and checked later. By the time
        // the test function goes on, the answer may already have ended the animation.
        QObject::connect(&site.server, &test::HttpServer::requestReceived, &site.server,
                         [&](const test::HttpServer::Request&) {
                             animated = t.screen->animationRunning();
                             waitText = t.screen->waitText();
                         });
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.screen->setUploadPause(30);
        t.fillForm();
        t.pf.prompts().answer(true);
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QVERIFY(site.server.waitForRequests(1, 20000));
        QCOMPARE(site.server.requestsFor(QStringLiteral("/destek/fupload.asp")).size(), 1);
        QVERIFY(animated);
        QCOMPARE(waitText, text::kSending);
        // The answer may have come before this spy exists, and then its signal would never be
        // seen. So the wait is done only if the animation still runs, and the spy is made before
        // that is asked.
        QSignalSpy done(&t.screen->pageView(), &web::PageView::navigationComplete);
        if (t.screen->animationRunning())
            QVERIFY(done.wait(20000));
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(t.screen->waitText().isEmpty());
    }

    // The empty page asked for at the start may load while the archive is
    // written; the copy animation goes on.
    void animationWhileArchiving()
    {
        QSemaphore release;  // outlives the screen, whose worker waits on it
        test::ExamFixture t;
        // Runs before the fixture is destroyed, also when a check fails and the function returns
        // early. Without it the worker would stay blocked on the semaphore while the screen is
        // being taken down. After a normal run it releases a second time, which only raises the
        // count.
        const auto letGo = qScopeGuard([&release] { release.release(); });
        Site site(t);
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        // Holds the worker until the test lets go, then packs as usual. The page load awaited
        // below therefore surely falls into the time of archiving.
        t.screen->setArchiver([&release](const QString& target, const QList<archive::Entry>& entries) {
            release.acquire();
            return archive::pack(target, entries);
        });
        t.fillForm();
        t.pf.prompts().answer(false);  // "İptal" once the archive is there
        QSignalSpy loaded(&t.screen->pageView(), &web::PageView::navigationComplete);
        t.screen->webTransfer();
        QVERIFY(t.screen->busy());
        // The event under test: a finished page load also ends the display after an upload, so it
        // must not do so while the package is still being written.
        QVERIFY(loaded.wait(20000));
        QVERIFY(t.screen->animationRunning());
        QCOMPARE(t.screen->waitText(), text::kPleaseWait);
        release.release();
        t.screen->waitForPackage();
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(t.pf.prompts().allAnswersUsed());
    }

    // "İptal" leaves the archive in the program folder and the disk mode usable.
    void cancelled()
    {
        test::ExamFixture t;
        Site site(t);
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.fillForm();
        t.pf.prompts().answer(false);  // "İptal"
        t.screen->webTransfer();
        t.screen->waitForPackage();
        // The screen goes back to disk mode by itself, and the transfer to a drive further down
        // relies on that: nothing switches the mode in between.
        QCOMPARE(t.screen->mode(), exam::Mode::Disk);
        QVERIFY(!t.screen->sent());
        QVERIFY(t.screen->listEnabled());
        QVERIFY(t.screen->driveEnabled());
        QVERIFY(QFile::exists(t.pf.programFile(QStringLiteral("F%1.zip").arg(t.clubKey()))));
        QTest::qWait(50);
        QVERIFY(site.server.requests().isEmpty());

        t.screen->chooseDrive(u'D');
        t.pf.prompts().answer(true);  // the drive question
        t.screen->listAndTransfer();
        t.screen->waitForPackage();
        QCOMPARE(t.screen->instruction(), text::kDone);
        QVERIFY(QFile::exists(t.onDrive(u'D', QStringLiteral("F%1.zip").arg(t.clubKey()))));
        // Still empty after the disk transfer, so the cancelled upload was not merely put off
        // until the next run.
        QVERIFY(site.server.requests().isEmpty());
    }

    // A post that does not reach the federation is an error box that says so
    // and names the package kept in the program folder; the club can send again.
    void unreached_data() { unreachedRows(); }
    void unreached()
    {
        QFETCH(Unreached, kind);
        QFETCH(int, boundMs);
        test::ExamFixture t;
        BadSite site(kind);
        QVERIFY(!site.address.isEmpty());
        // Unlike the good site, this one leaves the setting to the test, because it also serves
        // the tests that have no screen.
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, site.address);
        const qint64 ali = t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        // At such a rate the share of the package's size rounds to nothing: one million bytes give
        // 10^9 / 2^40, less than 1 ms. The cast comes before the shift because 40 places do not
        // fit an int.
        t.screen->setUploadBound(boundMs, qint64(1) << 40);  // the base alone
        t.fillForm();
        t.pf.prompts().answer(true);  // "Devam"
        QElapsedTimer clock;
        clock.start();
        t.screen->webTransfer();
        t.screen->waitForPackage();
        // The first box is the question before the post, the second the error. Waiting for the
        // count lets the events run until the failure has been reported.
        QTRY_VERIFY_WITH_TIMEOUT(t.pf.prompts().shown().size() == 2, 30000);

        const auto& box = t.pf.prompts().shown().last();
        QCOMPARE(box.kind, MessageKind::Error);
        QVERIFY(!box.question);
        const QString archive = QStringLiteral("C:\\CO\\TRN_PROG\\F%1.zip").arg(t.clubKey());
        // The text is put together from an opening, the package's path and a tail, with the reason
        // behind them; the rows that run into the bound check that reason at the end.
        QVERIFY2(box.text.startsWith(text::kNotReached + archive + text::kNotReachedTail), qPrintable(box.text));
        if (kind == Unreached::Silent || kind == Unreached::Stalled) {
            QVERIFY(clock.elapsed() >= boundMs);
            QVERIFY2(box.text.endsWith(text::kNoAnswer), qPrintable(box.text));
        }
        if (kind != Unreached::ClosedPort)
            QVERIFY(site.reached());
        // The screen is ready for another try, and the package is where it was written.
        QVERIFY(!t.screen->sent());
        QVERIFY(!t.screen->busy());
        QVERIFY(t.screen->listEnabled());
        QCOMPARE(t.screen->mode(), exam::Mode::Disk);
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(t.screen->waitText().isEmpty());
        QVERIFY(QFile::exists(t.pf.programFile(QStringLiteral("F%1.zip").arg(t.clubKey()))));
        // The failed post does not take back the candidate's mark in the database; only the
        // screen's sent mark is cleared.
        QCOMPARE(t.c.count(QStringLiteral("select count(*) from C_MUSTERI where Terfi = 1 and Musteri_Key = ?"), {ali}),
                 qint64(1));

        // Sending again asks again; it is not the re-send block.
        t.pf.prompts().clear();
        t.pf.prompts().answer(false);  // "İptal"
        t.screen->webTransfer();
        t.screen->waitForPackage();
        // The question appears again because the failure cleared the sent mark; had it stayed,
        // kResend would be shown here.
        QCOMPARE(t.pf.prompts().texts(), QStringList{text::kToWeb});
        QVERIFY(t.pf.prompts().allAnswersUsed());
    }

    // Closing the screen during the pause before the post: nothing is sent
    // from a screen that is gone; the next showing sends as usual.
    void closedDuringPause()
    {
        test::ExamFixture t;
        Site site(t);
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        const int pauseMs = 1500;
        t.screen->setUploadPause(pauseMs);
        t.fillForm();
        t.pf.prompts().answer(true);  // "Devam"
        bool closeAsked = false;
        bool closed = false;
        // The sending text shows that the pause has begun. The flag keeps later changes, among
        // them those caused by the closing itself, from asking a second time.
        QObject::connect(t.screen.get(), &exam::ExamScreen::changed, t.screen.get(), [&] {
            if (closeAsked || t.screen->waitText() != text::kSending)
                return;
            closeAsked = true;
            // As the window's close button does, from the event loop.
            QTimer::singleShot(0, t.screen.get(), [&] { closed = t.screen->requestClose(); });
        });
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QTRY_VERIFY_WITH_TIMEOUT(closeAsked && closed, 20000);
        QVERIFY(!t.screen->busy());
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(t.screen->waitText().isEmpty());
        // Longer than the pause had left: the post would have gone by now.
        QTest::qWait(pauseMs + 500);
        QVERIFY(site.server.requests().isEmpty());
        // Only the question was shown: closing during the pause is not reported as a failed
        // upload.
        QCOMPARE(t.pf.prompts().texts(), QStringList{text::kToWeb});

        t.open();
        t.screen->setUploadPause(0);
        t.pf.prompts().answer(true);
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QVERIFY(site.server.waitForRequests(1, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(t.screen->pageView().title(), QStringLiteral("Yükleme Tamam"), 20000);
        QCOMPARE(site.server.requests().size(), 1);
    }

    // While the post is out the screen stays until the answer or the bound:
    // what came back is shown on a screen that is still there.
    void closeWaitsForTheAnswer()
    {
        test::ExamFixture t;
        BadSite site(Unreached::Silent);
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, site.address);
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        // Long enough to try closing while the post is out, and short enough to run out within the
        // 20 seconds allowed for the error box below.
        t.screen->setUploadBound(3000, qint64(1) << 40);
        t.fillForm();
        t.pf.prompts().answer(true);  // "Devam"
        t.screen->webTransfer();
        t.screen->waitForPackage();
        // The blank line ends the request's head, so the post is surely on its way. Before that
        // the screen could still be in the pause, where closing is allowed.
        QTRY_VERIFY_WITH_TIMEOUT(site.raw.received().contains("\r\n\r\n"), 20000);
        QVERIFY(!t.screen->requestClose());
        QVERIFY(t.screen->busy());
        QCOMPARE(t.screen->waitText(), text::kSending);
        QTRY_VERIFY_WITH_TIMEOUT(t.pf.prompts().lastKind() == MessageKind::Error, 20000);
        QVERIFY(t.pf.prompts().lastText().startsWith(text::kNotReached));
        // Once the error has been shown nothing is pending any more, and the same request to close
        // is granted.
        QVERIFY(t.screen->requestClose());
    }

    // An archive that cannot be read when the post is due: the file's error,
    // nothing posted, and the sent mark stays until the screen is shown again.
    void unreadableArchive()
    {
        test::ExamFixture t;
        Site site(t);
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        // The pause leaves a gap between the finished package and its reading; the file has to be
        // removed within it. With no pause the post could read the archive first.
        t.screen->setUploadPause(200);
        t.fillForm();
        t.pf.prompts().answer(true);  // "Devam"
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QVERIFY(QFile::remove(t.pf.programFile(QStringLiteral("F%1.zip").arg(t.clubKey()))));
        QTRY_VERIFY_WITH_TIMEOUT(t.pf.prompts().shown().size() == 2, 20000);
        QCOMPARE(t.pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY2(t.pf.prompts().lastText().startsWith(text::kUnreadableArchive), qPrintable(t.pf.prompts().lastText()));
        // Here the mark stays, unlike after a site that was not reached, so the next press runs
        // into the re-send block.
        QVERIFY(t.screen->sent());
        QVERIFY(!t.screen->busy());
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(site.server.requests().isEmpty());
        t.screen->webTransfer();
        QCOMPARE(t.pf.prompts().lastText(), text::kResend);
    }

    // A refused check in web mode ends the sequence as in disk mode.
    void refusedCheck()
    {
        test::ExamFixture t;
        Site site(t);
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.fillForm();
        t.screen->form().headName.clear();
        // Taken after the form is filled, so that the comparison covers only what the transfer
        // does. The checks come before any writing, and a refusal must leave the database as it
        // was.
        const QByteArray before = t.databaseHash();
        t.screen->webTransfer();
        // Read straight after the call, without waiting for a package: the refusal comes before
        // any archiving starts.
        QCOMPARE(t.pf.prompts().lastText(), text::kNoHeadName);
        QCOMPARE(t.screen->mode(), exam::Mode::Disk);
        QVERIFY(!t.screen->sent());
        QCOMPARE(t.databaseHash(), before);
    }
};
ZEP_TEST(WebSubmission)

#include "tst_upload.moc"

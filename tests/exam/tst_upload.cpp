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

const QByteArray kB = QByteArrayLiteral("---------------------------123456789");

struct Site {
    Site(test::ExamFixture& t)
    {
        QVERIFY(server.start());
        server.setPage(QStringLiteral("/destek/fupload.asp"), QStringLiteral("Yükleme Tamam"),
                       QStringLiteral("Dosyanız alındı."));
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, server.base());
    }
    test::HttpServer server;
};

// The ways a post can fail to bring back the federation's answer.
enum class Unreached { ClosedPort, DroppedMidBody, DroppedAfterRequest, Silent, Stalled };

// A site of that kind on loopback, and its address.
struct BadSite {
    static test::RawServer::Behaviour behaviourOf(Unreached kind)
    {
        switch (kind) {
            case Unreached::DroppedMidBody:
                return test::RawServer::Behaviour::DropAfterHead;
            case Unreached::DroppedAfterRequest:
                return test::RawServer::Behaviour::DropAfterRequest;
            default:
                return test::RawServer::Behaviour::Silent;
        }
    }
    explicit BadSite(Unreached kind) : raw(behaviourOf(kind))
    {
        switch (kind) {
            case Unreached::ClosedPort:
                address = test::RawServer::closedSite();
                break;
            case Unreached::DroppedMidBody:
            case Unreached::DroppedAfterRequest:
            case Unreached::Silent:
                if (raw.start())
                    address = raw.base();
                break;
            case Unreached::Stalled: {
                // The head of an answer and a part of its page, then nothing more.
                test::HttpServer::Response r;
                r.body = "<html><head><title>Y";
                r.stall = true;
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

    test::RawServer raw;
    test::HttpServer http;
    QString address;
};

// Where the post went out whole, the federation may hold the package even
// though no answer came; where it did not, no site can have it.
void unreachedRows(bool withLargeBody)
{
    QTest::addColumn<Unreached>("kind");
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<qint64>("bodyBytes");
    QTest::addColumn<bool>("mayHaveArrived");
    // The bound is far off where the network itself says no: the failure must not wait for it.
    QTest::newRow("closed port") << Unreached::ClosedPort << 60000 << qint64(3000) << false;
    // Larger than what the system's buffers on both ends take in: it cannot all have gone out.
    if (withLargeBody)
        QTest::newRow("dropped in the middle of the body")
            << Unreached::DroppedMidBody << 60000 << qint64(24 * 1024 * 1024) << false;
    QTest::newRow("dropped after the whole post") << Unreached::DroppedAfterRequest << 60000 << qint64(3000) << true;
    QTest::newRow("silent site") << Unreached::Silent << 400 << qint64(3000) << true;
    QTest::newRow("answer stalls") << Unreached::Stalled << 400 << qint64(3000) << true;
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

        const QByteArray bytes("PK\x03\x04\0\r\nzip", 10);
        QTest::newRow("the program's upload")
            << QStringList() << QStringList() << "C:\\CO\\TRN_PROG\\F200.zip" << bytes
            << ("--" + kB +
                "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"C:\\CO\\TRN_PROG\\"
                "F200.zip\"\r\nContent-Type: text/html\r\n\r\n" +
                bytes + "\r\n--" + kB + "--\r\n" + QByteArray(1, '\0'));
        QTest::newRow("form fields first")
            << QStringList{"kod", "klp"} << QStringList{"1", "ŞEN"} << "" << QByteArray()
            << ("--" + kB + "\r\nContent-Disposition: form-data; name=\"kod\"\r\n\r\n1\r\n--" + kB +
                "\r\nContent-Disposition: form-data; name=\"klp\"\r\n\r\n" + QStringLiteral("ŞEN").toUtf8() + "\r\n--" +
                kB +
                "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"\"\r\n"
                "Content-Transfer-Encoding: binary\r\n\r\n--" +
                kB + "--\r\n" + QByteArray(1, '\0'));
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
        QCOMPARE(exam::multipartBody(names, values, {{exam::kUploadField, path, content}}), expected);
    }

    // The operation itself: what the local site receives, and what never leaves.
    void posted()
    {
        test::HttpServer server;
        QVERIFY(server.start());
        server.setPage(QStringLiteral("/up"), QStringLiteral("Alındı"), QStringLiteral("tamam"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("R5.JPG"));
        const QByteArray bytes = test::ExamFixture::randomBytes(5000);
        test::ExamFixture::writeFile(file, bytes);
        web::PageView view;
        bool started = false;
        exam::UploadOptions o;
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
        QCOMPARE(req.body, "--" + kB + "\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\ny\r\n--" + kB +
                               "\r\nContent-Disposition: form-data; name=\"foto\"; filename=\"" + file.toUtf8() +
                               "\"\r\nContent-Type: image/pjpeg\r\n\r\n" + bytes + "\r\n--" + kB + "--\r\n" +
                               QByteArray(1, '\0'));
        QCOMPARE(view.title(), QStringLiteral("Alındı"));
    }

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
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
    }

    // A post that reaches no site, or gets no whole answer within the bound,
    // fails, and says whether the site may have taken the package.
    void unreached_data() { unreachedRows(true); }
    void unreached()
    {
        QFETCH(Unreached, kind);
        QFETCH(int, boundMs);
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, mayHaveArrived);
        BadSite site(kind);
        QVERIFY(!site.address.isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("F200.zip"));
        test::ExamFixture::writeFile(file, test::ExamFixture::randomBytes(bodyBytes));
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
        QCOMPARE(r.failure, mayHaveArrived ? exam::Upload::Failure::Unanswered : exam::Upload::Failure::NotReached);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        if (kind == Unreached::Silent || kind == Unreached::Stalled) {
            QVERIFY(clock.elapsed() >= boundMs);
            QCOMPARE(r.error, exam::text::kNoAnswer);
        }
        if (kind != Unreached::ClosedPort)
            QVERIFY(site.reached());
        if (kind == Unreached::DroppedAfterRequest)
            QVERIFY(site.raw.wholeRequests() >= 1);
    }

    // A site that stores the package and answers only later than a page view
    // waits for a page: the post waits on, to its own bound, and takes the
    // answer. The view's bounds for pages are as they were afterwards.
    void lateAnswerIsTaken()
    {
        test::RawServer site(test::RawServer::Behaviour::Late, 1500);
        QVERIFY(site.start());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("F200.zip"));
        test::ExamFixture::writeFile(file, test::ExamFixture::randomBytes(3000));
        web::PageView view;
        web::PageView::Limits pages;
        pages.stallMs = 200;
        pages.totalMs = 300;
        view.setLimits(pages);
        exam::UploadOptions o;
        o.pauseMs = 0;
        o.timeoutMs = 20000;
        const exam::UploadResult r = exam::UploadFilesHttpPost(view, site.base() + QStringLiteral("/up"), {}, {},
                                                               {exam::kUploadField}, {file}, o);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.failure, exam::Upload::Failure::None);
        QCOMPARE(site.wholeRequests(), 1);
        QCOMPARE(site.answered(), 1);
        QCOMPARE(view.title(), QStringLiteral("Geç Gelen Cevap"));
        QCOMPARE(view.limits().stallMs, 200);
        QCOMPARE(view.limits().totalMs, 300);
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
        const qint64 body = exam::multipartBody({}, {}, {{exam::kUploadField, file, test::readAll(file)}}).size();
        web::PageView view;
        exam::UploadOptions o;
        o.pauseMs = 0;
        o.timeoutMs = 200;
        o.minBytesPerSecond = 20000;
        QElapsedTimer clock;
        clock.start();
        const exam::UploadResult r = exam::UploadFilesHttpPost(view, site.address + QStringLiteral("/up"), {}, {},
                                                               {exam::kUploadField}, {file}, o);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, exam::text::kNoAnswer);
        QVERIFY2(clock.elapsed() >= 200 + body * 1000 / 20000, qPrintable(QString::number(clock.elapsed())));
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
        t.screen->form().examDate = QStringLiteral("5.9.2026");
        t.pf.prompts().clear();
        t.pf.prompts().answer(true);  // "Devam"

        t.screen->webTransfer();
        t.screen->waitForPackage();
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
        QCOMPARE(query.queryItemValue(QStringLiteral("klp"), QUrl::FullyDecoded), t.screen->clubName());
        QCOMPARE(query.queryItemValue(QStringLiteral("blg"), QUrl::FullyDecoded), t.screen->region());
        QCOMPARE(query.queryItemValue(QStringLiteral("donem")), QStringLiteral("092026"));
        QVERIFY(!req.query().contains(' '));
        QCOMPARE(req.header("Content-Type"), "multipart/form-data; boundary=" + kB);
        const QByteArray expected =
            "--" + kB + "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"C:\\CO\\TRN_PROG\\F" +
            QByteArray::number(t.clubKey()) + ".zip\"\r\nContent-Type: text/html\r\n\r\n" + test::readAll(archive) +
            "\r\n--" + kB + "--\r\n" + QByteArray(1, '\0');
        QCOMPARE(req.body.size(), expected.size());
        QVERIFY(req.body == expected);
        QCOMPARE(t.screen->pageView().title(), QStringLiteral("Yükleme Tamam"));
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(t.screen->waitText().isEmpty());

        // A second press sends nothing.
        t.pf.prompts().clear();
        t.screen->webTransfer();
        QCOMPARE(t.pf.prompts().texts(), QStringList{text::kResend});
        QVERIFY(!t.screen->busy());
        QCOMPARE(site.server.requestsFor(QStringLiteral("/destek/fupload.asp")).size(), 1);
        QVERIFY(t.screen->requestClose());

        // Shown again, the screen sends again.
        t.open();
        QVERIFY(!t.screen->sent());
        t.pf.prompts().clear();
        t.pf.prompts().answer(true);
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QTRY_VERIFY_WITH_TIMEOUT(t.screen->stage() == exam::Stage::Sent, 20000);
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
        const auto letGo = qScopeGuard([&release] { release.release(); });
        Site site(t);
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.screen->setArchiver([&release](const QString& target, const QList<archive::Entry>& entries) {
            release.acquire();
            return archive::pack(target, entries);
        });
        t.fillForm();
        t.pf.prompts().answer(false);  // "İptal" once the archive is there
        QSignalSpy loaded(&t.screen->pageView(), &web::PageView::navigationComplete);
        t.screen->webTransfer();
        QVERIFY(t.screen->busy());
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
        QVERIFY(site.server.requests().isEmpty());
    }

    // A post that gets no answer is an error box that names the package kept
    // in the program folder. Where nothing went out whole the club can send
    // again at once; where the post went out, the box says the federation may
    // have the package, and a second press does not send it twice.
    void unreached_data() { unreachedRows(false); }
    void unreached()
    {
        QFETCH(Unreached, kind);
        QFETCH(int, boundMs);
        QFETCH(bool, mayHaveArrived);
        test::ExamFixture t;
        BadSite site(kind);
        QVERIFY(!site.address.isEmpty());
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, site.address);
        const qint64 ali = t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.screen->setUploadBound(boundMs, qint64(1) << 40);  // the base alone
        t.fillForm();
        t.pf.prompts().answer(true);  // "Devam"
        QElapsedTimer clock;
        clock.start();
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QTRY_VERIFY_WITH_TIMEOUT(t.pf.prompts().shown().size() == 2, 30000);

        const auto& box = t.pf.prompts().shown().last();
        QCOMPARE(box.kind, MessageKind::Error);
        QVERIFY(!box.question);
        const QString archive = QStringLiteral("C:\\CO\\TRN_PROG\\F%1.zip").arg(t.clubKey());
        if (mayHaveArrived)
            QVERIFY2(box.text.startsWith(text::kMayHaveArrived + archive + text::kMayHaveArrivedTail),
                     qPrintable(box.text));
        else
            QVERIFY2(box.text.startsWith(text::kNotReached + archive + text::kNotReachedTail), qPrintable(box.text));
        if (kind == Unreached::Silent || kind == Unreached::Stalled) {
            QVERIFY(clock.elapsed() >= boundMs);
            QVERIFY2(box.text.endsWith(text::kNoAnswer), qPrintable(box.text));
        }
        if (kind != Unreached::ClosedPort)
            QVERIFY(site.reached());
        // The package is where it was written, the exam marks as they were set.
        QVERIFY(!t.screen->busy());
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(t.screen->waitText().isEmpty());
        QVERIFY(QFile::exists(t.pf.programFile(QStringLiteral("F%1.zip").arg(t.clubKey()))));
        QCOMPARE(t.c.count(QStringLiteral("select count(*) from C_MUSTERI where Terfi = 1 and Musteri_Key = ?"), {ali}),
                 qint64(1));
        t.pf.prompts().clear();
        if (mayHaveArrived) {
            QVERIFY(t.screen->sent());
            QVERIFY(!t.screen->listEnabled());
            t.screen->webTransfer();
            QCOMPARE(t.pf.prompts().texts(), QStringList{text::kResend});
            QVERIFY(!t.screen->busy());
            return;
        }
        // Ready for another try: sending again asks again; it is not the re-send block.
        QVERIFY(!t.screen->sent());
        QVERIFY(t.screen->listEnabled());
        QCOMPARE(t.screen->mode(), exam::Mode::Disk);
        t.pf.prompts().answer(false);  // "İptal"
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QCOMPARE(t.pf.prompts().texts(), QStringList{text::kToWeb});
        QVERIFY(t.pf.prompts().allAnswersUsed());
    }

    // A site that answers later than a page view waits for a page: the screen
    // shows its answer, with no error box.
    void lateAnswer()
    {
        test::ExamFixture t;
        test::RawServer site(test::RawServer::Behaviour::Late, 1500);
        QVERIFY(site.start());
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, site.base());
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        web::PageView::Limits pages;
        pages.stallMs = 200;
        pages.totalMs = 300;
        t.screen->pageView().setLimits(pages);
        t.screen->setUploadBound(20000);
        t.fillForm();
        t.pf.prompts().answer(true);  // "Devam"
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QTRY_VERIFY_WITH_TIMEOUT(!t.screen->busy(), 30000);
        QCOMPARE(t.screen->stage(), exam::Stage::Sent);
        QCOMPARE(t.pf.prompts().texts(), QStringList{text::kToWeb});
        QCOMPARE(t.screen->pageView().title(), QStringLiteral("Geç Gelen Cevap"));
        QCOMPARE(site.answered(), 1);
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

    // "Kapat" while the post is out: the screen says the post is under way
    // and stays until the answer or the bound, then closes by itself.
    void closeWaitsForTheAnswer_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("the answer comes") << true;
        QTest::newRow("the bound passes") << false;
    }
    void closeWaitsForTheAnswer()
    {
        QFETCH(bool, answers);
        test::ExamFixture t;
        test::RawServer site(answers ? test::RawServer::Behaviour::Late : test::RawServer::Behaviour::Silent, 1500);
        QVERIFY(site.start());
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, site.base());
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.screen->setUploadBound(answers ? 20000 : 3000, qint64(1) << 40);
        t.fillForm();
        t.pf.prompts().answer(true);  // "Devam"
        QSignalSpy due(t.screen.get(), &exam::ExamScreen::closeDue);
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QTRY_VERIFY_WITH_TIMEOUT(site.wholeRequests() == 1, 20000);
        QVERIFY(!t.screen->requestClose());
        QVERIFY(t.screen->closePending());
        QVERIFY(t.screen->busy());
        QCOMPARE(t.screen->waitText(), text::kSending);
        QCOMPARE(t.pf.prompts().shown().size(), 2);
        const auto& told = t.pf.prompts().shown().last();
        QCOMPARE(told.kind, MessageKind::Plain);
        // The seconds left of the bound, never more than the bound itself.
        const int bound = answers ? 20 : 3;
        bool named = false;
        for (int left = bound; left >= 0 && !named; --left)
            named = told.text == text::closeAfterAnswer(left);
        QVERIFY2(named, qPrintable(told.text));
        QCOMPARE(t.screen->instruction(), told.text);
        QCOMPARE(due.count(), 0);

        QVERIFY(due.wait(30000));
        QCOMPARE(due.count(), 1);
        QVERIFY(!t.screen->closePending());
        if (answers) {
            QCOMPARE(t.pf.prompts().shown().size(), 2);
            QCOMPARE(t.screen->pageView().title(), QStringLiteral("Geç Gelen Cevap"));
        } else {
            QCOMPARE(t.pf.prompts().shown().size(), 3);
            QCOMPARE(t.pf.prompts().lastKind(), MessageKind::Error);
            QVERIFY(t.pf.prompts().lastText().startsWith(text::kMayHaveArrived));
        }
        QCOMPARE(t.screen->stage(), exam::Stage::Sent);
        QVERIFY(t.screen->requestClose());
        // Shown again, nothing of the close is left.
        t.open();
        QVERIFY(!t.screen->closePending());
        QCOMPARE(t.screen->instruction(), text::kChooseDrive);
    }

    // The answer comes while the message about the post is still open: the
    // close goes ahead when the message is closed, and once only.
    void answerWhileTheCloseMessageIsOpen()
    {
        test::ExamFixture t;
        test::RawServer site(test::RawServer::Behaviour::Late, 300);
        QVERIFY(site.start());
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, site.base());
        t.candidate(QStringLiteral("ALİ KAYA"));
        // The screen's messages go through prompts that, on the message about
        // the post, wait as a person reading it would, until the answer is in.
        struct ReadingPrompts final : Prompts {
            test::ScriptedPrompts& inner;
            exam::ExamScreen* screen = nullptr;
            explicit ReadingPrompts(test::ScriptedPrompts& p) : inner(p) {}
            void message(MessageKind kind, const QString& shownText) override
            {
                inner.message(kind, shownText);
                if (screen && shownText.startsWith(text::closeAfterAnswer(0).left(30)))
                    QTRY_VERIFY_WITH_TIMEOUT(screen->stage() == exam::Stage::Sent, 20000);
            }
            bool confirm(const Question& q) override { return inner.confirm(q); }
            QString openFileName(const FileRequest& r) override { return inner.openFileName(r); }
            QString saveFileName(const FileRequest& r) override { return inner.saveFileName(r); }
            bool openWithSystem(const QString& f) override { return inner.openWithSystem(f); }
            GradeAnswer gradeEntry(const GradeRequest& r) override { return inner.gradeEntry(r); }
            LicenceAnswer licenceEntry(const LicenceRequest& r) override { return inner.licenceEntry(r); }
            QString titleEntry(TitleDialog d) override { return inner.titleEntry(d); }
        } prompts(t.pf.prompts());
        Context& base = t.pf.context();
        Context ctx{prompts,      base.clock,        base.edition,        base.session,
                    base.volumes, base.userSettings, base.installSettings};
        exam::ExamScreen screen(ctx, [&t] { return &t.c; });
        prompts.screen = &screen;
        screen.setUploadPause(0);
        const db::PersonSet set = test::ExamFixture::setOf(t.keys);
        screen.setCandidates(set, set);
        screen.open();
        test::ExamFixture::fillForm(screen.form());
        t.pf.prompts().answer(true);  // "Devam"
        QSignalSpy due(&screen, &exam::ExamScreen::closeDue);
        screen.webTransfer();
        screen.waitForPackage();
        QTRY_VERIFY_WITH_TIMEOUT(site.wholeRequests() == 1, 20000);
        QVERIFY(screen.requestClose());
        QCOMPARE(screen.stage(), exam::Stage::Sent);
        QVERIFY(!screen.closePending());
        QCOMPARE(due.count(), 0);
        QCOMPARE(t.pf.prompts().shown().size(), 2);
    }

    // An archive that cannot be read when the post is due: the file's error,
    // nothing posted, and the sent mark stays until the screen is shown again.
    void unreadableArchive()
    {
        test::ExamFixture t;
        Site site(t);
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.screen->setUploadPause(200);
        t.fillForm();
        t.pf.prompts().answer(true);  // "Devam"
        t.screen->webTransfer();
        t.screen->waitForPackage();
        QVERIFY(QFile::remove(t.pf.programFile(QStringLiteral("F%1.zip").arg(t.clubKey()))));
        QTRY_VERIFY_WITH_TIMEOUT(t.pf.prompts().shown().size() == 2, 20000);
        QCOMPARE(t.pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY2(t.pf.prompts().lastText().startsWith(text::kUnreadableArchive), qPrintable(t.pf.prompts().lastText()));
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
        const QByteArray before = t.databaseHash();
        t.screen->webTransfer();
        QCOMPARE(t.pf.prompts().lastText(), text::kNoHeadName);
        QCOMPARE(t.screen->mode(), exam::Mode::Disk);
        QVERIFY(!t.screen->sent());
        QCOMPARE(t.databaseHash(), before);
    }
};
ZEP_TEST(WebSubmission)

#include "tst_upload.moc"

/*
 * Tests the multipart upload at two levels. One test calls exam::multipartBody directly and
 * compares its bytes; the others run exam::UploadFilesHttpPost through a web::PageView against a
 * server started by the test, then check both the returned result and what that server received.
 * Tests with a matching _data function run once for each of its rows. Each test builds its own
 * server, view and files, so none depends on what another left behind.
 */
#include "exam/upload.h"
#include "support/files.h"
#include "support/testmain.h"
#include "uploadsites.h"
#include "web/pageview.h"

#include <QElapsedTimer>
#include <QTest>

using namespace zep;
namespace text = exam::text;
using test::BadSite;
using test::kB;
using test::Unreached;
using test::unreachedRows;

// The multipart body byte for byte, as the federation's upload page reads it.
class UploadBody : public QObject {
    Q_OBJECT
private slots:
    void body_data()
    {
        // The column names and types must match the QFETCH calls in body(), since Qt Test looks
        // the values up by name at run time.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");

        // The explicit length keeps the zero byte in the middle; without it the array would end
        // after the four bytes before that zero. The CR LF inside the content shows that file
        // bytes pass through unaltered.
        const QByteArray bytes("PK\x03\x04\0\r\nzip", 10);
        // The file name carries the full path, backslashes unescaped. The body ends with one zero
        // byte after the closing boundary, added as a QByteArray because a zero in the string
        // literal would be lost.
        QTest::newRow("the program's upload")
            << QStringList() << QStringList() << "C:\\CO\\TRN_PROG\\F200.zip" << bytes
            << ("--" + kB +
                "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"C:\\CO\\TRN_PROG\\"
                "F200.zip\"\r\nContent-Type: text/html\r\n\r\n" +
                bytes + "\r\n--" + kB + "--\r\n" + QByteArray(1, '\0'));
        // Fields come before the file part, in list order, with values in UTF-8. With an empty
        // path and no content, the file part carries Content-Transfer-Encoding in place of
        // Content-Type, and the closing boundary follows the blank line directly, without the
        // extra CR LF that comes after real content.
        QTest::newRow("form fields first")
            << QStringList{"kod", "klp"} << QStringList{"1", "ŞEN"} << "" << QByteArray()
            << ("--" + kB + "\r\nContent-Disposition: form-data; name=\"kod\"\r\n\r\n1\r\n--" + kB +
                "\r\nContent-Disposition: form-data; name=\"klp\"\r\n\r\n" + QStringLiteral("ŞEN").toUtf8() + "\r\n--" +
                kB +
                "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"\"\r\n"
                "Content-Transfer-Encoding: binary\r\n\r\n--" +
                kB + "--\r\n" + QByteArray(1, '\0'));
        // The content type follows the extension regardless of case: "b.JPEG" gives image/pjpeg
        // and "d.Png" gives image/x-png. A zip and a name without an extension both give
        // text/html.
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
        // The upper-case extension carries the case rule through a real post: the part is expected
        // as image/pjpeg.
        const QString file = dir.filePath(QStringLiteral("R5.JPG"));
        const QByteArray bytes = test::ExamFixture::randomBytes(5000);
        test::ExamFixture::writeFile(file, bytes);
        web::PageView view;
        bool started = false;
        exam::UploadOptions o;
        // No pause before the post, so the test does not spend time on it.
        o.pauseMs = 0;
        o.timeoutMs = 20000;
        o.started = [&started] { started = true; };
        const exam::UploadResult r =
            exam::UploadFilesHttpPost(view, server.url(QStringLiteral("/up?a=1")), {QStringLiteral("x")},
                                      {QStringLiteral("y")}, {QStringLiteral("foto")}, {file}, o);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(started);
        // The count comes first because a failed QCOMPARE leaves the function, so first() is never
        // called on an empty list.
        QCOMPARE(server.requests().size(), 1);
        const auto& req = server.requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        // The query string stays in the request target and does not move into the body.
        QCOMPARE(req.target, QByteArray("/up?a=1"));
        QCOMPARE(req.header("Content-Type"), "multipart/form-data; boundary=" + kB);
        // Here the part is named by the caller's file name list, "foto", and not by kUploadField.
        // The file name is the full path in UTF-8.
        QCOMPARE(req.body, "--" + kB + "\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\ny\r\n--" + kB +
                               "\r\nContent-Disposition: form-data; name=\"foto\"; filename=\"" + file.toUtf8() +
                               "\"\r\nContent-Type: image/pjpeg\r\n\r\n" + bytes + "\r\n--" + kB + "--\r\n" +
                               QByteArray(1, '\0'));
        // There is no wait before this check: the answer page must already be in the view when the
        // call returns.
        QCOMPARE(view.title(), QStringLiteral("Alındı"));
    }

    void refusedBeforePosting_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("fileNames");
        QTest::addColumn<QStringList>("fileValues");
        QTest::addColumn<QString>("error");
        // Two names against one value; the file lists are both empty, so only the field lists can
        // cause the refusal.
        QTest::newRow("names and values")
            << QStringList{"a", "b"} << QStringList{"1"} << QStringList() << QStringList() << text::kNamesValues;
        QTest::newRow("file names and values")
            << QStringList() << QStringList() << QStringList{"F200.zip"} << QStringList() << text::kFileNamesValues;
        // The list lengths agree here, so the refusal comes from reading the file.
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
        // Only the start is compared, which leaves room for details after the fixed text.
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
        // Runs the event loop for a moment, so that a post sent after the call returned would
        // still show up in the check below.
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
        // Unanswered means the site may have the package, so sending again could deliver it twice;
        // NotReached means it cannot have arrived whole.
        QCOMPARE(r.failure, mayHaveArrived ? exam::Upload::Failure::Unanswered : exam::Upload::Failure::NotReached);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        // These two kinds end only when the bound runs out, so the call must last at least boundMs
        // and give the no-answer text. For the others a non-empty error is enough.
        if (kind == Unreached::Silent || kind == Unreached::Stalled) {
            QVERIFY(clock.elapsed() >= boundMs);
            QCOMPARE(r.error, exam::text::kNoAnswer);
        }
        // A closed port has no listener that could record a contact.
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
        // Both page limits lie well below the 1500 ms the site takes, so the post succeeds only if
        // it waits by its own 20000 ms bound.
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
        // One whole request shows that the long wait did not lead to a second post.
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
        // A site that never answers, so the length of the call shows the bound itself.
        BadSite site(Unreached::Silent);
        QVERIFY(!site.address.isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("F200.zip"));
        test::ExamFixture::writeFile(file, test::ExamFixture::randomBytes(30000));
        // Built from the same arguments as the post, so the size includes the part headers and
        // boundaries as well as the 30000 file bytes.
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
        // The base plus the body's time at the lowest rate: 30000 bytes at 20000 per second take
        // 1500 ms, so with the 200 ms base the call lasts at least 1700 ms, and slightly more for
        // the headers.
        QVERIFY2(clock.elapsed() >= 200 + body * 1000 / 20000, qPrintable(QString::number(clock.elapsed())));
        // The closing bytes reached the site, so the time ran out waiting for the answer and not
        // in the middle of sending.
        QVERIFY(site.raw.received().endsWith(QByteArray("--\r\n") + QByteArray(1, '\0')));
    }
};
ZEP_TEST(UploadBody)

#include "tst_upload.moc"

// The one reader of request heads: what it takes, what it refuses, and that the site never reads a head
// otherwise (the whole exchange on a real connection, the bytes sent at once and trickled).
#include "site/head.h"
#include "sitefixture.h"
#include "support/testmain.h"

#include <QTcpSocket>
#include <QTest>

using namespace zep;

// Request heads are tested first as plain bytes, where readRequestHead() judges the complete head
// and HeadScanner meets the same bytes one at a time. The later tests use real sockets against a
// running site, to show that a refusal there ends the connection and that a HEAD answer leaves the
// connection in step for the next request.
class SiteHeadTest : public QObject {
    Q_OBJECT
private slots:
    // In the column "refuse", 0 means the head is accepted; another number is the HTTP status it
    // must be refused with.
    void heads_data()
    {
        QTest::addColumn<QByteArray>("head");  // without its empty line
        QTest::addColumn<int>("refuse");
        const QByteArray get = "GET /db/klfile.asp HTTP/1.1";
        QTest::newRow("plain") << get + "\r\nHost: x" << 0;
        QTest::newRow("HTTP/1.0") << QByteArray("GET /db/klfile.asp HTTP/1.0") << 0;
        QTest::newRow("HEAD") << QByteArray("HEAD /db/klfile.asp HTTP/1.1") << 0;
        QTest::newRow("value with a tab and bytes above ASCII") << get + "\r\nX-A: a\tb \xc3\x87" << 0;
        // A reader that trims the name would see a length here and one that does not would see
        // none, so the two would disagree on where the body ends.
        QTest::newRow("blank before a colon") << get + "\r\nContent-Length : 39" << 400;
        QTest::newRow("tab before a colon") << get + "\r\nHost\t: x" << 400;
        QTest::newRow("bare LF") << QByteArray("GET /db/klfile.asp HTTP/1.1\nHost: x") << 400;
        QTest::newRow("bare CR") << get + "\rHost: x" << 400;
        QTest::newRow("folded line") << get + "\r\nX-A: a\r\n b" << 400;
        QTest::newRow("folded with a tab") << get + "\r\nX-A: a\r\n\tb" << 400;
        // Repetition itself is refused, even when both values agree; the next row shows that names
        // are compared without regard to case.
        QTest::newRow("length twice, alike") << get + "\r\nContent-Length: 3\r\nContent-Length: 3" << 400;
        QTest::newRow("length twice, names in other cases")
            << get + "\r\nContent-Length: 3\r\ncontent-length: 3" << 400;
        QTest::newRow("host twice") << get + "\r\nHost: a\r\nHost: b" << 400;
        QTest::newRow("length with a sign") << get + "\r\nContent-Length: +3" << 400;
        // The limit counts digits, leading zeros included: both this row and the next say 3, yet
        // 18 digits pass and 19 do not. A number of 18 digits always fits a signed 64-bit integer,
        // while one of 19 may not.
        QTest::newRow("length of 18 digits") << get + "\r\nContent-Length: 000000000000000003" << 0;
        QTest::newRow("length of 19 digits") << get + "\r\nContent-Length: 0000000000000000003" << 400;
        QTest::newRow("empty length") << get + "\r\nContent-Length: " << 400;
        // The length 10 is given by hand because the literal would otherwise end at its zero byte,
        // and the row would test a harmless value.
        QTest::newRow("zero byte in a value") << get + QByteArray("\r\nX-A: a\0b", 10) << 400;
        // The literal is split because a hex escape takes as many hex digits as follow: unsplit,
        // the letter b would become part of the escape.
        QTest::newRow("escape byte in a value") << get +
                                                       "\r\nX-A: a\x1b"
                                                       "b"
                                                << 400;
        QTest::newRow("DEL in a value") << get + "\r\nX-A: a\x7f" << 400;
        QTest::newRow("no colon") << get + "\r\nX-A a" << 400;
        QTest::newRow("empty name") << get + "\r\n: a" << 400;
        QTest::newRow("two blanks in the request line") << QByteArray("GET  /db/klfile.asp HTTP/1.1") << 400;
        QTest::newRow("tab in the request line") << QByteArray("GET\t/db/klfile.asp HTTP/1.1") << 400;
        QTest::newRow("absolute target") << QByteArray("GET http://x/db/klfile.asp HTTP/1.1") << 400;
        QTest::newRow("asterisk target") << QByteArray("OPTIONS * HTTP/1.1") << 400;
        QTest::newRow("target above ASCII") << QByteArray("GET /db/\xc3\x87.asp HTTP/1.1") << 400;
        QTest::newRow("fragment") << QByteArray("GET /db/klfile.asp#x HTTP/1.1") << 400;
        QTest::newRow("version in lower case") << QByteArray("GET /db/klfile.asp http/1.1") << 400;
        QTest::newRow("HTTP/2.0") << QByteArray("GET /db/klfile.asp HTTP/2.0") << 400;
        // Methods are case-sensitive, so this counts as an unknown method and gets 501, not the
        // 400 of a malformed line.
        QTest::newRow("method in lower case") << QByteArray("get /db/klfile.asp HTTP/1.1") << 501;
        QTest::newRow("unknown method") << QByteArray("BREW /db/klfile.asp HTTP/1.1") << 501;
        QTest::newRow("upgrade") << get + "\r\nConnection: upgrade\r\nUpgrade: websocket" << 400;
        // A chunked body is not decoded; it is treated like a post that gives no length.
        QTest::newRow("chunked") << QByteArray("POST /x HTTP/1.1\r\nTransfer-Encoding: chunked") << 411;
        QTest::newRow("post without a length") << QByteArray("POST /x HTTP/1.1\r\nHost: x") << 411;
        QTest::newRow("post with a length") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 0") << 0;
    }
    void heads()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, refuse);
        QCOMPARE(site::readRequestHead(head).refuse, refuse);
        // Read as it trickles in, byte by byte, the same head is refused as soon as a byte tells, and a head that
        // passes ends exactly at its empty line.
        site::HeadScanner s;
        // The bytes after the empty line stand for a following request; the scanner must leave
        // them untouched.
        const QByteArray whole = head + "\r\n\r\n" + "NEXT";
        qsizetype used = 0;
        // feed() returns how many bytes it took. For the HTTP/1.0 row the head is 27 bytes, so the
        // loop must stop with 31 used and the 4 of "NEXT" unread.
        for (qsizetype i = 0; i < whole.size() && !s.ended() && !s.refusal(); ++i)
            used += s.feed(whole.constData() + i, 1);
        // A 411 head is well formed and merely lacks a usable length, so the scanner lets it end
        // as an accepted one does. The branch after this leaves out repeated fields and the
        // upgrade, which a single line cannot show. Rows with 501 enter neither branch and rest on
        // the comparison above.
        if (refuse == 0 || refuse == 411) {
            QVERIFY2(s.ended(), qPrintable(QString::number(s.refusal())));
            QCOMPARE(used, head.size() + 4);
            QCOMPARE(s.head(), head);
            QCOMPARE(site::headPrefixRefusal(head), 0);
        } else if (refuse == 400 && !head.contains("\r\nContent-Length: 3\r\n") && !head.contains("Host: a\r\n") &&
                   !head.contains("Upgrade")) {
            // Rules of a single line are known when the line ends, before the head does.
            QCOMPARE(s.refusal() != 0 || site::readRequestHead(s.head()).refuse != 0, true);
        }
    }

    // On a real connection: a head the reader refuses gets one 400 and nothing of what follows it, however the
    // bytes come; the site never answers a request hidden in them.
    void refusedHeadsHideNoRequest_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // These 44 bytes are a complete request of their own. Were the head before them misread,
        // the site would take them as the next request and answer with the update page, which the
        // test looks for.
        const QByteArray hidden = "GET /destek/update.asp HTTP/1.1\r\nHost: x\r\n\r\n";
        QTest::newRow("length after a blank")
            << QByteArray("POST /db/klfile.asp HTTP/1.1\r\nContent-Length : " + QByteArray::number(hidden.size()) +
                          "\r\n\r\n" + hidden)
            << 400;
        QTest::newRow("bare LF head") << QByteArray("GET /db/klfile.asp HTTP/1.1\nHost: x\n\n" + hidden) << 400;
        // The head's lines end properly but its empty line is a bare LF. A lenient reader would
        // end the head there and go on to the hidden request.
        QTest::newRow("LF after CRLF lines")
            << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nHost: x\r\n\n" + hidden) << 400;
        QTest::newRow("folded length") << QByteArray("POST /db/klfile.asp HTTP/1.1\r\nX-A: 1\r\n Content-Length: " +
                                                     QByteArray::number(hidden.size()) + "\r\n\r\n" + hidden)
                                       << 400;
        // Both lengths are 0, so a reader that accepted them would find no body and take the
        // hidden bytes as a new request.
        QTest::newRow("repeated length") << QByteArray(
                                                "POST /db/klfile.asp HTTP/1.1\r\nContent-Length: 0\r\n"
                                                "Content-Length: 0\r\n\r\n" +
                                                hidden)
                                         << 400;
        // The count 37 covers the literal with its zero byte: 29 for the request line, 3 for the
        // name, 1 for the zero and 4 for the line ends. The hidden request is appended outside it.
        QTest::newRow("zero byte") << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nX: \0\r\n\r\n", 37) + hidden << 400;
        QTest::newRow("unknown method") << QByteArray("BREW /db/klfile.asp HTTP/1.1\r\n\r\n" + hidden) << 501;
    }
    void refusedHeadsHideNoRequest()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        // Bytes a write, 0 meaning all in one. Small pieces make the refusal fall at different
        // points of the sending; each size gets a site of its own.
        for (const int chunk : {0, 1, 7}) {
            test::SiteFixture f;
            QVERIFY(f.start());
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, f.port());
            QVERIFY(s.waitForConnected(10000));
            QByteArray all;
            bool closed = false;
            connect(&s, &QTcpSocket::readyRead, this, [&] { all += s.readAll(); });
            connect(&s, &QTcpSocket::disconnected, this, [&] { closed = true; });
            if (chunk == 0) {
                s.write(request);
            } else {
                // Stops once the site has closed, which may well be before the whole request is
                // sent. The short wait runs the event loop, so that the handlers above can note
                // the close.
                for (qsizetype i = 0; i < request.size() && !closed; i += chunk) {
                    s.write(request.mid(i, chunk));
                    s.flush();
                    QTest::qWait(2);
                }
            }
            // Waiting for the close first means the counts below are taken when no further answer
            // can arrive.
            QTRY_VERIFY_WITH_TIMEOUT(closed, 10000);
            QVERIFY2(all.startsWith("HTTP/1.1 " + QByteArray::number(status)), all.left(60).constData());
            QCOMPARE(all.count("HTTP/1.1 "), 1);
            // This word is on the update page that the hidden request asks for; "FIRST" below is
            // on the page named in most of the refused heads.
            QVERIFY(!all.contains("SURUM"));
            QVERIFY(!all.contains("FIRST"));
        }
    }

    // HEAD is answered with the head a GET has, and no body: the next request on the connection is read right.
    void headAnswersWithoutABody()
    {
        test::SiteFixture f;
        QVERIFY(f.start());
        // The GET serves as the measure: its body size is what the HEAD answer must declare.
        const test::RawAnswer g =
            test::rawExchange(f.port(), "GET /db/klfile.asp HTTP/1.1\r\nConnection: close\r\n\r\n");
        QCOMPARE(g.status, 200);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(s.waitForConnected(10000));
        QByteArray all;
        connect(&s, &QTcpSocket::readyRead, this, [&] { all += s.readAll(); });
        // Both requests go out in one write, so the second is already waiting when the first is
        // answered.
        s.write("HEAD /db/klfile.asp HTTP/1.1\r\n\r\nGET /destek/update.asp HTTP/1.1\r\n\r\n");
        // With no body after the HEAD answer, the closing tag can come only from the second
        // answer, so its arrival means both are there.
        QTRY_VERIFY_WITH_TIMEOUT(all.contains("</html>"), 10000);
        // The search starts at 1 to pass over the status line at position 0; without a second
        // answer it gives -1, which the check below catches.
        const qsizetype second = all.indexOf("HTTP/1.1 ", 1);
        QVERIFY(second > 0);
        const QByteArray first = all.left(second);
        QVERIFY(first.startsWith("HTTP/1.1 200"));
        // The length of the GET's body is declared although none of it follows. Lower case is used
        // because the spelling of the field name is not what is tested.
        QVERIFY(first.toLower().contains("content-length: " + QByteArray::number(g.body.size())));
        // The first answer must end with its empty line: one body byte before the second status
        // line would fail here.
        QVERIFY(first.endsWith("\r\n\r\n"));
        QVERIFY(all.mid(second).contains("SURUM YOK"));
    }
};

ZEP_TEST(SiteHeadTest)

#include "tst_head.moc"

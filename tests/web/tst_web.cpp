/*
 * Tests the web layer along the path a club list takes: encoding club names for page addresses,
 * reading list text, and fetching pages over HTTP. PageViewTest loads pages from a local server
 * and reduces their HTML to a title and a text; these two strings are what ClubList::setFromPage
 * takes, and ClubListTest feeds it the same kind of strings directly. Rule tests are table driven:
 * Qt Test runs a slot once for each row filled in by the slot of the same name ending in _data.
 * Page loads finish through the event loop, so the network tests connect their signal receivers
 * before calling navigate and then let the loop run.
 */
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/clublist.h"
#include "web/clubwebname.h"
#include "web/exchange.h"
#include "web/pageview.h"
#include "web/site.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace zep;

// Club and region are joined without a separator and encoded one character at a time. For ÇAĞ SPOR
// and İZMİR, Ç gives C1, Ğ gives G1, the space gives an underscore and İ gives I1, while plain
// capitals stay as they are, so 13 characters become 17.
class ClubWebNameTest : public QObject {
    Q_OBJECT
private slots:
    // An empty code leaves the encoded text alone. A code of n characters is woven into the last n
    // characters of the joined text, one behind each.
    void rule_data()
    {
        QTest::addColumn<QString>("club");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("no access code") << "ÇAĞ SPOR"
                                        << "İZMİR"
                                        << ""
                                        << "C1AG1_SPORI1ZMI1R";
        // The last two characters of ÇAĞ SPORİZMİR ("İ", "R") each get a code character after them.
        QTest::newRow("access code woven into the tail") << "ÇAĞ SPOR"
                                                         << "İZMİR"
                                                         << "AB"
                                                         << "C1AG1_SPORI1ZMI1ARB";
        // A code of one character touches only the final R. Nothing marks it as code, so in the
        // finished name a digit code looks just like the digits the table adds.
        QTest::newRow("digit access code") << "ÇAĞ SPOR"
                                           << "İZMİR"
                                           << "7"
                                           << "C1AG1_SPORI1ZMI1R7";
        // The last four characters K, A, R, A become K1, A2, R3, A4. This K1 is a letter with a
        // code digit, while the C1 and I1 earlier in the same name come from Ç and İ.
        QTest::newRow("whole code of four") << "ANKARA GENÇLİK"
                                            << "ANKARA"
                                            << "1234"
                                            << "ANKARA_GENC1LI1KANK1A2R3A4";
        // Plain letters are raised without the Turkish rule: the i of izmir becomes I, not the I1
        // that İ gives. ç and ğ are not raised to Ç and Ğ first, so both end as W1 and can no
        // longer be told apart.
        QTest::newRow("lower-case Turkish letters stay and become W1") << "çağ spor"
                                                                       << "izmir"
                                                                       << ""
                                                                       << "W1AW1_SPORIZMIR";
        // The dot has its own pair, X1, whereas hyphen and apostrophe both fall to W1.
        QTest::newRow("dot, hyphen and apostrophe") << "A.S-K'"
                                                    << "ÖĞÜŞ"
                                                    << ""
                                                    << "AX1SW1KW1O1G1U1S1";
        // The code character goes through the table as well: x lands behind the final E as W1, so
        // a code of one adds two characters.
        QTest::newRow("code character outside the table") << "GENÇLERBİRLİĞİ"
                                                          << "RİZE"
                                                          << "x"
                                                          << "GENC1LERBI1RLI1G1I1RI1ZEW1";
    }
    void rule()
    {
        // QFETCH looks a column up by its name and type, so the variables here must agree with the
        // addColumn calls in rule_data().
        QFETCH(QString, club);
        QFETCH(QString, region);
        QFETCH(QString, code);
        QFETCH(QString, name);
        const QString got = web::clubWebName(club, region, code);
        QCOMPARE(got, name);
        // Only capitals, digits and "_", and never shorter than the joined text plus the code.
        for (QChar c : got)
            QVERIFY2((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_', qPrintable(got));
        // Each input character yields at least one output character and pairs only add to that, so
        // the sum is a lower bound. For ÇAĞ SPOR, İZMİR and AB it is 8 + 5 + 2 = 15, against 19
        // produced.
        QVERIFY(got.size() >= club.size() + region.size() + code.size());
    }

    // The base address already ends in a slash, and the path from pages::records is put straight
    // behind it. The encoded name holds only capitals, digits and underscores, so it can stand in
    // the path without percent-encoding.
    void recordsPageAddress()
    {
        QCOMPARE(web::pageAddress(QStringLiteral("https://site.example/"),
                                  web::pages::records(web::clubWebName(QStringLiteral("ÇAĞ SPOR"),
                                                                       QStringLiteral("İZMİR"), QString()))),
                 QStringLiteral("https://site.example/db/C1AG1_SPORI1ZMI1R.asp"));
    }
};

// A list is a first line ending in FIRST, followed by lines of a six-digit number, a semicolon,
// the region, a space and the club name. Only a space divides region from name, and names hold
// spaces too, so both check and nameOfNumber are given the region.
class ClubListTest : public QObject {
    Q_OBJECT

    static QString listText()
    {
        // Number 000012 stands on three lines, twice for ANKARA and once for İZMİR. The rows of
        // numberLookup_data depend on this and on the order of the lines. The last line has no
        // line end, and a row of check_data must still find it.
        return QStringLiteral(
            "KULUP LISTESI FIRST\n"
            "000012;ANKARA ZORVAN GENÇLİK SPOR KULÜBÜ\n"
            "000012;İZMİR KARŞIYAKA ZORVAN\n"
            "000345;ANKARA ÇANKAYA SPOR\n"
            "000012;ANKARA ZORVAN GENÇLİK SK");
    }

private slots:
    // Only the first ten characters of the title count. Their separators become dots, and the
    // result must be a real calendar day; otherwise the date is an empty string.
    void date_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("date");
        QTest::newRow("date then text") << "21.12.2026 KULUP LISTESI"
                                        << "21.12.2026";
        QTest::newRow("other separators are replaced") << "05/01/2027"
                                                       << "05.01.2027";
        // Ten characters are the shortest title that can give a date. 2024 is a leap year, so 29
        // February passes the calendar test.
        QTest::newRow("exactly ten characters") << "29.02.2024"
                                                << "29.02.2024";
        QTest::newRow("nine characters") << "21.12.202"
                                         << "";
        // The shape and length are right here, but February has no day 31, so checking the digits
        // alone would not be enough.
        QTest::newRow("no calendar date") << "31.02.2026"
                                          << "";
        // This title is long enough at 13 characters, yet its first ten, "KULUP LIST", form no
        // date.
        QTest::newRow("not a date at all") << "KULUP LISTESI"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    // The date is tried twice, directly and through setFromPage, which must store the same result.
    void date()
    {
        QFETCH(QString, title);
        QFETCH(QString, date);
        QCOMPARE(web::ClubList::dateFromTitle(title), date);
        web::ClubList l;
        l.setFromPage(listText(), title);
        QCOMPARE(l.date(), date);
        // A short title leaves the list itself usable.
        QVERIFY(l.arrived());
    }

    // A club is listed only if region, space and name together equal the whole rest of a line
    // behind its number. When the text does not count as a list, no notice is expected, whatever
    // the name.
    void check_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("club");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("arrived");
        QTest::addColumn<QString>("notice");  // empty: no notice
        const QString mismatch = web::kNoticeNameMismatch;
        QTest::newRow("listed") << listText() << "ZORVAN GENÇLİK SPOR KULÜBÜ"
                                << "ANKARA" << true << "";
        QTest::newRow("listed on the last line") << listText() << "ZORVAN GENÇLİK SK"
                                                 << "ANKARA" << true << "";
        // The name is in the list, but for İZMİR, so finding the name alone is not a match.
        QTest::newRow("listed under another region") << listText() << "KARŞIYAKA ZORVAN"
                                                     << "ANKARA" << true << mismatch;
        // The line goes on with SPOR after ÇANKAYA. A comparison that stopped at the end of the
        // given name would accept it.
        QTest::newRow("only the beginning of a name") << listText() << "ÇANKAYA"
                                                      << "ANKARA" << true << mismatch;
        // An empty name gets its own notice text instead of the mismatch one.
        QTest::newRow("empty club name") << listText() << ""
                                         << "ANKARA" << true << web::kNoticeNameEmpty;
        // The first line alone is enough for the list to count as arrived. With no clubs behind
        // it, a name is reported as a mismatch rather than left unchecked.
        QTest::newRow("list of its first line only") << "KULUP LISTESI FIRST"
                                                     << "ZORVAN GENÇLİK SPOR KULÜBÜ"
                                                     << "ANKARA" << true << mismatch;
        // The second line would match ANKARA X, but the text is not taken as a list unless its
        // first line ends in FIRST, so no notice appears.
        QTest::newRow("first line without FIRST") << "KULUP LISTESI\n000012;ANKARA X"
                                                  << "X"
                                                  << "ANKARA" << false << "";
        QTest::newRow("FIRST not at the end") << "FIRST LISTE\n000012;ANKARA X"
                                              << "X"
                                              << "ANKARA" << false << "";
    }
    // The result carries listArrived beside the notice so that a caller can tell "no notice
    // because the name is listed" from "no notice because there is no list yet".
    void check()
    {
        QFETCH(QString, text);
        QFETCH(QString, club);
        QFETCH(QString, region);
        QFETCH(bool, arrived);
        QFETCH(QString, notice);
        web::ClubList l;
        l.setFromPage(text, QString());
        QCOMPARE(l.arrived(), arrived);
        const web::NameCheck r = l.check(club, region);
        QCOMPARE(r.listArrived, arrived);
        QCOMPARE(r.noticeShown(), !notice.isEmpty());
        QCOMPARE(r.noticeText, notice);
    }

    // Without a list, a check must stay silent: it emits no noticeChanged, shows no notice and
    // leaves the exam button enabled. A site that does not answer therefore does not block the
    // button.
    void beforeThePageNothingChanges()
    {
        web::Exchange ex;
        QSignalSpy notice(&ex, &web::Exchange::noticeChanged);
        QVERIFY(!ex.clubList().arrived());
        QVERIFY(!ex.checkClubName(QStringLiteral("X"), QStringLiteral("ANKARA")).listArrived);
        QCOMPARE(notice.count(), 0);
        QVERIFY(!ex.noticeShown());
        QVERIFY(ex.examButtonEnabled());
    }

    // Both fields have to be set before clubListPageArrived, because that call runs the check
    // itself with their values.
    void pageArrivedRunsTheCheckWithTheMainWindowsValues()
    {
        web::Exchange ex;
        ex.clubName = QStringLiteral("KARŞIYAKA ZORVAN");
        ex.region = QStringLiteral("ANKARA");
        QSignalSpy notice(&ex, &web::Exchange::noticeChanged);
        QSignalSpy exam(&ex, &web::Exchange::examButtonChanged);
        // KARŞIYAKA ZORVAN is listed for İZMİR and the region is ANKARA, so this one call stores
        // the date, raises the notice and disables the exam button.
        ex.clubListPageArrived(listText(), QStringLiteral("21.12.2026"));
        QCOMPARE(ex.clubListDate(), QStringLiteral("21.12.2026"));
        QVERIFY(ex.noticeShown());
        QCOMPARE(ex.noticeText(), web::kNoticeNameMismatch);
        QCOMPARE(notice.count(), 1);
        QCOMPARE(notice.last().at(0).toBool(), true);
        QCOMPARE(exam.last().at(0).toBool(), false);
        QVERIFY(!ex.examButtonEnabled());

        // The name put right: the notice goes and the exam button comes back.
        ex.checkClubName(QStringLiteral("KARŞIYAKA ZORVAN"), QStringLiteral("İZMİR"));
        QVERIFY(!ex.noticeShown());
        QCOMPARE(notice.last().at(0).toBool(), false);
        QCOMPARE(exam.last().at(0).toBool(), true);

        // A later page replaces the list and its date.
        ex.clubListPageArrived(QStringLiteral("X FIRST"), QStringLiteral("kısa"));
        // The new title has four characters, too few for a date, so the earlier date is cleared
        // and not kept. The new list has no club lines, so no name can match and the notice
        // returns.
        QCOMPARE(ex.clubListDate(), QString());
        QCOMPARE(ex.clubList().lines().size(), 1);
        QVERIFY(ex.noticeShown());
    }

    // The number is padded with leading zeros to six characters and compared as text, and the line
    // must also belong to the region. If several lines fit, the last one gives the name.
    void numberLookup_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("name");  // null: nothing found
        // 12 becomes 000012, which fits the first and the last club line for ANKARA; the later
        // one, ZORVAN GENÇLİK SK, is returned.
        QTest::newRow("padded number, last match wins") << "12"
                                                        << "ANKARA"
                                                        << "ZORVAN GENÇLİK SK";
        QTest::newRow("region picks the line") << "12"
                                               << "İZMİR"
                                               << "KARŞIYAKA ZORVAN";
        QTest::newRow("six digits") << "000345"
                                    << "ANKARA"
                                    << "ÇANKAYA SPOR";
        // 000345 exists, but only for ANKARA.
        QTest::newRow("number of another region") << "345"
                                                  << "İZMİR" << QString();
        QTest::newRow("unknown number") << "99"
                                        << "ANKARA" << QString();
        // As a number this equals 12, but seven characters are not cut down to six, so no line
        // fits.
        QTest::newRow("more than six characters") << "0000012"
                                                  << "ANKARA" << QString();
    }
    void numberLookup()
    {
        QFETCH(QString, number);
        QFETCH(QString, region);
        QFETCH(QString, name);
        web::ClubList l;
        l.setFromPage(listText(), QString());
        const auto got = l.nameOfNumber(number, region);
        // A null name in the table means that nothing is found. isNull is used because a null
        // string differs from one that is merely empty.
        QCOMPARE(got.has_value(), !name.isNull());
        if (got)
            QCOMPARE(*got, name);
    }
};

// One local server is shared by all slots. init runs before each of them and clears the recorded
// requests, so a test that counts requests sees only its own.
class PageViewTest : public QObject {
    Q_OBJECT

    test::HttpServer server_;

private slots:
    // If the server does not start, Qt Test runs none of the other slots of this class.
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { server_.clearRequests(); }

    // The list is read line by line, so the text must keep exactly the right line ends. A br
    // followed by CR LF is one line end, not two, and blank space at the start and end of the page
    // is dropped. Inside a line, the two spaces of "A  B" survive, while runs of spaces in the
    // title shrink to one.
    void titleAndTextWithTheirLineBreaks()
    {
        server_.setPage(QStringLiteral("/db/klfile.asp"), QStringLiteral("  21.12.2026   LİSTE "),
                        QStringLiteral("\r\nKULUP LISTESI FIRST<br>\r\n000012;ANKARA ZORVAN &amp; GENÇLİK<BR/>"
                                       "000013;İZMİR <b>KARŞIYAKA</b>\r\n000014;RİZE A  B\r\n"));
        web::PageView view;
        QSignalSpy complete(&view, &web::PageView::pageComplete);
        QSignalSpy navigated(&view, &web::PageView::navigationComplete);
        view.navigate(server_.url(QStringLiteral("/db/klfile.asp")));
        // Returns at once: the page comes through the event loop.
        QCOMPARE(complete.count(), 0);
        QVERIFY(!view.loaded());
        QVERIFY(complete.wait(5000));
        QCOMPARE(complete.count(), 1);
        // The wait above ends at pageComplete, so navigationComplete is polled for rather than
        // expected to have come already.
        QTRY_COMPARE(navigated.count(), 1);
        QCOMPARE(navigated.last().at(0).toBool(), true);
        QCOMPARE(view.readyState(), int(web::PageView::Complete));
        QCOMPARE(view.title(), QStringLiteral("21.12.2026 LİSTE"));
        QCOMPARE(view.text(), QStringLiteral("KULUP LISTESI FIRST\n000012;ANKARA ZORVAN & GENÇLİK\n"
                                             "000013;İZMİR KARŞIYAKA\n000014;RİZE A  B"));
        web::ClubList l;
        l.setFromPage(view.text(), view.title());
        QVERIFY(l.arrived());
        QCOMPARE(l.lines().size(), 4);
        QCOMPARE(l.date(), QStringLiteral("21.12.2026"));
    }

    // Block elements break the line at their start and at their end, but neighbouring breaks merge
    // into one, so no empty lines arise. Each body is wrapped in a page whose title is T, and that
    // T must not turn up in the text.
    void blockElementsEndALine_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraphs") << "<p>KULUP LISTESI FIRST</p>\n<p>000012;ANKARA A</p><p>000013;RİZE B</p>"
                                    << "KULUP LISTESI FIRST\n000012;ANKARA A\n000013;RİZE B";
        // Between A and B one div closes and another opens, and after B two close in a row; each
        // place gives a single line end.
        QTest::newRow("nested divs") << "<div><div>A</div><div class=\"x\">B</div></div>C"
                                     << "A\nB\nC";
        // The indentation in front of each li is dropped, as otherwise the lines would begin with
        // spaces.
        QTest::newRow("list items, indented source") << "<ul>\n  <li>A B</li>\n  <li>C</li>\n</ul>"
                                                     << "A B\nC";
        // Cells of a row are joined by a tab, and the line ends and indentation between the cell
        // tags vanish. Tag names are matched in either case.
        QTest::newRow("table rows, cells by a tab")
            << "<table>\n<tr><th>FIRST</th></tr>\n<tr>\n  <td>000012</td>\n  <td>ANKARA A</td>\n</tr>\n"
               "<TR><TD>000013</TD><TD>RİZE B</TD></TR></table>"
            << "FIRST\n000012\tANKARA A\n000013\tRİZE B";
        // Without end tags, the start of the next td or tr has to do the separating.
        QTest::newRow("cells without end tags") << "<table><tr><td>1<td>2<tr><td>3</table>"
                                                << "1\t2\n3";
        QTest::newRow("headings") << "<h1>BAŞLIK</h1>metin<h3>ALT</h3>son"
                                  << "BAŞLIK\nmetin\nALT\nson";
        QTest::newRow("inline elements stay on the line") << "A <b>B</b> <span>C</span><a href=\"#\">D</a>"
                                                          << "A B CD";
        // The br, the source's line end and the closing p follow one another and still count as
        // one line end.
        QTest::newRow("a break before a block end is one line end") << "<p>A<br>\n</p><p>B</p>"
                                                                    << "A\nB";
        QTest::newRow("the page's own line breaks inside a block") << "<div>A\nB</div>"
                                                                   << "A\nB";
        // The tag name may be ended by a slash or a line break as well as by a space.
        QTest::newRow("self-closing and attributes") << "A<hr/>B<div\nid=\"z\">C</div>"
                                                     << "A\nB\nC";
        // Names are compared whole: pre-x and param begin like pre and p, but they must not break
        // the line.
        QTest::newRow("a tag that only begins like a block") << "A<pre-x>B</pre-x><param>C"
                                                             << "ABC";
    }
    void blockElementsEndALine()
    {
        QFETCH(QString, body);
        QFETCH(QString, text);
        QCOMPARE(web::PageView::textOf(QStringLiteral("<html><head><title>T</title></head><body>") + body +
                                       QStringLiteral("</body></html>")),
                 text);
    }

    // Here a tab stands between number and region where the plain list has a semicolon, so the
    // second line reads 000012, tab, ANKARA ZORVAN GENÇLİK. Both check and nameOfNumber must
    // accept that form.
    void clubListSentAsATableIsReadLineByLine()
    {
        server_.setPage(QStringLiteral("/db/klfile.asp"), QStringLiteral("21.12.2026"),
                        QStringLiteral("<table><tr><td>KULUP LISTESI FIRST</td></tr>\n"
                                       "<tr><td>000012</td><td>ANKARA ZORVAN GENÇLİK</td></tr>\n"
                                       "<tr><td>000034</td><td>RİZE YENİ ZORVAN</td></tr></table>"));
        web::PageView view;
        QSignalSpy complete(&view, &web::PageView::pageComplete);
        view.navigate(server_.url(QStringLiteral("/db/klfile.asp")));
        QVERIFY(complete.wait(5000));
        web::ClubList l;
        l.setFromPage(view.text(), view.title());
        QVERIFY(l.arrived());
        QCOMPARE(l.lines().size(), 3);
        QVERIFY(l.check(QStringLiteral("ZORVAN GENÇLİK"), QStringLiteral("ANKARA")).matches);
        QVERIFY(!l.check(QStringLiteral("ZORVAN GENÇLİK"), QStringLiteral("RİZE")).matches);
        QCOMPARE(l.nameOfNumber(QStringLiteral("34"), QStringLiteral("RİZE")), QStringLiteral("YENİ ZORVAN"));
    }

    void turkishCodePage()
    {
        test::HttpServer::Response r;
        // The page itself names no character set, so this header is the only source for it. Read
        // as Latin-1, the bytes DE, DD and D0 would not give Ş, İ and Ğ.
        r.contentType = "text/html; charset=windows-1254";
        r.body = "<html><head><title>" + QByteArray("KODX\xDE\xDD\xD0") + "</title></head><body>\xC7\xFD</body></html>";
        server_.setResponse(QStringLiteral("/destek/update.asp"), r);
        web::PageView view;
        QSignalSpy complete(&view, &web::PageView::pageComplete);
        view.navigate(server_.url(QStringLiteral("/destek/update.asp")));
        QVERIFY(complete.wait(5000));
        QCOMPARE(view.title(), QStringLiteral("KODXŞİĞ"));
        QCOMPARE(view.text(), QStringLiteral("Çı"));
    }

    // The body holds a zero byte, bytes that are not valid UTF-8 and an empty line like the one
    // that ends HTTP headers. It must pass through without text conversion or being cut at any of
    // these.
    void postBodyAndHeadersArriveByteForByte()
    {
        server_.setPage(QStringLiteral("/destek/fupload.asp"), QStringLiteral("TAMAM"), QStringLiteral("ok"));
        QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"F2.zip\"\r\n\r\n";
        // The explicit length is needed because a plain C string would end at the zero byte, after
        // four characters. The 12 also takes in the literal's own closing zero.
        body += QByteArray("PK\x03\x04\x00\xff\xfe\r\n\r\n", 12);
        body += "\r\n--XyZ--\r\n";
        const QByteArray headers = "Content-Type: multipart/form-data; boundary=XyZ\r\nX-Kulup: 42\r\n";
        web::PageView view;
        QSignalSpy complete(&view, &web::PageView::pageComplete);
        view.navigate(server_.url(QStringLiteral("/destek/fupload.asp")), web::kUploadFlags, body, headers);
        QVERIFY(complete.wait(5000));
        QCOMPARE(view.title(), QStringLiteral("TAMAM"));
        QCOMPARE(server_.requests().size(), 1);
        const auto& got = server_.requests().first();
        QCOMPARE(got.method, QByteArray("POST"));
        QCOMPARE(got.target, QByteArray("/destek/fupload.asp"));
        QCOMPARE(got.body, body);
        QCOMPARE(got.header("Content-Type"), QByteArray("multipart/form-data; boundary=XyZ"));
        QCOMPARE(got.header("X-Kulup"), QByteArray("42"));
        // Content-Length is not among the headers given to navigate, so it has to be worked out
        // from the body.
        QCOMPARE(got.header("Content-Length"), QByteArray::number(body.size()));
        QVERIFY(got.raw.endsWith(body));
    }

    void noCacheEveryRequestReachesTheSite()
    {
        // The count goes into the title, so a second load answered from a cache would show KODX1
        // again instead of KODX2.
        int served = 0;
        server_.setHandler([&served](const test::HttpServer::Request&) {
            test::HttpServer::Response r;
            r.body = test::HttpServer::htmlPage(QStringLiteral("KODX%1").arg(++served), QString());
            // Even an answer that allows caching is not kept.
            r.headers = {{"Cache-Control", "max-age=3600"}};
            return r;
        });
        server_.setNoCacheHeaders(false);
        web::PageView view;
        QSignalSpy complete(&view, &web::PageView::pageComplete);
        const QString address = server_.url(QStringLiteral("/vary.asp"));
        view.navigate(address);
        QVERIFY(complete.wait(5000));
        QCOMPARE(view.title(), QStringLiteral("KODX1"));
        view.navigate(address);
        QVERIFY(complete.wait(5000));
        QCOMPARE(view.title(), QStringLiteral("KODX2"));
        QCOMPARE(server_.requestsFor(QStringLiteral("/vary.asp")).size(), 2);
        for (const auto& r : server_.requests()) {
            QCOMPARE(r.method, QByteArray("GET"));
            QCOMPARE(r.header("Cache-Control"), QByteArray("no-cache, no-store"));
            QCOMPARE(r.header("Pragma"), QByteArray("no-cache"));
        }
        // The server outlives this test and the handler refers to the local variable served, so
        // the handler is removed before the function returns.
        server_.setHandler({});
        server_.setNoCacheHeaders(true);
    }

    // The club name contains quotes, a space, an ampersand and an equals sign. Left as they are,
    // the last two would split the value into further query items, so they are sent as %26 and
    // %3D. Other letters go out as UTF-8 bytes: Ç becomes %C3%87.
    void queryValuesArePercentEncoded()
    {
        server_.setPage(QStringLiteral("/Fed/FedKod.asp"), QStringLiteral("x"), QString());
        const QString club = QStringLiteral("\"ÇAĞ & SPOR=1\"");
        const QString address =
            web::pageAddress(server_.base() + u'/', web::pages::kClubKey,
                             {{QStringLiteral("KlAd"), club}, {QStringLiteral("BolgeAd"), QStringLiteral("İZMİR")}});
        web::PageView view;
        QSignalSpy complete(&view, &web::PageView::pageComplete);
        view.navigate(address);
        QVERIFY(complete.wait(5000));
        const auto& got = server_.requests().last();
        QCOMPARE(got.path(), QByteArray("/Fed/FedKod.asp"));
        QCOMPARE(got.query(), QByteArray("KlAd=%22%C3%87A%C4%9E%20%26%20SPOR%3D1%22&BolgeAd=%C4%B0ZM%C4%B0R"));
        const QUrlQuery q(QString::fromLatin1(got.query()));
        // Two items show that the ampersand inside the name did not act as a separator.
        // FullyDecoded is needed to get the original characters back for the comparison.
        QCOMPARE(q.queryItems().size(), 2);
        QCOMPARE(q.queryItemValue(QStringLiteral("KlAd"), QUrl::FullyDecoded), club);
    }

    // The second navigate drops the load of the first page, so pageComplete comes once, for B
    // only.
    void aNewNavigationReplacesThePageBeingLoaded()
    {
        server_.setPage(QStringLiteral("/a.asp"), QStringLiteral("A"), QString());
        server_.setPage(QStringLiteral("/b.asp"), QStringLiteral("B"), QString());
        web::PageView view;
        QSignalSpy complete(&view, &web::PageView::pageComplete);
        view.navigate(server_.url(QStringLiteral("/a.asp")));
        view.navigate(server_.url(QStringLiteral("/b.asp")));
        QVERIFY(complete.wait(5000));
        // The extra wait gives a late answer for the first page time to show up and spoil the
        // count.
        QTest::qWait(200);
        QCOMPARE(complete.count(), 1);
        QCOMPARE(view.title(), QStringLiteral("B"));

        // A blank page clears title and text at once, before any event is handled, yet its
        // pageComplete still comes later through the event loop.
        view.navigate(QStringLiteral("about:blank"));
        QCOMPARE(view.title(), QString());
        QCOMPARE(view.text(), QString());
        QVERIFY(complete.wait(5000));
        QCOMPARE(complete.count(), 2);
    }

    // dialog.exec() runs its own event loop, and the page must arrive inside it. The handler
    // closes the dialog with accept, so a result of Accepted means that pageComplete came while
    // the dialog was open.
    void pageArrivesWhileAModalWindowIsOpen()
    {
        server_.setPage(QStringLiteral("/destek/update.asp"), QStringLiteral("KODX123"), QString());
        web::PageView view;
        QDialog dialog;
        bool seenUnderModal = false;
        connect(&view, &web::PageView::pageComplete, &dialog, [&] {
            seenUnderModal = QApplication::activeModalWidget() == &dialog;
            dialog.accept();
        });
        // Without this timer, a page that never came would leave exec() running for good. After
        // five seconds it rejects the dialog, and the comparison with Accepted fails.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, &dialog, &QDialog::reject);
        guard.start(5000);
        view.navigate(server_.url(QStringLiteral("/destek/update.asp")));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(seenUnderModal);
        QCOMPARE(view.title(), QStringLiteral("KODX123"));
    }

    void noSiteNoPage()
    {
        // A port nobody listens on: the navigation ends, no page arrives.
        test::HttpServer closed;
        QVERIFY(closed.start());
        // The address must be taken while the server is running, since it holds the port in use;
        // closing the server then leaves that port without a listener.
        const QString address = closed.url(QStringLiteral("/db/klfile.asp"));
        closed.close();
        web::PageView view;
        QSignalSpy complete(&view, &web::PageView::pageComplete);
        QSignalSpy navigated(&view, &web::PageView::navigationComplete);
        view.navigate(address);
        QVERIFY(navigated.wait(5000));
        QCOMPARE(navigated.last().at(0).toBool(), false);
        QCOMPARE(complete.count(), 0);
        // Complete means only that loading has ended, not that it worked. Failure shows in the
        // false argument of navigationComplete and in errorText, while pageComplete is not
        // emitted.
        QCOMPARE(view.readyState(), int(web::PageView::Complete));
        QCOMPARE(view.title(), QString());
        QVERIFY(!view.errorText().isEmpty());
    }
};

// The moc include below must stay in this file and behind the classes, because it holds the
// meta-object code for the Q_OBJECT classes defined here.
ZEP_TEST(ClubWebNameTest)
ZEP_TEST(ClubListTest)
ZEP_TEST(PageViewTest)
#include "tst_web.moc"

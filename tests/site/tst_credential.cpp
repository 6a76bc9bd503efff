// The club's side of the site secret: which requests carry it, what the
// person at the screen is told when the site refuses it, and the window that
// takes it.
#include "support/fixture.h"
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/credential.h"
#include "web/download.h"
#include "web/pageview.h"
#include "web/ui/sitesecretdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

// Sixty-four digits in lower case. Rows that need a malformed secret cut or splice this one, and
// the tests that store it in capitals expect this lower-case form back.
const QString kSecret = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// authorize() takes no credential object, so the result depends on whether a SiteCredential is
// alive at the time of the call. rawHeader() gives an empty array for a header that was not set,
// so empty here means the secret was not sent.
QByteArray sentWith(const QString& url)
{
    QNetworkRequest r{QUrl(url)};
    web::SiteCredential::authorize(r);
    return r.rawHeader("Authorization");
}

}  // namespace

// Each test starts from a fresh ProgramFolder, writes the site's address and the secret into its
// settings, and then makes the object under test. Three tests drive SiteCredential: by a bare
// request, by real traffic to a local server, and by made-up answers. The last one checks how the
// dialog stores what is typed.
class SiteCredentialTest : public QObject {
    Q_OBJECT
private slots:
    void secretGoesOnlyToTheSiteOverTlsOrLoopback_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("sent");
        const QString s = kSecret;
        QTest::newRow("https site") << "https://www.zorvan.org.tr"
                                    << "https://www.zorvan.org.tr/db/Fed0200.ZIP" << s << true;
        QTest::newRow("host's case ignored") << "https://www.zorvan.org.tr"
                                             << "https://WWW.Zorvan.org.tr/db/x.asp" << s << true;
        // The site and the request agree and neither uses TLS, so this row and the next two pass
        // only because the host is the machine itself, whether given as an IPv4 address, a name or
        // an IPv6 address.
        QTest::newRow("loopback over http") << "http://127.0.0.1:8049"
                                            << "http://127.0.0.1:8049/db/x.asp" << s << true;
        QTest::newRow("localhost over http") << "http://localhost:8049"
                                             << "http://localhost:8049/db/x.asp" << s << true;
        QTest::newRow("IPv6 loopback") << "http://[::1]:8049"
                                       << "http://[::1]:8049/db/x.asp" << s << true;
        // Site and request match in host and port, so the unencrypted scheme is the sole reason to
        // hold the secret back.
        QTest::newRow("plain http across a network") << "http://www.zorvan.org.tr"
                                                     << "http://www.zorvan.org.tr/db/x.asp" << s << false;
        QTest::newRow("another host") << "https://www.zorvan.org.tr"
                                      << "https://evil.example/db/x.asp" << s << false;
        // Loopback alone is not enough: 8049 and 8050 on the same address count as different
        // sites.
        QTest::newRow("another port") << "http://127.0.0.1:8049"
                                      << "http://127.0.0.1:8050/db/x.asp" << s << false;
        // The setting being https does not cover a request that drops to http; the request's own
        // scheme must match too.
        QTest::newRow("https site, http request") << "https://www.zorvan.org.tr"
                                                  << "http://www.zorvan.org.tr/db/x.asp" << s << false;
        QTest::newRow("no secret") << "https://www.zorvan.org.tr"
                                   << "https://www.zorvan.org.tr/db/x.asp" << QString() << false;
        QTest::newRow("secret one digit short") << "https://www.zorvan.org.tr"
                                                << "https://www.zorvan.org.tr/db/x.asp" << s.left(63) << false;
        // The splice keeps the length right: 32 digits, 6 characters of line break and header,
        // then the 26 digits from position 38 make 64. A check of length alone would let it
        // through and put a second header line into the request.
        QTest::newRow("secret with a line break")
            << "https://www.zorvan.org.tr"
            << "https://www.zorvan.org.tr/db/x.asp" << s.left(32) + QStringLiteral("\r\nX: y") + s.mid(38) << false;
    }
    void secretGoesOnlyToTheSiteOverTlsOrLoopback()
    {
        QFETCH(QString, site);
        QFETCH(QString, request);
        QFETCH(QString, secret);
        QFETCH(bool, sent);
        test::ProgramFolder pf;
        // The address is kept per sport code, so the key has to be built from the same context
        // that is handed to the credential below.
        pf.installSettings().setValue(QStringLiteral("site/") + pf.context().edition.sportCode, site);
        pf.installSettings().setValue(web::kSiteSecretSetting, secret);
        // Without a credential of the run nothing is sent at all.
        QVERIFY(sentWith(request).isEmpty());
        // Lives until the end of the row. The check above it in the following row relies on its
        // destruction ending the sending of the secret.
        web::SiteCredential credential(pf.context());
        QCOMPARE(sentWith(request), sent ? "Bearer " + secret.toLatin1() : QByteArray());
    }

    // The page view and the downloads carry it: the local site sees the header.
    void pagesAndDownloadsCarryTheSecret()
    {
        test::HttpServer server;
        QVERIFY(server.start());
        server.setPage(QStringLiteral("/db/klfile.asp"), QStringLiteral("21.12.2026"), QStringLiteral("FIRST"));
        server.setPage(QStringLiteral("/db/Fed0200.ZIP"), QStringLiteral("x"), QStringLiteral("x"));
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/") + pf.context().edition.sportCode, server.base());
        // Stored in capitals on purpose: the header is compared below with the lower-case form, so
        // the credential must bring the secret to lower case itself.
        pf.installSettings().setValue(web::kSiteSecretSetting, kSecret.toUpper());
        web::SiteCredential credential(pf.context());
        web::PageView view;
        // The spy is set up before navigate(), so a signal that comes early is still counted.
        QSignalSpy done(&view, &web::PageView::navigationComplete);
        view.navigate(server.url(QStringLiteral("/db/klfile.asp")));
        QVERIFY(done.wait(10000));
        QTemporaryDir dir;
        web::DownloadLimits limits;
        limits.maxBytes = 1 << 20;
        QVERIFY(web::downloadToFile(server.url(QStringLiteral("/db/Fed0200.ZIP")), dir.filePath(QStringLiteral("f")),
                                    limits)
                    .ok);
        // One request for the page and one for the file. The exact count also keeps the loop below
        // from passing over an empty list.
        QCOMPARE(server.requests().size(), 2);
        for (const auto& r : server.requests())
            QCOMPARE(r.header("Authorization"), "Bearer " + kSecret.toLatin1());
    }

    // The column "told" holds a fragment of the Turkish message, enough to tell the four reasons
    // apart without fixing the full wording.
    void refusalIsToldOnceAndSaysWhy_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told");
        // Nothing connects to this address, as the test calls answered() itself. Being loopback,
        // it would be allowed the secret, which leaves the missing secret as the reason to name.
        QTest::newRow("no secret kept") << "http://127.0.0.1:9" << QString() << 401
                                        << "kulüp anahtarı olmadan vermiyor";
        // The secret is well formed but may not travel over plain http to this host, so the
        // message must speak of the connection and not of a wrong secret.
        QTest::newRow("site not secure") << "http://www.zorvan.org.tr" << kSecret << 401
                                         << "yalnızca güvenli (https) bir bağlantıyla gönderilir";
        QTest::newRow("secret refused") << "https://www.zorvan.org.tr" << kSecret << 401
                                        << "kulüp anahtarınızı kabul etmedi";
        QTest::newRow("too many attempts") << "https://www.zorvan.org.tr" << kSecret << 429 << "çok fazla hatalı";
    }
    void refusalIsToldOnceAndSaysWhy()
    {
        QFETCH(QString, site);
        QFETCH(QString, secret);
        QFETCH(int, status);
        QFETCH(QString, told);
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/") + pf.context().edition.sportCode, site);
        pf.installSettings().setValue(web::kSiteSecretSetting, secret);
        web::SiteCredential credential(pf.context());
        int asked = 0;
        // Stands in for whatever opens the window for the secret; here it just counts the calls.
        credential.ask = [&] { ++asked; };
        // A refusal of another host, and the site's other answers, say nothing.
        web::SiteCredential::answered(QUrl(QStringLiteral("https://evil.example/db/x.asp")), 401);
        web::SiteCredential::answered(QUrl(site + QStringLiteral("/db/x.asp")), 404);
        web::SiteCredential::answered(QUrl(site + QStringLiteral("/db/x.asp")), status);
        // A second refusal, for a different page of the same site, must add neither a prompt nor a
        // call of ask.
        web::SiteCredential::answered(QUrl(site + QStringLiteral("/Fed/FedSonuclar.asp")), status);
        // Polls instead of comparing at once, so the prompt may also appear after answered() has
        // returned.
        QTRY_COMPARE(pf.prompts().shown().size(), 1);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY2(pf.prompts().lastText().contains(told), qPrintable(pf.prompts().lastText()));
        // After a 401 the person is asked for a secret, once for the two refusals. After a 429
        // they get the message but no question.
        QCOMPARE(asked, status == 401 ? 1 : 0);
    }

    void windowKeepsOnlyASecretOfTheRightForm()
    {
        test::ProgramFolder pf;
        web::SiteSecretDialog dialog(pf.installSettings());
        dialog.show();
        // The children are found by object name, so renaming them in the dialog breaks this test;
        // findChild() then gives null, which the check below catches before any use.
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("secret"));
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("save"));
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("note"));
        QVERIFY(field && save && note);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // One digit short: the window must stay open, explain itself in the note and leave the
        // setting unwritten.
        field->setText(kSecret.left(63));
        save->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(!note->text().isEmpty());
        QCOMPARE(pf.installSettings().value(web::kSiteSecretSetting), QString());
        // Pasted with blanks around and in capitals, as a mail may give it.
        field->setText(QStringLiteral("  ") + kSecret.toUpper() + QStringLiteral(" "));
        save->click();
        QVERIFY(!dialog.isVisible());
        // result() is an int, and QCOMPARE wants both sides of one type, hence the cast.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // What is stored is the cleaned form: blanks trimmed and capitals lowered, not the text as
        // pasted.
        QCOMPARE(pf.installSettings().value(web::kSiteSecretSetting), kSecret);
    }
};

ZEP_TEST_BOTH(SiteCredentialTest)

#include "tst_credential.moc"

#include "exam/upload.h"
#include "support/files.h"
#include "support/testmain.h"
#include "uploadsites.h"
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
using test::BadSite;
using test::kB;
using test::Site;
using test::Unreached;
using test::unreachedRows;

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
            std::optional<QString> titleEntry(TitleDialog d) override { return inner.titleEntry(d); }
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

#include "tst_websubmission.moc"

/*
 * Drives the exam window through its real widgets, found by object name, and checks the outcome
 * both on screen and in the logic object behind it. The tests build their own fixture, window and
 * candidates, so no state passes from one to the next. Answers to prompts are queued before the
 * click that raises them, because the click runs straight into the question. The archive is
 * written in the background, so a test calls waitForPackage before it looks at the file or the
 * final texts.
 */
#include "exam/ui/tbilgiaktar.h"
#include "examfixture.h"
#include "list/resultmodel.h"
#include "list/ui/tmusterigiris1.h"
#include "rawserver.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace zep;
namespace text = exam::text;

// The exam screen as the secretary uses it: from the marks in the person list
// to the archive on a drive.
class ExamWindow : public QObject {
    Q_OBJECT
private slots:
    // One continuous run in which later steps build on earlier ones: the missing photo stops the
    // first press of the list button, and the photo added afterwards lets the second press go
    // through to the archive.
    void fromListToDrive()
    {
        test::ExamFixture t;
        const qint64 ali = t.candidate(QStringLiteral("ALİ KAYA"), {{QStringLiteral("Klup_Yetkilisi"), "o"}});
        // The false leaves BURAK without a photo. That gives the "-" in his grid row and the stop
        // at his name further down.
        const qint64 burak =
            t.candidate(QStringLiteral("BURAK YILDIZ"), {{QStringLiteral("Klup_Yetkilisi"), "o"}}, false);
        // CEM is never marked in the list. His absence from the handed keys shows that the exam
        // button passes on the marked rows and not the whole list.
        t.candidate(QStringLiteral("CEM ARI"), {{QStringLiteral("Klup_Yetkilisi"), "o"}});

        // The window gets its connection through a callable that refers to the fixture, so the
        // fixture has to be declared first and outlive the window.
        exam::TBilgiAktar screen(t.pf.context(), [&t] { return &t.c; });
        screen.logic().setUploadPause(0);
        int previews = 0;
        // A counter stands in for the preview, so the test can tell a sequence that stopped early
        // (0) from one that ran through (1).
        screen.logic().setPreview([&previews](db::Connection&, const db::PersonSet&, const reports::ExamDetails&,
                                              const reports::ExamBands&) { ++previews; });
        list::TMusteriGiris1 personList(t.pf.context(), t.c);
        db::PersonSet handed;
        list::ListHooks hooks;
        // Keeps a copy of the candidate set so that its keys can be compared once the click has
        // returned.
        hooks.exam = [&](const db::PersonSet& candidates, const db::PersonSet& persons) {
            handed = candidates;
            // As openFor does, but shown without a modal loop so that the test goes on.
            screen.logic().setCandidates(candidates, persons);
            screen.show();
        };
        personList.setHooks(hooks);
        personList.show();
        QVERIFY(QTest::qWaitForWindowExposed(&personList));

        // Mark ALİ and BURAK in "Seç" and press the exam button.
        auto* listGrid = personList.findChild<QTableView*>(QStringLiteral("grid"));
        // Rows 0 and 1 are ALİ and BURAK in the list's order. visualRect gives viewport
        // coordinates, so the clicks go to the viewport and not to the view itself.
        for (int row : {0, 1}) {
            const QRect cell = listGrid->visualRect(listGrid->model()->index(row, list::PersonResultModel::Sec));
            QTest::mouseClick(listGrid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        personList.findChild<QPushButton*>(QStringLiteral("examButton"))->click();
        QVERIFY(screen.isVisible());
        // Being visible is not enough here: QApplication::focusWidget gives null while no window
        // of the application is active, and the focus checks below depend on it.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QList<qint64> handedKeys;
        // The set carries a query with its parameters, not a list of keys, so it is run against
        // the registry to learn whom it names.
        for (const QSqlRecord& r : t.c.rows(handed.select(QStringLiteral("Musteri_Key")), handed.params))
            handedKeys << db::integer(r, QStringLiteral("Musteri_Key"));
        QCOMPARE(handedKeys, (QList<qint64>{ali, burak}));

        QCOMPARE(screen.windowTitle(), QStringLiteral("İmtihan Listesi ve Aktarım Ekranı"));
        auto* grid = screen.findChild<QTableWidget*>(QStringLiteral("grid"));
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("ALİ KAYA"));
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("BURAK YILDIZ"));
        QCOMPARE(grid->item(0, 5)->text(), QStringLiteral("VAR"));
        QCOMPARE(grid->item(1, 5)->text(), QStringLiteral("-"));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("SARI KUŞAK"));
        QCOMPARE(screen.findChild<QLabel*>(QStringLiteral("countLabel"))->text(), QStringLiteral("Sporcu Sayısı : 2"));
        QCOMPARE(screen.findChild<QLabel*>(QStringLiteral("clubLabel"))->text(), screen.logic().clubName());
        auto* date = screen.findChild<QLineEdit*>(QStringLiteral("examDate"));
        QCOMPARE(QApplication::focusWidget(), date);

        // The commission, typed: lower case turns Turkish upper case, Enter moves on.
        QTest::keyClicks(date, QStringLiteral("20122026"));
        // The date was typed as eight digits without dots; Enter has to accept it and take the
        // focus to the next field.
        QTest::keyClick(date, Qt::Key_Return);
        auto* head = screen.findChild<QLineEdit*>(QStringLiteral("headName"));
        QCOMPARE(QApplication::focusWidget(), head);
        QTest::keyClicks(head, QStringLiteral("mehmet kaya"));
        QCOMPARE(head->text(), QStringLiteral("MEHMET KAYA"));
        QTest::keyClick(head, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), screen.findChild<QLineEdit*>(QStringLiteral("headRegistry")));
        // Up is sent to whichever widget has the focus, which is the registry field after the Down
        // above, and must lead back to the name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), head);
        const std::pair<const char*, const char*> typed[] = {{"headRegistry", "1234567"},
                                                             {"headDan", "5.dan"},
                                                             {"headCertificate", "ab-77"},
                                                             {"representative", "ali demir"}};
        // keyClicks sends the keys straight to the given field, so this loop needs no focus moves
        // between the fields.
        for (const auto& [name, value] : typed)
            QTest::keyClicks(screen.findChild<QLineEdit*>(QLatin1String(name)), QLatin1String(value));
        // The form holds finished values: 20122026 has become 20.12.2026, and "ali demir" has
        // become "ALİ DEMİR" with dotted capitals, where QString::toUpper alone would give "ALI
        // DEMIR".
        QCOMPARE(screen.logic().form().examDate, QStringLiteral("20.12.2026"));
        QCOMPARE(screen.logic().form().representative, QStringLiteral("ALİ DEMİR"));

        // The sequence stops at the candidate without a photo, with the grid on that row.
        auto* listButton = screen.findChild<QPushButton*>(QStringLiteral("listButton"));
        QTest::mouseClick(listButton, Qt::LeftButton);
        QCOMPARE(t.pf.prompts().lastText(), QStringLiteral("BURAK YILDIZ") + text::kNoPhoto);
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(QApplication::focusWidget(), grid);
        // The photo check comes before the preview, so a stopped sequence must not have shown one.
        QCOMPARE(previews, 0);

        // A photo through the popup menu, in its order.
        auto* menu = screen.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text();
        // The order matters to the test as well: the first action is triggered below as the one
        // that adds a photo.
        QCOMPARE(items, (QStringList{text::kAddPhoto, text::kShowPhoto, text::kDeletePhoto}));
        QTemporaryDir pick;
        const QString picked = pick.filePath(QStringLiteral("burak.jpg"));
        test::ExamFixture::writeFile(picked, test::ExamFixture::randomBytes(4000));
        // Queued before the action is triggered, since the file question is answered from here and
        // no dialog opens.
        t.pf.prompts().answerFile(picked);
        // Works on the grid's current row, which the stopped sequence left on BURAK. The row must
        // still be current afterwards, with its photo column refreshed.
        menu->actions().first()->trigger();
        QCOMPARE(grid->item(1, 5)->text(), QStringLiteral("VAR"));
        QCOMPARE(grid->currentRow(), 1);
        QVERIFY(QFile::exists(t.photoPath(burak)));

        // To drive D, a temporary folder.
        auto* drives = screen.findChild<QComboBox*>(QStringLiteral("DriveComboBox1"));
        QCOMPARE(drives->currentText(), QStringLiteral("A:"));
        const int d = drives->findText(QStringLiteral("D:"));
        QVERIFY(d >= 0);
        drives->setCurrentIndex(d);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit drives->activated(d);
        QCOMPARE(screen.logic().drive(), QChar(u'D'));
        t.pf.prompts().answer(true);
        QTest::mouseClick(listButton, Qt::LeftButton);
        // Without this wait the checks on the zip would race with the thread that writes it.
        screen.logic().waitForPackage();
        QCOMPARE(previews, 1);
        // Both names are built from keys: club key 7 would give F7.zip, and candidate key 12 would
        // give R12.jpg inside it.
        const QString zip = t.onDrive(u'D', QStringLiteral("F%1.zip").arg(screen.logic().clubKey()));
        QVERIFY(QFile::exists(zip));
        QVERIFY(test::zipEntries(zip).contains(QStringLiteral("R%1.jpg").arg(burak)));
        QVERIFY(test::zipEntries(zip).contains(QStringLiteral("R%1.jpg").arg(ali)));
        QCOMPARE(screen.findChild<QLabel*>(QStringLiteral("lblAciklama"))->text(), text::kDone);
        // Once the archive is done, neither the list button nor the drive choice can be used to
        // start over.
        QVERIFY(!listButton->isEnabled());
        QVERIFY(!drives->isEnabled());

        // A picture of the screen for a look by eye, when asked for (run under Xvfb with the xcb platform).
        if (const QString shot = qEnvironmentVariable("ZEP_SCREENSHOT"); !shot.isEmpty())
            QVERIFY(screen.grab().save(shot));

        // The double click on the exam date's caption puts today in.
        QTest::mouseDClick(screen.findChild<QLabel*>(QStringLiteral("examDateCaption")), Qt::LeftButton);
        // Replaces the typed 20.12.2026. The expected day is a constant, so "today" has to come
        // from the fixture's clock and not from the machine's.
        QCOMPARE(date->text(), QStringLiteral("21.12.2026"));

        screen.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        QVERIFY(!screen.isVisible());
    }

    // The person list's hook opens the screen modally and returns once it is closed.
    void openedModally()
    {
        test::ExamFixture t;
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.candidate(QStringLiteral("BURAK YILDIZ"));
        exam::TBilgiAktar screen(t.pf.context(), [&t] { return &t.c; });
        bool modal = false;
        // Starts at a value no grid can return, so a timer that never fired cannot pass for an
        // empty grid.
        int rows = -1;
        // Has to be set up before openFor, which blocks in its own event loop; the timer fires
        // inside that loop, and the click on the close button ends it. The findings are only
        // stored here and checked afterwards, because a failing QVERIFY would leave just the
        // lambda, with the window still open and openFor never returning.
        QTimer::singleShot(0, &screen, [&] {
            modal = QApplication::activeModalWidget() == &screen;
            rows = screen.findChild<QTableWidget*>(QStringLiteral("grid"))->rowCount();
            screen.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        });
        screen.openFor(test::ExamFixture::setOf(t.keys), test::ExamFixture::setOf(t.keys));
        QVERIFY(modal);
        QCOMPARE(rows, 2);
        QVERIFY(!screen.isVisible());
    }

    // "Kapat" while the archive is written closes the window without a
    // failure; shown again while the write goes on, the window shows it (no
    // ready buttons) and then its end.
    void closedAndReopenedWhileWriting()
    {
        QSemaphore release;  // outlives the window, whose worker waits on it
        test::ExamFixture t;
        t.candidate(QStringLiteral("ALİ KAYA"));
        // The order of these declarations is the order of safety in reverse: the guard goes first
        // and releases the worker, then the window, then the fixture, and the semaphore last. With
        // a failed check and no guard, the worker would stay in acquire for good.
        exam::TBilgiAktar screen(t.pf.context(), [&t] { return &t.c; });
        // Before the window goes, whatever way the test ends.
        const auto letGo = qScopeGuard([&release] { release.release(); });
        screen.logic().setPreview({});
        // The semaphore starts at 0, so the archive stays unwritten until the test releases it.
        // That holds the window in its busy state for as long as the checks need.
        screen.logic().setArchiver([&release](const QString& target, const QList<archive::Entry>& entries) {
            release.acquire();
            return archive::pack(target, entries);
        });
        screen.logic().setCandidates(test::ExamFixture::setOf(t.keys), test::ExamFixture::setOf(t.keys));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Fills the logic's form directly, without typing, since the fields themselves are not
        // what this test is about.
        exam::ExamForm& f = screen.logic().form();
        f.examDate = QStringLiteral("20.12.2026");
        f.headName = QStringLiteral("MEHMET KAYA");
        f.headRegistry = QStringLiteral("1234567");
        f.headDan = QStringLiteral("5.DAN");
        f.headCertificate = QStringLiteral("AB-77");
        f.representative = QStringLiteral("ALİ DEMİR");
        screen.logic().chooseDrive(u'D');
        t.pf.prompts().answer(true);
        auto* listButton = screen.findChild<QPushButton*>(QStringLiteral("listButton"));
        auto* status = screen.findChild<QLabel*>(QStringLiteral("lblDurum"));
        auto* instruction = screen.findChild<QLabel*>(QStringLiteral("lblAciklama"));
        auto* wait = screen.findChild<QLabel*>(QStringLiteral("waitLabel"));
        auto* animation = screen.findChild<QWidget*>(QStringLiteral("Animate1"));
        QTest::mouseClick(listButton, Qt::LeftButton);
        // The click has returned while the archiver is still held, so the write runs apart from
        // the window's thread.
        QVERIFY(screen.logic().busy());
        QVERIFY(!listButton->isEnabled());

        screen.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        QVERIFY(!screen.isVisible());
        QVERIFY(status->text() != text::kFailed);

        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Showing the window again must not reset it to its ready state: the buttons stay off and
        // the wait display stays on as long as the write lasts.
        QVERIFY(!listButton->isEnabled());
        QVERIFY(!screen.findChild<QComboBox*>(QStringLiteral("DriveComboBox1"))->isEnabled());
        QVERIFY(animation->isVisible());
        QCOMPARE(wait->text(), text::kPleaseWait);
        QCOMPARE(status->text(), QString());

        // Lets the archiver go on. The guard releases once more at the end, which only leaves an
        // unused permit in the semaphore.
        release.release();
        screen.logic().waitForPackage();
        QCOMPARE(instruction->text(), text::kDone);
        QVERIFY(!animation->isVisible());
        QVERIFY(wait->text().isEmpty());
        QVERIFY(QFile::exists(t.onDrive(u'D', QStringLiteral("F%1.zip").arg(screen.logic().clubKey()))));
        screen.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        QVERIFY(!screen.isVisible());
        // The one prompt is the question answered before the click; neither closing nor reopening
        // during the write raised another.
        QCOMPARE(t.pf.prompts().shown().size(), 1);
    }

    // "Kapat" while the post waits for its answer: the window says so and
    // stays (its wait display on); it closes by itself once the answer is in.
    void closedDuringThePost()
    {
        test::ExamFixture t;
        // The late answer leaves time to press the close button while the post is still out.
        test::RawServer site(test::RawServer::Behaviour::Late, 1000);
        QVERIFY(site.start());
        // The upload address is looked up by sport code in the installation's settings, so this
        // entry sends the post to the local server.
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, site.base());
        t.candidate(QStringLiteral("ALİ KAYA"));
        exam::TBilgiAktar screen(t.pf.context(), [&t] { return &t.c; });
        screen.logic().setUploadPause(0);
        // Far above the site's delay of 1000, so that the post ends with its answer and not at the
        // bound.
        screen.logic().setUploadBound(20000);
        screen.logic().setPreview({});
        screen.logic().setCandidates(test::ExamFixture::setOf(t.keys), test::ExamFixture::setOf(t.keys));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        test::ExamFixture::fillForm(screen.logic().form());
        t.pf.prompts().answer(true);  // "Devam"
        screen.findChild<QPushButton*>(QStringLiteral("webButton"))->click();
        screen.logic().waitForPackage();
        // The close button is pressed only after the site has the whole request. Before that, the
        // window would not yet be waiting for an answer, and another case would be tested.
        QTRY_VERIFY_WITH_TIMEOUT(site.wholeRequests() == 1, 20000);

        screen.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        QVERIFY(screen.isVisible());
        // The "Devam" question was the first prompt, and the notice about closing is the second.
        QCOMPARE(t.pf.prompts().shown().size(), 2);
        // Only the first 30 characters are compared, because the text is made from a number and
        // the one the window used is not known here.
        QVERIFY(t.pf.prompts().lastText().startsWith(text::closeAfterAnswer(0).left(30)));
        QCOMPARE(screen.findChild<QLabel*>(QStringLiteral("lblAciklama"))->text(), t.pf.prompts().lastText());
        QVERIFY(screen.findChild<QWidget*>(QStringLiteral("Animate1"))->isVisible());
        QCOMPARE(screen.findChild<QLabel*>(QStringLiteral("waitLabel"))->text(), text::kSending);

        // Nothing is clicked any more: the earlier press is remembered and carried out when the
        // answer arrives.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isVisible(), 30000);
        QCOMPARE(site.answered(), 1);
        QCOMPARE(screen.logic().stage(), exam::Stage::Sent);
        // Still two, so the window closed itself without a further message.
        QCOMPARE(t.pf.prompts().shown().size(), 2);
    }

    // Edition 028 asks how the fee was paid in place of the members' rows.
    void paymentRows()
    {
        test::ExamFixture t;
        // Set before the window is built, so that it finds this edition from the start.
        t.pf.edition().sportCode = QStringLiteral("028");
        t.candidate(QStringLiteral("ALİ KAYA"));
        exam::TBilgiAktar screen(t.pf.context(), [&t] { return &t.c; });
        screen.logic().setCandidates(test::ExamFixture::setOf(t.keys), test::ExamFixture::setOf(t.keys));
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // The window is already shown at this point. Before that, isVisible is false for every
        // field and the check would prove nothing. The field's name is passed on as the failure
        // message.
        for (const char* hidden : {"member1Name", "member1Registry", "member1Dan", "member2Name", "member3Dan"})
            QVERIFY2(!screen.findChild<QLineEdit*>(QLatin1String(hidden))->isVisible(), hidden);
        QVERIFY(screen.findChild<QLineEdit*>(QStringLiteral("receiptDate"))->isVisible());
        QVERIFY(screen.findChild<QLineEdit*>(QStringLiteral("receiptDescription"))->isVisible());
        auto* bank = screen.findChild<QAbstractButton*>(QStringLiteral("bankChoice"));
        auto* post = screen.findChild<QAbstractButton*>(QStringLiteral("postChoice"));
        QCOMPARE(bank->text(), QStringLiteral("BANKA"));
        QCOMPARE(post->text(), QStringLiteral("POSTA"));
        post->click();
        QCOMPARE(screen.logic().form().paymentMethod, QStringLiteral("POSTA"));
        bank->click();
        QCOMPARE(screen.logic().form().paymentMethod, QStringLiteral("BANKA"));
        // The two choices exclude each other: taking BANKA has released POSTA.
        QVERIFY(!post->isChecked());
        // A click on the caption clears both.
        QLabel* caption = nullptr;
        // The caption is looked up by its text. With no match the pointer stays null, and the
        // check below stops the test before a click is sent to it.
        for (QLabel* l : screen.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Ücret Gönderim Şekli"))
                caption = l;
        QVERIFY(caption);
        QTest::mouseClick(caption, Qt::LeftButton);
        QVERIFY(!bank->isChecked());
        QVERIFY(!post->isChecked());
        // Having no choice is a state the form can go back to, stored as an empty string.
        QCOMPARE(screen.logic().form().paymentMethod, QString());
        auto* receipt = screen.findChild<QLineEdit*>(QStringLiteral("receiptDate"));
        QTest::keyClicks(receipt, QStringLiteral("01092026"));
        // Formatted like the exam date, with the leading zeros kept: 01092026 becomes 01.09.2026.
        QCOMPARE(screen.logic().form().receiptDate, QStringLiteral("01.09.2026"));
        screen.close();
    }
};
// The class with Q_OBJECT is defined in a source file and not in a header, so moc's output has to
// be included below it.
ZEP_TEST(ExamWindow)

#include "tst_window.moc"

/*
 * Drives the exam screen's photo actions against a scripted set of prompts and checks files on
 * disk, the grid's photo flag and the current row afterwards. Each test builds its own fixture,
 * adds candidates, opens the screen, selects a row and then calls the action. Replies for the
 * picker and the delete question have to be queued before the call that asks for them. The prompts
 * also record what was asked, said and opened, and those records build up within a test, so the
 * order of the checks matters.
 */
#include "examfixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;
namespace text = exam::text;

// Photos from the candidate grid: the picker, the size limit, the copy in
// place, the viewer, the delete question, and the grid back on the same person.
class ExamPhotos : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs add() once for each row here. The two large sizes sit on either side of the
    // limit: 99999 bytes is taken and 100000 is already too much.
    void add_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("99999 bytes") << qint64(99999) << true;
        QTest::newRow("100000 bytes") << qint64(100000) << false;
        QTest::newRow("small") << qint64(10) << true;
    }
    void add()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        test::ExamFixture t;
        t.candidate(QStringLiteral("ALİ KAYA"));
        // The last argument leaves this candidate without a photo, so the flag checked below can
        // only turn true through addPhoto(). Being added second puts it in row 1.
        const qint64 burak = t.candidate(QStringLiteral("BURAK YILDIZ"), {}, false);
        t.candidate(QStringLiteral("CEM ARI"));
        t.open();
        QCOMPARE(t.screen->candidates()[1].photo, false);
        t.screen->setCurrentRow(1);
        QTemporaryDir pick;
        const QString picked = pick.filePath(QStringLiteral("vesikalık.jpg"));
        const QByteArray bytes = test::ExamFixture::randomBytes(size);
        test::ExamFixture::writeFile(picked, bytes);
        t.pf.prompts().answerFile(picked);

        t.screen->addPhoto();

        const QList<FileRequest> asked = t.pf.prompts().fileRequests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Lütfen Fotoğraf Seçiniz."));
        QCOMPARE(asked.first().filter, QStringLiteral("Fotoğraf (*.jpg, 100x120 pixel)|*.jpg"));
        QCOMPARE(asked.first().defaultSuffix, QStringLiteral("jpg"));
        // Compared as QDir rather than as text, so a trailing separator makes no difference.
        QCOMPARE(QDir(asked.first().startFolder), QDir(t.pf.drive(u'C')));
        if (accepted) {
            QVERIFY(t.pf.prompts().texts().isEmpty());
            // An accepted photo is shown to the user once, from the picked file and not from the
            // copy.
            QCOMPARE(t.pf.prompts().opened(), QStringList{picked});
            QCOMPARE(test::fileHash(t.photoPath(burak)), test::fileHash(picked));
        } else {
            QCOMPARE(t.pf.prompts().texts(), QStringList{text::kPhotoTooBig});
            QVERIFY(t.pf.prompts().opened().isEmpty());
            QVERIFY(!QFile::exists(t.photoPath(burak)));
        }
        // The flag follows the outcome without reopening the screen: true after 99999 bytes, still
        // false after 100000.
        QCOMPARE(t.screen->candidates()[1].photo, accepted);
        QCOMPARE(t.screen->currentRow(), 1);
        // Neither a finished nor a refused copy may leave a partial file behind.
        QVERIFY(test::filesIn(t.pf.programFile(QString())).filter(QStringLiteral(".part")).isEmpty());
    }

    // A read-only old photo is replaced too; a cancelled picker changes nothing.
    void replaceReadOnlyAndCancel()
    {
        test::ExamFixture t;
        const qint64 ali = t.candidate(QStringLiteral("ALİ KAYA"));
        // Set before the screen opens and never lifted, so the second addPhoto() has to replace a
        // file its owner may only read.
        QFile::setPermissions(t.photoPath(ali), QFileDevice::ReadOwner);
        t.open();
        const QByteArray old = test::fileHash(t.photoPath(ali));
        // An empty file name stands for a cancelled picker.
        t.pf.prompts().answerFile(QString());
        t.screen->addPhoto();
        QCOMPARE(test::fileHash(t.photoPath(ali)), old);

        QTemporaryDir pick;
        const QString picked = pick.filePath(QStringLiteral("yeni.jpg"));
        // Nine characters of plain text are enough here, since the test compares hashes and never
        // decodes a picture.
        test::ExamFixture::writeFile(picked, "new photo");
        t.pf.prompts().answerFile(picked);
        t.screen->addPhoto();
        QCOMPARE(test::fileHash(t.photoPath(ali)), test::fileHash(picked));
        QVERIFY(t.screen->candidates()[0].photo);
    }

    void showAndDelete()
    {
        test::ExamFixture t;
        const qint64 ali = t.candidate(QStringLiteral("ALİ KAYA"));
        const qint64 burak = t.candidate(QStringLiteral("BURAK YILDIZ"), {}, false);
        const qint64 cem = t.candidate(QStringLiteral("CEM ARI"));
        t.open();

        // No photo: neither shown nor asked about.
        t.screen->setCurrentRow(1);
        // Row 1 goes first, while the records are still empty; otherwise the isEmpty() checks
        // below would see openings from other rows.
        t.screen->showPhoto();
        t.screen->gridDoubleClicked(true);
        t.screen->deletePhoto();
        QVERIFY(t.pf.prompts().shown().isEmpty());
        QVERIFY(t.pf.prompts().opened().isEmpty());
        Q_UNUSED(burak);

        // A double click elsewhere than "Resim" shows nothing.
        t.screen->setCurrentRow(2);
        t.screen->gridDoubleClicked(false);
        QVERIFY(t.pf.prompts().opened().isEmpty());
        t.screen->gridDoubleClicked(true);
        t.screen->showPhoto();
        // Two entries: one from the double click on the picture column, one from showPhoto(). The
        // double click elsewhere added none.
        QCOMPARE(t.pf.prompts().opened(), (QStringList{t.photoPath(cem), t.photoPath(cem)}));

        // "Hayır" keeps it, "Evet" deletes it, also when it is read-only.
        QFile::setPermissions(t.photoPath(cem), QFileDevice::ReadOwner);
        t.pf.prompts().answer(false);
        t.screen->deletePhoto();
        QCOMPARE(t.pf.prompts().lastText(), text::kPhotoDelete);
        QVERIFY(t.pf.prompts().lastWasQuestion());
        // The question must have "no" preselected, so that a hasty Enter keeps the photo.
        QVERIFY(t.pf.prompts().shown().last().asked.noByDefault);
        QVERIFY(QFile::exists(t.photoPath(cem)));
        t.pf.prompts().answer(true);
        t.screen->deletePhoto();
        QVERIFY(!QFile::exists(t.photoPath(cem)));
        // Only the current row's photo goes; another candidate's file stays.
        QVERIFY(QFile::exists(t.photoPath(ali)));
        QCOMPARE(t.screen->currentRow(), 2);
        QCOMPARE(t.screen->candidates()[2].photo, false);
        // Both queued replies were consumed, so each deletePhoto() on row 2 really asked.
        QVERIFY(t.pf.prompts().allAnswersUsed());
    }

    // Without a program for pictures the user hears so, rather than nothing;
    // with one, nothing is said.
    void showWithoutViewer_data()
    {
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("menu, no viewer") << false << false;
        QTest::newRow("double click, no viewer") << false << true;
        QTest::newRow("menu, viewer") << true << false;
        QTest::newRow("double click, viewer") << true << true;
    }
    void showWithoutViewer()
    {
        QFETCH(bool, viewer);
        QFETCH(bool, doubleClick);
        test::ExamFixture t;
        t.candidate(QStringLiteral("ALİ KAYA"));
        const qint64 cem = t.candidate(QStringLiteral("CEM ARI"));
        t.open();
        t.pf.prompts().refuseOpening(!viewer);
        t.screen->setCurrentRow(1);
        if (doubleClick)
            t.screen->gridDoubleClicked(true);
        else
            t.screen->showPhoto();
        // The attempt is recorded even when opening is refused, so both cases expect the same
        // single path and differ only in the message.
        QCOMPARE(t.pf.prompts().opened(), QStringList{t.photoPath(cem)});
        QCOMPARE(t.pf.prompts().texts(), viewer ? QStringList() : QStringList{text::kNoPhotoViewer});
        if (!viewer)
            QCOMPARE(t.pf.prompts().lastKind(), MessageKind::Plain);
        QVERIFY(QFile::exists(t.photoPath(cem)));
    }

    // No candidates: the menu does nothing.
    void emptyGrid()
    {
        test::ExamFixture t;
        // The explicit empty list opens the screen with no rows, so there is no current candidate
        // for the three actions.
        t.open(QList<qint64>{});
        QCOMPARE(t.screen->countText(), QStringLiteral("Sporcu Sayısı : 0"));
        t.screen->addPhoto();
        t.screen->showPhoto();
        t.screen->deletePhoto();
        QVERIFY(t.pf.prompts().fileRequests().isEmpty());
        QVERIFY(t.pf.prompts().shown().isEmpty());
    }
};
ZEP_TEST(ExamPhotos)

#include "tst_photos.moc"

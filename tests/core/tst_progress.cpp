#include "core/ui/qtprogress.h"
#include "core/ui/qtprompts.h"
#include "support/testmain.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace zep;

// Long work under the progress window: the event loop runs during its steps
// (the windows paint, a queued call is made), the window comes only when the
// work lasts, "İptal" stops it, and the busy cursor goes with the work.
class ProgressTest : public QObject {
    Q_OBJECT
private slots:
    void stepsKeepTheEventLoopRunning()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool delivered = false;
        {
            QtProgress p(&window, QStringLiteral("Liste yazılıyor ..."));
            QVERIFY(QApplication::overrideCursor());
            QTimer::singleShot(0, &window, [&] { delivered = true; });
            QVERIFY(p.step(0, 100));
            QVERIFY(delivered);
            // Short work shows no window.
            QVERIFY(!p.dialog());
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    void lastingWorkShowsTheWindowAndStopsOnCancel()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QProgressDialog> shown;
        {
            QtProgress p(&window, QStringLiteral("Rapor yazıcıya hazırlanıyor ..."));
            QTest::qWait(QtProgress::kShowAfterMs + 50);
            QVERIFY(p.step(10, 100));
            shown = p.dialog();
            QVERIFY(shown);
            QVERIFY(shown->isVisible());
            QCOMPARE(shown->labelText(), QStringLiteral("Rapor yazıcıya hazırlanıyor ..."));
            QCOMPARE(shown->windowModality(), Qt::WindowModal);
            QCOMPARE(shown->value(), 10);
            QCOMPARE(shown->maximum(), 100);
            QPushButton* cancel = shown->findChild<QPushButton*>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("İptal"));
            // A click reaches "İptal" while the work runs: the next step says stop.
            QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
            QTest::qWait(40);
            QVERIFY(!p.step(20, 100));
            QVERIFY(!p.step(21, 100));
        }
        QVERIFY(!shown);
    }

    // Rows past an int are shown in proportion.
    void largeCountsFit()
    {
        QWidget window;
        QtProgress p(&window, QStringLiteral("..."));
        QTest::qWait(QtProgress::kShowAfterMs + 50);
        QVERIFY(p.step(3000000000LL, 6000000000LL));
        QVERIFY(p.dialog());
        QVERIFY(qAbs(double(p.dialog()->value()) / p.dialog()->maximum() - 0.5) < 1e-4);
        QVERIFY(p.dialog()->maximum() > 0 && p.dialog()->maximum() <= 1000000);
    }

    void promptsGiveTheWindow()
    {
        QWidget window;
        QtPrompts prompts(&window);
        const std::unique_ptr<Progress> p = prompts.progress(QStringLiteral("..."));
        QVERIFY(dynamic_cast<QtProgress*>(p.get()));
    }
};

ZEP_TEST(ProgressTest)

#include "tst_progress.moc"

#include "core/ui/firstshow.h"
#include "support/testmain.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTest>

using namespace zep;

class FirstShowTest : public QObject {
    Q_OBJECT
private slots:
    // The fill waits while the window is hidden and runs once, before the
    // window is first shown; what it adds shows with the window.
    void fillRunsOnceAtTheFirstShow()
    {
        QDialog window;
        QStringList ran;
        QPointer<QLabel> label;
        fillOnFirstShow(&window, [&] {
            ran << QStringLiteral("fill");
            label = new QLabel(QStringLiteral("made late"), &window);
        });
        window.resize(200, 100);
        window.setWindowTitle(QStringLiteral("Deneme"));
        QVERIFY(ran.isEmpty());
        QVERIFY(fillPending(&window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(ran, QStringList{QStringLiteral("fill")});
        QVERIFY(label && label->isVisible());
        QVERIFY(!fillPending(&window));
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(ran.size(), 1);
    }

    // A hidden window is asked for its polish as soon as the event loop runs;
    // that must not run its fill: only showing it (or fillNow) does.
    void eventLoopAloneDoesNotFill()
    {
        QDialog window;
        auto* child = new QLabel(QStringLiteral("kabuk"), &window);
        int fills = 0;
        fillOnFirstShow(&window, [&] { ++fills; });
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(fills, 0);
        QVERIFY(fillPending(&window));
        // A child asking for its own polish leaves the window's fill waiting too.
        child->ensurePolished();
        QCOMPARE(fills, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(fills, 1);
    }

    // fillNow runs the fill early, once; further fills of a window run in the
    // order they were given, also after an earlier one has run.
    void fillNowAndSeveralFills()
    {
        QDialog window;
        QStringList ran;
        fillOnFirstShow(&window, [&] { ran << QStringLiteral("a"); });
        fillOnFirstShow(&window, [&] { ran << QStringLiteral("b"); });
        fillNow(&window);
        QCOMPARE(ran, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        fillNow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(ran.size(), 2);
        window.hide();
        fillOnFirstShow(&window, [&] { ran << QStringLiteral("c"); });
        QVERIFY(fillPending(&window));
        fillNow(&window);
        QCOMPARE(ran, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // A window without a fill: nothing to run.
        QDialog plain;
        QVERIFY(!fillPending(&plain));
        fillNow(&plain);
    }
};

ZEP_TEST(FirstShowTest)

#include "tst_firstshow.moc"

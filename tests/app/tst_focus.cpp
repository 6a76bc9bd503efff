#include "app/ui/tmain.h"
#include "app/windows.h"
#include "appfixture.h"
#include "core/ui/focusring.h"
#include "core/ui/qtprompts.h"
#include "person/ui/tmusterigiris2.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace zep;

namespace {

// What a window shows, as its pixels.
QImage shot(QWidget* window)
{
    QApplication::processEvents();
    return window->grab().toImage();
}

// The colour at a point of a control's surroundings, in the window's picture
// (dpr 1 on the offscreen platform).
QColor at(const QImage& picture, QWidget* window, QWidget* control, QPoint offset)
{
    const QPoint p = control->mapTo(window, offset);
    return picture.pixelColor(p);
}

}  // namespace

// The focus shows at 3:1 or more everywhere: the band around a field or a
// button of the form, and the gold band of the main window's navy panel;
// the first entry of the panel has the focus when the window opens; a
// focused button does not look like the default one.
class FocusIndicatorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FocusRing::install(*qApp); }

    void contrastMeasure()
    {
        QCOMPARE(qRound(FocusRing::contrast(Qt::black, Qt::white)), 21);
        QCOMPARE(FocusRing::contrast(Qt::red, Qt::red), 1.0);
        for (const QColor bg : {QColor(0xef, 0xef, 0xef), QColor(Qt::white), QColor(0x12, 0x3a, 0x73),
                                QColor(0x0a, 0x23, 0x48), QColor(0x80, 0x80, 0x80)})
            QVERIFY2(FocusRing::contrast(FocusRing::colourAgainst(bg), bg) >= 3.0, qPrintable(bg.name()));
    }

    // A pixel just outside the control: the band when it has the focus, the
    // window's background when it has not; the two differ 3:1 or more.
    void formFocusShows_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("a field") << "Adi";
        QTest::newRow("a date") << "M3";
        QTest::newRow("a pick field") << "E15";
        QTest::newRow("a button") << "Kaydet";
    }
    void formFocusShows()
    {
        QFETCH(QString, control);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* target = w.findChild<QWidget*>(control);
        QVERIFY(target);
        auto* other = w.findChild<QWidget*>(control == QLatin1String("Adi") ? "Soyadi" : "Adi");
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
        const QPoint outside(target->width() / 2, -2);
        const QColor before = at(shot(&w), &w, target, outside);
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        QCOMPARE(FocusRing::instance()->widget(), target);
        const QColor after = at(shot(&w), &w, target, outside);
        QVERIFY2(FocusRing::contrast(before, after) >= 3.0,
                 qPrintable(before.name() + QStringLiteral(" / ") + after.name()));
        QCOMPARE(after, FocusRing::instance()->colour());
        // Under the band on the other sides too.
        const QImage focused = shot(&w);
        QCOMPARE(at(focused, &w, target, QPoint(target->width() / 2, target->height() + 1)), after);
        QCOMPARE(at(focused, &w, target, QPoint(-2, target->height() / 2)), after);
        QCOMPARE(at(focused, &w, target, QPoint(target->width() + 1, target->height() / 2)), after);
        pf.prompts().answer(true);
        w.reject();
    }

    // The default button looks as it does with the focus elsewhere; the
    // focused one carries the band.
    void focusIsNotTheDefaultLook()
    {
        QDialog d;
        auto* def = new QPushButton(QStringLiteral("Evet"), &d);
        def->setDefault(true);
        auto* other = new QPushButton(QStringLiteral("Hayır"), &d);
        def->move(10, 10);
        other->move(120, 10);
        d.resize(240, 60);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
        const QImage picture = shot(&d);
        const QColor aroundFocused = at(picture, &d, other, QPoint(other->width() / 2, -2));
        const QColor aroundDefault = at(picture, &d, def, QPoint(def->width() / 2, -2));
        QVERIFY(FocusRing::contrast(aroundFocused, aroundDefault) >= 3.0);
    }

    // The main window: the first entry of the panel has the focus when the
    // window opens, its band gold on navy; Tab reaches "Çıkış" too.
    void mainPanelFocus()
    {
        test::LoggedIn l;
        app::Windows& w = l.w;
        w.main->show();
        QVERIFY(QTest::qWaitForWindowActive(w.main));
        auto* person = w.main->findChild<QPushButton*>(QStringLiteral("personEntry"));
        QTRY_VERIFY(person->hasFocus());
        // The panel draws its own band; the ring stays away from it.
        QVERIFY(!FocusRing::instance() || !FocusRing::instance()->widget());
        const QPoint edge(person->width() / 2, 0);  // the band's outer line
        const QColor focused = at(shot(w.main), w.main, person, edge);
        w.main->findChild<QPushButton*>(QStringLiteral("backupEntry"))->setFocus(Qt::TabFocusReason);
        const QColor unfocused = at(shot(w.main), w.main, person, edge);
        QVERIFY2(FocusRing::contrast(focused, unfocused) >= 3.0,
                 qPrintable(focused.name() + QStringLiteral(" / ") + unfocused.name()));
        // "Çıkış" is a stop of the Tab key.
        QWidget* exitButton = w.main->findChild<QWidget*>(QStringLiteral("exitButton"));
        QVERIFY(exitButton);
        bool reached = false;
        for (int i = 0; i < 12 && !reached; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached = QApplication::focusWidget() == exitButton;
        }
        QVERIFY(reached);
    }
};

ZEP_TEST(FocusIndicatorTest)

#include "tst_focus.moc"

#include "data/db.h"
#include "person/personform.h"
#include "person/ui/tmusterigiris2.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace zep;

namespace {

QLineEdit* edit(QWidget& w, const QString& column)
{
    auto* e = w.findChild<QLineEdit*>(column);
    if (!e)
        qFatal("no edit %s", qPrintable(column));
    return e;
}

QMenu* menu(QWidget& w, const QString& column)
{
    return w.findChild<QMenu*>(QStringLiteral("menu_") + column);
}

// The names of the controls Tab reaches from `from`, up to `count` of them.
QStringList tabbing(QWidget* from, int count, bool backwards = false)
{
    QStringList out;
    from->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        out << QApplication::focusWidget()->objectName();
    }
    return out;
}

}  // namespace

// The person record form from the keyboard alone.
class FormKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    // A pick field opens its list as a combo box does (F4, Alt+Down, Alt+Up,
    // Space), the arrows and Enter choose, and the field has the entry and
    // the focus; Escape closes the list and keeps the field as it was. The
    // plain down arrow still moves to the next field.
    void pickFieldsOpenAndChooseByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void pickFieldsOpenAndChooseByKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.setPersonKey(0);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        // Sex: "BAYAN", "ERKEK".
        QLineEdit* sex = edit(w, QStringLiteral("E15"));
        sex->setFocus();
        QTest::keyClick(sex, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QMenu* list = menu(w, QStringLiteral("E15"));
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->activeAction()->text(), QStringLiteral("BAYAN"));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(sex->text(), QStringLiteral("ERKEK"));
        QCOMPARE(w.logic().state().field(QStringLiteral("E15")), QStringLiteral("ERKEK"));
        QTRY_VERIFY(sex->hasFocus());

        // Opened again, the shown entry is the current one; Escape keeps it.
        QTest::keyClick(sex, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->activeAction()->text(), QStringLiteral("ERKEK"));
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(sex->text(), QStringLiteral("ERKEK"));
        QVERIFY(w.isVisible());

        // A belt by keys starts the belt's own rules, as a pick by the mouse does.
        QLineEdit* belt = edit(w, QStringLiteral("E25"));
        belt->setFocus();
        QTest::keyClick(belt, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QMenu* belts = menu(w, QStringLiteral("E25"));
        QTRY_VERIFY(belts->isVisible());
        QTest::keyClick(belts, Qt::Key_Down);
        const QString chosen = belts->activeAction()->text();
        QTest::keyClick(belts, Qt::Key_Return);
        QTRY_COMPARE(belt->text(), chosen);
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(w.logic().state().field(QStringLiteral("E25")), chosen);
        pf.prompts().answer(true);
        w.reject();
    }

    void plainArrowMovesOnWithoutOpening()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit* sex = edit(w, QStringLiteral("E15"));
        sex->setFocus();
        QTest::keyClick(sex, Qt::Key_Down);
        QVERIFY(!menu(w, QStringLiteral("E15"))->isVisible());
        QVERIFY(!sex->hasFocus());
    }

    // The button beside a pick field is named for a screen reader, and its
    // press action (what an assistive tool calls) opens the list.
    void pickButtonActionOpensTheList()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* button = w.findChild<QToolButton*>(QStringLiteral("pick_E18"));
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QStringLiteral("Med.Hali listesini aç"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface && iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(menu(w, QStringLiteral("E18"))->isVisible());
        QVERIFY(edit(w, QStringLiteral("E18"))->hasFocus());
        menu(w, QStringLiteral("E18"))->close();
    }

    // Tab follows the layout: in region mode the moved rows (numbers,
    // weight, sex, belts) come right after the surname, in the order they
    // are shown, and Shift+Tab goes back the same way; every field is one
    // stop, none twice.
    void tabFollowsTheLayout()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QStringList forward = {"Soyadi", "Vergi_Numarasi", "E26", "E67", "E38", "E15", "E75", "E25"};
        QCOMPARE(tabbing(edit(w, QStringLiteral("Adi")), 8), forward);
        QStringList back = forward.mid(0, 7);
        std::reverse(back.begin(), back.end());
        back << QStringLiteral("Adi");
        QCOMPARE(tabbing(edit(w, QStringLiteral("E25")), 8, true), back);

        // Round the whole form: each visible field once.
        QStringList round;
        QWidget* start = edit(w, QStringLiteral("Adi"));
        start->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 300; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
            round << QApplication::focusWidget()->objectName();
        }
        QVERIFY2(QApplication::focusWidget() == start, qPrintable(round.join(u' ')));
        QStringList visible;
        for (QLineEdit* e : w.findChildren<QLineEdit*>())
            if (e->isVisible() && e->isEnabled() && e != start && !e->objectName().isEmpty())
                visible << e->objectName();
        for (const QString& name : visible)
            QVERIFY2(round.count(name) == 1, qPrintable(name));
        // Enter moves on along the same order.
        edit(w, QStringLiteral("Soyadi"))->setFocus();
        QTest::keyClick(edit(w, QStringLiteral("Soyadi")), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Vergi_Numarasi"));
    }
};

ZEP_TEST(FormKeyboardTest)

#include "tst_formkeyboard.moc"

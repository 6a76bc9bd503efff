#include "app/ui/tmain.h"
#include "app/windows.h"
#include "appfixture.h"
#include "core/ui/qtprompts.h"
#include "list/ui/tmusterigiris1.h"
#include "list/ui/tvizetakip.h"
#include "person/ui/tmusterigiris2.h"
#include "reports/ui/imtrapor.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace zep;
using test::LoggedIn;

namespace {

QString withoutAmpersand(QString text)
{
    return text.remove(u'&');
}

bool hasCloseButton(QWidget* w)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (withoutAmpersand(b->text()) == QLatin1String("Kapat"))
            return true;
    return false;
}

}  // namespace

// The keyboard of the main window, the person list and the windows with a "Kapat".
class KeysTest : public QObject {
    Q_OBJECT
private slots:
    // Alt and a letter opens what the menu entry opens; the captions read as
    // they are, the key's letter underlined, and the tooltips name the keys.
    // Alt+C is "Çıkış".
    void mainWindowAccelerators()
    {
        LoggedIn l;
        app::TMain& main = *l.w.main;
        int lists = 0, backups = 0, visas = 0;
        main.openPersonList = [&] { ++lists; };
        main.openBackup = [&] { ++backups; };
        main.openVisaWatch = [&] { ++visas; };
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTRY_VERIFY(main.visaEntry()->isVisibleTo(&main));

        auto* person = main.findChild<QPushButton*>(QStringLiteral("personEntry"));
        auto* backup = main.findChild<QPushButton*>(QStringLiteral("backupEntry"));
        QCOMPARE(person->text(), QStringLiteral("  &Sporcu Kaydı ve Sicil İşlemleri               "));
        QCOMPARE(backup->text(), QStringLiteral("  &Bilgilerin Yedeklenmesi"));
        QCOMPARE(person->toolTip(), QStringLiteral("Sporcu Kaydı ve Sicil İşlemleri (Alt+S)"));
        QCOMPARE(backup->toolTip(), QStringLiteral("Bilgilerin Yedeklenmesi (Alt+B)"));
        QCOMPARE(main.visaEntry()->toolTip(), QStringLiteral("Vize ve Lisans Takibi (Alt+V)"));

        QTest::keyClick(&main, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(lists, 1);
        QTest::keyClick(&main, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(backups, 1);
        QTest::keyClick(&main, Qt::Key_V, Qt::AltModifier);
        QTRY_COMPARE(visas, 1);
        QCOMPARE(lists, 1);
        QCOMPARE(backups, 1);

        auto* exitAction = main.findChild<QAction*>(QStringLiteral("exit"));
        QVERIFY(exitAction);
        auto* exitButton = qobject_cast<QToolButton*>(
            main.findChild<QToolBar*>(QStringLiteral("toolBar"))->widgetForAction(exitAction));
        QVERIFY(exitButton);
        QCOMPARE(exitButton->text(), QStringLiteral("Çıkış"));
        QCOMPARE(exitButton->toolTip(), QStringLiteral("Programdan Çıkış (Alt+C)"));
        QTest::keyClick(&main, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!main.isVisible());
    }

    // Ctrl+F puts the cursor into the name criterion from anywhere in the
    // person list, with the criterion selected to type over.
    void ctrlFFocusesTheNameCriterion()
    {
        LoggedIn l;
        list::TMusteriGiris1& list = *l.personList();
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        auto* name = list.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        auto* number = list.findChild<QLineEdit*>(QStringLiteral("numberEdit"));
        auto* grid = list.findChild<QTableView*>(QStringLiteral("grid"));
        name->setText(QStringLiteral("ALİ"));
        for (QWidget* from : {static_cast<QWidget*>(grid), static_cast<QWidget*>(number)}) {
            from->setFocus();
            QTRY_VERIFY(from->hasFocus());
            QTest::keyClick(from, Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(name->hasFocus());
            QCOMPARE(name->selectedText(), QStringLiteral("ALİ"));
            QCOMPARE(number->text(), QString());
        }
    }

    // Escape closes every window that has a "Kapat", wherever the focus is
    // in it: the dialogs by their own rules, and the status window, which is
    // not a dialog.
    void escapeClosesWindowsWithKapat()
    {
        LoggedIn l;
        reports::TImtRapor status(l.pf.prompts());
        QList<QWidget*> windows = {l.personList(), l.personRecord(), &status, l.w.main->findChild<list::TVizeTakip*>()};
        QStringList names;
        for (QWidget* w : windows) {
            QVERIFY(w);
            QVERIFY2(hasCloseButton(w), qPrintable(w->objectName()));
            names.append(w->objectName());
            w->show();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && w->isAncestorOf(focus) ? focus : w, Qt::Key_Escape);
            QTRY_VERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        }
        QCOMPARE(names, (QStringList{"TMusteriGiris1", "TMusteriGiris2", "TImtRapor", "TVizeTakip"}));

        // The person list with the focus in its grid.
        list::TMusteriGiris1& list = *l.personList();
        list.show();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        auto* grid = list.findChild<QTableView*>(QStringLiteral("grid"));
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Escape);
        QTRY_VERIFY(!list.isVisible());
        QVERIFY(l.pf.prompts().shown().isEmpty());
    }
};

ZEP_TEST(KeysTest)
#include "tst_keys.moc"

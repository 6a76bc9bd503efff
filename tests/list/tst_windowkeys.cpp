#include "core/ui/announce.h"
#include "list/texts.h"
#include "list/ui/tmusterigiris1.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zep;
using M = list::PersonResultModel;

namespace {

struct Window {
    test::ProgramFolder pf;
    db::Connection& c;
    std::unique_ptr<list::TMusteriGiris1> w;
    QList<qint64> opened;

    Window() : c(pf.createClubDatabase())
    {
        for (const char* name : {"ALİ VELİ", "CAN DEMİR", "ECE TAN"})
            test::addPerson(c, {{QStringLiteral("Ad_Soyad"), QString::fromUtf8(name)}});
        w = std::make_unique<list::TMusteriGiris1>(pf.context(), c);
        list::ListHooks hooks;
        hooks.openPerson = [this](qint64 key) {
            opened << key;
            return false;
        };
        w->setHooks(hooks);
        w->show();
    }
    template <typename T>
    T* find(const char* name)
    {
        return w->findChild<T*>(QLatin1String(name));
    }
    QTableView* grid() { return find<QTableView>("grid"); }
    QString mark(int row) { return grid()->model()->index(row, M::Sec).data().toString(); }
};

}  // namespace

// The person list from the keyboard: Enter opens the person of the row,
// Space toggles the mark, Tab and Ctrl+Tab leave the grid; the buttons and
// criteria have Alt keys; a new count is said to a screen reader.
class ListWindowKeysTest : public QObject {
    Q_OBJECT
private slots:
    void enterOpensAndSpaceMarks()
    {
        Window t;
        QVERIFY(QTest::qWaitForWindowActive(t.w.get()));
        QTableView* grid = t.grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, M::AdSoyad));
        const qint64 second = t.w->logic().model().keyAt(1);
        QTest::keyClick(grid, Qt::Key_Return);
        QTRY_COMPARE(t.opened, QList<qint64>{second});
        QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(t.opened, (QList<qint64>{second, second}));

        QCOMPARE(t.mark(1), QStringLiteral("o"));
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(t.mark(1), QStringLiteral("ş"));
        QCOMPARE(grid->currentIndex().row(), 1);  // the cursor stays on the person
        QCOMPARE(t.find<QLabel>("markedLabel")->text(), QStringLiteral("İşaretli : 1"));
        QCOMPARE(lastAnnouncement(t.w.get()), QStringLiteral("İşaretli : 1"));
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(t.mark(1), QStringLiteral("o"));
        QCOMPARE(t.mark(0), QStringLiteral("o"));
        QCOMPARE(t.mark(2), QStringLiteral("o"));
    }

    void tabLeavesTheGrid_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+Tab") << int(Qt::ControlModifier) << true;
        QTest::newRow("Shift+Tab") << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    }
    void tabLeavesTheGrid()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, forward);
        Window t;
        QVERIFY(QTest::qWaitForWindowActive(t.w.get()));
        QTableView* grid = t.grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, M::AdSoyad));
        const int key = (modifiers & Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab;
        QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(QApplication::focusWidget() != grid);
        QCOMPARE(grid->currentIndex().column(), int(M::AdSoyad));  // not walked to the next cell
        // Forward wraps to the window's first control, back to the one above the grid.
        if (forward)
            QCOMPARE(QApplication::focusWidget(), t.find<QLineEdit>("nameEdit"));
        else
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("selectAllBox"));
    }

    // Alt and the underlined letter: the criteria by their captions, the
    // buttons by theirs; "Kayıt Sil" has none.
    void altKeys()
    {
        Window t;
        QVERIFY(QTest::qWaitForWindowActive(t.w.get()));
        auto* number = t.find<QLineEdit>("numberEdit");
        auto* name = t.find<QLineEdit>("nameEdit");
        t.grid()->setFocus();
        QTest::keyClick(t.grid(), Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(number->hasFocus());
        QTest::keyClick(number, Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(name->hasFocus());
        const QList<QPair<const char*, QString>> keys = {
            {"searchButton", "Alt+B"},        {"newButton", "Alt+Y"},      {"generalButton", "Alt+G"},
            {"generalExportButton", "Alt+X"}, {"registryButton", "Alt+S"}, {"examButton", "Alt+M"},
            {"exportButton", "Alt+E"},        {"closeButton", "Alt+K"},
        };
        for (const auto& [button, key] : keys)
            QCOMPARE(t.find<QPushButton>(button)->shortcut().toString(), key);
        QVERIFY(t.find<QPushButton>("deleteButton")->shortcut().isEmpty());
        QTest::keyClick(name, Qt::Key_Y, Qt::AltModifier);
        QTRY_COMPARE(t.opened, QList<qint64>{0});
    }

    // The search fields are named by their captions for a screen reader; a
    // search's count is said where the focus is.
    void criteriaNamedAndCountSaid()
    {
        Window t;
        QVERIFY(QTest::qWaitForWindowActive(t.w.get()));
        auto* name = t.find<QLineEdit>("nameEdit");
        auto* number = t.find<QLineEdit>("numberEdit");
        QCOMPARE(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Name), QStringLiteral("Ad Soyad"));
        QCOMPARE(QAccessible::queryAccessibleInterface(number)->text(QAccessible::Name), QStringLiteral("Sicil No"));
        QCOMPARE(QAccessible::queryAccessibleInterface(t.grid())->text(QAccessible::Name),
                 QStringLiteral("Sporcu Listesi"));

        name->setFocus();
        name->setText(QStringLiteral("CAN"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(t.find<QLabel>("countLabel")->text(), QStringLiteral("Kayıt Sayısı : 1"));
        QCOMPARE(lastAnnouncement(t.w.get()), QStringLiteral("Kayıt Sayısı : 1"));
        // Said as the description of the field with the focus (the
        // offscreen platform has no bridge to watch the event go out).
        QCOMPARE(name->accessibleDescription(), QStringLiteral("Kayıt Sayısı : 1"));
        QCOMPARE(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Description),
                 QStringLiteral("Kayıt Sayısı : 1"));
        // A second search says its count again, in place of the first.
        name->setText(QString());
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(t.find<QLabel>("countLabel")->text(), QStringLiteral("Kayıt Sayısı : 3"));
        QCOMPARE(name->accessibleDescription(), QStringLiteral("Kayıt Sayısı : 3"));
    }

    // Widths that do not move when the count changes: the criteria keep
    // theirs and no row numbers widen the grid's left edge.
    void widthsStayWhenTheCountChanges()
    {
        Window t;
        QVERIFY(QTest::qWaitForWindowActive(t.w.get()));
        auto* name = t.find<QLineEdit>("nameEdit");
        QVERIFY(!t.grid()->verticalHeader()->isVisible());
        const QRect before = name->geometry();
        const int column = t.grid()->columnViewportPosition(M::AdSoyad);
        t.find<QLabel>("countLabel")->setText(QStringLiteral("Kayıt Sayısı : 1000000"));
        t.find<QLabel>("markedLabel")->setText(QStringLiteral("İşaretli : 1000000"));
        QApplication::processEvents();
        t.w->layout()->activate();
        QCOMPARE(name->geometry(), before);
        QCOMPARE(t.grid()->columnViewportPosition(M::AdSoyad), column);
    }
};

ZEP_TEST(ListWindowKeysTest)

#include "tst_windowkeys.moc"

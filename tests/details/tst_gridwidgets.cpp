#include "detailfixture.h"
#include "person/ui/details/detailgrids.h"
#include "support/testmain.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace zep;
using person::details::Grid;
using person::ui::DetailGridWidget;

namespace {

// Key presses carrying their text; after the first one they go where the
// focus is (the cell editor the first key opened).
void type(QWidget* w, const QString& text)
{
    // The target is looked up again for each character because the first key may open a cell
    // editor that takes the focus. With "WT" on a cell that opens no editor, both keys go to the
    // table.
    for (const QChar ch : text) {
        if (QApplication::focusWidget())
            w = QApplication::focusWidget();
        // Qt::Key_unknown carries no key meaning, so a receiver can take the character from the
        // event's text alone. This lets letters such as ı be typed without a matching key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// A window around a grid that records every key the grid let through, as
// the form's own key handling would see it.
class Host : public QWidget {
public:
    // A key lands here when neither the table nor the grid accepts it, as Qt then passes it on to
    // the parent. An empty list therefore proves that the grid kept its keys.
    QList<int> keysSeen;

protected:
    void keyPressEvent(QKeyEvent* e) override { keysSeen.append(e->key()); }
};

struct GridWindow {
    // Members are destroyed in reverse order: host goes first and deletes the grid it owns as its
    // child, while the connection, state and view the grid was built on still exist. Declaring
    // host before p would turn this round.
    test::ClubPerson p;
    Host host;
    DetailGridWidget* grid = nullptr;

    explicit GridWindow(Grid g)
    {
        auto* layout = new QVBoxLayout(&host);
        grid = new DetailGridWidget(p.ctx(), *p.c, p.s, p.view, g, &host);
        layout->addWidget(grid);
        host.resize(700, 300);
        host.show();
    }
    QAbstractItemModel* model() { return grid->table()->model(); }
};

}  // namespace

class DetailGridWidgets : public QObject {
    Q_OBJECT
private slots:
    void typingIsUpperCased()
    {
        GridWindow w(Grid::Seminars);
        QVERIFY(QTest::qWaitForWindowActive(&w.host));
        w.grid->open(w.p.s.personKey);
        QCOMPARE(w.model()->rowCount(), 1);  // the empty insert row
        auto* table = w.grid->table();
        table->setFocus();
        table->setCurrentIndex(w.model()->index(0, 0));
        type(table, QStringLiteral("ıi semineri"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Iİ SEMİNERİ"));
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_COMPARE keeps the event loop running until the editor's text has reached the logic,
        // so the check does not depend on the commit happening inside the key press.
        QTRY_COMPARE(w.grid->logic().value(0, QStringLiteral("Seminer")).toString(), QStringLiteral("Iİ SEMİNERİ"));
        QCOMPARE(w.grid->logic().editRow(), 0);  // a new row, in edit until it is stored
    }

    // The style cell takes no typed text: the stored 'ITF' stays, no row goes into edit, and the
    // refused letters do not leak to the host window either.
    void styleColumnRefusesKeys()
    {
        GridWindow w(Grid::Belts);
        QVERIFY(QTest::qWaitForWindowActive(&w.host));
        w.p.c->exec(
            QStringLiteral("INSERT INTO F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key, Stil) VALUES (7, ?, 20, 'ITF')"),
            {w.p.s.personKey});
        w.grid->open(w.p.s.personKey);
        auto* table = w.grid->table();
        table->setFocus();
        table->setCurrentIndex(w.model()->index(0, 1));
        QCOMPARE(w.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Stil"));
        type(table, QStringLiteral("WT"));
        QCOMPARE(QApplication::focusWidget(), table);  // no editor opened
        QCOMPARE(w.grid->logic().value(0, QStringLiteral("Stil")).toString(), QStringLiteral("ITF"));
        QCOMPARE(w.grid->logic().editRow(), -1);
        QVERIFY(w.host.keysSeen.isEmpty());
        // The belt column is a drop-down of belt names that stores the key.
        QCOMPARE(w.model()->data(w.model()->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("SARI KUŞAK"));
        // The same cell answers with two values: the display role gives the belt's name and the
        // edit role its key, 20, as inserted above.
        QCOMPARE(w.model()->data(w.model()->index(0, 0), Qt::EditRole).toLongLong(), 20);
    }

    // Return, the arrows and the new-row key are handled within the table. The two Return presses
    // walk (0,0), (0,1), (1,0), because this grid has two columns.
    void keysStayInsideFocusedGrid()
    {
        GridWindow w(Grid::GymCoach);
        QVERIFY(QTest::qWaitForWindowActive(&w.host));
        w.p.c->exec(QStringLiteral("INSERT INTO F_GOR (Gor_Key, Musteri_Key, Gorev, Antrenor) VALUES (3, ?, 'A', 'B'), "
                                   "(4, ?, 'C', 'D')"),
                    {w.p.s.personKey, w.p.s.personKey});
        w.grid->open(w.p.s.personKey);
        auto* table = w.grid->table();
        table->setFocus();
        // Focus on the table is mirrored in the state shared with the form.
        QVERIFY(w.p.s.gridFocus);
        table->setCurrentIndex(w.model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(table->currentIndex(), w.model()->index(0, 1));
        QTest::keyClick(table, Qt::Key_Return);  // past the last column: the next row
        QCOMPARE(table->currentIndex(), w.model()->index(1, 0));
        // From (1,0) Up leads to (0,0), Left has no column to go to, and Right ends at (0,1). Left
        // at the edge must not escape to the host.
        QTest::keyClick(table, Qt::Key_Up);
        QTest::keyClick(table, Qt::Key_Left);
        QTest::keyClick(table, Qt::Key_Right);
        QCOMPARE(table->currentIndex(), w.model()->index(0, 1));
        QVERIFY(w.host.keysSeen.isEmpty());

        // The down arrow on the last row starts a new row.
        table->setCurrentIndex(w.model()->index(1, 0));
        QTest::keyClick(table, Qt::Key_Down);
        // Two stored rows plus the one just started.
        QCOMPARE(w.grid->logic().rowCount(), 3);
        QVERIFY(w.grid->logic().editingNewRow());
        QCOMPARE(table->currentIndex().row(), 2);
        QVERIFY(w.host.keysSeen.isEmpty());
    }

    // Starting a new row or moving the cursor away both try to store the row in edit first. A good
    // row is written; an incomplete one is refused and keeps the cursor.
    void rowStoredWhenCursorLeavesIt()
    {
        GridWindow w(Grid::GymCoach);
        QVERIFY(QTest::qWaitForWindowActive(&w.host));
        w.p.c->exec(QStringLiteral("INSERT INTO F_GOR (Gor_Key, Musteri_Key, Gorev) VALUES (3, ?, 'ESKİ')"),
                    {w.p.s.personKey});
        w.grid->open(w.p.s.personKey);
        auto* model = w.model();
        // Writing through the model puts row 0 in edit but the test expects the database change
        // from newRow(), which stores "veli" as "VELİ".
        QVERIFY(model->setData(model->index(0, 1), QStringLiteral("veli"), Qt::EditRole));
        QCOMPARE(w.grid->logic().editRow(), 0);
        w.grid->newRow();  // storing the edited row first
        QCOMPARE(w.p.c->scalar(QStringLiteral("SELECT Antrenor FROM F_GOR WHERE Gor_Key = 3")).toString(),
                 QStringLiteral("VELİ"));
        // Storing the row also brings its value into the form field E48.
        QCOMPARE(w.p.s.field(QStringLiteral("E48")), QStringLiteral("VELİ"));
        // The new (empty) row is refused when the cursor leaves it and stays.
        auto* table = w.grid->table();
        table->setCurrentIndex(model->index(0, 0));
        QTRY_COMPARE(w.p.prompts().lastText(), QStringLiteral("Eksik giriş yaptınız ...!"));
        // The move to row 0 is undone: the cursor returns to row 1, the unfinished row, which is
        // still in edit. It is polled because the return may come after setCurrentIndex has ended.
        QTRY_COMPARE(table->currentIndex().row(), 1);
        QCOMPARE(w.grid->logic().editRow(), 1);
    }

    // Escape drops the unsaved row, so the count falls from 1 to 0 and no edit row is left (-1).
    // The key must not reach the host, where it could act on the whole form.
    void escapeCancelsNewRow()
    {
        GridWindow w(Grid::GymCoach);
        QVERIFY(QTest::qWaitForWindowActive(&w.host));
        w.grid->open(w.p.s.personKey);
        w.grid->table()->setFocus();
        w.grid->newRow();
        QCOMPARE(w.grid->logic().rowCount(), 1);
        QTest::keyClick(w.grid->table(), Qt::Key_Escape);
        QCOMPARE(w.grid->logic().rowCount(), 0);
        QCOMPARE(w.grid->logic().editRow(), -1);
        QVERIFY(w.host.keysSeen.isEmpty());
    }

    // The licence grid from the keyboard, as Qt's own tables: Insert starts a
    // row, F4 opens a cell's list and Enter takes the entry, Ctrl+Delete
    // deletes a stored row after the question; Escape takes back a row in
    // edit and, with none, reaches the form (which closes).
    void licenceGridFromTheKeyboard()
    {
        GridWindow w(Grid::Licences);
        QVERIFY(QTest::qWaitForWindowActive(&w.host));
        w.grid->open(w.p.s.personKey);
        QVERIFY(w.grid->logic().editable());
        auto* table = w.grid->table();
        table->setFocus();
        QVERIFY(!table->accessibleName().isEmpty());
        table->setCurrentIndex(w.model()->index(0, 0));

        // Escape with nothing in edit is the form's.
        QTest::keyClick(table, Qt::Key_Escape);
        QCOMPARE(w.host.keysSeen, QList<int>{Qt::Key_Escape});
        w.host.keysSeen.clear();

        QTest::keyClick(table, Qt::Key_Insert);
        QVERIFY(w.grid->logic().editingNewRow());
        QCOMPARE(w.grid->logic().rowCount(), 1);
        const int club = w.grid->logic().columnIndex(QStringLiteral("Klup_Key"));
        QVERIFY(club >= 0);
        table->setCurrentIndex(w.model()->index(0, club));
        QTest::keyClick(table, Qt::Key_F4);
        auto* list = table->findChild<QComboBox*>(QStringLiteral("lookupEditor"));
        QVERIFY(list);
        QTRY_VERIFY(list->view()->isVisible());
        QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Return);
        QTRY_VERIFY(!list->view()->isVisible());
        QVERIFY(list->currentIndex() > 0);
        QTest::keyClick(list, Qt::Key_Return);  // the cell takes the entry
        QTRY_VERIFY(!w.grid->logic().value(0, QStringLiteral("Klup_Key")).isNull());
        QTRY_VERIFY(!w.grid->table()->editing());
        // The list's popup took the activation (the offscreen platform does not give it back).
        w.host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.host));

        // Escape takes the new row back and stays in the grid.
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Escape);
        QCOMPARE(w.grid->logic().rowCount(), 0);
        QVERIFY(w.host.keysSeen.isEmpty());

        // Ctrl+Delete on a stored row asks ("Hayır" keeps it) and deletes.
        w.p.c->exec(QStringLiteral("INSERT INTO F_LNC (Lnc_Key, Musteri_Key, Klup_Key, Bolge_Key, Lnc_No) "
                                   "VALUES (9, ?, 2, 1, '06-1')"),
                    {w.p.s.personKey});
        w.grid->reload();
        table->setFocus();
        table->setCurrentIndex(w.model()->index(0, 0));
        w.p.prompts().answer(false);
        QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(w.p.prompts().lastWasQuestion());
        QVERIFY(w.p.prompts().shown().last().asked.noByDefault);
        QCOMPARE(w.p.count(QStringLiteral("F_LNC")), 1);
        w.p.prompts().answer(true);
        QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w.p.count(QStringLiteral("F_LNC")), 0);
        QVERIFY(!w.host.keysSeen.contains(Qt::Key_Delete));
    }

    // The insert row holds nothing stored, so deleting it asks no question and leaves the row in
    // place. No key is sent, so this test need not wait for an active window.
    void deleteOnEmptyInsertRow()
    {
        GridWindow w(Grid::Seminars);
        w.grid->open(w.p.s.personKey);
        w.grid->table()->setCurrentIndex(w.model()->index(0, 0));
        w.grid->deleteRow();
        QVERIFY(w.p.prompts().shown().isEmpty());
        QCOMPARE(w.model()->rowCount(), 1);
    }

    // The drop-down shows grade names but hands the key to the logic. The value is first held in
    // the row being edited and reaches F_ANT with postEdit().
    void lookupEditorStoresKey()
    {
        GridWindow w(Grid::Coach);
        QVERIFY(QTest::qWaitForWindowActive(&w.host));
        w.grid->open(w.p.s.personKey);
        auto* table = w.grid->table();
        table->setFocus();
        const QModelIndex cell = w.model()->index(0, 0);
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto* combo = table->findChild<QComboBox*>(QStringLiteral("lookupEditor"));
        QVERIFY(combo);
        // An empty entry and the four coach grades.
        QCOMPARE(combo->count(), 5);
        combo->setCurrentIndex(combo->findText(QStringLiteral("KIDEMLİ ANTRENÖR")));
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_COMPARE(w.grid->logic().value(0, QStringLiteral("Durum_Key")).toLongLong(), 12);
        QVERIFY(w.grid->postEdit());
        QCOMPARE(w.p.c->scalar(QStringLiteral("SELECT Durum_Key FROM F_ANT")).toLongLong(), 12);
    }

    // attach() finds each place by its object name, so the containers must exist and be named
    // before it runs. It returns how many grids were placed, here 7.
    void gridsPlacedInFormContainers()
    {
        test::ClubPerson p;
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        for (Grid g : {Grid::Belts, Grid::Coach, Grid::Referee, Grid::Seminars, Grid::Achievements, Grid::GymCoach,
                       Grid::Licences}) {
            auto* box = new QGroupBox(&form);
            auto* place = new QWidget(box);
            place->setObjectName(person::ui::DetailGrids::containerName(g));
            (new QVBoxLayout(box))->addWidget(place);
            layout->addWidget(box);
        }
        person::ui::DetailGrids grids(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(grids.attach(&form), 7);
        QCOMPARE(grids.grid(Grid::Licences)->parentWidget()->objectName(), QStringLiteral("gridLicences"));
        p.c->exec(QStringLiteral("INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer, Tarih) VALUES (5, ?, 'S', "
                                 "'2024-01-01')"),
                  {p.s.personKey});
        // The form's reload hook: a new person closes, a saved one opens.
        grids.show(QStringLiteral("F_SEM"), 0);
        QVERIFY(!grids.grid(Grid::Seminars)->logic().isOpen());
        grids.show(QStringLiteral("F_SEM"), p.s.personKey);
        QCOMPARE(grids.grid(Grid::Seminars)->logic().rowCount(), 1);
        p.c->exec(QStringLiteral("INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer, Tarih) VALUES (6, ?, 'T', "
                                 "'2024-02-01')"),
                  {p.s.personKey});
        // Showing the same person again must read the table afresh: the row added meanwhile raises
        // the count from 1 to 2.
        grids.show(QStringLiteral("F_SEM"), p.s.personKey);
        QCOMPARE(grids.grid(Grid::Seminars)->logic().rowCount(), 2);
    }
};

ZEP_TEST_BOTH(DetailGridWidgets)
#include "tst_gridwidgets.moc"

/*
 * Drives the person list window through its own widgets and checks what it shows, what it stores
 * in the C_MUSTERI table and which hooks it calls. A test builds a local fixture with a new
 * database, adds persons, opens the window and then sends clicks and keys to child widgets found
 * by object name. Persons and settings have to be in place before the opening, hooks after it,
 * because the window object is created there. Marks are read back from the database, so a click
 * counts only once it has been stored.
 */
#include "list/texts.h"
#include "list/ui/tmusterigiris1.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "support/typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>

using namespace zep;
using list::PersonResultModel;

namespace {
// Member order matters: pf is built first because c is bound to the database it creates, and w
// comes last so that the window is destroyed while its connection and folder still exist.
struct Window {
    Window() : c(pf.createClubDatabase()) {}
    // Persons start out marked ("ş") unless the test says otherwise, which lets a test see that
    // opening the window resets the marks to "o".
    qint64 person(const QString& name, const QString& mark = QStringLiteral("ş"))
    {
        return test::addPerson(c, {{QStringLiteral("Ad_Soyad"), name}, {QStringLiteral("Klup_Yetkilisi"), mark}});
    }
    void open()
    {
        // Until this runs w is null, so find() and the helpers built on it may be used only after
        // open().
        w = std::make_unique<list::TMusteriGiris1>(pf.context(), c);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    template <typename T>
    T* find(const char* name)
    {
        // Searches all descendants by object name and type, and gives null when either does not
        // match. Callers use the result at once, so a renamed widget has to be renamed here too.
        return w->findChild<T*>(QLatin1String(name));
    }
    QString count() { return find<QLabel>("countLabel")->text(); }
    QString mark(qint64 key)
    {
        // Asks the table and not the grid's model, so the result shows what was saved.
        return c.scalar(QStringLiteral("select Klup_Yetkilisi from C_MUSTERI where Musteri_Key = ?"), {key}).toString();
    }
    QPoint cell(int row, int column)
    {
        auto* grid = find<QTableView>("grid");
        // The centre is in viewport coordinates, so it suits events sent to the grid's viewport
        // and not to the grid itself. A hidden column has no visible rectangle to click in.
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    // A double click as the window system delivers it: a click, then a press,
    // the double click and a release.
    void doubleClick(QPoint at)
    {
        QWidget* vp = find<QTableView>("grid")->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, at);
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        // sendEvent delivers before it returns, so the event can live on the stack.
        QApplication::sendEvent(vp, &dbl);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    }
    QColor labelColour(const char* name) { return find<QLabel>(name)->palette().color(QPalette::WindowText); }

    test::ProgramFolder pf;
    db::Connection& c;
    std::unique_ptr<list::TMusteriGiris1> w;
};
}  // namespace

class ListWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Every shown column is at least as wide as its caption.
    void headersNotCut()
    {
        Window t;
        t.open();
        auto* grid = t.find<QTableView>("grid");
        QHeaderView* header = grid->horizontalHeader();
        for (int col = 0; col < list::PersonResultModel::ColumnCount; ++col) {
            // A hidden section reports size 0 and would fail the width check below.
            if (!list::PersonResultModel::shown(col))
                continue;
            const QString caption = list::PersonResultModel::title(col);
            const int text = header->fontMetrics().horizontalAdvance(caption);
            QVERIFY2(header->sectionSize(col) > text, qPrintable(caption));
            // The tick column keeps its narrow width; its short caption fits.
            if (col != list::PersonResultModel::Sec)
                QVERIFY2(header->sectionSize(col) >= header->sectionSizeHint(col), qPrintable(caption));
        }
    }

    void openingAndGrid()
    {
        Window t;
        t.person(QStringLiteral("ALİ VELİ"));
        t.person(QStringLiteral("CAN DEMİR"));
        t.open();
        QCOMPARE(t.w->windowTitle(), QStringLiteral("Sporcu Listesi"));
        QCOMPARE(t.count(), QStringLiteral("Kayıt Sayısı : 2"));
        // Both persons were added with "ş", so two rows with "o" show that opening the window
        // rewrote the marks in the table.
        QCOMPARE(t.c.count(QStringLiteral("select count(*) from C_MUSTERI where Klup_Yetkilisi = 'o'")), 2);
        QCOMPARE(t.find<QCheckBox>("selectAllBox")->text(), QStringLiteral("Hepsini Seç"));
        QVERIFY(!t.find<QCheckBox>("selectAllBox")->isChecked());
        // Its Alt key is underlined (Alt+M).
        QCOMPARE(t.find<QPushButton>("examButton")->text(), QStringLiteral("GIP İ&mtihanı"));
        auto* grid = t.find<QTableView>("grid");
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
        const QStringList titles{
            "Hakemlik Durumu",  "Seç",          "Ad Soyad",       "Sicil Numarası", "Lisans Numarası",
            "Baba Adı",         "Doğum Tarihi", "T.C. Kimlik No", "Bölge",          "Antrenörlük Durumu",
            "Sporculuk Durumu", "Klüp",         "Antrenörü"};
        // Listed in the order of the titles above; 0 stands for a hidden column, any other number
        // is the least width.
        const QList<int> widths{0, 27, 217, 106, 106, 118, 106, 106, 0, 0, 0, 0, 189};
        QCOMPARE(grid->model()->columnCount(), titles.size());
        for (int col = 0; col < titles.size(); ++col) {
            QCOMPARE(grid->model()->headerData(col, Qt::Horizontal).toString(), titles[col]);
            QCOMPARE(grid->isColumnHidden(col), widths[col] == 0);
            // The listed widths, widened only where the caption would be cut
            // ("Seç" without room for a sort mark, as it sorts nothing).
            const QFontMetrics fm(grid->horizontalHeader()->font());
            // Caption, a header margin on both sides and 4 pixels more. With a caption of 20 and a
            // margin of 4 this gives 20 + 8 + 4 = 32, which wins over the listed 27; a caption of
            // 10 gives 22 and the 27 stays.
            const int sec = fm.horizontalAdvance(QStringLiteral("Seç")) +
                            2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin) + 4;
            if (widths[col] > 0)
                QCOMPARE(grid->columnWidth(col),
                         col == list::PersonResultModel::Sec
                             ? std::max(widths[col], sec)
                             : std::max(widths[col], grid->horizontalHeader()->sectionSizeHint(col)));
        }
        QCOMPARE(grid->currentIndex().row(), 0);
        t.w->setExamCaption(QStringLiteral("Kuşak İmtihanı"));
        t.w->setExamEnabled(false);
        // The caption was passed without an ampersand, so the window puts the Alt key in itself
        // and Alt+M outlives a change of caption.
        QCOMPARE(t.find<QPushButton>("examButton")->text(), QStringLiteral("Kuşak İ&mtihanı"));
        QVERIFY(!t.find<QPushButton>("examButton")->isEnabled());
        t.find<QPushButton>("closeButton")->click();
        QVERIFY(!t.w->isVisible());
        // Closing only hides the window, which w still owns, so its label can be read and must
        // have been emptied.
        QCOMPARE(t.count(), QString());
    }

    // At the office every person's club shows, just before the coach; a club's
    // installation keeps its club column hidden.
    void officeShowsEachPersonsClub_data()
    {
        QTest::addColumn<QString>("office");  // role/federationOffice; empty: not set
        QTest::newRow("club installation") << "";
        QTest::newRow("office off") << "false";
        QTest::newRow("office") << "true";
    }
    void officeShowsEachPersonsClub()
    {
        QFETCH(QString, office);
        // Just the text "true" shows the column; a missing setting and "false" both hide it.
        const bool shown = office == QLatin1String("true");
        Window t;
        if (!office.isEmpty())
            t.pf.installSettings().setValue(QStringLiteral("role/federationOffice"), office);
        // Added in the reverse of the expected order. Club and coach would also put CAN DEMİR
        // first, so only ordering by name brings ALİ VELİ to row 0.
        test::addPerson(t.c, {{"Ad_Soyad", "CAN DEMİR"}, {"E16", "ANKARA BAŞKA SPOR KULÜBÜ"}, {"E48", "KOÇ ALİ"}});
        test::addPerson(t.c, {{"Ad_Soyad", "ALİ VELİ"}, {"E16", "ZORVAN GENÇLİK SPOR KULÜBÜ"}, {"E48", "KOÇ CAN"}});
        t.open();
        auto* grid = t.find<QTableView>("grid");
        QCOMPARE(grid->isColumnHidden(PersonResultModel::Klup), !shown);
        QVERIFY(grid->isColumnHidden(PersonResultModel::SporculukDurumu));
        QVERIFY(!grid->isColumnHidden(PersonResultModel::Antrenoru));
        QCOMPARE(grid->columnWidth(PersonResultModel::Antrenoru),
                 std::max(189, grid->horizontalHeader()->sectionSizeHint(PersonResultModel::Antrenoru)));
        const QStringList rows[] = {{"ALİ VELİ", "ZORVAN GENÇLİK SPOR KULÜBÜ", "KOÇ CAN"},
                                    {"CAN DEMİR", "ANKARA BAŞKA SPOR KULÜBÜ", "KOÇ ALİ"}};
        for (int row = 0; row < 2; ++row) {
            // Reads the model directly, so the club's text is checked even when its column is
            // hidden.
            auto text = [&](int col) { return grid->model()->index(row, col).data().toString(); };
            QCOMPARE(text(PersonResultModel::AdSoyad), rows[row][0]);
            QCOMPARE(text(PersonResultModel::Klup), rows[row][1]);
            QCOMPARE(text(PersonResultModel::Antrenoru), rows[row][2]);
            if (shown) {
                // Painted where the grid shows it: between the last shown column before it and the coach.
                const QRect club = grid->visualRect(grid->model()->index(row, PersonResultModel::Klup));
                const QRect coach = grid->visualRect(grid->model()->index(row, PersonResultModel::Antrenoru));
                const QRect identity = grid->visualRect(grid->model()->index(row, PersonResultModel::TcKimlikNo));
                // QRect::right() is the last pixel inside, so touching columns pass: one starting
                // at 0 with width 100 ends at 99, and the next starts at 100.
                QVERIFY(identity.right() < club.left());
                QVERIFY(club.right() < coach.left());
            }
        }
    }

    void criteriaEdits()
    {
        Window t;
        // One name contains ALİ and another IŞI, so each search below must bring the count from 3
        // down to 1.
        t.person(QStringLiteral("ALİ VELİ"));
        t.person(QStringLiteral("CAN DEMİR"));
        t.person(QStringLiteral("IŞIK KAYA"));
        t.open();
        auto* name = t.find<QLineEdit>("nameEdit");
        QCOMPARE(t.labelColour("nameLabel"), QColor(Qt::black));
        // The Turkish capitals: i gives İ, ı gives I.
        test::typeText(name, QStringLiteral("ali"));
        QCOMPARE(name->text(), QStringLiteral("ALİ"));
        QCOMPARE(t.labelColour("nameLabel"), QColor(Qt::red));
        // Has to be read straight after the typing, before the pause that starts the search has
        // passed.
        QCOMPARE(t.count(), QStringLiteral("Kayıt Sayısı : 3"));  // typing searches only once it pauses
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(t.count(), QStringLiteral("Kayıt Sayısı : 1"));
        // Emptying the edit with the keyboard searches at once.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(name->text(), QString());
        QCOMPARE(t.labelColour("nameLabel"), QColor(Qt::black));
        QCOMPARE(t.count(), QStringLiteral("Kayıt Sayısı : 3"));
        test::typeText(name, QStringLiteral("ışı"));
        QCOMPARE(name->text(), QStringLiteral("IŞI"));
        // The keypad's Enter must search just as Return did above.
        QTest::keyClick(name, Qt::Key_Enter);
        QCOMPARE(t.count(), QStringLiteral("Kayıt Sayısı : 1"));
        // Clicking the label empties the edit and searches.
        QTest::mouseClick(t.find<QLabel>("nameLabel"), Qt::LeftButton);
        QCOMPARE(name->text(), QString());
        QCOMPARE(t.count(), QStringLiteral("Kayıt Sayısı : 3"));
        // The registry-number edit, with a pasted small-letter text.
        auto* number = t.find<QLineEdit>("numberEdit");
        number->setFocus();
        number->insert(QStringLiteral("x"));
        emit number->textEdited(number->text());
        QCOMPARE(number->text(), QStringLiteral("X"));
        QCOMPARE(t.labelColour("numberLabel"), QColor(Qt::red));
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(t.count(), QStringLiteral("Kayıt Sayısı : 0"));
        QTest::keyClick(number, Qt::Key_Backspace);
        QCOMPARE(t.count(), QStringLiteral("Kayıt Sayısı : 3"));
        // A search that finds nobody, like the one for X, shows no message either.
        QVERIFY(t.pf.prompts().shown().isEmpty());
    }

    void marksInTheGrid()
    {
        Window t;
        const qint64 ali = t.person(QStringLiteral("ALİ VELİ"));
        const qint64 can = t.person(QStringLiteral("CAN DEMİR"));
        t.open();
        QList<qint64> opened;
        list::ListHooks hooks;
        // Collects the keys in order, so a test can tell both who was opened and how often.
        hooks.openPerson = [&](qint64 key) {
            opened << key;
            return false;
        };
        t.w->setHooks(hooks);
        QWidget* vp = t.find<QTableView>("grid")->viewport();
        // "İşaretlileri Sil" waits for a mark.
        auto* deleteMarked = t.find<QPushButton>("deleteMarkedButton");
        QCOMPARE(deleteMarked->text(), QStringLiteral("İşaretlileri Sil"));
        QVERIFY(!deleteMarked->isEnabled());
        // Rows are in name order, so row 1 is CAN DEMİR.
        QTest::mouseClick(vp, Qt::LeftButton, {}, t.cell(1, PersonResultModel::Sec));
        QCOMPARE(t.mark(can), QStringLiteral("ş"));
        QVERIFY(deleteMarked->isEnabled());
        // The answer has to be ready before the click, since the question is asked while click()
        // is running.
        t.pf.prompts().answer(false);
        deleteMarked->click();
        QCOMPARE(t.pf.prompts().lastText(), list::texts::kDeleteMarkedQuestion.arg(1));
        QCOMPARE(t.c.count(QStringLiteral("select count(*) from C_MUSTERI")), 2);
        // Refusing the deletion leaves the cursor on the row that was clicked.
        QCOMPARE(t.find<QTableView>("grid")->currentIndex().row(), 1);
        // A double click in "Seç" changes the mark once and opens nothing.
        t.doubleClick(t.cell(0, PersonResultModel::Sec));
        // The mark was "o". One change gives "ş"; if the double click's second press counted too,
        // it would be back at "o".
        QCOMPARE(t.mark(ali), QStringLiteral("ş"));
        QVERIFY(opened.isEmpty());
        // Elsewhere a double click opens the person and leaves the mark.
        t.doubleClick(t.cell(1, PersonResultModel::AdSoyad));
        // A single entry: the plain click that begins the double click opens nobody by itself.
        QCOMPARE(opened, QList<qint64>{can});
        QCOMPARE(t.mark(can), QStringLiteral("ş"));

        auto* box = t.find<QCheckBox>("selectAllBox");
        box->click();
        QCOMPARE(box->text(), QStringLiteral("Seçimi Kaldır"));
        QVERIFY(box->isChecked());
        box->click();
        QCOMPARE(box->text(), QStringLiteral("Hepsini Seç"));
        // Both persons were marked by the clicks above, so "o" in both rows shows that unticking
        // the box reached the table.
        QCOMPARE(t.mark(ali), QStringLiteral("o"));
        QCOMPARE(t.mark(can), QStringLiteral("o"));
        // Over an empty list the box keeps its state.
        auto* name = t.find<QLineEdit>("nameEdit");
        QTest::keyClicks(name, QStringLiteral("YOK"));
        QTest::keyClick(name, Qt::Key_Return);
        box->click();
        // click() toggles a checkbox by itself, so the window has to set it back when there is
        // nobody to mark.
        QVERIFY(!box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("Hepsini Seç"));
    }

    // The previews are open over a disabled list.
    void reportsRunOverADisabledWindow()
    {
        Window t;
        t.person(QStringLiteral("ALİ VELİ"));
        t.open();
        // Starts as true so that the test also fails when the report hook is never called.
        bool enabledDuring = true;
        list::ListHooks hooks;
        hooks.registryReport = [&](const db::PersonSet&, const QString&, const QString&) {
            enabledDuring = t.w->isEnabled();
        };
        t.w->setHooks(hooks);
        t.pf.prompts().answerTitle(QString());
        t.find<QPushButton>("registryButton")->click();
        QVERIFY(!enabledDuring);
        // The list must be usable again as soon as the report has returned.
        QVERIFY(t.w->isEnabled());
    }
};

ZEP_TEST_BOTH(ListWindowTest)

#include "tst_window.moc"

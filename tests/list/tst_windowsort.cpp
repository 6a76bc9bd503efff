/*
 * Drives the person list window with simulated key presses and mouse clicks and checks what the
 * grid and the labels then show. Window prepares a program folder with a club database; a test
 * adds persons, calls open(), and then works on widgets found by object name. The search test
 * controls the typing delay through the list's logic object, so a pending search can be seen
 * before it runs. The sorting test clicks header sections and reads the columns back through the
 * grid's model.
 */
#include "list/texts.h"
#include "list/ui/tmusterigiris1.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "support/typing.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zep;
using M = list::PersonResultModel;

namespace {
struct Window {
    Window() : c(pf.createClubDatabase()) {}
    qint64 person(const QString& name, const QString& number, const QString& born)
    {
        return test::addPerson(c, {{QStringLiteral("Ad_Soyad"), name},
                                   {QStringLiteral("Vergi_Numarasi"), number},
                                   {QStringLiteral("M3"), born},
                                   {QStringLiteral("E48"), QStringLiteral("ŞAHİN")}});
    }
    void open()
    {
        w = std::make_unique<list::TMusteriGiris1>(pf.context(), c);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    template <typename T>
    T* find(const char* name)
    {
        return w->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* label) { return find<QLabel>(label)->text(); }
    // Reads through the model attached to the grid, so the texts come in the order of the grid's
    // rows and a sort is visible here.
    QStringList column(int col)
    {
        QStringList out;
        auto* model = find<QTableView>("grid")->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, col).data().toString();
        return out;
    }
    void clickHeader(int col)
    {
        // The header takes mouse events on its viewport, and sectionViewportPosition() allows for
        // scrolling. A section at 100 that is 60 wide is clicked at x = 130, away from the edges
        // where a press would start a resize.
        QHeaderView* h = find<QTableView>("grid")->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
    }

    // The order matters: c refers to the database that pf creates, so pf is built first, and w is
    // destroyed first, while the context and connection it was given still exist.
    test::ProgramFolder pf;
    db::Connection& c;
    std::unique_ptr<list::TMusteriGiris1> w;
};
}  // namespace

class ListWindowSortTest : public QObject {
    Q_OBJECT
private slots:
    // Keys typed into the name edit search once the typing pauses; Enter
    // still searches at once.
    void typingSearches()
    {
        Window t;
        t.person(QStringLiteral("CAN DEMİR"), QStringLiteral("1"), QStringLiteral("2000-01-01"));
        t.person(QStringLiteral("ÇAĞAN ER"), QStringLiteral("2"), QStringLiteral("2001-01-01"));
        t.person(QStringLiteral("IŞIK KAYA"), QStringLiteral("3"), QStringLiteral("2002-01-01"));
        t.open();
        list::PersonList& l = t.w->logic();
        // An hour keeps the timer from firing during the test, so the search stays pending until
        // runPendingSearch(), Enter or emptying settles it.
        l.setTypingDelay(3600 * 1000);
        auto* name = t.find<QLineEdit>("nameEdit");
        test::typeText(name, QStringLiteral("çağ"));
        QCOMPARE(name->text(), QStringLiteral("ÇAĞ"));
        QVERIFY(l.searchPending());
        QCOMPARE(t.text("countLabel"), QStringLiteral("Kayıt Sayısı : 3"));
        l.runPendingSearch();
        QCOMPARE(t.text("countLabel"), QStringLiteral("Kayıt Sayısı : 1"));
        QCOMPARE(t.column(M::AdSoyad), QStringList{QStringLiteral("ÇAĞAN ER")});

        // Emptying still searches at once, and Enter does not wait.
        QTest::mouseClick(t.find<QLabel>("nameLabel"), Qt::LeftButton);
        QVERIFY(!l.searchPending());
        QCOMPARE(t.text("countLabel"), QStringLiteral("Kayıt Sayısı : 3"));
        test::typeText(name, QStringLiteral("k"));
        QVERIFY(l.searchPending());
        QCOMPARE(t.text("countLabel"), QStringLiteral("Kayıt Sayısı : 3"));
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!l.searchPending());
        // IŞIK KAYA is the one name with a K, and it does not begin with it, so the search matches
        // inside a name as well.
        QCOMPARE(t.text("countLabel"), QStringLiteral("Kayıt Sayısı : 1"));

        // The real pause.
        QTest::mouseClick(t.find<QLabel>("nameLabel"), Qt::LeftButton);
        QCOMPARE(t.text("countLabel"), QStringLiteral("Kayıt Sayısı : 3"));
        l.setTypingDelay(10);
        test::typeText(name, QStringLiteral("ışı"));
        // Retries while running the event loop, which the 10 ms timer needs in order to fire; a
        // plain QCOMPARE could still see 3.
        QTRY_COMPARE(t.text("countLabel"), QStringLiteral("Kayıt Sayısı : 1"));
        QCOMPARE(t.column(M::AdSoyad), QStringList{QStringLiteral("IŞIK KAYA")});
        QVERIFY(t.pf.prompts().shown().isEmpty());
    }

    // A click on a header sorts by the column and shows which way; a second
    // click reverses. The marked count stands beside the record count.
    void headerSortsAndMarksAreCounted()
    {
        Window t;
        t.person(QStringLiteral("İPEK SU"), QStringLiteral("10"), QStringLiteral("1999-12-31"));
        t.person(QStringLiteral("IŞIL ER"), QStringLiteral("9"), QStringLiteral("2001-01-20"));
        t.person(QStringLiteral("CEREN AK"), QStringLiteral("100"), QStringLiteral("1987-06-15"));
        t.open();
        QHeaderView* header = t.find<QTableView>("grid")->horizontalHeader();
        QCOMPARE(t.column(M::AdSoyad), (QStringList{"CEREN AK", "IŞIL ER", "İPEK SU"}));
        QCOMPARE(header->sortIndicatorSection(), int(M::AdSoyad));
        t.clickHeader(M::SicilNumarasi);
        QCOMPARE(t.column(M::SicilNumarasi), (QStringList{"9", "10", "100"}));
        QCOMPARE(header->sortIndicatorSection(), int(M::SicilNumarasi));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        t.clickHeader(M::SicilNumarasi);
        QCOMPARE(t.column(M::SicilNumarasi), (QStringList{"100", "10", "9"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        t.clickHeader(M::DogumTarihi);
        QCOMPARE(t.column(M::DogumTarihi), (QStringList{"15.06.1987", "31.12.1999", "20.01.2001"}));
        // The mark column keeps the order and its indicator.
        t.clickHeader(M::Sec);
        QCOMPARE(header->sortIndicatorSection(), int(M::DogumTarihi));
        QCOMPARE(t.column(M::AdSoyad), (QStringList{"CEREN AK", "İPEK SU", "IŞIL ER"}));

        QCOMPARE(t.text("markedLabel"), QStringLiteral("İşaretli : 0"));
        auto* grid = t.find<QTableView>("grid");
        // Row 1 is İPEK SU in the date order. Marking it must raise the marked count and leave the
        // rows where they are.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, M::Sec)).center());
        QCOMPARE(t.text("markedLabel"), QStringLiteral("İşaretli : 1"));
        QCOMPARE(t.text("countLabel"), QStringLiteral("Kayıt Sayısı : 3"));
        QCOMPARE(t.column(M::AdSoyad), (QStringList{"CEREN AK", "İPEK SU", "IŞIL ER"}));
        QCOMPARE(t.find<QPushButton>("exportButton")->text(), QStringLiteral("&Excel'e Aktar"));

        // A picture of the sorted list, when asked for (under a display).
        const QString shot = qEnvironmentVariable("ZEP_LIST_SCREENSHOT");
        if (!shot.isEmpty()) {
            // The wait lets the resize be laid out and painted before the window is grabbed.
            t.w->resize(1250, 400);
            QTest::qWait(200);
            QVERIFY(t.w->grab().save(shot));
        }
    }
};

ZEP_TEST_BOTH(ListWindowSortTest)

#include "tst_windowsort.moc"

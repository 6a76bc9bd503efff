#include "exam/ui/tbilgiaktar.h"
#include "examfixture.h"
#include "support/testmain.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>

using namespace zep;
namespace text = exam::text;

namespace {

enum { ColOldBelt = 2, ColNewBelt = 3 };

// The room a cell of the grid leaves its text: the item view's margins.
int cellMargins(const QTableWidget* grid)
{
    return 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
}

}  // namespace

// What only the exam screen's widgets do: the sizes of the grid's belt
// columns and of the belt choice, and where the drive box stands.
class ExamScreenWidgets : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        t_ = std::make_unique<test::ExamFixture>();
        t_->candidate(QStringLiteral("ALİ KAYA"), {{QStringLiteral("E75"), QStringLiteral("BEYAZ KUŞAK")},
                                                   {QStringLiteral("E25"), QStringLiteral("SARI KUŞAK")}});
        t_->candidate(QStringLiteral("BURAK YILDIZ"), {{QStringLiteral("E75"), QStringLiteral("K.KAHVERENGİ KUŞAK")},
                                                       {QStringLiteral("E25"), QStringLiteral("1.DAN")}});
        t_->candidate(QStringLiteral("CEM ARI"), {{QStringLiteral("E75"), QStringLiteral("A.KAHVERENGİ KUŞAK")},
                                                  {QStringLiteral("E25"), QStringLiteral("K.KAHVERENGİ KUŞAK")}});
        screen_ = std::make_unique<exam::TBilgiAktar>(t_->pf.context(), [this] { return &t_->c; });
        screen_->logic().setCandidates(test::ExamFixture::setOf(t_->keys), test::ExamFixture::setOf(t_->keys));
        screen_->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen_.get()));
        grid_ = screen_->findChild<QTableWidget*>(QStringLiteral("grid"));
        QVERIFY(grid_);
        QCOMPARE(grid_->rowCount(), 3);
    }
    void cleanup()
    {
        screen_.reset();
        t_.reset();
    }

    // Every belt name stands whole in its cell, and the grid's width is used:
    // no room is left empty at the right of the last column.
    void beltCellsShowWholeNames()
    {
        QCOMPARE(grid_->item(1, ColOldBelt)->text(), QStringLiteral("K.KAHVERENGİ KUŞAK"));
        QCOMPARE(grid_->item(0, ColOldBelt)->text(), QStringLiteral("BEYAZ KUŞAK"));
        const QFontMetrics fm(grid_->font());
        const QAbstractItemView* view = grid_;  // the size hint is public from here
        for (int column : {ColOldBelt, ColNewBelt}) {
            QVERIFY2(view->sizeHintForColumn(column) <= grid_->columnWidth(column),
                     qPrintable(QStringLiteral("column %1: %2 wanted, %3 given")
                                    .arg(column)
                                    .arg(view->sizeHintForColumn(column))
                                    .arg(grid_->columnWidth(column))));
            // Every belt a cell can be given, not only those listed now.
            for (const QString& belt : screen_->logic().belts())
                QVERIFY2(fm.horizontalAdvance(belt) + cellMargins(grid_) <= grid_->columnWidth(column),
                         qPrintable(belt));
        }
        const int last = grid_->columnCount() - 1;
        const int right = grid_->columnViewportPosition(last) + grid_->columnWidth(last);
        QVERIFY2(right >= grid_->viewport()->width() - 1,
                 qPrintable(QStringLiteral("columns end at %1 of %2").arg(right).arg(grid_->viewport()->width())));
        // The name keeps at least the width it was given.
        QVERIFY(grid_->columnWidth(1) >= 211);
    }

    // The belt choice in a cell shows the longest belt whole and drops down
    // a list of at most 10 rows (the belt list has 17).
    void beltChoiceWidthAndRows_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("old belt") << int(ColOldBelt);
        QTest::newRow("new belt") << int(ColNewBelt);
    }
    void beltChoiceWidthAndRows()
    {
        QFETCH(int, column);
        QVERIFY(QTest::qWaitForWindowActive(screen_.get()));
        grid_->setCurrentCell(0, column);
        grid_->edit(grid_->model()->index(0, column));
        QComboBox* box = nullptr;
        QTRY_VERIFY((box = grid_->findChild<QComboBox*>(QStringLiteral("beltChoice"))) && box->isVisible());
        QCOMPARE(box->count(), int(screen_->logic().belts().size()));
        QVERIFY(box->count() > 10);

        QString longest;
        for (const QString& belt : screen_->logic().belts())
            if (box->fontMetrics().horizontalAdvance(belt) > box->fontMetrics().horizontalAdvance(longest))
                longest = belt;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        QVERIFY2(field.width() >= box->fontMetrics().horizontalAdvance(longest),
                 qPrintable(QStringLiteral("%1 needs %2, the choice shows %3")
                                .arg(longest)
                                .arg(box->fontMetrics().horizontalAdvance(longest))
                                .arg(field.width())));
        QVERIFY(box->width() >= box->sizeHint().width());

        QCOMPARE(box->maxVisibleItems(), 10);
        box->showPopup();
        QAbstractItemView* view = box->view();
        QTRY_VERIFY(view->isVisible());
        // Rows wholly inside the list's height (the list may be narrower than
        // its rows where the screen ends).
        int shown = 0;
        for (int i = 0; i < box->count(); ++i) {
            const QRect r = view->visualRect(box->model()->index(i, 0));
            shown += r.top() >= 0 && r.bottom() < view->viewport()->height();
        }
        QVERIFY2(shown <= 10 && shown >= 9, qPrintable(QString::number(shown) + QStringLiteral(" rows shown")));
        box->hidePopup();
    }

    // "Lütfen aşağıdan sürücüyü seçiniz": the drive box stands below the
    // instruction, its caption beside it.
    void driveBoxBelowInstruction()
    {
        auto* instruction = screen_->findChild<QLabel*>(QStringLiteral("lblAciklama"));
        auto* drives = screen_->findChild<QComboBox*>(QStringLiteral("DriveComboBox1"));
        QVERIFY(instruction && drives);
        QCOMPARE(instruction->text(), text::kChooseDrive);
        QVERIFY(instruction->text().contains(QStringLiteral("aşağıdan")));
        const int instructionBottom = instruction->mapTo(screen_.get(), QPoint(0, instruction->height())).y();
        const int driveTop = drives->mapTo(screen_.get(), QPoint(0, 0)).y();
        QVERIFY2(
            driveTop >= instructionBottom,
            qPrintable(QStringLiteral("drive box at %1, instruction ends at %2").arg(driveTop).arg(instructionBottom)));
        QLabel* caption = nullptr;
        for (QLabel* l : screen_->findChildren<QLabel*>())
            if (l->buddy() == drives)
                caption = l;
        QVERIFY(caption);
        QCOMPARE(caption->text(), text::kDrive);
        QVERIFY(qAbs(caption->mapTo(screen_.get(), QPoint(0, caption->height() / 2)).y() -
                     drives->mapTo(screen_.get(), QPoint(0, drives->height() / 2)).y()) <= drives->height() / 2);
        // The buttons stay below it all.
        auto* list = screen_->findChild<QWidget*>(QStringLiteral("listButton"));
        QVERIFY(list->mapTo(screen_.get(), QPoint(0, 0)).y() >= driveTop + drives->height());
    }

private:
    std::unique_ptr<test::ExamFixture> t_;
    std::unique_ptr<exam::TBilgiAktar> screen_;
    QTableWidget* grid_ = nullptr;
};

ZEP_TEST(ExamScreenWidgets)

#include "tst_screenwidgets.moc"

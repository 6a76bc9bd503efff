/*
 * Shows the persons with a lapsed visa in a modal grid and hands them on for printing or opening.
 * refresh() builds a VisaWatch for today's date, reads its result into lapses_ and fills the grid
 * from it, so grid row i stands for lapses_[i]. Printing and the double click work from that same
 * list through the preview and openPerson callbacks, and do nothing while their callback is unset.
 */
#include "list/ui/tvizetakip.h"

#include "list/ui/listwindow.h"

#include "core/dates.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep::list {

TVizeTakip::TVizeTakip(Context& ctx, db::Connection& c, QWidget* parent) : QDialog(parent), ctx_(ctx), c_(c)
{
    setObjectName(QStringLiteral("TVizeTakip"));
    setWindowTitle(QStringLiteral("Vize ve Lisans Takibi"));
    setModal(true);
    resize(760, 480);
    const ListWindowParts parts =
        buildListWindow(*this,
                        {QStringLiteral("Adı Soyadı"), QStringLiteral("Sicil No"), QStringLiteral("Lisans No"),
                         QStringLiteral("Eksik Olan")},
                        {220, 90, 90}, QStringLiteral("&Yazdır"), QStringLiteral("print"),
                        QStringLiteral("Listeyi önizler; önizlemeden yazdırılır ya da dışa aktarılır"));
    heading_ = parts.heading;
    grid_ = parts.grid;
    printButton_ = parts.action;
    closeButton_ = parts.close;
    connect(printButton_, &QPushButton::clicked, this, &TVizeTakip::print);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < 0 || row >= lapses_.size() || !openPerson)
            return;
        openPerson(lapses_[row].key);
        refresh();
        // The refresh may have dropped the person just opened, so the row is clamped: after row 4
        // of five, with four rows left, row 3 is selected. An empty list gives -1, which selects
        // nothing.
        grid_->selectRow(qMin(row, grid_->rowCount() - 1));
    });
}

void TVizeTakip::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they do not read the database again.
    if (!event->spontaneous())
        refresh();
}

void TVizeTakip::refresh()
{
    const VisaWatch watch(ctx_.edition, ctx_.clock.today());
    try {
        lapses_ = watch.read(c_);
    } catch (const db::DbError& e) {
        // A failed read empties the list, so the code below clears the grid and disables printing
        // instead of leaving old rows.
        lapses_.clear();
        ctx_.prompts.error(QStringLiteral("Vize listesi okunamadı: ") + e.text());
    }
    heading_->setText(QStringLiteral("%1 vizesi eksik olanlar: %2 kişi").arg(watch.season()).arg(lapses_.size()));
    grid_->setRowCount(int(lapses_.size()));
    for (int i = 0; i < lapses_.size(); ++i) {
        const VisaLapse& l = lapses_[i];
        const QString values[] = {l.name, l.registryNumber, l.licenceNumber, l.missing.join(QStringLiteral(", "))};
        for (int col = 0; col < 4; ++col) {
            auto* item = new QTableWidgetItem(values[col]);
            // The grid takes ownership of the item and deletes the one it replaces.
            grid_->setItem(i, col, item);
        }
    }
    printButton_->setEnabled(!lapses_.isEmpty());
    if (!lapses_.isEmpty())
        grid_->selectRow(0);
}

void TVizeTakip::print()
{
    if (!preview)
        return;
    const VisaWatch watch(ctx_.edition, ctx_.clock.today());
    // The rows are those of the last refresh; the database is not read again here.
    preview(watch.report(lapses_, dates::format(ctx_.clock.today())));
}

}  // namespace zep::list

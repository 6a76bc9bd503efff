/*
 * Shows the persons in the recycle bin and brings a chosen one back. refresh() reads them into
 * persons_ and fills the grid in the same order, so a grid row is also an index into persons_;
 * restoreSelected() relies on this, and sorting the grid alone would restore the wrong person. The
 * list is read when the window opens and again after a successful restore.
 */
#include "list/ui/tsilinenler.h"

#include "list/ui/listwindow.h"

#include "core/context.h"
#include "core/dates.h"
#include "data/db.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep::list {

TSilinenler::TSilinenler(Context& ctx, db::Connection& c, QWidget* parent) : QDialog(parent), ctx_(ctx), c_(c)
{
    setObjectName(QStringLiteral("TSilinenler"));
    setWindowTitle(QStringLiteral("Silinen Kayıtlar"));
    setModal(true);
    resize(760, 420);
    const ListWindowParts parts =
        buildListWindow(*this,
                        {QStringLiteral("Adı Soyadı"), QStringLiteral("Sicil No"), QStringLiteral("Silinme Tarihi"),
                         QStringLiteral("Silen Kullanıcı")},
                        {260, 90, 140}, QStringLiteral("&Geri Al"), QStringLiteral("restore"),
                        QStringLiteral("Seçilen kişiyi bütün bilgileri ve fotoğrafıyla geri getirir"));
    heading_ = parts.heading;
    grid_ = parts.grid;
    restoreButton_ = parts.action;
    closeButton_ = parts.close;
    connect(restoreButton_, &QPushButton::clicked, this, &TSilinenler::restoreSelected);
}

void TSilinenler::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance after minimising; reading
    // again then would lose the selected row.
    if (!event->spontaneous())
        refresh();
}

void TSilinenler::refresh()
{
    RecycleBin bin(ctx_, c_);
    try {
        // Purging first keeps entries it removes out of the list read next. If either call throws,
        // persons_ is emptied and the code below shows an empty grid with the button disabled.
        bin.purge();
        persons_ = bin.list();
    } catch (const db::DbError& e) {
        persons_.clear();
        ctx_.prompts.error(QStringLiteral("Silinen kayıtlar okunamadı: ") + e.text());
    }
    heading_->setText(QStringLiteral("Son bir yılda silinen kişiler: %1").arg(persons_.size()));
    grid_->setRowCount(int(persons_.size()));
    for (int i = 0; i < persons_.size(); ++i) {
        const DeletedPerson& p = persons_[i];
        const QString values[] = {
            p.name, p.registryNumber,
            dates::format(p.deletedAt.date()) + u' ' + p.deletedAt.time().toString(QStringLiteral("HH:mm")), p.user};
        // The table owns its items and deletes the one it replaces, so repeated refreshes leak
        // nothing.
        for (int col = 0; col < 4; ++col)
            grid_->setItem(i, col, new QTableWidgetItem(values[col]));
    }
    restoreButton_->setEnabled(!persons_.isEmpty());
    if (!persons_.isEmpty())
        grid_->selectRow(0);
}

void TSilinenler::restoreSelected()
{
    const int row = grid_->currentRow();
    // currentRow() is -1 when no row is current.
    if (row < 0 || row >= persons_.size()) {
        ctx_.prompts.plain(QStringLiteral("Lütfen geri alınacak kişiyi listeden seçiniz ...!"));
        return;
    }
    if (RecycleBin(ctx_, c_).restore(persons_[row].id)) {
        refresh();
        // The same position now holds the next person. After restoring the last of five rows, row
        // 4 becomes qMin(4, 3) = 3; with an empty grid the result is -1, which selects nothing.
        grid_->selectRow(qMin(row, grid_->rowCount() - 1));
    }
}

}  // namespace zep::list

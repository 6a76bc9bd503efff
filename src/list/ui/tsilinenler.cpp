#include "list/ui/tsilinenler.h"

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
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("heading"));
    QFont f = heading_->font();
    f.setBold(true);
    heading_->setFont(f);
    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Adı Soyadı"), QStringLiteral("Sicil No"),
                                      QStringLiteral("Silinme Tarihi"), QStringLiteral("Silen Kullanıcı")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 260);
    grid_->setColumnWidth(1, 90);
    grid_->setColumnWidth(2, 140);
    restoreButton_ = new QPushButton(QStringLiteral("&Geri Al"), this);
    restoreButton_->setObjectName(QStringLiteral("restore"));
    restoreButton_->setToolTip(QStringLiteral("Seçilen kişiyi bütün bilgileri ve fotoğrafıyla geri getirir"));
    closeButton_ = new QPushButton(QStringLiteral("&Kapat"), this);
    closeButton_->setObjectName(QStringLiteral("close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(restoreButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    connect(restoreButton_, &QPushButton::clicked, this, &TSilinenler::restoreSelected);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void TSilinenler::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        refresh();
}

void TSilinenler::refresh()
{
    RecycleBin bin(ctx_, c_);
    try {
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
    if (row < 0 || row >= persons_.size()) {
        ctx_.prompts.plain(QStringLiteral("Lütfen geri alınacak kişiyi listeden seçiniz ...!"));
        return;
    }
    if (RecycleBin(ctx_, c_).restore(persons_[row].id)) {
        refresh();
        grid_->selectRow(qMin(row, grid_->rowCount() - 1));
    }
}

}  // namespace zep::list

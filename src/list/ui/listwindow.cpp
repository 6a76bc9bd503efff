/*
 * Builds the controls of a list window and hands back pointers to them. The grid starts with
 * headers and no rows, and just the close button is connected, so the caller fills the heading and
 * rows and connects the action. The window must have its title beforehand and no layout of its
 * own.
 */
#include "list/ui/listwindow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep::list {

ListWindowParts buildListWindow(QDialog& window, const QStringList& columns, const QList<int>& widths,
                                const QString& actionText, const QString& actionName, const QString& actionTip)
{
    // The window owns every control as its child; the struct merely points to them and must not
    // outlive it.
    ListWindowParts p;
    p.heading = new QLabel(&window);
    p.heading->setObjectName(QStringLiteral("heading"));
    QFont f = p.heading->font();
    f.setBold(true);
    p.heading->setFont(f);
    p.grid = new QTableWidget(0, int(columns.size()), &window);
    p.grid->setObjectName(QStringLiteral("grid"));
    // A screen reader names the list by its window, whose title is set first.
    p.grid->setAccessibleName(window.windowTitle());
    p.grid->setHorizontalHeaderLabels(columns);
    p.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row height follows the font: a 16 pixel font height gives 22 pixel rows.
    p.grid->verticalHeader()->setDefaultSectionSize(p.grid->fontMetrics().height() + 6);
    p.grid->horizontalHeader()->setStretchLastSection(true);
    // Columns beyond the end of widths keep the default width, except the last, which stretches.
    for (int i = 0; i < widths.size(); ++i)
        p.grid->setColumnWidth(i, widths[i]);
    p.action = new QPushButton(actionText, &window);
    p.action->setObjectName(actionName);
    p.action->setToolTip(actionTip);
    p.close = new QPushButton(QStringLiteral("&Kapat"), &window);
    p.close->setObjectName(QStringLiteral("close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(p.action);
    buttons->addWidget(p.close);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(p.heading);
    // The stretch factor gives the grid the extra height when the window grows.
    layout->addWidget(p.grid, 1);
    layout->addLayout(buttons);
    QObject::connect(p.close, &QPushButton::clicked, &window, &QDialog::reject);
    return p;
}

}  // namespace zep::list

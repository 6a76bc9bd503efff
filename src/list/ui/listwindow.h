#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QDialog;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zep::list {

// The controls of a small list window: a bold heading, a read-only grid of
// whole rows, one action button and "Kapat", which rejects the window.
struct ListWindowParts {
    QLabel* heading = nullptr;
    QTableWidget* grid = nullptr;
    QPushButton* action = nullptr;
    QPushButton* close = nullptr;
};

// Lays the parts out in the window: the heading over the grid, the buttons at
// the bottom right. widths are the first columns' widths; the last stretches.
ListWindowParts buildListWindow(QDialog& window, const QStringList& columns, const QList<int>& widths,
                                const QString& actionText, const QString& actionName, const QString& actionTip);

}  // namespace zep::list

#pragma once

#include <QObject>
#include <functional>

class QTableView;

namespace zep::list {

// The person list's grid from the keyboard: Enter opens the person of the
// current row (as a double click does), Space toggles its mark (as a click
// in "Seç" does), Tab and Ctrl+Tab leave the grid for the next control
// (Shift for the one before) instead of walking its cells.
class GridKeys : public QObject {
public:
    GridKeys(QTableView* grid, std::function<void(int row)> open, std::function<void(int row)> toggle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* grid_;
    std::function<void(int)> open_;
    std::function<void(int)> toggle_;
};

}  // namespace zep::list

#pragma once

#include "list/recyclebin.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::list {

// "Silinen Kayıtlar": the persons in the recycle bin with the date of their
// deletion and the user who deleted them; "Geri Al" brings the chosen one
// back. Each showing first drops what was deleted more than a year ago.
class TSilinenler : public QDialog {
    Q_OBJECT
public:
    TSilinenler(Context& ctx, db::Connection& c, QWidget* parent = nullptr);

    // Purges and reads the list again (each showing does).
    void refresh();
    const QList<DeletedPerson>& persons() const { return persons_; }
    // "Geri Al" on the selected row.
    void restoreSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Context& ctx_;
    db::Connection& c_;
    QList<DeletedPerson> persons_;
    QLabel* heading_;
    QTableWidget* grid_;
    QPushButton* restoreButton_;
    QPushButton* closeButton_;
};

}  // namespace zep::list

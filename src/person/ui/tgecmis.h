#pragma once

#include "person/history.h"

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

namespace zep::person {

// "Değişiklik Geçmişi": the changes of one person, the latest first, a line
// per changed field (when, who, what made it, the field, before and after),
// and "Son Değişikliği Geri Al", which takes the latest change back.
class TGecmis : public QDialog {
    Q_OBJECT
public:
    TGecmis(Context& ctx, db::Connection& c, QWidget* parent = nullptr);

    // Shows the person's history modally. formChanged: the record form
    // holds edits not saved yet, which an undo would drop (asked first).
    // True when a change was taken back (the form then loads the person anew).
    bool showFor(qint64 personKey, const QString& name, bool formChanged);

    void refresh();
    void undoLast();
    bool undone() const { return undone_; }
    QTableWidget* grid() const { return grid_; }

private:
    Context& ctx_;
    db::Connection& c_;
    qint64 key_ = 0;
    bool formChanged_ = false;
    bool undone_ = false;
    QList<Change> changes_;
    QLabel* heading_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace zep::person

#pragma once

#include "person/details/detailgrid.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>

class QLabel;

namespace zep::person::ui {

// The rows of one detail grid for a QTableView. When the grid is open and has
// no rows it shows one empty insert row, as a grid on an empty table does;
// typing into it starts a new row.
class DetailGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DetailGridModel(details::DetailGrid& logic, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The logic changed its rows: reread everything.
    void refresh();
    details::DetailGrid& logic() { return logic_; }

private:
    details::DetailGrid& logic_;
};

// Editors of the cells: the upper-case line edit for text, a masked edit for
// dates, digits for numbers, a drop-down for looked-up columns (storing the
// key) and for the club pick list (storing the name).
class DetailGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DetailGridDelegate(details::DetailGrid& logic, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    details::DetailGrid& logic_;
};

// The table view of a detail grid: while it has the focus, Enter and the
// arrow keys act inside it (Enter moves to the next cell, the down arrow on
// the last row starts a new row) and never reach the form. As Qt's own
// tables: Insert starts a new row, Ctrl+Delete deletes the row, F2 edits the
// cell and F4 or Alt+Down opens a cell's list, the menu key opens the menu.
// Escape takes back the row being edited; with none it closes the form as
// everywhere else.
class DetailTableView : public QTableView {
    Q_OBJECT
public:
    explicit DetailTableView(QWidget* parent = nullptr);
    // Stores and closes the cell editor that is open, if any.
    void commitOpenEditor();
    bool editing() const { return state() == EditingState; }
    // Whether a row is being edited (Escape takes it back).
    std::function<bool()> rowInEdit;

signals:
    void newRowAtEnd();
    void newRowRequested();
    void deleteRequested();
    // Escape outside a cell editor: the row being edited goes back.
    void cancelRequested();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// One detail grid of the person record form: its table view, the "Yeni" and
// "Sil" menu, storing the row being edited when the cursor leaves it or the
// grid loses the focus, and the form's grid-focus mark.
class DetailGridWidget : public QWidget {
    Q_OBJECT
public:
    DetailGridWidget(Context& ctx, db::Connection& c, FormState& s, FormView& view, details::Grid grid,
                     QWidget* parent = nullptr);

    details::DetailGrid& logic() { return logic_; }
    DetailTableView* table() const { return table_; }
    DetailGridModel* model() const { return model_; }

    // The person's rows (closed for a new person); close drops an open edit.
    void open(qint64 personKey);
    void close();
    // Rereads the rows after they were written elsewhere; the cursor goes to
    // the last row.
    void reload();
    // Shows a caption label above the grid (when its container has none).
    void setCaptionShown(bool shown);

    // The menu commands.
    void newRow();
    void deleteRow();
    // Stores the row in edit (as leaving the row does); false when refused.
    bool postEdit();
    // Drops the edit of the row (a new row disappears).
    void cancelEdit();

private:
    void rowLeft(const QModelIndex& current, const QModelIndex& previous);
    void showMenu(const QPoint& pos);
    void moveTo(int row, int column);
    void commitEditor();

    details::DetailGrid logic_;
    FormState& s_;
    QLabel* caption_;
    DetailTableView* table_;
    DetailGridModel* model_;
    bool posting_ = false;
};

}  // namespace zep::person::ui

#pragma once

#include "person/formstate.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::person::details {

// The seven detail grids of the person record form.
enum class Grid { Belts, Coach, Referee, Seminars, Achievements, GymCoach, Licences };

struct Column {
    enum Kind {
        Text,
        Date,  // dd.mm.yyyy; stored as a date, NULL when empty
        Integer,
        Lookup,    // chosen from a drop-down; the row stores the key
        PickList,  // chosen from a list of names (or typed); the row stores the text
    };
    QString caption;
    QString field;
    Kind kind = Text;
    int maxLength = 0;     // 0: no limit
    bool typeable = true;  // false: nothing can be typed into it (the belt grid's style)
};

struct Choice {
    QVariant value;  // the key of a look-up, the name of a pick list
    QString name;
};

// The logic of one detail grid: the person's rows of one table, the row being
// edited (at most one, as the grid edits one row at a time), the tests before
// a row is stored, "Yeni" and "Sil", and the person fields refreshed from the
// rows. No widgets; the grid widget shows it and forwards the user's edits.
class DetailGrid {
public:
    DetailGrid(Context& ctx, db::Connection& c, FormState& s, FormView& view, Grid grid);

    Grid grid() const { return grid_; }
    QString table() const;
    QString keyColumn() const;
    // The caption above the grid ("Kuşak Bilgileri").
    QString caption() const;
    const QList<Column>& columns() const { return columns_; }
    int columnIndex(const QString& field) const;

    // Opens the rows of a saved person; a new person (key 0) and, in region
    // mode, every grid but the seminars and the gym and coach rows stay closed.
    void open(qint64 personKey);
    // Closes; an edit not yet stored is dropped.
    void close();
    bool isOpen() const { return open_; }
    // The person whose rows are shown (0 when closed).
    qint64 personKey() const { return open_ ? personKey_ : 0; }
    // Open, and for the licence grid the admin right.
    bool editable() const;
    // Rereads the rows (and the drop-down lists). An edit not yet stored is dropped.
    void reload();

    int rowCount() const { return int(rows_.size()); }
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const { return value(row, columns_.value(column).field); }
    QString display(int row, int column) const;
    qint64 key(int row) const;
    int rowOfKey(qint64 key) const;
    QList<Choice> choices(int column) const { return choices_.value(columns_.value(column).field); }
    // What "Sil" names: belt, grade, seminar, tournament, gym or club.
    QString displayValue(int row) const;

    // The row being edited, -1 when none; a new row stays in edit until stored.
    int editRow() const { return editRow_; }
    bool editingNewRow() const { return editRow_ >= 0 && editNew_; }

    // "Yeni": a new row with a fresh detail key, in edit at the end. A row
    // still in edit is stored first. -1 when the grid is closed, read-only,
    // or the row in edit was refused.
    int insert();
    // Edits one cell; row == rowCount() is the empty insert row of a grid
    // and starts a new row. A row still in edit elsewhere is stored first.
    // False (with a message for an unreadable date or number) when refused.
    bool setValue(int row, int column, const QVariant& value);
    // Tests and stores the row in edit, then runs the grid's refresh. True
    // when nothing was in edit or the row was stored; false when refused (the
    // row stays in edit, except after a repeated grade, where the edit is
    // cancelled).
    bool post();
    void cancel();
    // "Sil": asks, deletes and refreshes. A row without a key (the empty
    // insert row) asks nothing and does nothing. True when a row went.
    bool remove(int row);
    // A click into a cell: the belt grid marks the form as changed.
    void cellClicked();

private:
    void define();
    void readChoices();
    void readRows();
    bool test(QVariantMap& row);
    void refresh();
    void reread();
    bool postNow();
    void fillPartner(QVariantMap& row);
    bool store(const QVariantMap& row, bool isNew);

    Context& ctx_;
    db::Connection& c_;
    FormState& s_;
    FormView& view_;
    Grid grid_;
    QList<Column> columns_;
    QString table_, key_, order_, caption_;
    QMap<QString, QList<Choice>> choices_;
    QMap<QString, QMap<qint64, QString>> names_;

    bool open_ = false;
    qint64 personKey_ = 0;
    QList<QVariantMap> rows_;
    int editRow_ = -1;
    bool editNew_ = false;
    QVariantMap original_;
};

// "Stil Ekle": a belt row with a style of its own, through the grade dialog
// with its belt choice (club mode; not under sport code 052). An unsaved
// person gets "Bilgileri kaydettikten sonra Stil ekleyebilirsiniz...!".
void addStyle(Context& ctx, db::Connection& c, FormState& s, FormView& view);

}  // namespace zep::person::details

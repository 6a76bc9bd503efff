#pragma once

#include "sheets/mapping.h"
#include "sheets/sheet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::sheets {

enum class RowAction {
    Add,        // a new person
    Update,     // a person found by identity or registry number gets new values
    Unchanged,  // found, and the sheet changes nothing
    Refused,    // the person record would not take the row
};

// A field the row changes, as the form shows it.
struct ShownChange {
    QString column;
    QString caption;
    QString before;
    QString after;
};

// What one row of the sheet does.
struct RowPlan {
    int sheetRow = 0;  // the row's number in the file
    RowAction action = RowAction::Refused;
    qint64 personKey = 0;  // the person updated (0 for a new one)
    QString name;          // the full name as it goes in
    QString registryNumber;
    QString reason;     // why the row is refused: the form's own message
    QStringList notes;  // warnings and questions the form would have shown
    QList<ShownChange> changes;
    bool chosen = false;  // goes in on confirmation (adds and updates, at first)
};

// "Excel'den Aktar": persons from a spreadsheet. The first row holds the
// headers, matched to the person's fields (the mapping can be changed); every
// further row becomes a new person or an update of the person found by its
// identity or registry number, through the person record's own load, checks
// and save, so that it is refused with the reason the form would give and
// goes in as the form would put it (registry numbers, summaries, history).
// The preview runs the rows in a copy of the registry (so nothing is written
// and no lock held until commit()), which writes the chosen rows in one
// transaction, checked again against the registry as it then stands.
class PersonImport {
public:
    PersonImport(Context& ctx, db::Connection& c);

    // The sheet read from the file of that name (the history's source).
    void setSheet(Sheet sheet, const QString& fileName);
    const Sheet& sheet() const { return sheet_; }
    const QString& fileName() const { return fileName_; }
    QStringList headers() const;
    // A few values of a column below its header, for the mapping's view.
    QString samples(int column, int count = 3) const;

    QList<Target> targets() const;
    // For each column, the target it is read into (empty: not read).
    const QStringList& mapping() const { return mapping_; }
    void setTarget(int column, const QString& target);
    QString mappingProblem() const;

    // Runs every row as the preview shows it. The progress callback gets the
    // rows done and returns false to stop (nothing is previewed then). False
    // when the mapping or the database stopped it (the reason is shown).
    bool preview(const std::function<bool(int done, int total)>& progress = {});
    const QList<RowPlan>& rows() const { return rows_; }
    void setChosen(int index, bool on);
    int chosenCount() const;
    int count(RowAction action) const;

    // Asks, then writes the chosen rows in one transaction, with the
    // companion following. When a chosen row would now go in otherwise than
    // the preview showed (another desk changed the registry meanwhile),
    // nothing is written, the preview is run again and the reason told.
    // True when the rows went in.
    bool commit(const std::function<bool(int done, int total)>& progress = {});
    // The import run the last commit recorded (Aktarim_Key), 0 before one.
    qint64 lastRun() const { return lastRun_; }

private:
    struct Pass;
    RowPlan runRow(Pass& pass, const Row& row);
    // Runs the rows of the indexes. Committing, it stops at the first row
    // that would go in otherwise than previewed and returns its index.
    static constexpr int kDone = -1;
    static constexpr int kStopped = -2;
    int runAll(Pass& pass, const QList<int>& indexes, const std::function<bool(int, int)>& progress);

    Context& ctx_;
    db::Connection& c_;
    Sheet sheet_;
    QString fileName_;
    QStringList mapping_;
    QList<RowPlan> rows_;
    qint64 lastRun_ = 0;
};

}  // namespace zep::sheets

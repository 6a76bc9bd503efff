#pragma once

#include "person/ui/details/detailgridwidget.h"

#include <QObject>
#include <array>

namespace zep::person::ui {

// The seven detail grids of the person record form, as one piece the form
// hosts. The form leaves an empty container widget for each grid, named
// "gridBelts", "gridCoach", "gridReferee", "gridSeminars", "gridAchievements",
// "gridGymCoach" and "gridLicences"; attach() puts each grid into its
// container (a caption label is added unless the container sits in a group box).
//
// The form's part of the contract:
// - after loading a person: open(personKey) (0 closes the grids, as for a
//   new person); after the first save: open(new key); on closing: close();
// - its FormView::reloadGrid(table) calls reload(table), so rows that the
//   grade and licence reactions write show at once;
//   (or, for a form whose hook hands the person key too, show(table, key));
// - the button "Stil Ekle" calls addStyle();
// - FormView::fieldsChanged() shows the fields the grids refresh: "Seminer
//   Tar" M8, "Ceza Durumu" E73, "Salonu"/"Antrenörü" E49/E48, licence number
//   and visa year E26/E67 (and never runs a reaction for them);
// - FormState::gridFocus is on while a grid has the keyboard focus: the form
//   then leaves Enter and the arrow keys alone.
class DetailGrids : public QObject {
    Q_OBJECT
public:
    DetailGrids(Context& ctx, db::Connection& c, FormState& s, FormView& view, QObject* parent = nullptr);

    // Creates the grids inside the form's containers (found by object name
    // below form); a missing container leaves that grid unplaced, reachable
    // through grid(). Returns the number of grids placed.
    int attach(QWidget* form);

    static QString containerName(details::Grid g);

    DetailGridWidget* grid(details::Grid g) const { return grids_[int(g)]; }
    // By table name ("F_KUSAK"); nullptr for another name.
    DetailGridWidget* grid(const QString& table) const;

    void open(qint64 personKey);
    void close();
    void reload(const QString& table);
    // The form's reload hook: the rows of one table changed, or the form now
    // shows another person (0: a new person, the grid closes). Opens the grid
    // for that person when it shows another one, else rereads it.
    void show(const QString& table, qint64 personKey);
    // "Stil Ekle".
    void addStyle();

private:
    Context& ctx_;
    db::Connection& c_;
    FormState& s_;
    FormView& view_;
    std::array<DetailGridWidget*, 7> grids_{};
};

}  // namespace zep::person::ui

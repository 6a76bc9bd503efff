#pragma once

#include "person/personform.h"
#include "person/ui/fieldset.h"

#include <QDialog>
#include <functional>
#include <memory>

class QTabWidget;
class QPushButton;
class QCheckBox;
class QComboBox;
class QLabel;

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

class QScrollArea;

namespace zep::person::ui {
class UpperCaseFilter;
class NavigationFilter;
}  // namespace zep::person::ui

namespace zep::person {

// The person record form "Bilgi Giriş". Built from one widget per tab or
// group; its rules live in PersonForm. The detail grids of other parts are
// placed into the empty containers named by gridPlace() ("gridBelts",
// "gridCoach", "gridReferee", "gridSeminars", "gridAchievements",
// "gridGymCoach", "gridLicences").
class TMusteriGiris2 : public QDialog {
    Q_OBJECT
public:
    TMusteriGiris2(Context& ctx, db::Connection& c, QWidget* parent = nullptr);
    ~TMusteriGiris2() override;

    // Set before the form is shown (0: a new person).
    void setPersonKey(qint64 key) { logic_->setPersonKey(key); }
    void setImportMode(bool on) { logic_->setImportMode(on); }
    // True after a successful save; the caller refreshes its list.
    bool saved() const { return logic_->state().saved; }

    PersonForm& logic() { return *logic_; }
    FormView& view();
    // The empty container of a detail grid (see above), or nullptr.
    QWidget* gridPlace(const QString& name) const;
    QPushButton* addStyleButton() const { return addStyle_; }

    // Hooks wired by the program.
    std::function<void()> onNewClub;   // "...": the club identity window for a new club
    std::function<void()> onImport;    // the hidden "Aktar"
    std::function<void()> onAddStyle;  // "Stil Ekle"
    std::function<void(qint64 key, const QString& title, const QString& date)> onRegistryReport;
    // A detail table's rows changed or the person changed: reread that grid for the key (0: close it).
    std::function<void(const QString& table, qint64 personKey)> onReloadGrid;

    // Refills every control from the logic's state.
    void refresh();

public slots:
    // Closing ("Kapat", Escape, the window's close box): asks first when there are unsaved changes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class View;
    void build();
    void wire();
    void fillPickLists();
    void fillBranchLists();
    void applyMode();
    void applyCaptionColours();
    void showPhoto();
    void focusColumn(const QString& column);

    Context& ctx_;
    db::Connection& c_;
    std::unique_ptr<View> view_;
    std::unique_ptr<PersonForm> logic_;
    ui::UpperCaseFilter* upper_ = nullptr;
    ui::NavigationFilter* navigation_ = nullptr;
    QList<QMetaObject::Connection> focusHandlers_;
    ui::FieldSet fields_;
    QTabWidget* tabs_ = nullptr;
    QCheckBox* notActive_ = nullptr;
    QCheckBox* individual_ = nullptr;
    QComboBox* count_ = nullptr;
    QPushButton* addStyle_ = nullptr;
    QLabel* styleSummary_ = nullptr;
    QLabel* clubName_ = nullptr;
    QLabel* photo_ = nullptr;
    QLabel* photoNumber_ = nullptr;
    QWidget* visaRow_ = nullptr;  // region mode: "Lisans Vize Yılı" on a row of its own
    QScrollArea* scroll_ = nullptr;
    bool sized_ = false;
    bool refreshing_ = false;
    bool modeApplied_ = false;  // the role is fixed for the run: the layout changes once
    bool tabsOrdered_ = false;
};

}  // namespace zep::person

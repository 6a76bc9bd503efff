#pragma once

#include "list/personlist.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zep::list {

// The person list "Sporcu Listesi": the thin window over PersonList. The
// program wires the windows it opens through setHooks().
class TMusteriGiris1 : public QDialog {
    Q_OBJECT
public:
    TMusteriGiris1(Context& ctx, db::Connection& c, QWidget* parent = nullptr);

    PersonList& logic() { return logic_; }

    // The report hooks run with this window disabled, as their previews are
    // open over it.
    void setHooks(ListHooks hooks);
    // "GIP İmtihanı" at creation; the edition settings make it "Kuşak İmtihanı".
    void setExamCaption(const QString& caption);
    // The club-name check disables the exam button while the club's name does
    // not match the federation's records.
    void setExamEnabled(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void done(int r) override;

private:
    void runSearch();
    void criterionEdited(QLineEdit* edit, const QString& text);
    void emptyByLabel(QLineEdit* edit);
    void paintLabel(QLabel* label, const QString& text);
    void showResult();
    void selectAllClicked(bool checked);
    void makeKeyboardReady(QPushButton* find, QPushButton* add, QPushButton* general, QPushButton* generalSheet,
                           QPushButton* registry, QPushButton* sheet, QPushButton* closer);

    PersonList logic_;
    QLabel* nameLabel_;
    QLineEdit* nameEdit_;
    QLabel* numberLabel_;
    QLineEdit* numberEdit_;
    QLabel* countLabel_;
    QLabel* markedLabel_;
    QPushButton* examButton_;
    QPushButton* deleteMarked_;  // "İşaretlileri Sil": only while somebody of the result is marked
    QCheckBox* selectAll_;
    QTableView* grid_;
    bool syncing_ = false;
    bool sized_ = false;
};

}  // namespace zep::list

#pragma once

#include "exam/examscreen.h"

#include <QDialog>
#include <QHash>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace zep {
class BusyAnimation;
}

namespace zep::exam {

// The exam screen TBilgiAktar. The widget shows the state of its logic
// (ExamScreen) and forwards the user's actions to it.
class TBilgiAktar : public QDialog {
    Q_OBJECT
public:
    // Created once at start-up, before the login: the working folder is fixed
    // now, the shared connection is fetched when the screen is shown.
    TBilgiAktar(Context& ctx, ExamScreen::ClubConnection club, QWidget* parent = nullptr);

    ExamScreen& logic() { return *logic_; }

    // The person list's exam button: the candidates and the persons of the
    // exam result list; shows the screen modally.
    void openFor(const db::PersonSet& candidates, const db::PersonSet& persons);

    QWidget* fieldWidget(Field field);

public slots:
    // Every way of closing comes here, so the close check sees each of them.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildDetails();
    QLineEdit* addEdit(Field field, const char* name, QString* target, bool upper = true, int maxLength = 0);
    QLineEdit* addDate(Field field, const char* name, QString* target);
    void fillGrid();
    void sizeBeltColumns();
    void fillDrives();
    void refresh();
    void pushForm();
    void focusField(Field field);

    Context& ctx_;
    ExamScreen* logic_;
    QHash<Field, QWidget*> fields_;
    QHash<QLineEdit*, QString*> targets_;
    QList<QWidget*> memberRows_[3];
    QList<QWidget*> paymentRows_;
    QLabel* region_;
    QLabel* club_;
    QLabel* count_;
    QLineEdit* note_;
    QComboBox* drives_;
    QLabel* status_;
    QLabel* instruction_;
    QLabel* wait_;
    BusyAnimation* animation_;
    QPushButton* web_;
    QPushButton* list_;
    QPushButton* close_;
    QTableWidget* grid_;
    QMenu* photoMenu_;
    QButtonGroup* payment_;
    QRadioButton* bank_;
    QRadioButton* post_;
    int baseWidths_[6] = {};  // of the grid's columns, in this font
    bool filling_ = false;
};

}  // namespace zep::exam

#pragma once

#include "core/prompts.h"
#include "list/gradedialog.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zep {
struct Context;
class QtPrompts;
namespace db {
class Connection;
}

namespace list {

// The grade dialog "Giriş": where, when and under which number a belt, coach
// grade or referee grade was given. Modal, centred on the screen, without
// title-bar buttons; answers "Tamam" or "İptal".
class TBilgi_Giris : public QDialog {
    Q_OBJECT
public:
    TBilgi_Giris(Context& ctx, db::Connection& c, QWidget* parent = nullptr);

    // Prepares the fields for a request (the dialog's opening step).
    void start(const GradeRequest& request);
    GradeAnswer answer() const { return logic_.answer(); }
    GradeDialog& logic() { return logic_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void okClicked();
    void toFields();
    void fromFields();
    QWidget* fieldWidget(GradeDialog::Field f) const;
    QWidget* nextAfter(QWidget* w) const;

    GradeDialog logic_;
    QLabel* prompt_;
    QLabel* beltLabel_;
    QLineEdit* belt_;
    QComboBox* beltPick_;
    QLabel* placeLabel_;
    QLineEdit* place_;
    QLineEdit* date_;
    QLabel* numberLabel_;
    QLineEdit* number_;
    QLineEdit* diploma_;
    QLabel* lastLabel_;
    QLineEdit* last_;
    QComboBox* stylePick_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Shows the grade dialog for a request and returns the answer; what
// QtPrompts::setGradeDialog is given.
GradeAnswer showGradeDialog(Context& ctx, db::Connection& c, const GradeRequest& request, QWidget* parent = nullptr);

// Installs the grade dialog and the licence dialog (tbilgi_giris_1.h) into
// the program's prompts. connection() gives the shared connection when a
// dialog opens (nullptr before the login: the grade dialog then answers
// cancelled). The dialogs open over the active window.
void installEntryDialogs(QtPrompts& prompts, Context& ctx, std::function<db::Connection*()> connection);

}  // namespace list
}  // namespace zep

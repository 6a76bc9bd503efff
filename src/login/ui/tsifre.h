#pragma once

#include "login/login.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zep {
struct Context;
}

namespace zep::login {

// The login window "Programa Giriş". It closes only through its two buttons.
class TSifre : public QDialog {
    Q_OBJECT
public:
    explicit TSifre(Context& context, QWidget* parent = nullptr);

    Login& logic() { return logic_; }

    // The window, modally, and its open step (database, migration, users)
    // right after the window was first put on the screen and painted, so that
    // neither the file's checks nor its size keep the window from showing.
    // Returns at once, without a window, when the database is missing.
    LoginState run();

    // Whether the open step of the current showing has run (users offered).
    bool opened() const { return !openPending_; }

    // Set for an installed program: with no club database, run() calls it
    // before anything else (the first-start window). True when a club
    // database is in place now and the login goes on; false ends the program
    // without the missing-database message (the person chose to leave).
    std::function<bool()> firstStart;

signals:
    // The open step has run: the window is on the screen with its database
    // open and its users offered.
    void openStepDone();

public:
    // The program runs from a wrong place: "Giriş" is disabled and the notice
    // says so; only "Çıkış" leads on.
    void setWrongFolder();

    // Page events of the records and update exchanges change it while they
    // download (width and caption).
    QPushButton* enterButton() const { return enter_; }
    QLabel* notice() const { return notice_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override {}  // Escape does not close it

private:
    void enterClicked();
    void exitClicked();
    void fillUsers();
    void openStep();

    Login logic_;
    QLabel* notice_;
    QComboBox* users_;
    QLineEdit* password_;
    QPushButton* enter_;
    QPushButton* exit_;
    bool closing_ = false;
    bool openPending_ = false;
};

}  // namespace zep::login

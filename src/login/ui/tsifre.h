#pragma once

#include "login/login.h"

#include <QDialog>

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

    // The open step (database, migration, users), then the window, modally.
    // Returns at once, without a window, when the database is missing.
    LoginState run();

    // The program runs from a wrong place: "Giriş" is disabled and the notice
    // says so; only "Çıkış" leads on.
    void setWrongFolder();

    // Page events of the records and update exchanges change it while they
    // download (width and caption).
    QPushButton* enterButton() const { return enter_; }
    QLabel* notice() const { return notice_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override {}  // Escape does not close it

private:
    void enterClicked();
    void exitClicked();
    void fillUsers();

    Login logic_;
    QLabel* notice_;
    QComboBox* users_;
    QLineEdit* password_;
    QPushButton* enter_;
    QPushButton* exit_;
    bool closing_ = false;
};

}  // namespace zep::login

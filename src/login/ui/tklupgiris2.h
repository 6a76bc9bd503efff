#pragma once

#include "login/clubidentity.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class QPlainTextEdit;

namespace zep::login {

class ClickLabel;

// The club identity window "Kulüp Bilgileri Girişi". Created at start-up;
// its logic exists once the login has opened the shared connection (attach).
// Before a save it can be left only by "İptal", which ends the program.
class TKlupGiris2 : public QDialog {
    Q_OBJECT
public:
    TKlupGiris2(Context& context, web::Exchange& exchange, QWidget* parent = nullptr);
    ~TKlupGiris2() override;

    // Once, after the login: the shared connection.
    void attach(db::Connection& connection);
    ClubIdentity* logic() { return logic_.get(); }

    // Sets the mode and shows the window modally.
    void openForNewClub();
    void openToEdit();

    // "İptal": the program sets it to close the main window.
    std::function<void()> cancelProgram;

    QLineEdit* field(ClubField f) const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Escape: refused before a save, like every other way out
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void opening();
    ClubValues values() const;
    void setValues(const ClubValues& v);
    void focusField(ClubField f);
    void saveClicked();
    void closeClicked();
    void cancelClicked();
    void nameLabelClicked();

    Context& ctx_;
    web::Exchange& exchange_;
    std::unique_ptr<ClubIdentity> logic_;
    std::array<QLineEdit*, kClubFieldCount> fields_{};
    ClickLabel* nameLabel_ = nullptr;
    QListWidget* regions_ = nullptr;
    QPlainTextEdit* notice_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool leaving_ = false;
};

}  // namespace zep::login

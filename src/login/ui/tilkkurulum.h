#pragma once

#include "login/firststart.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zep::login {

// The first-start window "Kulüp Veritabanı Kurulumu" of an installed program
// that finds no club database: the club's identity (the club identity
// window's fields, limits and upper-case filter), the first user, and the
// buttons "Oluştur", "Yedekten Geri Yükle" and "Çıkış". Accepted once a club
// database is in place; "Çıkış" rejects it and the program ends.
class TIlkKurulum : public QDialog {
    Q_OBJECT
public:
    TIlkKurulum(Context& context, web::Exchange& exchange, QWidget* parent = nullptr);
    ~TIlkKurulum() override;

    FirstStart& logic() { return logic_; }

    // Shows the window modally; true when a club database is in place.
    bool run();

    QLineEdit* field(ClubField f) const { return fields_[size_t(f)]; }
    QLineEdit* userName() const { return user_; }
    QLineEdit* password() const { return password_; }
    QLineEdit* repeat() const { return repeat_; }
    QListWidget* regions() const { return regions_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override;

private:
    void createClicked();
    void restoreClicked();
    void focusNext(QObject* from);
    void chooseRegion();

    FirstStart logic_;
    std::array<QLineEdit*, kClubFieldCount> fields_{};
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QListWidget* regions_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* exit_ = nullptr;
};

}  // namespace zep::login

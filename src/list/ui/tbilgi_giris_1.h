#pragma once

#include "core/prompts.h"
#include "list/licencedialog.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zep {
struct Context;

namespace list {

// The licence dialog "Sporcu Lisans Bilgileri": an athlete licence or a
// transfer for the club and region of the person record form. Typed as it is.
class TBilgi_Giris_1 : public QDialog {
    Q_OBJECT
public:
    explicit TBilgi_Giris_1(Context& ctx, QWidget* parent = nullptr);

    void start(const LicenceRequest& request);
    LicenceAnswer answer() const { return logic_.answer(); }
    LicenceDialog& logic() { return logic_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void okClicked();
    QLineEdit* fieldWidget(LicenceDialog::Field f) const;

    LicenceDialog logic_;
    QLabel* club_;
    QLabel* region_;
    QLineEdit* number_;
    QLineEdit* licenceDate_;
    QLineEdit* visaDate_;
    QLineEdit* transferDate_;
    QLineEdit* category_;
    QLineEdit* note_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Shows the licence dialog for a request and returns the answer; what
// QtPrompts::setLicenceDialog is given.
LicenceAnswer showLicenceDialog(Context& ctx, const LicenceRequest& request, QWidget* parent = nullptr);

}  // namespace list
}  // namespace zep

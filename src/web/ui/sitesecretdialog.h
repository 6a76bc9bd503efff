#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace zep {
class Settings;
}

namespace zep::web {

// The small window that takes the club's site secret once: typed (or pasted)
// as the office gave it and kept in the installation's settings.
class SiteSecretDialog : public QDialog {
    Q_OBJECT
public:
    explicit SiteSecretDialog(Settings& install, QWidget* parent = nullptr);

private:
    void save();

    Settings& install_;
    QLineEdit* secret_;
    QLabel* note_;
};

}  // namespace zep::web

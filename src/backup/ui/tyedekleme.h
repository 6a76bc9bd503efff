#pragma once

#include "backup/backup.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace zep {
class BusyAnimation;
}

namespace zep::backup {

// The backup window "Yedekleme". The widget only shows the state of its logic
// (Backup) and forwards the user's actions to it.
class TYedekleme : public QDialog {
    Q_OBJECT
public:
    // Created once at start-up, before the login: the backup folder is worked
    // out now, the shared connection is fetched when a backup is made.
    TYedekleme(Context& ctx, Backup::ClubConnection club, QWidget* parent = nullptr);
    TYedekleme(Context& ctx, db::Connection& club, QWidget* parent = nullptr);

    Backup& logic() { return *logic_; }

    // A message as the window shows it (the closing dots kept to their word).
    static QString shownText(QString text);

public slots:
    // Every way of closing (the "Kapat" button, the title bar, Escape) comes
    // here, so the close check sees each of them.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(Context& ctx);
    void refresh();
    void fillDrives();

    Backup* logic_;
    QLabel* status_;
    QLabel* instruction_;
    QLabel* result_;  // where the backup was written, its size, that it was checked
    QComboBox* drives_;
    QComboBox* backups_;
    QPushButton* restore_ = nullptr;
    QPushButton* save_;
    QPushButton* close_;
    BusyAnimation* animation_;
    bool running_ = false;  // a backup was under way at the last refresh
    // The drive list is being stepped through with the arrows or the wheel:
    // passing over "Klasör Seç ..." opens no folder picker then.
    bool stepping_ = false;
};

}  // namespace zep::backup

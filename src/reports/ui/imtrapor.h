#pragma once

#include "reports/status.h"

#include <QWidget>

class QProgressBar;
class QPushButton;
class QTextEdit;

namespace zep::reports {

// The status window "Rapor" over its logic: a progress bar, "Durum Ekranı",
// the coloured read-only list and the buttons "Hatalı Listesi", "SMS Listesi"
// and "Kapat". Not modal: the import keeps running while it shows.
class TImtRapor : public QWidget {
    Q_OBJECT
public:
    explicit TImtRapor(Prompts& prompts, QWidget* parent = nullptr);

    StatusReport& report() { return report_; }
    QTextEdit* list() const { return list_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* errorListButton() const { return errorList_; }
    QPushButton* smsButton() const { return sms_; }
    QPushButton* closeButton() const { return close_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void appendLine(const StatusLine& line);

    StatusReport report_;
    QProgressBar* progress_;
    QTextEdit* list_;
    QPushButton* errorList_;
    QPushButton* sms_;
    QPushButton* close_;
};

}  // namespace zep::reports

#pragma once

#include "core/prompts.h"
#include "sheets/personimport.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::sheets {

// "Excel'den Aktar": a spreadsheet chosen, its columns matched to the
// person's fields (changeable in "Sütunlar"), a preview of every row
// ("Önizleme": what it adds, changes or why it is refused, with a box to
// leave a row out), then "Aktar" writes the rows chosen. "Önceki Aktarımlar"
// lists what earlier imports brought in, whose new persons can be deleted
// into the recycle bin.
class TExcelAktar : public QDialog {
    Q_OBJECT
public:
    TExcelAktar(Context& ctx, db::Connection& c, QWidget* parent = nullptr);
    ~TExcelAktar() override;

    // Reads the file (host path) into the window; false when it was refused
    // (the reason is shown).
    bool openFile(const QString& hostPath, int sheetIndex = -1);
    void chooseFile();
    void runPreview();
    void commit();
    void deleteAddedOfSelectedRun();

    PersonImport* import() const { return import_.get(); }
    QTabWidget* tabs() const { return tabs_; }
    QTableWidget* mappingGrid() const { return mapping_; }
    QTableWidget* previewGrid() const { return preview_; }
    QTableWidget* runsGrid() const { return runs_; }
    QLabel* summary() const { return summary_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillMapping();
    void fillPreview();
    void fillRuns();
    void updateSummary();
    bool progress(const QString& label, int done, int total);

    Context& ctx_;
    db::Connection& c_;
    std::unique_ptr<PersonImport> import_;
    QString path_;
    QLineEdit* file_ = nullptr;
    QComboBox* sheet_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* mapping_ = nullptr;
    QTableWidget* preview_ = nullptr;
    QTableWidget* runs_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* commitButton_ = nullptr;
    QPushButton* deleteRunButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    bool filling_ = false;
    // The long work under way (the prompts' progress: busy cursor, a window
    // with "İptal" when it lasts), closed as soon as the work ends so that
    // it never stands over the message that follows.
    std::unique_ptr<Progress> work_;
};

}  // namespace zep::sheets

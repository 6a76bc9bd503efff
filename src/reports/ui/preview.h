#pragma once

#include "core/context.h"
#include "reports/band.h"
#include "reports/export.h"

#include <QDialog>

class QLabel;

namespace zep::reports {

class PreviewPages;

// The preview window "Rapor Önizleme": the report's pages on screen with page
// navigation and zoom, printing, and saving as PDF, text, CSV or HTML.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(Context& context, Report report, QWidget* parent = nullptr);

    const Report& report() const { return report_; }
    PreviewPages* view() const { return view_; }
    int pageCount() const;
    int currentPage() const;

    // The commands of the tool bar. The save commands ask for a file name
    // through the prompts and report a file that cannot be written.
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    void print();
    bool savePdf();
    bool saveExport(ExportFormat format);

private:
    void updatePageLabel();

    Context& ctx_;
    Report report_;
    PreviewPages* view_;
    QLabel* pageLabel_;
};

}  // namespace zep::reports

#pragma once

#include "core/context.h"
#include "reports/band.h"
#include "reports/document.h"
#include "reports/export.h"

#include <QDialog>
#include <optional>

class QLabel;

namespace zep::reports {

class PreviewPages;

// The preview window "Rapor Önizleme": the report's pages on screen with page
// navigation and zoom, printing, and saving as PDF, text, CSV or HTML.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // The document's source must stay readable while the window is open.
    ReportPreview(Context& context, Document document, QWidget* parent = nullptr);
    ReportPreview(Context& context, Report report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const Document& document() const { return doc_; }
    // The whole report at once, made when first asked for (the exports).
    const Report& report();
    PreviewPages* view() const { return view_; }
    int pageCount();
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
    Document doc_;
    std::optional<Report> report_;
    PreviewPages* view_;
    QLabel* pageLabel_;
};

}  // namespace zep::reports

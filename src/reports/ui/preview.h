#pragma once

#include "core/context.h"
#include "reports/band.h"
#include "reports/document.h"
#include "reports/export.h"
#include "reports/printing.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QAction;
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
    // "Yazdır": the print dialog, told the page count and the current page,
    // then the chosen pages with their copies to the printer or a file, under
    // a progress window with "İptal". A job the print service does not take
    // is reported with its reason; a file says where it was written.
    void print();
    bool savePdf();
    bool saveExport(ExportFormat format);

    // What asks which pages go where: the system's print dialog unless a
    // test gives its own (none: nothing is printed).
    using PrintChooser = std::function<std::optional<PrintChoice>(int pageCount, int currentPage)>;
    void setPrintChooser(PrintChooser chooser) { chooser_ = std::move(chooser); }
    // Where print jobs go: the system's print service unless a test gives its own.
    void setPrintQueue(std::shared_ptr<PrintQueue> queue) { queue_ = std::move(queue); }
    QAction* action(const QString& objectName) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updatePageLabel();
    std::optional<PrintChoice> askPrinter(int pageCount, int currentPage);

    Context& ctx_;
    Document doc_;
    std::optional<Report> report_;
    PreviewPages* view_;
    QLabel* pageLabel_;
    PrintChooser chooser_;
    std::shared_ptr<PrintQueue> queue_;
    bool sized_ = false;
};

}  // namespace zep::reports

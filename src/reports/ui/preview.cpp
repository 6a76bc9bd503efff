/*
 * Puts a tool bar above a page view and turns each action into a call on that view or into an
 * output of the document. Navigation and zoom are left to the view, which signals back so the page
 * label can follow. Printing and PDF work from the document itself, while text, CSV and HTML need
 * the whole report, which is built once and kept. Failures in these outputs that are caught here
 * end as a message through the prompts.
 */
#include "reports/ui/preview.h"

#include "data/db.h"
#include "reports/render.h"
#include "reports/ui/previewpages.h"

#include <QAction>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace zep::reports {

namespace {

void setA4(QPrinter& p)
{
    // With the full page and no margins, positions count from the corner of the paper and not from
    // the printable area.
    p.setFullPage(true);
    p.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

}  // namespace

// A finished report is wrapped as a document, so both ways of opening the window share one
// constructor.
ReportPreview::ReportPreview(Context& context, Report report, QWidget* parent)
    : ReportPreview(context, documentOf(std::move(report)), parent)
{}

ReportPreview::~ReportPreview() = default;

const Report& ReportPreview::report()
{
    // Built on the first call and kept for the window's life, so a second export does not read the
    // source again. If building throws, report_ stays empty and the next call tries again.
    if (!report_)
        report_ = doc_.report();
    return *report_;
}

ReportPreview::ReportPreview(Context& context, Document document, QWidget* parent)
    : QDialog(parent), ctx_(context), doc_(std::move(document))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Rapor Önizleme"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    layout->addWidget(bar);
    // Pages are drawn as they come into view, so a long document opens at once.
    view_ = new PreviewPages(doc_, this);
    layout->addWidget(view_, 1);
    // Both handlers write to pageLabel_, which is created further down, so nothing before that
    // point may make the view signal a change.
    connect(view_, &PreviewPages::currentPageChanged, this, [this] { updatePageLabel(); });
    connect(view_, &PreviewPages::pagesKnownChanged, this, [this] { updatePageLabel(); });

    // Returns the action so that a caller can add a tool tip to those whose text is only a sign or
    // a short word.
    auto add = [&](const QString& name, const QString& text, auto slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("printAction"), QStringLiteral("Yazdır"), [this] { print(); });
    bar->addSeparator();
    add(QStringLiteral("firstPageAction"), QStringLiteral("|<"), [this] {
        firstPage();
    })->setToolTip(QStringLiteral("İlk Sayfa"));
    add(QStringLiteral("previousPageAction"), QStringLiteral("<"), [this] {
        previousPage();
    })->setToolTip(QStringLiteral("Önceki Sayfa"));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    pageLabel_->setMinimumWidth(90);
    pageLabel_->setAlignment(Qt::AlignCenter);
    bar->addWidget(pageLabel_);
    add(QStringLiteral("nextPageAction"), QStringLiteral(">"), [this] {
        nextPage();
    })->setToolTip(QStringLiteral("Sonraki Sayfa"));
    add(QStringLiteral("lastPageAction"), QStringLiteral(">|"), [this] {
        lastPage();
    })->setToolTip(QStringLiteral("Son Sayfa"));
    bar->addSeparator();
    add(QStringLiteral("zoomInAction"), QStringLiteral("Büyüt"), [this] { zoomIn(); });
    add(QStringLiteral("zoomOutAction"), QStringLiteral("Küçült"), [this] { zoomOut(); });
    add(QStringLiteral("fitWidthAction"), QStringLiteral("Sayfa Genişliği"), [this] { fitWidth(); });
    add(QStringLiteral("fitPageAction"), QStringLiteral("Tam Sayfa"), [this] { fitPage(); });
    bar->addSeparator();
    add(QStringLiteral("pdfAction"), QStringLiteral("PDF"), [this] {
        savePdf();
    })->setToolTip(QStringLiteral("PDF Olarak Kaydet"));
    add(QStringLiteral("textAction"), QStringLiteral("Metin"), [this] {
        saveExport(ExportFormat::Text);
    })->setToolTip(QStringLiteral("Metin Olarak Kaydet"));
    add(QStringLiteral("csvAction"), QStringLiteral("CSV"), [this] {
        saveExport(ExportFormat::Csv);
    })->setToolTip(QStringLiteral("CSV Olarak Kaydet"));
    add(QStringLiteral("htmlAction"), QStringLiteral("HTML"), [this] {
        saveExport(ExportFormat::Html);
    })->setToolTip(QStringLiteral("HTML Olarak Kaydet"));
    bar->addSeparator();
    add(QStringLiteral("closeAction"), QStringLiteral("Kapat"), [this] { accept(); });

    resize(900, 1000);
    // The viewport has no final size yet; choosing the fit now makes the view apply it again on
    // each resize.
    view_->fitToWidth();
    // The view found its first page in its own constructor, before the connections above existed,
    // so the label needs this first fill.
    updatePageLabel();
}

int ReportPreview::pageCount()
{
    // Lays out all remaining pages before answering, which can take long; the label uses the count
    // known so far instead.
    return view_->pageCount();
}
int ReportPreview::currentPage() const
{
    return view_->currentPage();
}

// On page 3 with 120 pages found so far the label reads "Sayfa 3 / 120…"; the dots go once the
// layout is complete.
void ReportPreview::updatePageLabel()
{
    // While a long document is still being laid out the count so far is shown.
    pageLabel_->setText(QStringLiteral("Sayfa %1 / %2%3")
                            .arg(view_->currentPage())
                            .arg(view_->pagesKnown())
                            .arg(view_->allKnown() ? QString() : QStringLiteral("…")));
}

void ReportPreview::firstPage()
{
    view_->setCurrentPage(1);
    updatePageLabel();
}

void ReportPreview::previousPage()
{
    // Pages count from 1, and the view gives 0 while it has none, so the lower bound covers both
    // the first page and an empty view.
    view_->setCurrentPage(qMax(1, view_->currentPage() - 1));
    updatePageLabel();
}

void ReportPreview::nextPage()
{
    // No upper bound is needed: the view lays out the next page if it can and otherwise clamps, so
    // asking for 6 of 5 stays on 5.
    view_->setCurrentPage(view_->currentPage() + 1);
    updatePageLabel();
}

void ReportPreview::lastPage()
{
    // The last page is known only after the whole document is laid out, so this can take a while
    // on a long one.
    view_->setCurrentPage(view_->pageCount());
    updatePageLabel();
}

void ReportPreview::zoomIn()
{
    view_->zoomIn();
}
void ReportPreview::zoomOut()
{
    view_->zoomOut();
}
void ReportPreview::fitWidth()
{
    view_->fitToWidth();
}
void ReportPreview::fitPage()
{
    view_->fitInView();
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so that A4 portrait is what the user starts from.
    setA4(printer);
    printer.setDocName(doc_.title);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Zero stands for failure: a database error part-way and a renderer that drew nothing lead to
    // the same message.
    int pages = 0;
    try {
        pages = renderDocument(doc_, printer);
    } catch (const db::DbError&) {
        pages = 0;
    }
    if (pages == 0)
        ctx_.prompts.error(QStringLiteral("Rapor yazıcıya gönderilemedi."));
}

bool ReportPreview::savePdf()
{
    FileRequest req;
    req.title = QStringLiteral("PDF Olarak Kaydet");
    req.filter = QStringLiteral("PDF Belgesi|*.pdf");
    req.defaultSuffix = QStringLiteral("pdf");
    req.suggestedName = QStringLiteral("Rapor.pdf");
    // A cancelled dialog returns false like a failed write, but without a message.
    const QString path = ctx_.prompts.saveFileName(req);
    if (path.isEmpty())
        return false;
    QString why;
    if (!writePdf(doc_, path, &why)) {
        ctx_.prompts.error(QStringLiteral("Rapor dosyaya yazılamadı:\r%1\r%2").arg(path, why));
        return false;
    }
    return true;
}

bool ReportPreview::saveExport(ExportFormat format)
{
    FileRequest req;
    // Each format must set its own suffix, since the suggested name below is built from it: csv
    // gives Rapor.csv.
    switch (format) {
        case ExportFormat::Text:
            req.title = QStringLiteral("Metin Olarak Kaydet");
            req.filter = QStringLiteral("Metin Dosyası|*.txt");
            req.defaultSuffix = QStringLiteral("txt");
            break;
        case ExportFormat::Csv:
            req.title = QStringLiteral("CSV Olarak Kaydet");
            req.filter = QStringLiteral("Virgülle Ayrılmış Değerler|*.csv");
            req.defaultSuffix = QStringLiteral("csv");
            break;
        case ExportFormat::Html:
            req.title = QStringLiteral("HTML Olarak Kaydet");
            req.filter = QStringLiteral("HTML Sayfası|*.html;*.htm");
            req.defaultSuffix = QStringLiteral("html");
            break;
    }
    req.suggestedName = QStringLiteral("Rapor.") + req.defaultSuffix;
    const QString path = ctx_.prompts.saveFileName(req);
    if (path.isEmpty())
        return false;
    QString why;
    bool written = false;
    // Building the report may read the database. Its error is caught here and becomes the reason
    // in the message, and written stays false, so both kinds of failure leave by the same path.
    try {
        written = writeExport(report(), format, path, &why);
    } catch (const db::DbError& e) {
        why = e.text();
    }
    if (!written) {
        ctx_.prompts.error(QStringLiteral("Rapor dosyaya yazılamadı:\r%1\r%2").arg(path, why));
        return false;
    }
    return true;
}

}  // namespace zep::reports

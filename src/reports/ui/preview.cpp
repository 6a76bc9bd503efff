/*
 * Shows a report in a dialog of page view, tool bar and page label, and prints it or saves it as
 * PDF, text, CSV or HTML. Both constructors end in one that keeps the document in doc_ and hands
 * it to the PreviewPages view, which lays the pages out bit by bit and signals when the current
 * page or the known count changes. Navigation and zoom pass straight to that view. Printing and
 * PDF first need the full page count, which finishes the layout, while the text exports use the
 * whole Report, built once on demand. Database errors met while printing or saving are shown
 * through the context's prompts.
 */
#include "reports/ui/preview.h"

#include "core/ui/screenfit.h"
#include "data/db.h"
#include "reports/render.h"
#include "reports/ui/previewpages.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

#include <QVBoxLayout>
#include <algorithm>

namespace zep::reports {

namespace {

// Makes page coordinates start at the corner of the sheet: full page mode and zero margins leave
// no printer margin to shift the origin.
void setA4(QPrinter& p)
{
    p.setFullPage(true);
    p.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

}  // namespace

// Turns the report into a document and delegates, so both ways in share one set-up. report_ stays
// empty here too: report() builds its copy from doc_ when an export asks.
ReportPreview::ReportPreview(Context& context, Report report, QWidget* parent)
    : ReportPreview(context, documentOf(std::move(report)), parent)
{}

ReportPreview::~ReportPreview() = default;

// Builds the report on the first call and gives the same object afterwards. When building throws,
// report_ is still empty, so the next call tries again.
const Report& ReportPreview::report()
{
    if (!report_)
        report_ = doc_.report();
    return *report_;
}

// The view gets a reference to doc_, not a copy, so doc_ has to be filled before the view is made
// and must not be replaced while the window is open.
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
    // Two signals refresh the label because its two numbers change apart: scrolling moves the
    // current page, and background layout raises the count while the page stays where it is.
    connect(view_, &PreviewPages::currentPageChanged, this, [this] { updatePageLabel(); });
    connect(view_, &PreviewPages::pagesKnownChanged, this, [this] { updatePageLabel(); });

    // Every command of the tool bar takes the focus by Tab and has a key;
    // its tip names the command and the key, which a screen reader reads as
    // the button's name and description.
    auto add = [&](const QString& name, const QString& text, const QString& tip, const QList<QKeySequence>& keys,
                   auto slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        a->setShortcuts(keys);
        // The keys work wherever the focus is inside this window, not just on the tool bar.
        a->setShortcutContext(Qt::WindowShortcut);
        // Just the first key is named in the tip, such as "Sayfa Genişliği (Ctrl+2)"; a command
        // without keys gets the bare tip, with no empty brackets.
        a->setToolTip(
            keys.isEmpty() ? tip : tip + QStringLiteral(" (") + keys.first().toString(QKeySequence::NativeText) + u')');
        connect(a, &QAction::triggered, this, slot);
        // Tool bar buttons take no keyboard focus by default, hence the policy set here. The
        // accessible name is the tip because a button text such as "|<" says nothing when read
        // aloud.
        if (QWidget* w = bar->widgetForAction(a)) {
            w->setFocusPolicy(Qt::TabFocus);
            w->setObjectName(name + QStringLiteral("Button"));
            w->setAccessibleName(tip);
        }
        return a;
    };
    add(QStringLiteral("printAction"), QStringLiteral("Yazdır"), QStringLiteral("Yazdır"), {QKeySequence::Print},
        [this] { print(); });
    bar->addSeparator();
    add(QStringLiteral("firstPageAction"), QStringLiteral("|<"), QStringLiteral("İlk Sayfa"),
        {QKeySequence(Qt::CTRL | Qt::Key_Home)}, [this] { firstPage(); });
    add(QStringLiteral("previousPageAction"), QStringLiteral("<"), QStringLiteral("Önceki Sayfa"),
        {QKeySequence(Qt::Key_PageUp)}, [this] { previousPage(); });
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    // Room for the longest count a registry reaches, so that the label is
    // never cut and the tool bar does not move while the pages are counted.
    pageLabel_->setMinimumWidth(pageLabel_->fontMetrics().horizontalAdvance(QStringLiteral("Sayfa 888888 / 888888…")) +
                                pageLabel_->fontMetrics().averageCharWidth() * 2);
    pageLabel_->setAlignment(Qt::AlignCenter);
    bar->addWidget(pageLabel_);
    add(QStringLiteral("nextPageAction"), QStringLiteral(">"), QStringLiteral("Sonraki Sayfa"),
        {QKeySequence(Qt::Key_PageDown)}, [this] { nextPage(); });
    add(QStringLiteral("lastPageAction"), QStringLiteral(">|"), QStringLiteral("Son Sayfa"),
        {QKeySequence(Qt::CTRL | Qt::Key_End)}, [this] { lastPage(); });
    bar->addSeparator();
    add(QStringLiteral("zoomInAction"), QStringLiteral("Büyüt"), QStringLiteral("Büyüt"), {QKeySequence::ZoomIn},
        [this] { zoomIn(); });
    add(QStringLiteral("zoomOutAction"), QStringLiteral("Küçült"), QStringLiteral("Küçült"), {QKeySequence::ZoomOut},
        [this] { zoomOut(); });
    add(QStringLiteral("fitWidthAction"), QStringLiteral("Sayfa Genişliği"), QStringLiteral("Sayfa Genişliği"),
        {QKeySequence(Qt::CTRL | Qt::Key_2)}, [this] { fitWidth(); });
    add(QStringLiteral("fitPageAction"), QStringLiteral("Tam Sayfa"), QStringLiteral("Tam Sayfa"),
        {QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { fitPage(); });
    bar->addSeparator();
    // The save key belongs to PDF; the three exports after it have no key and are reached by Tab
    // or mouse.
    add(QStringLiteral("pdfAction"), QStringLiteral("PDF"), QStringLiteral("PDF Olarak Kaydet"), {QKeySequence::Save},
        [this] { savePdf(); });
    add(QStringLiteral("textAction"), QStringLiteral("Metin"), QStringLiteral("Metin Olarak Kaydet"), {},
        [this] { saveExport(ExportFormat::Text); });
    add(QStringLiteral("csvAction"), QStringLiteral("CSV"), QStringLiteral("CSV Olarak Kaydet"), {},
        [this] { saveExport(ExportFormat::Csv); });
    add(QStringLiteral("htmlAction"), QStringLiteral("HTML"), QStringLiteral("HTML Olarak Kaydet"), {},
        [this] { saveExport(ExportFormat::Html); });
    bar->addSeparator();
    // Escape closes the preview as every dialog; Ctrl+W as a viewer's window.
    add(QStringLiteral("closeAction"), QStringLiteral("Kapat"), QStringLiteral("Kapat"),
        {QKeySequence(Qt::CTRL | Qt::Key_W)}, [this] { accept(); });

    // On a narrow screen or at a large scale the last commands go behind the
    // tool bar's "»" button: it is reached by Tab and named as the others.
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        // The button is looked up by the object name Qt gives it internally. Under another name
        // the lookup yields null and this block is skipped, which leaves the tool bar working as
        // before.
        more->setFocusPolicy(Qt::TabFocus);
        more->setAccessibleName(QStringLiteral("Diğer Komutlar"));
        more->setToolTip(QStringLiteral("Diğer Komutlar"));
    }

    view_->fitToWidth();
    updatePageLabel();
    // The focus starts in the pages rather than on the first button, so the arrow keys scroll at
    // once.
    view_->setFocus();
}

// Finds a command by the object name given in the constructor, such as "printAction"; an unknown
// name gives null.
QAction* ReportPreview::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

void ReportPreview::showEvent(QShowEvent* event)
{
    // Sizing happens at the first show alone, so a later show keeps the size the person gave the
    // window. A tool bar needing 1040 pixels asks for a width of 1040, one needing 700 still gets
    // the 900 asked for.
    if (!sized_) {
        sized_ = true;
        // Wide enough for the whole tool bar where the screen allows, so that
        // "Kapat" and the exports are not hidden behind its "»".
        int width = 900;
        if (const auto* bar = findChild<QToolBar*>())
            width = std::max(width, bar->sizeHint().width() + layout()->contentsMargins().left() +
                                        layout()->contentsMargins().right());
        fitToScreen(this, QSize(width, 1000));
        // The fit made in the constructor used a size from before the window was sized, so it is
        // repeated here.
        view_->fitToWidth();
    }
    QDialog::showEvent(event);
}

// Lays out whatever is left of the document, so on a long one it takes time, and it can throw
// db::DbError when a page cannot be read. print() and savePdf() therefore call it inside a try.
int ReportPreview::pageCount()
{
    return view_->pageCount();
}
int ReportPreview::currentPage() const
{
    return view_->currentPage();
}

// Uses pagesKnown() because pageCount() would force the whole layout just to fill a label. It
// reads "Sayfa 3 / 120…" while pages are still being found and "Sayfa 3 / 480" once the end is
// known.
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
    // Page 1 stays page 1, and a document without pages, whose current page is 0, asks for 1 as
    // well.
    view_->setCurrentPage(qMax(1, view_->currentPage() - 1));
    updatePageLabel();
}

void ReportPreview::nextPage()
{
    // No upper limit is needed here: the view lays out pages up to the one asked for and then
    // clamps. On the last page of 12 this asks for 13 and stays on 12.
    view_->setCurrentPage(view_->currentPage() + 1);
    updatePageLabel();
}

void ReportPreview::lastPage()
{
    // The last page is not known until the layout is complete, so pageCount() runs first.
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

// The chooser used when none was set. The printer object lives for this call alone; what leaves is
// the choice read from it, or nothing when the dialog is cancelled. A count of 0 still gives the
// dialog the valid range 1 to 1.
std::optional<PrintChoice> ReportPreview::askPrinter(int pageCount, int currentPage)
{
    QPrinter printer(QPrinter::HighResolution);
    setA4(printer);
    printer.setDocName(doc_.title);
    QPrintDialog dialog(&printer, this);
    // setOptions replaces the whole set, so an option not listed here, such as printing a
    // selection, is switched off.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintCurrentPage);
    // Told the pages there are, the dialog takes a range or a list of them.
    dialog.setMinMax(1, std::max(1, pageCount));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return choiceOf(printer, pageCount, currentPage);
}

void ReportPreview::print()
{
    int count = 0;
    try {
        // The count comes before the dialog, which needs it for its page range; a document that
        // cannot be read ends here, before the person has chosen anything.
        count = pageCount();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(QStringLiteral("Rapor yazıcıya gönderilemedi.\r%1").arg(e.text()));
        return;
    }
    const std::optional<PrintChoice> choice =
        chooser_ ? chooser_(count, currentPage()) : askPrinter(count, currentPage());
    // Cancelled: no queue is made and no message shown.
    if (!choice)
        return;
    // Made at the first print and kept for later ones; a queue given earlier through
    // setPrintQueue() is used instead.
    if (!queue_)
        queue_ = systemPrintQueue();
    PrintOutcome outcome;
    {
        // The inner scope closes the progress window before a message about the outcome opens. An
        // empty printer name means the pages go to a file, which picks the wording.
        const std::unique_ptr<Progress> progress =
            ctx_.prompts.progress(choice->printer.isEmpty() ? QStringLiteral("Rapor dosyaya yazılıyor ...")
                                                            : QStringLiteral("Rapor yazıcıya hazırlanıyor ..."));
        outcome = printDocument(doc_, *choice, *queue_, *progress);
    }
    const QString text = printOutcomeText(*choice, outcome);
    // An empty text means the outcome needs no message.
    if (text.isEmpty())
        return;
    if (outcome.kind == PrintOutcome::Kind::Failed)
        ctx_.prompts.error(text);
    else
        ctx_.prompts.plain(text);
}

// True means the file was written. False covers the rest: no name chosen, a failure, which is
// reported, and an outcome that is neither Written nor Failed, which stays silent.
bool ReportPreview::savePdf()
{
    FileRequest req;
    req.title = QStringLiteral("PDF Olarak Kaydet");
    req.filter = QStringLiteral("PDF Belgesi|*.pdf");
    req.defaultSuffix = QStringLiteral("pdf");
    req.suggestedName = QStringLiteral("Rapor.pdf");
    const QString path = ctx_.prompts.saveFileName(req);
    if (path.isEmpty())
        return false;
    QString why;
    // Starts as Failed so that an exception from the layout or the writing, which skips the
    // assignment, still reaches the message below with its text in why.
    FileOutcome outcome = FileOutcome::Failed;
    {
        const std::unique_ptr<Progress> progress = ctx_.prompts.progress(QStringLiteral("Rapor dosyaya yazılıyor ..."));
        PdfPages pages;
        pages.progress = [&progress](int written, int total) { return progress->step(written, total); };
        try {
            // Counting happens under the progress window and inside the try, since it may read the
            // rest of the document. The order is numbered from 1: three pages give 1, 2, 3.
            const int count = pageCount();
            for (int p = 1; p <= count; ++p)
                pages.order.append(p);
            outcome = writePdfFile(doc_, path, pages, &why);
        } catch (const db::DbError& e) {
            why = e.text();
        }
    }
    if (outcome == FileOutcome::Failed)
        ctx_.prompts.error(QStringLiteral("Rapor dosyaya yazılamadı:\r%1\r%2").arg(path, why));
    return outcome == FileOutcome::Written;
}

bool ReportPreview::saveExport(ExportFormat format)
{
    FileRequest req;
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
    // The suffix set by the switch serves the suggestion too: CSV gives "Rapor.csv".
    req.suggestedName = QStringLiteral("Rapor.") + req.defaultSuffix;
    const QString path = ctx_.prompts.saveFileName(req);
    if (path.isEmpty())
        return false;
    QString why;
    bool written = false;
    try {
        // report() belongs inside the try: its first call builds the whole report and can meet a
        // database error. The writer and the exception both leave their reason in why, so one
        // message serves both.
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

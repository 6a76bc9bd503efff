/*
 * Carries a print from the dialog's settings to a finished job or file. choiceOf turns the
 * printer's state into a PrintChoice, printDocument writes the chosen pages as a PDF and, for a
 * queue, submits it, and printOutcomeText words the result. An empty printer name in the choice
 * means that the pages go to a file, and both later steps branch on it.
 */
#include "reports/printing.h"

#include "data/db.h"
#include "reports/render.h"

#include <QDir>
#include <QPageRanges>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>

namespace zep::reports {

namespace {

// Where the print dialog keeps the settings it has for the print service
// alone (pages per sheet, banners, odd or even pages, ...): a list of names
// and values on the printer's engine, as the service's own print engine reads it.
constexpr auto kServiceOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QList<int> chosenPages(QPrinter& printer, int pageCount, int currentPage)
{
    QList<int> pages;
    // Clamps to the document: 3 to 9 of 5 pages adds 3, 4 and 5, while 7 to 9 adds nothing, so the
    // result can be empty.
    auto add = [&](int from, int to) {
        for (int p = std::max(1, from); p <= std::min(pageCount, to); ++p)
            if (!pages.contains(p))
                pages.append(p);
    };
    switch (printer.printRange()) {
        case QPrinter::PageRange: {
            const QPageRanges ranges = printer.pageRanges();
            if (!ranges.isEmpty()) {
                for (const QPageRanges::Range& r : ranges.toRangeList())
                    add(r.from, r.to);
            } else if (printer.fromPage() > 0) {
                // An end below the start counts as the start page alone: from 4 to 0 prints page
                // 4.
                add(printer.fromPage(), std::max(printer.fromPage(), printer.toPage()));
            } else {
                add(1, pageCount);
            }
            break;
        }
        case QPrinter::CurrentPage:
            add(currentPage, currentPage);
            break;
        case QPrinter::AllPages:
        case QPrinter::Selection:
            add(1, pageCount);
            break;
    }
    // Ranges may arrive in any order, so sort first; reversing then gives a true last-to-first
    // order.
    std::sort(pages.begin(), pages.end());
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

}  // namespace

PrintChoice choiceOf(QPrinter& printer, int pageCount, int currentPage)
{
    PrintChoice c;
    c.pages.order = chosenPages(printer, pageCount, currentPage);
    c.pages.copies = std::max(1, printer.copyCount());
    c.pages.collate = printer.collateCopies();
    // Returns with the printer name left empty, which marks a file print; the queue's options are
    // not gathered for it.
    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty()) {
        c.outputFile = printer.outputFileName();
        return c;
    }
    c.printer = printer.printerName();
    c.options.append(PrintOption("media", "A4"));
    switch (printer.duplex()) {
        case QPrinter::DuplexNone:
            c.options.append(PrintOption("sides", "one-sided"));
            break;
        case QPrinter::DuplexAuto:
        case QPrinter::DuplexLongSide:
            c.options.append(PrintOption("sides", "two-sided-long-edge"));
            break;
        case QPrinter::DuplexShortSide:
            c.options.append(PrintOption("sides", "two-sided-short-edge"));
            break;
    }
    // A flat list of name, value, name, value; the loop bound drops a last name that has no value.
    const QStringList service = printer.printEngine()->property(kServiceOptions).toStringList();
    for (qsizetype i = 0; i + 1 < service.size(); i += 2) {
        // The PDF holds just the chosen pages, renumbered: pages 2 to 4 become 1 to 3, so a page
        // range passed on would be applied a second time and lose pages. Media and sides were set
        // above.
        const QByteArray name = service[i].toUtf8();
        // The pages and the copies are the program's to say.
        if (name == "page-ranges" || name == "copies" || name.compare("collate", Qt::CaseInsensitive) == 0 ||
            name == "media" || name == "sides")
            continue;
        c.options.append(PrintOption(name, service[i + 1].toUtf8()));
    }
    return c;
}

PrintOutcome printDocument(const Document& document, const PrintChoice& choice, PrintQueue& queue, Progress& progress)
{
    // The kind starts as Failed, so the early returns need to set only a reason.
    PrintOutcome out;
    // An empty order means every page to the PDF writer, so a choice of no pages has to stop here
    // or the whole document would be printed.
    if (choice.pages.order.isEmpty()) {
        out.reason = QStringLiteral("Yazdırılacak sayfa seçilmedi.");
        return out;
    }
    // A copy, so that choice keeps the real number of copies for the submit below. For a file the
    // copies stay in the PDF: three pages twice make six.
    PdfPages pages = choice.pages;
    const bool toFile = choice.printer.isEmpty();
    if (!toFile) {
        // One copy goes to the queue, which makes the copies.
        pages.copies = 1;
    }
    pages.progress = [&progress](int written, int total) { return progress.step(written, total); };

    QString path = choice.outputFile;
    // Deletes its file when it goes out of scope, on every return path, so the queue must have
    // taken the contents by the time submit returns.
    QTemporaryFile spool(QDir::temp().filePath(QStringLiteral("zep-print-XXXXXX.pdf")));
    if (toFile && path.isEmpty()) {
        out.reason = QStringLiteral("Yazıcı ya da dosya seçilmedi.");
        return out;
    }
    if (!toFile) {
        if (!spool.open()) {
            out.reason = spool.errorString();
            return out;
        }
        path = spool.fileName();
        // Closing keeps the name and the file; the PDF is then written by path.
        spool.close();
    }
    QString why;
    // Stays Failed when the document's source throws, so a database error leaves through the
    // Failed branch below with its own text.
    FileOutcome written = FileOutcome::Failed;
    try {
        written = writePdfFile(document, path, pages, &why);
    } catch (const db::DbError& e) {
        why = e.text();
    }
    if (written == FileOutcome::Cancelled) {
        out.kind = PrintOutcome::Kind::Cancelled;
        return out;
    }
    if (written == FileOutcome::Failed) {
        out.reason = why;
        return out;
    }
    if (toFile) {
        out.kind = PrintOutcome::Kind::Written;
        out.file = path;
        return out;
    }
    // Copies come from choice, as those in pages were set to 1 for the queue.
    const PrintQueue::Handed handed = queue.submit(choice.printer, path, document.title, choice.options,
                                                   std::max(1, choice.pages.copies), choice.pages.collate);
    if (handed.job <= 0) {
        out.reason = handed.error.isEmpty() ? QStringLiteral("Yazdırma hizmeti işi almadı.") : handed.error;
        return out;
    }
    out.kind = PrintOutcome::Kind::Printed;
    out.job = handed.job;
    return out;
}

QString printOutcomeText(const PrintChoice& choice, const PrintOutcome& outcome)
{
    // Only a written file and a failure give a text.
    switch (outcome.kind) {
        case PrintOutcome::Kind::Printed:
        case PrintOutcome::Kind::Cancelled:
            return {};
        case PrintOutcome::Kind::Written:
            return QStringLiteral("Rapor dosyaya yazıldı:\r%1").arg(QDir::toNativeSeparators(outcome.file));
        case PrintOutcome::Kind::Failed:
            break;
    }
    // Both values go into one arg() call, so a "%2" inside a path is not taken for a placeholder.
    if (choice.printer.isEmpty())
        return QStringLiteral("Rapor dosyaya yazılamadı:\r%1\r%2")
            .arg(QDir::toNativeSeparators(choice.outputFile), outcome.reason);
    return QStringLiteral("Rapor yazıcıya gönderilemedi.\rYazıcı: %1\r%2").arg(choice.printer, outcome.reason);
}

}  // namespace zep::reports

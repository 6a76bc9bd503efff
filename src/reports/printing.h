#pragma once

#include "core/prompts.h"
#include "reports/document.h"
#include "reports/pdf.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QPrinter;

namespace zep::reports {

// A setting handed to the print queue as it is ("sides", "two-sided-long-edge").
using PrintOption = QPair<QByteArray, QByteArray>;

// What the print dialog chose, in the terms the program prints by: which
// pages in which order, how many copies, and where to.
struct PrintChoice {
    // The pages, their order and their copies (the progress is the printing's own).
    PdfPages pages;
    // The queue to print on; empty when the pages go into outputFile.
    QString printer;
    QString outputFile;  // host path
    // Further settings of the dialog for the queue (two-sided, pages per
    // sheet, a banner, ...): the queue does what the program does not.
    QList<PrintOption> options;
};

// The choice a printer holds after its dialog, for a document of pageCount
// pages of which currentPage is on the screen: all pages, a range or a list
// of them, the current page; in reverse order when asked; with copies.
PrintChoice choiceOf(QPrinter& printer, int pageCount, int currentPage);

// The system's print queue (the print service, CUPS): a job is handed a PDF
// file of the pages. Tests give a queue of their own.
class PrintQueue {
public:
    struct Handed {
        int job = 0;    // the service's job number; 0: not handed over
        QString error;  // why not, in the service's words
    };
    virtual ~PrintQueue() = default;
    virtual Handed submit(const QString& printer, const QString& pdfFile, const QString& title,
                          const QList<PrintOption>& options, int copies, bool collate) = 0;
};
std::unique_ptr<PrintQueue> systemPrintQueue();

struct PrintOutcome {
    enum class Kind {
        Printed,    // handed to the queue as job `job`
        Written,    // written into `file`
        Cancelled,  // stopped with "İptal": no job, no file
        Failed,     // `reason` says why; no job, no file
    };
    Kind kind = Kind::Failed;
    QString reason;
    QString file;
    int job = 0;
};

// Prints the chosen pages: into the file, or as a PDF of one copy handed to
// the queue with the copies asked for (the queue makes them, as it does for
// every program). The pages are made one after the other under the
// progress, which may stop them. Throws nothing: a page that cannot be read
// fails the print with the reason.
PrintOutcome printDocument(const Document& document, const PrintChoice& choice, PrintQueue& queue, Progress& progress);

// What the person reads after a print (empty: nothing to say).
QString printOutcomeText(const PrintChoice& choice, const PrintOutcome& outcome);

}  // namespace zep::reports

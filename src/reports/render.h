#pragma once

#include "reports/band.h"
#include "reports/document.h"
#include "reports/pdf.h"

#include <QFont>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace zep::reports {

// The font every document prints with, at a size in points.
QFont reportFont(double pointSize, bool bold = false);

// Draws one paginated page. The painter's device decides the resolution:
// coordinates in points are multiplied by its dots per point.
void renderPage(QPainter& painter, const Page& page, int pageCount);

// Draws the pages onto a paged device (a printer, a PDF writer), A4 portrait
// with no device margins (the report keeps its own), each page made, drawn
// and let go in turn: every page, or the choice, order and copies of pages.
// Returns the pages drawn (0: nothing could be drawn, or the progress
// stopped it; *cancelled then says which).
int renderDocument(const Document& document, QPagedPaintDevice& device, const PdfPages& pages = {},
                   bool* cancelled = nullptr);
int renderReport(const Report& report, QPagedPaintDevice& device);

// Writes the document as a PDF file, whole or not at all, page by page: every
// page, or the choice, order and copies of pages.
enum class FileOutcome { Written, Failed, Cancelled };
FileOutcome writePdfFile(const Document& document, const QString& hostPath, const PdfPages& pages,
                         QString* error = nullptr);
bool writePdf(const Document& document, const QString& hostPath, QString* error = nullptr);
bool writePdf(const Report& report, const QString& hostPath, QString* error = nullptr);

// One page as a picture at the given resolution (dots per inch).
QImage renderPageImage(const Report& report, int pageIndex, int dpi = 96);

}  // namespace zep::reports

#pragma once

#include "reports/band.h"
#include "reports/document.h"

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

// Draws every page onto a paged device (a printer, a PDF writer), A4 portrait
// with no device margins (the report keeps its own), each page made, drawn
// and let go in turn. Returns the page count (0: nothing could be drawn).
int renderDocument(const Document& document, QPagedPaintDevice& device);
int renderReport(const Report& report, QPagedPaintDevice& device);

// Writes the document as a PDF file, whole or not at all, page by page.
bool writePdf(const Document& document, const QString& hostPath, QString* error = nullptr);
bool writePdf(const Report& report, const QString& hostPath, QString* error = nullptr);

// One page as a picture at the given resolution (dots per inch).
QImage renderPageImage(const Report& report, int pageIndex, int dpi = 96);

}  // namespace zep::reports

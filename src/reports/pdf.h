#pragma once

#include "reports/band.h"
#include "reports/document.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>

namespace zep::reports {

// The report as a PDF file's bytes, written straight from the report model:
// one text operation per text item with the report font embedded once per
// document (only the glyphs used), each picture stored once (a JPEG photo as
// the file it was read from), pages compressed quickly. Thousands of registry
// pages come out in a fraction of the time a painter on a PDF device needs,
// which lays out and writes every glyph on its own. Text is fitted as the
// painter renderer fits it: a value longer than its place shrinks down to two
// thirds of its size and is then cut short with an ellipsis.
//
// The pages are made, written and let go one after the other, so the memory
// it takes does not grow with the document: only the fonts' glyph lists and
// the places of the objects are kept to the end.
//
// NoFont, with nothing written, when the report font's outlines cannot be
// read (no TrueType font on the machine); the caller then prints through the
// painter. Throws db::DbError from the document's source.
//
// The pages may be a choice of the document's, in an order of their own and
// in copies (a print of pages 2 to 4 twice, collated: 2 3 4 2 3 4). A copy of
// a page shares the page's drawing: it costs a few bytes, not a page.
struct PdfPages {
    // Page numbers from 1, in print order; empty: every page in order. A
    // number past the document's end is left out.
    QList<int> order;
    int copies = 1;
    // Copies one after the other (2 3 4 2 3 4) or each page repeated (2 2 3 3 4 4).
    bool collate = true;
    // After each page laid out: the pages written so far and how many will
    // be (0 when every page is written and their count is not known yet).
    // False stops the writing: the result is Cancelled.
    std::function<bool(int written, int total)> progress;

    bool all() const { return order.isEmpty(); }
};
enum class PdfResult { Written, NoFont, WriteFailed, Cancelled };
PdfResult writePdfTo(const Document& document, QIODevice& device, const PdfPages& pages = {});

// The same as a file's bytes; empty for NoFont.
QByteArray pdfBytes(const Report& report);

}  // namespace zep::reports

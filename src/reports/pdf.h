#pragma once

#include "reports/band.h"
#include "reports/document.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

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
enum class PdfResult { Written, NoFont, WriteFailed };
PdfResult writePdfTo(const Document& document, QIODevice& device);

// The same as a file's bytes; empty for NoFont.
QByteArray pdfBytes(const Report& report);

}  // namespace zep::reports

#pragma once

#include "reports/band.h"

#include <QByteArray>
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
// Empty when the report font's outlines cannot be read (no TrueType font on
// the machine); the caller then prints through the painter.
QByteArray pdfBytes(const Report& report);

}  // namespace zep::reports

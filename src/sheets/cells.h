#pragma once

#include <QString>

namespace zep::sheets {

// A cell's text as the import reads it: line breaks and tabs become blanks,
// blanks at both ends go (a spreadsheet's cells often carry them unseen);
// blanks inside stay as they are, for the person checks to judge.
QString cellText(const QString& raw);

struct Limits;
// Why a chosen file is not read at all: a link (never followed), no file,
// larger than the bound. Empty when it may be read.
QString fileProblem(const QString& hostPath, const Limits& limits);

}  // namespace zep::sheets

#pragma once

#include "sheets/sheet.h"

#include <QDate>

namespace zep::sheets {

// Reads one worksheet of an XLSX workbook, with the archive library and Qt's
// XML stream reader: cells as text (shared, inline and formula strings as
// written, numbers without an exponent or a trailing ".0", a decimal comma,
// date-formatted numbers as dd.mm.yyyy in the workbook's date system), every
// part streamed and bounded by the limits, whatever sizes the file announces.
// The workbook's parts are found through its own relationships, never
// outside the archive; a link to another file, a DTD in a part or any part
// beyond a bound refuses the file. sheetIndex counts the visible sheets; -1
// reads the first of them.
ReadResult readXlsx(const QString& hostPath, int sheetIndex = -1, const Limits& limits = {});

// A date serial of the workbook as a calendar date (null when it is none).
QDate serialDate(double serial, bool date1904);
// Whether a number format shows a date (a built-in one, or a code with day
// or year in it outside quoted text and brackets).
bool isDateFormat(int numFmtId, const QString& formatCode);

}  // namespace zep::sheets

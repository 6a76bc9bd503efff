#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace zep::reports {

// A table for a spreadsheet program: titled columns of a kind each, one row a
// person. Numbers that are names (identity, registry, licence and phone
// numbers) are text, so a spreadsheet keeps their leading zeros and never
// writes them as 1.2E+10.
struct SheetColumn {
    enum class Kind { Text, Date, Number };
    QString title;
    Kind kind = Kind::Text;
    double width = 14;  // in characters
};

struct Sheet {
    QString name;  // the worksheet's name (at most 31 characters are kept)
    QList<SheetColumn> columns;
    QList<QVariantList> rows;  // a QDate for a date, a number for a number; null or empty: an empty cell
};

// Long work on a sheet reports how many rows of how many are done after each
// stretch of them; false stops it.
using SheetProgress = std::function<bool(qint64 done, qint64 total)>;

// Writes the sheet as an XLSX workbook: the titles in bold in a first row that
// stays in view, dates as dates (shown dd.mm.yyyy), and a print setup that
// prints every column: landscape A4, fitted to the page's width, the titles
// repeated on every page. Written under a temporary name beside the file and
// renamed once whole, so the file is whole or not there (also when the
// progress stopped it: *cancelled then says so). On failure *error says why.
bool writeXlsx(const Sheet& sheet, const QString& hostPath, QString* error = nullptr,
               const SheetProgress& progress = {}, bool* cancelled = nullptr);

}  // namespace zep::reports

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Spreadsheets from outside (XLSX workbooks and CSV files), read into plain
// text cells: the club's own lists of athletes, made by whatever program it
// used. Every file is hostile until read whole within the bounds below.
namespace zep::sheets {

// One row of a sheet that holds at least one value.
struct Row {
    int number = 0;     // the row's number in the file (1 for the first)
    QStringList cells;  // by column, A first; an empty cell is an empty text
};

struct Sheet {
    QString name;  // the worksheet's name; the file's name for a CSV file
    QList<Row> rows;
    int columns = 0;  // the widest row
};

// Bounds of a file from outside; a file beyond them is refused whole.
struct Limits {
    qint64 maxFileBytes = 64ll << 20;
    qint64 maxPartBytes = 256ll << 20;     // uncompressed XML of one workbook part
    qint64 maxSmallPartBytes = 4ll << 20;  // relationships, workbook, styles
    int maxRows = 100'001;                 // rows with values, the header among them
    int maxColumns = 256;
    qint64 maxCells = 4'000'000;  // cells with values
    int maxCellChars = 32'767;    // as the spreadsheet programs hold at most
    qint64 maxSharedStrings = 1'000'000;
    qint64 maxSharedChars = 64ll << 20;
    int maxSheets = 256;
};

// What reading a file gives: the sheet read, the names of all its sheets
// (a CSV file has one) and, when the file was refused, why.
struct ReadResult {
    Sheet sheet;
    QStringList sheetNames;
    int sheetIndex = -1;
    QString encoding;  // CSV: "UTF-8", "UTF-16", "Windows-1254"
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The header cell texts as keys that match whatever case, Turkish letters or
// punctuation a program or a person wrote them in: "T.C. Kimlik No" and
// "tc kimlik no" both give "tckimlikno".
QString headerKey(const QString& header);

// Reads an XLSX workbook (told by its content, whatever its name) or else a
// CSV file; sheetIndex as readXlsx() takes it.
ReadResult readSpreadsheet(const QString& hostPath, int sheetIndex = -1, const Limits& limits = {});

}  // namespace zep::sheets

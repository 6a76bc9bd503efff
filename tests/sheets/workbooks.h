#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Workbooks and CSV files for the tests: written part by part (to make the
// shapes another program may write, and hostile ones), or by openpyxl.
namespace zep::test {

using Parts = QList<QPair<QString, QByteArray>>;

// A ZIP archive of the given entries, deflated; false when it cannot be written.
bool writeZip(const QString& path, const Parts& parts);

// The parts of a minimal workbook around one sheet's XML (the inside of
// <sheetData>), with shared strings and the styles' cellXfs when given.
// Further parts or replacements can be appended before writeZip().
Parts workbook(const QByteArray& sheetData, const QStringList& shared = {}, const QByteArray& cellXfs = {},
               const QByteArray& numFmts = {}, const QByteArray& workbookPr = {});

// Runs a Python script with openpyxl (/usr/bin/python3); the script gets the
// output path as sys.argv[1]. False, with the error printed, when it fails.
bool openpyxl(const QString& script, const QString& outPath);

// The data folder of the sheet tests in the source tree.
QString sheetData(const QString& name);

}  // namespace zep::test

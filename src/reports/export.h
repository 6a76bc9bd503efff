#pragma once

#include "reports/band.h"

#include <QByteArray>
#include <QString>

namespace zep::reports {

// The export filters the preview offers for every report.
enum class ExportFormat { Text, Csv, Html };

// The report's texts, line by line: the page header once, then every body
// band, then the page footer once (page numbers left out). A line is the texts
// of one band that stand at the same height, left to right.
QList<QStringList> exportLines(const Report& report);

// Plain text: the texts of a line separated by a tab.
QString toText(const Report& report);
// Comma-separated values with "," between fields, quoted where needed.
QString toCsv(const Report& report);
// A simple HTML page with one table row per line; bold texts stay bold.
QString toHtml(const Report& report);

// The file's bytes: UTF-8, and for CSV a byte-order mark in front so that
// spreadsheet programs read the Turkish letters.
QByteArray exportBytes(const Report& report, ExportFormat format);

// Writes the export, whole or not at all.
bool writeExport(const Report& report, ExportFormat format, const QString& hostPath, QString* error = nullptr);

}  // namespace zep::reports

#pragma once

#include "site/office.h"
#include "site/records.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace zep::site {

// A page of the site: the program reads the title (and, for the club list,
// the text); a person who opens the page in a browser reads the lines.
struct Page {
    int status = 200;
    QString title;
    QStringList lines;
    // Lines that are already HTML (a table of results); shown after the lines.
    QString htmlTail;
    QByteArray html() const;
};

QString htmlEscape(const QString& text);

// The club list: title today's date dd.mm.yyyy, text a first line ending in
// "FIRST", then one line per club: its number in 6 digits, "-", the region,
// one blank and the club name.
Page clubListPage(const QList<Club>& clubs, const QDate& today);

// The club key page for a club found by name and region: title club name,
// the 4-character key, one blank, "--", the region, "-KOD". No club: a title
// without "--".
Page clubKeyPage(const std::optional<Club>& club);

// The results page: a title beginning with "SONUC" when the office has
// imported an exam of the club (results given as HTML), else one that does not.
Page resultsPage(const std::optional<Club>& club, const QString& resultsHtml);

// The records page: "KODX", the 14-character stamp, the 4-character club key
// and the file's size in bytes. No file: a title without "KODX".
Page recordsPage(const std::optional<Club>& club, const std::optional<RecordsFile>& file);

// The update page: "KODX" and the size of the program file; none: no "KODX".
Page updatePage(qint64 programSize);

Page notFoundPage();
Page errorPage(int status, const QString& why);

}  // namespace zep::site

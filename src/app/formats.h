#pragma once

#include <QDate>
#include <QString>

namespace zep::app {

// The program's own formats, fixed at start-up whatever the system's regional
// settings say (changes made to them while the program runs are not taken over).
namespace formats {
inline constexpr QChar kThousandsSeparator = u',';
inline constexpr QChar kDateSeparator = u'.';
inline constexpr QChar kTimeSeparator = u':';
inline const QString kShortDate = QStringLiteral("dd.MM.yyyy");
}  // namespace formats

// Sets the formats for the run: Turkish for Qt's own widgets and dialogs, the
// dates of the program always dd.mm.yyyy.
void applyProgramFormats();

// A date in the short date format: two-digit day and month, four-digit year.
QString shortDate(const QDate& date);

// The main window's date line: "Tarih : " and the date.
QString dateLine(const QDate& today);

}  // namespace zep::app

#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace zep::dates {

// What an empty dd.mm.yyyy mask edit reads.
inline const QString kEmptyMask = QStringLiteral("  .  .    ");

// True for an empty text, the empty mask, or a mask with only blanks in it.
bool isEmpty(const QString& text);

// Reads dd.mm.yyyy (day and month may have one digit, blanks of the mask are
// ignored, the year has four digits). Nothing for an empty or invalid text.
std::optional<QDate> parse(const QString& text);

// True when the text is filled but is not a calendar date.
bool isInvalid(const QString& text);

// dd.mm.yyyy; empty for a null date.
QString format(const QDate& date);

// The text rewritten in the normal form; an empty or unreadable text is returned as it is.
QString normalize(const QString& text);

// Inclusive bounds.
bool within(const QDate& date, const QDate& lowest, const QDate& highest);

// Storage: ISO text (yyyy-mm-dd) so that ordering by the column orders by date;
// an empty date is NULL.
QVariant toStored(const QString& ddmmyyyy);
QVariant toStored(const QDate& date);
QString fromStored(const QVariant& stored);  // dd.mm.yyyy or empty
std::optional<QDate> storedDate(const QVariant& stored);

// Day numbers counted from 30.12.1899, as the age rules count them.
qint64 dayNumber(const QDate& date);
QDate fromDayNumber(qint64 days);

// The year of the date that lies (today - birth) days after 30.12.1899, minus 1900.
int ageByDayCount(const QDate& birth, const QDate& today);

}  // namespace zep::dates

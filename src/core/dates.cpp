/*
 * Converts dates between typed text (dd.MM.yyyy), stored values (ISO text) and day numbers. Text
 * passes through parse(), which format(), normalize() and toStored() build on, so they share one
 * idea of a valid date. An absent date is nullopt, a null QVariant or an empty string, depending
 * on the form.
 */
#include "core/dates.h"

#include <QStringList>

namespace zep::dates {

namespace {
// Day 0; 1 January 1900 is therefore day 2.
const QDate kEpoch(1899, 12, 30);

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
}  // namespace

bool isEmpty(const QString& text)
{
    // An input mask left blank, such as "  .  .    ", counts as empty.
    for (QChar c : text)
        if (c != u' ' && c != u'.')
            return false;
    return true;
}

std::optional<QDate> parse(const QString& text)
{
    if (isEmpty(text))
        return std::nullopt;
    const QStringList parts = text.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const QString d = parts[0].trimmed();
    const QString m = parts[1].trimmed();
    const QString y = parts[2].trimmed();
    // Signs and non-ASCII digits are refused, and the length limits keep toInt() from overflowing.
    // One-digit days and months pass, so normalize() turns "1.2.2020" into "01.02.2020".
    if (!allDigits(d) || !allDigits(m) || !allDigits(y) || d.size() > 2 || m.size() > 2 || y.size() != 4)
        return std::nullopt;
    const QDate date(y.toInt(), m.toInt(), d.toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool isInvalid(const QString& text)
{
    // Empty text is not invalid; a required date needs a check of its own.
    return !isEmpty(text) && !parse(text);
}

QString format(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString normalize(const QString& text)
{
    const auto d = parse(text);
    return d ? format(*d) : text;
}

bool within(const QDate& date, const QDate& lowest, const QDate& highest)
{
    return date >= lowest && date <= highest;
}

QVariant toStored(const QDate& date)
{
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant toStored(const QString& ddmmyyyy)
{
    const auto d = parse(ddmmyyyy);
    // Text that does not parse is stored as null, just like empty text; isInvalid() tells the two
    // apart beforehand.
    return d ? toStored(*d) : QVariant(QMetaType(QMetaType::QString));
}

std::optional<QDate> storedDate(const QVariant& stored)
{
    if (stored.isNull())
        return std::nullopt;
    if (stored.typeId() == QMetaType::QDate)
        return stored.toDate();
    const QString s = stored.toString().trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // Ten characters cut off a time part: "2026-12-21T10:30:00" is read as "2026-12-21". Text that
    // is not ISO is then tried as dd.MM.yyyy.
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        if (auto p = parse(s))
            d = *p;
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString fromStored(const QVariant& stored)
{
    const auto d = storedDate(stored);
    return d ? format(*d) : QString();
}

qint64 dayNumber(const QDate& date)
{
    return kEpoch.daysTo(date);
}

QDate fromDayNumber(qint64 days)
{
    return kEpoch.addDays(days);
}

int ageByDayCount(const QDate& birth, const QDate& today)
{
    // Reads the number of days lived as a date and takes its year. From 15 June 2000 to 16 June
    // 2020 is 7306 days, which falls on 1 January 1920 and gives 20; one day fewer gives 19.
    return fromDayNumber(birth.daysTo(today)).year() - 1900;
}

}  // namespace zep::dates

/*
 * Each function trims one cell's text and rewrites it into the form's own spelling; none keeps
 * state between calls. Text they cannot read comes back in one of two ways: the date, registry and
 * weight functions return it trimmed so that the form can judge it, while the others answer with
 * nothing, an empty string or null. Words are compared after turkishUpper, so small letters match
 * too.
 */
#include "sheets/values.h"

#include "core/dates.h"
#include "core/numbers.h"
#include "core/text.h"
#include "person/personform.h"
#include "sheets/sheet.h"

#include <QDate>
#include <QRegularExpression>

namespace zep::sheets {

QString dateField(const QString& cell)
{
    const QString t = cell.trimmed();
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[./-](\\d{1,2})[./-](\\d{4})$"));
    // A time after the date is accepted and dropped: "2021-04-03T10:30" gives 3 April 2021.
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ].*)?$"));
    QDate d;
    if (const auto m = dayFirst.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (const auto m = yearFirst.match(t); m.hasMatch())
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else
        return t;
    // An impossible day such as 31.02.2020 matches the pattern but not the calendar, so the text
    // is returned as typed.
    return d.isValid() ? dates::format(d) : t;
}

QString registryField(const QString& cell)
{
    const QString t = cell.trimmed();
    // An empty cell stays empty instead of turning into seven zeros.
    if (t.isEmpty() || t.size() >= 7)
        return t;
    for (QChar ch : t)
        if (!ch.isDigit())
            return t;
    // "1234" has four digits, so three zeros are put in front: "0001234".
    return QString(7 - t.size(), u'0') + t;
}

QString weightField(const QString& cell)
{
    QString t = cell.trimmed();
    // With a comma present, or more than one point, the point may separate thousands, so the text
    // is left alone. "72.5" becomes "72,5", but only if the number parser accepts the result.
    if (t.count(u'.') == 1 && !t.contains(u',')) {
        QString comma = t;
        comma.replace(u'.', u',');
        if (numbers::parseDecimalComma(comma))
            return comma;
    }
    return t;
}

std::optional<bool> tickValue(const QString& cell)
{
    const QString t = turkishUpper(cell.trimmed());
    if (t.isEmpty())
        return std::nullopt;
    // "E" means yes here, but "ERKEK" in sexField: the column decides which function reads the
    // cell.
    static const QStringList yes = {QStringLiteral("EVET"), QStringLiteral("E"),     QStringLiteral("X"),
                                    QStringLiteral("1"),    QStringLiteral("DOĞRU"), QStringLiteral("TRUE"),
                                    QStringLiteral("VAR")};
    static const QStringList no = {QStringLiteral("HAYIR"),  QStringLiteral("H"),     QStringLiteral("0"),
                                   QStringLiteral("YANLIŞ"), QStringLiteral("FALSE"), QStringLiteral("YOK")};
    if (yes.contains(t))
        return true;
    if (no.contains(t))
        return false;
    return std::nullopt;
}

std::optional<int> competeCount(const QString& cell)
{
    const QString t = turkishUpper(cell.trimmed());
    if (t == QLatin1String("YARIŞMAYACAK") || t == QLatin1String("0"))
        return 0;
    const auto n = numbers::parseInteger(t);
    if (n && *n >= 1 && *n <= 3)
        return int(*n);
    return std::nullopt;
}

QString sexField(const QString& cell)
{
    const QString t = turkishUpper(cell.trimmed());
    if (t == QLatin1String("BAYAN") || t == QLatin1String("KADIN") || t == QLatin1String("K"))
        return QStringLiteral("BAYAN");
    if (t == QLatin1String("ERKEK") || t == QLatin1String("E"))
        return QStringLiteral("ERKEK");
    return {};
}

QString maritalField(const QString& cell)
{
    const QString t = turkishUpper(cell.trimmed());
    if (t == QLatin1String("BEKAR") || t == QLatin1String("BEKÂR"))
        return QStringLiteral("BEKAR");
    if (t == QLatin1String("EVLİ") || headerKey(t) == QLatin1String("evli"))
        return QStringLiteral("EVLİ");
    return {};
}

// The result points into entries, so it is valid only as long as that list lives unchanged.
const person::PickEntry* matchEntry(const QList<person::PickEntry>& entries, const QString& text)
{
    const QString upper = turkishUpper(text.trimmed());
    for (const person::PickEntry& e : entries)
        if (e.name == upper)
            return &e;
    const QString key = headerKey(upper);
    // Text without a usable key would otherwise match an entry whose own key is empty.
    if (key.isEmpty())
        return nullptr;
    const person::PickEntry* found = nullptr;
    for (const person::PickEntry& e : entries) {
        if (headerKey(e.name) != key)
            continue;
        // Entries that repeat the same name are no ambiguity; the last of them is returned.
        if (found && found->name != e.name)
            return nullptr;  // two names read alike: the text does not tell which
        found = &e;
    }
    return found;
}

}  // namespace zep::sheets

/*
 * Holds what the import needs to know per sport code: the beginner's belt, the belts named in
 * messages, the required members and the translation of belt names into GIP grades. A belt lookup
 * first asks namesBelts() and then reads that code's table, so a code has to be known to both
 * before its belts are translated. Two parsers turn a grade text into a number, one strict about
 * the whole text and one reading only its start.
 */
#include "import/sport.h"

#include <QHash>
#include <QRegularExpression>

namespace zep::import {

SportSettings SportSettings::forCode(const QString& sportCode)
{
    // A code not listed below keeps empty belt texts and requires no member. The lowest belts of
    // "028" and "049" must be spelled as in their tables, where both give "10.GIP".
    SportSettings s;
    s.sportCode = sportCode;
    if (sportCode == QLatin1String("038")) {
        s.lowestBelt = QStringLiteral("10.GIP");
        s.acceptedBelts = QStringLiteral("GIP");
        s.member1Required = true;
        s.member2Required = true;
    } else if (sportCode == QLatin1String("028")) {
        s.lowestBelt = QStringLiteral("BEYAZ");
        s.acceptedBelts = QStringLiteral("BEYAZ, SARI, TURUNCU, YEŞİL, MAVİ veya KYU");
    } else if (sportCode == QLatin1String("049")) {
        s.lowestBelt = QStringLiteral("BEYAZ KUŞAK");
        s.acceptedBelts = QStringLiteral("BEYAZ, SARI, YEŞİL, MAVİ, TURUNCU veya KAHVERENGİ");
    }
    return s;
}

namespace {
const QHash<QString, QString>& table(const QString& sportCode);
}

QString beltGrade(const QString& sportCode, const QString& belt)
{
    // "SARI" becomes "9.GIP" under "028" but stays "SARI" under "038", which has no table.
    return namesBelts(sportCode) ? table(sportCode).value(belt, belt) : belt;
}

bool namesBelts(const QString& sportCode)
{
    return sportCode == QLatin1String("028") || sportCode == QLatin1String("049");
}

bool isBeltName(const QString& sportCode, const QString& belt)
{
    // The match is exact: "SARI" is no belt name under "049", whose key is "SARI KUŞAK".
    return namesBelts(sportCode) && table(sportCode).contains(belt);
}

std::optional<int> exactGradeNumber(const QString& grade)
{
    // Three digits at most, so toInt() cannot overflow.
    static const QRegularExpression exact(QStringLiteral("^(0|[1-9][0-9]{0,2})\\.GIP$"));
    const QRegularExpressionMatch m = exact.match(grade);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

namespace {
const QHash<QString, QString>& table(const QString& sportCode)
{
    // The tables are function statics, so the returned reference stays valid after the call.
    static const QHash<QString, QString> g028 = {
        {QStringLiteral("BEYAZ"), QStringLiteral("10.GIP")},  {QStringLiteral("SARI"), QStringLiteral("9.GIP")},
        {QStringLiteral("TURUNCU"), QStringLiteral("8.GIP")}, {QStringLiteral("YEŞİL"), QStringLiteral("7.GIP")},
        {QStringLiteral("MAVİ"), QStringLiteral("6.GIP")},    {QStringLiteral("3. KYU"), QStringLiteral("5.GIP")},
        {QStringLiteral("2. KYU"), QStringLiteral("4.GIP")},  {QStringLiteral("1. KYU"), QStringLiteral("3.GIP")},
    };
    // The colours rank differently from "028": orange is "8.GIP" there and "6.GIP" here, so the
    // tables cannot be merged.
    static const QHash<QString, QString> g049 = {
        {QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("10.GIP")},
        {QStringLiteral("SARI KUŞAK"), QStringLiteral("9.GIP")},
        {QStringLiteral("YEŞİL KUŞAK"), QStringLiteral("8.GIP")},
        {QStringLiteral("MAVİ KUŞAK"), QStringLiteral("7.GIP")},
        {QStringLiteral("TURUNCU KUŞAK"), QStringLiteral("6.GIP")},
        {QStringLiteral("A.KAHVERENGİ KUŞAK"), QStringLiteral("5.GIP")},
        {QStringLiteral("K.KAHVERENGİ KUŞAK"), QStringLiteral("4.GIP")},
    };
    static const QHash<QString, QString> none;
    if (sportCode == QLatin1String("028"))
        return g028;
    if (sportCode == QLatin1String("049"))
        return g049;
    return none;
}
}  // namespace

std::optional<int> gradeNumber(const QString& grade)
{
    // isDigit() also accepts digits of other scripts, for which subtracting '0' below would give a
    // wrong number.
    if (grade.isEmpty() || !grade.at(0).isDigit() || grade.at(0).unicode() > 127)
        return std::nullopt;
    int n = grade.at(0).unicode() - '0';
    // "20.GIP" gives 2 and then 20; in "7.GIP" the second character is a dot, so 7 stays.
    if (grade.size() > 1 && grade.at(1) == u'0')
        n *= 10;
    return n;
}

}  // namespace zep::import

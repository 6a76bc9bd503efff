#include "import/sport.h"

#include <QHash>

namespace zep::import {

SportSettings SportSettings::forCode(const QString& sportCode)
{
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

QString beltGrade(const QString& sportCode, const QString& belt)
{
    static const QHash<QString, QString> g028 = {
        {QStringLiteral("BEYAZ"), QStringLiteral("10.GIP")},  {QStringLiteral("SARI"), QStringLiteral("9.GIP")},
        {QStringLiteral("TURUNCU"), QStringLiteral("8.GIP")}, {QStringLiteral("YEŞİL"), QStringLiteral("7.GIP")},
        {QStringLiteral("MAVİ"), QStringLiteral("6.GIP")},    {QStringLiteral("3. KYU"), QStringLiteral("5.GIP")},
        {QStringLiteral("2. KYU"), QStringLiteral("4.GIP")},  {QStringLiteral("1. KYU"), QStringLiteral("3.GIP")},
    };
    static const QHash<QString, QString> g049 = {
        {QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("10.GIP")},
        {QStringLiteral("SARI KUŞAK"), QStringLiteral("9.GIP")},
        {QStringLiteral("YEŞİL KUŞAK"), QStringLiteral("8.GIP")},
        {QStringLiteral("MAVİ KUŞAK"), QStringLiteral("7.GIP")},
        {QStringLiteral("TURUNCU KUŞAK"), QStringLiteral("6.GIP")},
        {QStringLiteral("A.KAHVERENGİ KUŞAK"), QStringLiteral("5.GIP")},
        {QStringLiteral("K.KAHVERENGİ KUŞAK"), QStringLiteral("4.GIP")},
    };
    if (sportCode == QLatin1String("028"))
        return g028.value(belt, belt);
    if (sportCode == QLatin1String("049"))
        return g049.value(belt, belt);
    return belt;
}

std::optional<int> gradeNumber(const QString& grade)
{
    if (grade.isEmpty() || !grade.at(0).isDigit() || grade.at(0).unicode() > 127)
        return std::nullopt;
    int n = grade.at(0).unicode() - '0';
    if (grade.size() > 1 && grade.at(1) == u'0')
        n *= 10;
    return n;
}

}  // namespace zep::import

#pragma once

#include <QString>
#include <optional>

namespace zep::import {

// What the import of a sport code works with, fixed at the start of each run.
struct SportSettings {
    QString sportCode;
    QString lowestBelt;     // the belt a beginner is registered with
    QString acceptedBelts;  // the old belts the messages name
    bool member1Required = false;
    bool member2Required = false;

    static SportSettings forCode(const QString& sportCode);
    bool memberRequired(int n) const { return (n == 1 && member1Required) || (n == 2 && member2Required); }
};

// The belt as a grade ("SARI KUŞAK" -> "9.GIP" under "049"); a belt the
// sport code's table does not name is returned as it is.
QString beltGrade(const QString& sportCode, const QString& belt);

// Whether the sport code names its belts ("028", "049"): then only the names
// of its table are belts, and a grade text sent in their place is not one.
bool namesBelts(const QString& sportCode);
bool isBeltName(const QString& sportCode, const QString& belt);

// The number of a grade written exactly as number, ".", "GIP" ("7.GIP",
// "20.GIP"); nothing for any other text ("9X.GIP", "07.GIP", "1; DROP GIP").
std::optional<int> exactGradeNumber(const QString& grade);

// The grade number of a grade text: its first character, with a "0" after it
// when the second is one ("10.GIP" -> 10, "7.GIP" -> 7). Nothing when the
// first character is not a digit.
std::optional<int> gradeNumber(const QString& grade);

}  // namespace zep::import

#pragma once

#include <QString>

namespace zep::person::details {

// A visa year as the federation writes it: four digits ("2024") or a season of
// two years joined by a hyphen ("2011-2012"). The grade dialog and the 052
// career grids share this reading.
bool visaYearValid(const QString& text);

}  // namespace zep::person::details

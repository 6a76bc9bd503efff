#pragma once

#include <QString>
#include <optional>

namespace zep::numbers {

// A decimal number written with a comma as decimal separator ("72,5"); blanks
// around it are ignored. A point is not accepted.
std::optional<double> parseDecimalComma(const QString& text);

// The number written with a comma ("72,5"; whole numbers without a comma),
// in digits only, so that parseDecimalComma() reads back the same number.
// Empty for infinities and NaN.
QString formatDecimalComma(double value);

// A whole number, optionally signed, blanks around it ignored (as the entry
// checks read "readable as an integer").
std::optional<qint64> parseInteger(const QString& text);

// The number padded on the left with zeros to width characters; longer numbers
// are not cut.
QString zeroPadded(qint64 value, int width);

}  // namespace zep::numbers

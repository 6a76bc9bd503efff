#pragma once

#include <QString>

namespace zep::person {

// True when the text is a well-formed national identity number: eleven digits
// (callers test the length first), the first not 0, and the two check digits
// of the published checksum. The tenth digit is the non-negative remainder of
// 7 * (d1+d3+d5+d7+d9) - (d2+d4+d6+d8) modulo 10, so 19090909018 is accepted.
bool TCKimlikDogrula(const QString& number);

}  // namespace zep::person

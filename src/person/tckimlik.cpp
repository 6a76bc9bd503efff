/*
 * Tests the characters before any arithmetic, then recomputes both check digits from the first
 * nine digits and compares them; it keeps no state.
 */
#include "person/tckimlik.h"

namespace zep::person {

bool TCKimlikDogrula(const QString& number)
{
    if (number.size() < 11)
        return false;
    int d[11];
    for (int i = 0; i < 11; ++i) {
        const QChar ch = number.at(i);
        if (ch < u'0' || ch > u'9')
            return false;
        d[i] = ch.unicode() - u'0';
    }
    for (int i = 11; i < number.size(); ++i)
        if (number.at(i) < u'0' || number.at(i) > u'9')
            return false;
    const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
    const int even = d[1] + d[3] + d[5] + d[7];
    // A negative difference takes the non-negative remainder (-29 gives 1),
    // as the published rule does.
    const int c10 = ((7 * odd - even) % 10 + 10) % 10;
    // The sum includes the computed tenth digit: for 19090909018 it is 1 + 37 = 38, so the last
    // digit must be 8.
    int sum = c10;
    for (int i = 0; i < 9; ++i)
        sum += d[i];
    const int c11 = sum % 10;
    return d[0] != 0 && d[9] == c10 && d[10] == c11;
}

}  // namespace zep::person

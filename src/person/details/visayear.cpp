#include "person/details/visayear.h"

#include "core/numbers.h"

namespace zep::person::details {

bool visaYearValid(const QString& text)
{
    if (text.size() == 4)
        return numbers::parseInteger(text).has_value();
    if (text.size() == 9) {
        // The second half carries the hyphen as a sign, so "2011-2012" reads as
        // 2011 and -2012; a slash or any other joint does not read.
        return numbers::parseInteger(text.left(4)).has_value() && numbers::parseInteger(text.mid(4)).has_value();
    }
    return false;
}

}  // namespace zep::person::details

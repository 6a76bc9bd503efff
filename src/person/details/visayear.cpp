#include "person/details/visayear.h"

#include "core/numbers.h"

namespace zep::person::details {

namespace {

// Read as it stands: a blank before or after makes it no number.
bool exactInteger(const QString& text)
{
    return text == text.trimmed() && numbers::parseInteger(text).has_value();
}

}  // namespace

bool visaYearValid(const QString& text)
{
    if (text.size() == 4)
        return exactInteger(text);
    if (text.size() == 9) {
        // The second half carries the hyphen as a sign, so "2011-2012" reads as
        // 2011 and -2012; a blank between the two years is a joint too. A
        // slash, or a blank anywhere else, does not read.
        QString second = text.mid(4);
        if (second.startsWith(u' '))
            second = second.mid(1);
        return exactInteger(text.left(4)) && exactInteger(second);
    }
    return false;
}

}  // namespace zep::person::details

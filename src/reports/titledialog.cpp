/*
 * Lets typed characters through, upper-cased by Turkish rules for the general list.
 */
#include "reports/titledialog.h"

#include "core/text.h"

namespace zep::reports {

QChar TitleEntry::filterKey(QChar typed) const
{
    return upperCase() ? turkishUpperKey(typed) : typed;
}

}  // namespace zep::reports

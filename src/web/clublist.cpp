/*
 * Splits the club list page into lines and answers lookups by fixed column positions, scanning
 * from the second line because the first is the header. setFromPage replaces lines and date
 * together.
 */
#include "web/clublist.h"

#include "core/dates.h"

#include <QRegularExpression>

namespace zep::web {

void ClubList::setFromPage(const QString& pageText, const QString& pageTitle)
{
    // The two-character break comes first, or a Windows line end would give an extra empty line.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\n|\\r"));
    lines_ = pageText.split(breaks);
    if (lines_.isEmpty())
        lines_.append(QString());
    date_ = dateFromTitle(pageTitle);
}

QString ClubList::dateFromTitle(const QString& title)
{
    if (title.size() < 10)
        return {};
    // The characters between the parts are ignored: 05/03/2024 becomes 05.03.2024.
    const QString d = title.mid(0, 2) + u'.' + title.mid(3, 2) + u'.' + title.mid(6, 4);
    if (dates::parse(d).has_value())
        return d;
    return {};
}

NameCheck ClubList::check(const QString& clubName, const QString& region) const
{
    NameCheck r;
    if (!arrived())
        return r;
    r.listArrived = true;
    const QString wanted = region + u' ' + clubName;
    for (qsizetype i = 1; i < lines_.size(); ++i) {
        // Skips six digits and the separator.
        if (lines_[i].mid(7) == wanted) {
            r.matches = true;
            return r;
        }
    }
    r.noticeText = clubName.isEmpty() ? kNoticeNameEmpty : kNoticeNameMismatch;
    return r;
}

std::optional<QString> ClubList::nameOfNumber(const QString& number, const QString& region) const
{
    if (number.size() > 6)
        return std::nullopt;
    // 12 becomes 000012, as the list writes it.
    const QString padded = number.rightJustified(6, u'0');
    std::optional<QString> found;
    for (qsizetype i = 1; i < lines_.size(); ++i) {
        const QString& line = lines_[i];
        if (line.left(6) == padded && line.mid(7).startsWith(region))
            found = line.mid(8 + region.size());
    }
    return found;
}

}  // namespace zep::web

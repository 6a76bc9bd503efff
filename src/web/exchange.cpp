/*
 * Keeps the club-name notice and the exam button in step with the club list: an arriving page
 * replaces the list, then the check runs and its outcome is stored and signalled.
 */
#include "web/exchange.h"

#include "web/pageview.h"

namespace zep::web {

NameCheck Exchange::checkClubName(const QString& clubName, const QString& region)
{
    const NameCheck r = clubList_.check(clubName, region);
    if (!r.listArrived)
        return r;
    // Stored before the signals go out, so slots that read the getters see the new state.
    noticeShown_ = !r.matches;
    noticeText_ = r.noticeText;
    examEnabled_ = r.matches;
    emit noticeChanged(noticeShown_, noticeText_);
    emit examButtonChanged(examEnabled_);
    return r;
}

void Exchange::clubListPageArrived(const QString& pageText, const QString& pageTitle)
{
    clubList_.setFromPage(pageText, pageTitle);
    checkClubName(clubName, region);
}

void Exchange::clubListPageArrived(const PageView& view)
{
    clubListPageArrived(view.text(), view.title());
}

}  // namespace zep::web

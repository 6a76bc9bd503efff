#pragma once

#include <QString>

namespace zep {
struct Context;
}

namespace zep::web {

class Exchange;
class PageView;
class Surface;

// The club key page's answer: club name, the 4-character federation club key,
// one unused character, "--", the region and four unused characters.
struct ClubKeyTitle {
    QString clubName;
    QString clubKey;
    QString region;
};

// Nothing when the title holds no "--" or is too short around it for the layout.
struct ClubKeyTitleRead {
    bool ok = false;
    ClubKeyTitle value;
};
ClubKeyTitleRead readClubKeyTitle(const QString& title);

// The addresses of the two pages of the results view: the values are those
// of the main window, the club name in double quotes as the site expects.
QString clubKeyAddress(const QString& site, const QString& clubName, const QString& region);
QString resultsAddress(const QString& site, const QString& clubName, const QString& clubKey, const QString& region);

// The results view's exchange: the results request and the handler of the
// pages arriving in the results view.
class ResultsExchange {
public:
    ResultsExchange(Context& context, Exchange& exchange, Surface& surface, PageView& view);

    // The results page once the federation club key is known, else the club key page.
    void request();

    // A page has arrived in the results view with this title.
    void pageArrived(const QString& title);

private:
    bool storeClubKey(const QString& key);

    Context& ctx_;
    Exchange& ex_;
    Surface& surface_;
    PageView& view_;
};

}  // namespace zep::web

/*
 * Works through the titles of the pages arriving in the results view. request() asks for the club
 * key page while the shared Exchange holds no federation club key, and for the results page once
 * it does. The key page's title carries the key: pageArrived() checks it, writes it to the club
 * database, keeps it in the Exchange and calls request() again. The flag resultsBusy turns titles
 * away while it is set.
 */
#include "web/results.h"

#include "core/context.h"
#include "data/db.h"
#include "web/exchange.h"
#include "web/pageview.h"
#include "web/site.h"
#include "web/surface.h"

#include <QFileInfo>

namespace zep::web {

ClubKeyTitleRead readClubKeyTitle(const QString& title)
{
    ClubKeyTitleRead r;
    const qsizetype p = title.indexOf(QLatin1String("--"));  // 0-based: position p + 1
    // The key takes the four characters that end two before "--"; the region
    // ends four characters before the end of the title.
    if (p < 5 || title.size() - p - 6 < 0)
        return r;
    // With "ABC1234x--06wxyz", p is 8 and the size 16: the name is left(3) = "ABC", the key mid(3,
    // 4) = "1234" and the region mid(10, 2) = "06". An empty name or region still counts as a
    // valid read.
    r.ok = true;
    r.value.clubName = title.left(p - 5);
    r.value.clubKey = title.mid(p - 5, 4);
    r.value.region = title.mid(p + 2, title.size() - p - 6);
    return r;
}

QString clubKeyAddress(const QString& site, const QString& clubName, const QString& region)
{
    return pageAddress(site, pages::kClubKey,
                       {{QStringLiteral("KlAd"), u'"' + clubName + u'"'}, {QStringLiteral("BolgeAd"), region}});
}

QString resultsAddress(const QString& site, const QString& clubName, const QString& clubKey, const QString& region)
{
    return pageAddress(site, pages::kResults,
                       {{QStringLiteral("KlAd"), u'"' + clubName + u'"'},
                        {QStringLiteral("DurumKey"), clubKey},
                        {QStringLiteral("BolgeAd"), region}});
}

ResultsExchange::ResultsExchange(Context& context, Exchange& exchange, Surface& surface, PageView& view)
    : ctx_(context), ex_(exchange), surface_(surface), view_(view)
{}

void ResultsExchange::request()
{
    const QString site = ctx_.federationSite();
    if (!ex_.federationClubKey.isEmpty())
        view_.navigate(resultsAddress(site, ex_.clubName, ex_.federationClubKey, ex_.region), kExchangeFlags);
    else
        view_.navigate(clubKeyAddress(site, ex_.clubName, ex_.region), kExchangeFlags);
}

void ResultsExchange::pageArrived(const QString& title)
{
    if (ex_.resultsBusy)
        return;
    // Set before the title is looked at, so a title that fails a check below leaves it set too; in
    // this class only a stored key clears it.
    ex_.resultsBusy = true;
    if (title.size() < 5)
        return;
    if (title.startsWith(QLatin1String("SONUC"))) {
        surface_.bringResultsForward();
        return;
    }
    if (!ex_.federationClubKey.isEmpty() || !title.contains(QLatin1String("--")))
        return;
    const ClubKeyTitleRead t = readClubKeyTitle(title);
    // The title must repeat the club name and region exactly, letter case included, or another
    // club's key would be stored for this one.
    if (!t.ok || t.value.clubName != ex_.clubName || t.value.region != ex_.region)
        return;
    if (!storeClubKey(t.value.clubKey))
        return;
    // The order matters: request() chooses its page by this key, and the flag must be down for the
    // results title to be handled. The key also ends the cycle, as a second key title now returns
    // early.
    ex_.federationClubKey = t.value.clubKey;
    ex_.resultsBusy = false;
    request();
}

bool ResultsExchange::storeClubKey(const QString& key)
{
    const QString file = ctx_.host(fixed::kClubDatabase);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    try {
        // A private connection for this one write: the shared one is the login's.
        auto c = db::Connection::open(file, db::OpenMode::ReadWrite);
        c->exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E3 = ? WHERE Durum_Key = 1"), {key});
        return true;
    } catch (const db::DbError&) {
        // The exchange is silent; the key is asked for again at the next start.
        return false;
    }
}

}  // namespace zep::web

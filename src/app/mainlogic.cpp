#include "app/mainlogic.h"

#include "app/formats.h"
#include "app/programfile.h"
#include "core/context.h"
#include "data/clubs.h"
#include "data/db.h"
#include "web/clubwebname.h"
#include "web/site.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace zep::app {

MainLogic::MainLogic(Context& context, QObject* parent)
    : QObject(parent),
      ctx_(context),
      recordsExchange_(context, exchange_, surface_),
      resultsExchange_(context, exchange_, surface_, results_),
      updateExchange_(context, exchange_, surface_)
{
    handlers.update = [this](web::PageView& v) { updateExchange_.pageArrived(v.title()); };
    handlers.records = [this](web::PageView& v) { recordsExchange_.pageArrived(v.title()); };
    handlers.results = [this](web::PageView& v) { resultsExchange_.pageArrived(v.title()); };
    requestResults = [this] { resultsExchange_.request(); };
    // A merge has just given the club its federation key: the results page
    // asked for now is a request of its own, answered even when the club key
    // page's answer took the results view before.
    recordsExchange_.requestResults = [this] {
        exchange_.resultsBusy = false;
        if (requestResults)
            requestResults();
    };
    connect(&clubList_, &web::PageView::pageComplete, this, [this] { exchange_.clubListPageArrived(clubList_); });
    connect(&update_, &web::PageView::pageComplete, this, [this] { pageArrived(update_); });
    connect(&records_, &web::PageView::pageComplete, this, [this] { pageArrived(records_); });
    connect(&results_, &web::PageView::pageComplete, this, [this] {
        if (handlers.results)
            handlers.results(results_);
    });
}

QString MainLogic::address(const QString& path, const web::Query& query) const
{
    return web::pageAddress(ctx_.federationSite(), path, query);
}

bool MainLogic::creationStep(const QString& runningBinary)
{
    exchange_.wrongFolder = !runsFromProgramFile(runningBinary, ctx_.volumes);
    if (exchange_.wrongFolder)
        return false;
    holding_ = true;
    update_.navigate(address(web::pages::kUpdate), web::kExchangeFlags);
    clubList_.navigate(address(web::pages::kClubList), web::kExchangeFlags);
    exchange_.newClub = false;
    exchange_.updateRunning = false;
    exchange_.recordsMergeStarted = false;
    exchange_.resultsBusy = false;
    if (!clubValues_.valid())
        clubValues_ = std::async(std::launch::async, &ClubValues::read, ctx_.host(fixed::kClubDatabase));
    return true;
}

MainLogic::ClubValues MainLogic::ClubValues::read(const QString& hostPath)
{
    ClubValues v;
    if (hostPath.isEmpty() || !QFileInfo(hostPath).isFile())
        return v;
    v.fileThere = true;
    try {
        // A private connection for this step only: the shared one belongs to the login.
        auto c = db::Connection::open(hostPath, db::OpenMode::ReadOnly);
        if (const auto link = db::federationLink(*c, QStringLiteral("Durum, E2, E3, E4"))) {
            v.officeName = db::text(*link, QStringLiteral("Durum"));
            v.recordsStamp = db::text(*link, QStringLiteral("E4"));
            v.federationClubKey = db::text(*link, QStringLiteral("E3"));
            v.accessCode = db::text(*link, QStringLiteral("E2"));
            v.linkRead = true;
        }
        if (const auto club = db::clubIdentity(*c, QStringLiteral("Durum, E1"))) {
            v.region = db::text(*club, QStringLiteral("E1"));
            v.clubName = db::text(*club, QStringLiteral("Durum"));
            v.clubRead = true;
        }
    } catch (const db::DbError&) {
        // The exchanges are silent: an unreadable file is the login's to report.
        return v;
    }
    v.complete = true;
    return v;
}

void MainLogic::readClubValues()
{
    // Read on another thread since the creation step; read now when it did not run.
    const ClubValues v = clubValues_.valid() ? clubValues_.get() : ClubValues::read(ctx_.host(fixed::kClubDatabase));
    if (!v.fileThere)
        return;
    if (v.linkRead) {
        exchange_.recordsStamp = v.recordsStamp;
        exchange_.federationClubKey = v.federationClubKey;
        exchange_.accessCode = v.accessCode;
        officeName_ = v.officeName;
    }
    if (v.clubRead) {
        exchange_.region = v.region;
        exchange_.clubName = v.clubName;
        if (!exchange_.clubName.isEmpty())
            records_.navigate(address(web::pages::records(
                                  web::clubWebName(exchange_.clubName, exchange_.region, exchange_.accessCode))),
                              web::kExchangeFlags);
    }
    if (!v.complete)
        return;
    if (requestResults)
        requestResults();
}

QString MainLogic::identityLine() const
{
    if (ctx_.installSettings.flag(QStringLiteral("role/federationOffice"))) {
        const QString office = QStringLiteral("Federasyon Bürosu");
        return officeName_.isEmpty() ? office : office + QStringLiteral(" : ") + officeName_;
    }
    if (exchange_.clubName.isEmpty())
        return {};
    return QStringLiteral("Kulüp : ") + exchange_.clubName + QStringLiteral("  —  ") + exchange_.region;
}

void MainLogic::pageArrived(web::PageView& view)
{
    if (!holding_) {
        handOn(view);
        return;
    }
    // The handler reads the view when it runs: a page that came twice waits once.
    if (std::find(held_.begin(), held_.end(), &view) == held_.end())
        held_.push_back(&view);
}

void MainLogic::handOn(web::PageView& view)
{
    const auto& handler = &view == &update_ ? handlers.update : handlers.records;
    if (handler)
        handler(view);
}

void MainLogic::loginWindowReady()
{
    if (!holding_)
        return;
    holding_ = false;
    // A handler waits in its boxes with the event loop running; what arrives
    // meanwhile goes straight on, and the marks it sets keep the next one
    // from starting a second exchange.
    const std::vector<web::PageView*> held = std::exchange(held_, {});
    for (web::PageView* view : held)
        handOn(*view);
}

void MainLogic::beforeLogin()
{
    exchange_.federationClubKey.clear();
    readClubValues();
    exchange_.checkClubName(exchange_.clubName, exchange_.region);
    if (applyEditionCaptions)
        applyEditionCaptions(EditionCaptions::of(ctx_.edition));
}

QString MainLogic::afterLogin()
{
    exchange_.sportName = ctx_.edition.sportName;
    exchange_.sportCode = ctx_.edition.sportCode;
    return dateLine(ctx_.clock.today());
}

}  // namespace zep::app

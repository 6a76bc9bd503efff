#pragma once

#include "app/editioncaptions.h"
#include "web/exchange.h"
#include "web/pageview.h"
#include "web/records.h"
#include "web/results.h"
#include "web/site.h"
#include "web/surface.h"
#include "web/update.h"

#include <QObject>
#include <functional>
#include <future>
#include <vector>

namespace zep {
struct Context;
}

namespace zep::app {

// The main window's logic: its start-up steps and its exchanges with the
// federation site. It holds the four exchange browsers (update page, records
// page, club list page, results view) and hands each arriving page to its
// handler: the club list here, the update, records and results pages to the
// exchanges of the web subsystem, which reach the screen through the surface
// the main window sets.
class MainLogic : public QObject {
    Q_OBJECT
public:
    explicit MainLogic(Context& context, QObject* parent = nullptr);

    web::Exchange& exchange() { return exchange_; }
    web::PageView& updatePage() { return update_; }
    web::PageView& recordsPage() { return records_; }
    web::PageView& clubListPage() { return clubList_; }
    web::PageView& resultsView() { return results_; }

    // Where the exchanges show what they do (the main window); none: nothing is shown.
    void setSurface(web::Surface* surface) { surface_.target = surface; }

    // What each page's arrival runs. Empty handlers leave the page unread.
    struct PageHandlers {
        std::function<void(web::PageView&)> update;   // program update
        std::function<void(web::PageView&)> records;  // federation records merge
        std::function<void(web::PageView&)> results;  // exam results and club key
    } handlers;

    // The results request (results page, or the club key page while the
    // federation club key is unknown).
    std::function<void()> requestResults;

    // Writes the edition's captions into the other subsystems' windows; set by
    // the program once those windows exist.
    std::function<void(const EditionCaptions&)> applyEditionCaptions;

    // Creation step: the wrong-folder check against the installed program
    // file, then the update and club list page requests and the marks cleared.
    // Returns false in the wrong folder (nothing is requested then). The show
    // step's reads start here, on another thread, while the other windows are
    // created (see ClubValues). From here on the update and records pages are
    // held until loginWindowReady().
    bool creationStep(const QString& runningBinary);

    // The login window is on the screen and has opened the database. The
    // update and records pages ask the person at the screen to press OK and
    // then write to the program folder and the club database: one that came
    // before would put its box under the modal login, where nobody can press
    // it, and would merge into a file the login has not yet checked. So they
    // are held from the creation step until now and handed to their handlers
    // here, in the order they came; later ones go on at once, their boxes
    // over the login window.
    void loginWindowReady();
    bool holdsPages() const { return holding_; }

    // Show step before the login: the federation link row and the club
    // identity record read over a private connection, the records page and the
    // results request, the club-name check, the edition captions.
    void beforeLogin();

    // What the show step reads of the club database, over a private
    // connection of its own; read() may run on any thread. Each part is kept
    // only when read: a read that failed half-way keeps what came before it
    // and leaves the results request out, as the show step would.
    struct ClubValues {
        bool fileThere = false;
        bool linkRead = false;
        QString recordsStamp, federationClubKey, accessCode;
        QString officeName;  // the link row's name: what an office installation is known by
        bool clubRead = false;
        QString region, clubName;
        bool complete = false;
        static ClubValues read(const QString& hostPath);
    };

    // Show step after the login: the sport values. Returns the date line.
    QString afterLogin();

    // The main window's identity line: the club and its region; at the
    // federation office the office itself, since the clubs of its registry
    // are all the office's and the first of them is no more its own than any.
    QString identityLine() const;

    // A page address of the edition's federation site.
    QString address(const QString& path, const web::Query& query = {}) const;

private:
    void readClubValues();
    void pageArrived(web::PageView& view);
    void handOn(web::PageView& view);

    Context& ctx_;
    web::Exchange exchange_;
    web::PageView update_;
    web::PageView records_;
    web::PageView clubList_;
    web::PageView results_;
    web::SurfaceRelay surface_;
    web::RecordsExchange recordsExchange_;
    web::ResultsExchange resultsExchange_;
    web::UpdateExchange updateExchange_;
    // The show step's reads, started by the creation step.
    std::future<ClubValues> clubValues_;
    QString officeName_;
    bool holding_ = false;
    std::vector<web::PageView*> held_;
};

}  // namespace zep::app

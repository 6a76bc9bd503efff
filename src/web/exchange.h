#pragma once

#include "web/clublist.h"
#include "web/download.h"

#include <QObject>
#include <QString>

namespace zep::web {

class PageView;

// What the main window holds for its exchanges with the federation site for
// the whole run: the marks that keep the page handlers from running twice,
// the values read at start-up, the club list and the club name notice. The
// page handlers of the records, update and results pages work on it too.
class Exchange : public QObject {
    Q_OBJECT
public:
    explicit Exchange(QObject* parent = nullptr) : QObject(parent) {}

    // Marks.
    bool wrongFolder = false;
    bool newClub = false;
    bool updateRunning = false;
    bool recordsMergeStarted = false;
    bool resultsBusy = false;

    // Values read at the show step (federation link row and club identity record).
    QString recordsStamp;       // E4 of the link row
    QString federationClubKey;  // E3 of the link row
    QString accessCode;         // E2 of the link row
    QString clubName;           // Durum of the club identity record
    QString region;             // E1 of the club identity record
    QString sportName;          // empty until the login has closed
    QString sportCode;

    // The pauses and bounds of the downloads (tests make them short).
    struct Timing {
        int settleMs = 1000;           // the pause after a download
        int stallMs = 30 * 1000;       // a transfer that sends nothing for this long fails
        int totalMs = 15 * 60 * 1000;  // no download takes longer
    } timing;

    // The program's bounds on the files the site sends, whatever it announces
    // (tests make them small).
    struct Caps {
        qint64 recordsFile = kRecordsFileCap;
        qint64 programFile = kProgramFileCap;
    } caps;

    ClubList& clubList() { return clubList_; }
    const ClubList& clubList() const { return clubList_; }
    QString clubListDate() const { return clubList_.date(); }

    // The club-name check: with the club list arrived, shows the notice (and
    // disables the person list's exam button) when no line gives this region
    // and club name, hides it (and enables the button) when one does. Before
    // the list has arrived nothing changes. Returns what it found.
    NameCheck checkClubName(const QString& clubName, const QString& region);

    bool noticeShown() const { return noticeShown_; }
    QString noticeText() const { return noticeText_; }
    bool examButtonEnabled() const { return examEnabled_; }

    // The club list page has arrived: the list and its date are replaced and
    // the check runs with the main window's club name and region.
    void clubListPageArrived(const QString& pageText, const QString& pageTitle);
    void clubListPageArrived(const PageView& view);

signals:
    void noticeChanged(bool shown, const QString& text);
    void examButtonChanged(bool enabled);

private:
    ClubList clubList_;
    bool noticeShown_ = false;
    QString noticeText_;
    bool examEnabled_ = true;
};

}  // namespace zep::web

#pragma once

#include <QString>

namespace zep::web {

// The program's own bounds on what the site may send. A size the site
// announces (in a page title or a Content-Length) can only lower them: the
// callers download min(announced, cap) and refuse an announcement above the
// cap before anything is asked for.
inline constexpr qint64 kRecordsFileCap = 32 * 1024 * 1024;  // a club's persons, no pictures
inline constexpr qint64 kProgramFileCap = 256 * 1024 * 1024;
// (A page's bound is the page view's: PageView::Limits.)

// Bounds of one download. The site can neither fill the disk nor hold the
// program: the body is capped, a transfer that stops sending is dropped and
// the whole download has a deadline.
struct DownloadLimits {
    qint64 maxBytes = 0;           // a longer answer is cut off (never more is read) and fails
    int stallMs = 30 * 1000;       // no byte for this long: failed
    int totalMs = 15 * 60 * 1000;  // the whole transfer
};

struct DownloadResult {
    bool ok = false;
    qint64 bytes = 0;      // bytes written (of a failed download: before it was cut off and removed)
    int status = 0;        // HTTP status, 0 when no answer came
    bool overCap = false;  // the answer was longer than the bound (announced or sent)
    QString error;         // why it failed, for the log
};

// Download to file: the answer to a GET of the address is written under a
// temporary name beside the destination and renamed to it only when it is
// whole, so the destination is either the complete answer or untouched (a
// program killed halfway leaves no half file under that name). A connection
// that cannot be opened, an HTTP error status, a body over the cap, a stall or
// a deadline is a failure. A Content-Length over the cap ends the transfer
// before the body is read; one under it is not believed either. The event loop keeps running meanwhile, so windows
// paint and take input; the caller's marks keep page handlers from starting
// twice. The request names the program by its file name and goes through the
// application's proxy settings.
DownloadResult downloadToFile(const QString& address, const QString& hostDestination, const DownloadLimits& limits);

// Waits while the event loop runs (the pauses of the exchanges).
void pause(int ms);

}  // namespace zep::web

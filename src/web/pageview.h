#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace zep::web {

// Navigation flags as the callers pass them: 14 for the exchange requests (no
// history entry, no read from and no write to the page cache), 30 for the
// upload (the same plus address search).
enum NavigationFlag : int {
    NoHistory = 0x02,
    NoReadFromCache = 0x04,
    NoWriteToCache = 0x08,
    AllowAutoSearch = 0x10,
};
inline constexpr int kExchangeFlags = NoHistory | NoReadFromCache | NoWriteToCache;  // 14
inline constexpr int kUploadFlags = kExchangeFlags | AllowAutoSearch;                // 30

// One page at a time fetched from a web site: what the program reads of a
// federation page is its title and its text. A navigation returns at once; the
// page arrives later through the event loop (also while a modal window or a
// message box runs its own loop) and raises pageComplete, then
// navigationComplete. A new navigation replaces the page being loaded.
class PageView : public QObject {
    Q_OBJECT
public:
    enum ReadyState { Uninitialized = 0, Loading = 1, Interactive = 3, Complete = 4 };

    // The program's bounds on a page: the site can neither fill the memory
    // nor hold a navigation open. A page longer than maxBytes is cut off and
    // dropped (its Content-Length is not believed, only a larger one taken as
    // a refusal at once); no byte for stallMs, or no answer within totalMs
    // (counted for a POST from when its data has gone out), ends the
    // navigation without a page.
    struct Limits {
        qint64 maxBytes = 1024 * 1024;
        int stallMs = 30 * 1000;
        int totalMs = 2 * 60 * 1000;
    };

    explicit PageView(QObject* parent = nullptr);
    ~PageView() override;

    // For the next navigations: a navigation keeps the limits it began with.
    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }

    // Starts loading. POST data makes the request a POST; extraHeaders holds
    // header lines "Name: value" each ended by CRLF. "about:blank" empties the
    // view at once (its events still come through the event loop).
    void navigate(const QString& address, int flags = kExchangeFlags, const QByteArray& postData = {},
                  const QByteArray& extraHeaders = {});

    QString title() const { return title_; }
    // The text of the page with the page's own line breaks: tags removed,
    // entities decoded, <br> read as a line break.
    QString text() const { return text_; }
    QString html() const { return html_; }
    QUrl address() const { return address_; }
    int readyState() const { return ready_; }
    bool loaded() const { return ready_ >= Interactive; }
    // The HTTP status of the last page, 0 when none arrived.
    int status() const { return status_; }
    // The network's error text of the last navigation, empty when it succeeded.
    QString errorText() const { return error_; }
    // Whether the POST data of the last navigation went out whole: from then
    // on the site may have taken it, whatever comes back.
    bool postDataSent() const { return postSent_; }

    // Parsing of a page, apart from the transport (used by tests and by callers
    // that read a page they fetched otherwise).
    static QString titleOf(const QString& html);
    static QString textOf(const QString& html);
    // The bytes of a page as text: the charset of the header or of the page's
    // meta tag; UTF-8 when valid; else Windows-1254, the federation's own.
    static QString decode(const QByteArray& body, const QByteArray& contentType);

signals:
    // A page has arrived (any HTTP answer with a page; not on a network failure).
    void pageComplete();
    // The navigation has ended, ok false when no page arrived.
    void navigationComplete(bool ok);

private:
    void finished(QNetworkReply* reply);
    void received(QNetworkReply* reply);
    // Moves what has arrived into body_; false when that passes the bound.
    bool take(QNetworkReply* reply);
    // Ends the navigation being loaded without a page, for this reason.
    void refuse(QNetworkReply* reply, const QString& why);
    void clear();

    QNetworkAccessManager* net_;
    QPointer<QNetworkReply> reply_;
    QUrl address_;
    QString title_;
    QString text_;
    QString html_;
    QString error_;
    QByteArray body_;  // what has arrived of the page being loaded
    QString refusal_;  // why the page being loaded was dropped
    QTimer stall_;
    QTimer deadline_;
    Limits limits_;
    Limits active_;  // of the navigation being loaded
    bool postSent_ = false;
    int status_ = 0;
    int ready_ = Uninitialized;
    quint64 generation_ = 0;
};

namespace texts {
// Why a navigation ended without a page (errorText).
inline const QString kPageTooLong = QStringLiteral("Sayfa %1 bayttan uzun; okunmadı.");
inline const QString kPageStalled = QStringLiteral("Site %1 saniye boyunca yanıt vermedi.");
inline const QString kPageTooSlow = QStringLiteral("Sayfa %1 saniye içinde gelmedi.");
}  // namespace texts

}  // namespace zep::web

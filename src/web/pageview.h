#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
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

    explicit PageView(QObject* parent = nullptr);
    ~PageView() override;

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
    void clear();

    QNetworkAccessManager* net_;
    QPointer<QNetworkReply> reply_;
    QUrl address_;
    QString title_;
    QString text_;
    QString html_;
    QString error_;
    int status_ = 0;
    int ready_ = Uninitialized;
    quint64 generation_ = 0;
};

}  // namespace zep::web

#pragma once

#include "core/clock.h"
#include "data/db.h"
#include "site/server.h"
#include "support/pgserver.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

namespace zep::test {

// An office registry (a club database holding the persons of several clubs),
// a data folder beside it and, once started, the site on a loopback port.
// The folder around them holds a file that no request may ever reach.
class SiteFixture {
public:
    // quietServer: on a server run, a server of the fixture's own, where no
    // other test writes (the site tells a change by the server's log, which
    // every database of a server moves on).
    explicit SiteFixture(bool quietServer = false);
    ~SiteFixture();

    db::Connection& office() { return *office_; }
    QString root() const { return dir_.path(); }
    QString data() const { return data_; }
    QString officePath() const { return officePath_; }
    // The secret text of the file outside the data folder.
    static QByteArray secret() { return QByteArrayLiteral("SIR-DEGIL-MI-BU-METIN-7f3a"); }

    qint64 addClub(const QString& name, const QString& region, const QString& accessCode = {});
    qint64 addPerson(qint64 club, const QString& first, const QString& last, const QString& belt,
                     const QString& registry);

    // A new secret of the club, as the office gives it.
    QString issueSecret(qint64 club);

    // On a server run: the database's name, and the site reading through
    // another role of the server from now on.
    QString databaseName() const { return database_; }
    void readAs(const QString& role);

    // Starts the site; false when it does not listen.
    bool start(site::SiteOptions options = {});
    site::SiteServer& server() { return *server_; }
    quint16 port() const { return server_ ? server_->port() : 0; }
    QString url(const QString& pathAndQuery) const;

    // Every file below the root outside the data folder, with its hash: what
    // the site must never change.
    QStringList outsideData() const;
    // Every file below the inbox, ".partial" working files included.
    QStringList inboxFiles() const;

    FixedClock clock{QDate(2026, 12, 21)};

private:
    QTemporaryDir dir_;
    QString data_;
    QString officePath_;
    QString siteOffice_;  // what the site is given to read; the office's own registry when empty
    QString database_;    // the server's, on a server run
    std::unique_ptr<TestServer> quiet_;
    TestServer& dbServer();
    std::unique_ptr<db::Connection> office_;
    std::unique_ptr<site::SiteServer> server_;
};

// One HTTP exchange on a connection of its own, waiting with the event loop
// running (the site may run in the same thread). The request is sent as it
// stands; the answer is read until it is whole or the server closes.
struct RawAnswer {
    bool connected = false;
    bool closed = false;  // the server closed the connection
    int status = 0;
    QByteArray head;
    QByteArray body;
    QByteArray all;
};
RawAnswer rawExchange(quint16 port, const QByteArray& request, int timeoutMs = 15000);
// Whether the bytes read hold a whole answer: its head and Content-Length bytes after it.
bool answerIsWhole(const QByteArray& bytes);

// A page fetched with the program's own page view.
struct Fetched {
    bool arrived = false;
    int status = 0;
    QString title;
    QString text;
};
Fetched fetchPage(const QString& url, const QByteArray& post = {}, const QByteArray& headers = {});
// The bytes of a file download, or a null array on failure; with the club's secret when given.
QByteArray download(const QString& url, int* status = nullptr, const QString& secret = {});
// The header line that carries a club's secret.
QByteArray bearer(const QString& secret);

// The boundary of the exam screen's upload.
inline const QByteArray kUploadBoundary = QByteArrayLiteral("---------------------------123456789");
// The body of the exam screen's one upload, byte for byte: the file part, the close delimiter, CRLF and a
// zero byte.
QByteArray uploadBody(const QByteArray& archive, const QByteArray& fileName = "C:\\CO\\TRN_PROG\\F200.zip");
// An exam package as the club writes it: BG200.mdb, a copy of the club database with its club identity record
// and the candidates (exam date 20.05.2015), and a photo R5.jpg, with `padding` random bytes more.
QByteArray examPackage(const QString& club, const QString& region, int candidates = 2, int padding = 0);

}  // namespace zep::test

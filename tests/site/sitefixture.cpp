/*
 * Sets up an office registry, a data folder and a site server for the tests, and offers the HTTP
 * clients and request bodies to exercise them. The registry is a file in the temporary folder or,
 * on a server run, a database of the test server; the fixture fills it through its own connection
 * while the site is given only the path or connection string. Clubs and persons go in through the
 * fixture, start() then brings the site up, and the free functions talk to it over loopback. They
 * wait with the event loop running, since the site may live in the same thread.
 */
#include "sitefixture.h"

#include "site/secrets.h"

#include "data/archive.h"
#include "data/reference.h"
#include "data/rows.h"
#include "data/schema.h"
#include "support/files.h"
#include "support/fixture.h"
#include "web/pageview.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace zep::test {

// Creating, connecting to and dropping the database all go through here, so they reach the same
// server.
TestServer& SiteFixture::dbServer()
{
    return quiet_ ? *quiet_ : TestServer::shared();
}

SiteFixture::SiteFixture(bool quietServer)
{
    // Must come before the first dbServer() call; otherwise the database would be created on the
    // shared server and later dropped on the quiet one.
    if (quietServer && serverRun())
        quiet_ = TestServer::own();
    data_ = dir_.filePath(QStringLiteral("data"));
    QDir().mkpath(data_);
    // On a server run the office's registry is a database of the test
    // server, which the site reads as it reads the file.
    if (serverRun()) {
        database_ = dbServer().createRegistry();
        officePath_ = dbServer().connectionString(database_);
    } else {
        officePath_ = dir_.filePath(QStringLiteral("office.mdb"));
    }
    office_ = db::Connection::open(officePath_, db::OpenMode::Create);
    db::schema::ensureClub(*office_);
    db::fillReference(*office_);
    // Lies beside the data folder, not in it. The local variable hides the method of the same
    // name, hence the qualified call below.
    QFile secret(dir_.filePath(QStringLiteral("secret.txt")));
    if (secret.open(QIODevice::WriteOnly))
        secret.write(SiteFixture::secret());
}

// The order matters: the site stops first, then the fixture's connection closes, and only then is
// the database dropped, as a PostgreSQL server refuses to drop one that is still in use. On a file
// run database_ is empty and the temporary folder takes the file with it.
SiteFixture::~SiteFixture()
{
    server_.reset();
    office_.reset();
    if (!database_.isEmpty())
        dbServer().dropDatabase(database_);
}

qint64 SiteFixture::addClub(const QString& name, const QString& region, const QString& accessCode)
{
    const qint64 key = db::addClub(*office_, name, region);
    if (!accessCode.isEmpty())
        db::updateRow(*office_, QStringLiteral("C_UYELIKSURESI"), QStringLiteral("Durum_Key"), key,
                      {{QStringLiteral("E2"), accessCode}});
    return key;
}

// The club must exist already: its name is read back by key and stored in the person's row beside
// the key. The belt goes into two columns.
qint64 SiteFixture::addPerson(qint64 club, const QString& first, const QString& last, const QString& belt,
                              const QString& registry)
{
    const QString clubName =
        office_->scalar(QStringLiteral("select Durum from C_UYELIKSURESI where Durum_Key = ?"), {club}).toString();
    return test::addPerson(*office_, {{QStringLiteral("Adi"), first},
                                      {QStringLiteral("Soyadi"), last},
                                      {QStringLiteral("E25"), belt},
                                      {QStringLiteral("E75"), belt},
                                      {QStringLiteral("Vergi_Numarasi"), registry},
                                      {QStringLiteral("Client_Key"), club},
                                      {QStringLiteral("E16"), clubName},
                                      {QStringLiteral("Klup_Yetkilisi"), QStringLiteral("o")}});
}

// Only remembers the connection string, which start() picks up; a site already running is not
// touched. The fixture's own connection keeps its role.
void SiteFixture::readAs(const QString& role)
{
    siteOffice_ = dbServer().connectionString(database_, role);
}

// Registry, data folder and clock override whatever the caller set in the options. Port 0 lets the
// system pick a free one, so url() is valid only after this call and changes with another start.
bool SiteFixture::start(site::SiteOptions options)
{
    options.officeDb = siteOffice_.isEmpty() ? officePath_ : siteOffice_;
    options.dataFolder = data_;
    options.clock = &clock;
    server_ = std::make_unique<site::SiteServer>(options);
    return server_->start(QHostAddress::LocalHost, 0) != 0;
}

QString SiteFixture::url(const QString& pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + pathAndQuery;
}

QStringList SiteFixture::outsideData() const
{
    QStringList out;
    QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The slash keeps a sibling such as "data2" in the list. The registry file and names that
        // extend it with "-" are left out because they may change; on a server run officePath_ is
        // a connection string and matches no file.
        if (f.startsWith(data_ + u'/') || f == officePath_ || f.startsWith(officePath_ + u'-'))
            continue;
        out.append(QDir(dir_.path()).relativeFilePath(f) + u' ' + QString::fromLatin1(fileHash(f).toHex()));
    }
    // The iterator promises no order; sorting lets a list taken before a request be compared with
    // one taken after it.
    out.sort();
    return out;
}

QStringList SiteFixture::inboxFiles() const
{
    QStringList out;
    const QString inbox = site::inboxFolder(data_);
    QDirIterator it(inbox, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The lock a running site holds on its working folder is no working file.
        if (QFileInfo(f).fileName() != QLatin1String(".lock"))
            out.append(QDir(inbox).relativeFilePath(f));
    }
    out.sort();
    return out;
}

// With the head "HTTP/1.1 200 OK\r\nContent-Length: 5" the blank line is found at 34, so the
// answer is whole from 34 + 4 + 5 = 43 bytes on. An answer without Content-Length never counts as
// whole, and rawExchange() then waits for the close or the timeout.
bool answerIsWhole(const QByteArray& buf)
{
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = buf.left(end).toLower();
    const qsizetype at = head.indexOf("\ncontent-length:");
    if (at < 0)
        return false;
    const qsizetype eol = head.indexOf('\r', at + 1);
    // 16 is the length of "\ncontent-length:". If that is the last line of the head, no '\r'
    // follows, eol is -1 and the negative length makes mid() take the rest.
    const qint64 n = head.mid(at + 16, eol - at - 16).trimmed().toLongLong();
    return buf.size() >= end + 4 + n;
}

RawAnswer rawExchange(quint16 port, const QByteArray& request, int timeoutMs)
{
    RawAnswer a;
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, timeoutMs))
        return a;
    a.connected = true;
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { a.all += s.readAll(); });
    QObject::connect(&s, &QTcpSocket::disconnected, [&] { a.closed = true; });
    s.write(request);
    // A slow or cut answer is not an error here: the caller judges what came.
    (void)QTest::qWaitFor([&] { return a.closed || answerIsWhole(a.all); }, timeoutMs);
    // Picks up bytes that no readyRead has delivered yet.
    a.all += s.readAll();
    const qsizetype end = a.all.indexOf("\r\n\r\n");
    if (end >= 0) {
        a.head = a.all.left(end);
        a.body = a.all.mid(end + 4);
        // "HTTP/1.1 200 OK" splits at the blanks, and the second piece is the status. Without a
        // complete head, status stays 0 and the bytes are found only in `all`.
        const QList<QByteArray> first = a.head.left(a.head.indexOf('\r')).split(' ');
        if (first.size() >= 2)
            a.status = first[1].toInt();
    }
    return a;
}

Fetched fetchPage(const QString& url, const QByteArray& post, const QByteArray& headers)
{
    Fetched f;
    web::PageView view;
    // The spy is attached before navigate(), so a completion that comes at once is not missed. If
    // none comes within 30 seconds, the caller gets the defaults: not arrived, status 0.
    QSignalSpy done(&view, &web::PageView::navigationComplete);
    view.navigate(url, post.isEmpty() ? web::kExchangeFlags : web::kUploadFlags, post, headers);
    if (!done.wait(30000))
        return f;
    f.arrived = done.first().first().toBool();
    f.status = view.status();
    f.title = view.title();
    f.text = view.text();
    return f;
}

QString SiteFixture::issueSecret(qint64 club)
{
    return site::issueClubSecret(*office_, club, data_);
}

// Ends in CRLF, so it can be placed straight among the header lines of a raw request.
QByteArray bearer(const QString& secret)
{
    return "Authorization: Bearer " + secret.toLatin1() + "\r\n";
}

QByteArray download(const QString& url, int* status, const QString& secret)
{
    QNetworkAccessManager net;
    QNetworkRequest request{QUrl(url)};
    if (!secret.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + secret.toLatin1());
    QNetworkReply* reply = net.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!done.wait(30000)) {
        delete reply;
        return {};
    }
    // The status is set for refusals too, so a caller can tell a 404 from a 403 although the body
    // is empty in both cases. On a timeout it keeps the caller's value.
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return body;
}

// The CRLF before the closing delimiter belongs to the delimiter, not to the archive. The final
// zero byte needs a QByteArray of its own, since a "\0" literal would add nothing.
QByteArray uploadBody(const QByteArray& archive, const QByteArray& fileName)
{
    return "--" + kUploadBoundary + "\r\n" + "Content-Disposition: form-data; name=\"F200.zip\"; filename=\"" +
           fileName + "\"\r\n" + "Content-Type: text/html\r\n\r\n" + archive + "\r\n--" + kUploadBoundary + "--\r\n" +
           QByteArray(1, '\0');
}

QByteArray examPackage(const QString& club, const QString& region, int candidates, int padding)
{
    QTemporaryDir dir;
    // The inner block closes the connection before the file is packed, so the archive gets the
    // finished database.
    const QString dbPath = dir.filePath(QStringLiteral("BG200.mdb"));
    {
        auto c = db::Connection::open(dbPath, db::OpenMode::Create);
        db::schema::ensureClub(*c);
        db::fillReference(*c);
        db::addClub(*c, club, region);
        for (int i = 0; i < candidates; ++i)
            test::addPerson(*c, {{QStringLiteral("Adi"), QStringLiteral("ADAY%1").arg(i)},
                                 {QStringLiteral("Soyadi"), QStringLiteral("YILMAZ")},
                                 {QStringLiteral("Terfi"), 1},
                                 {QStringLiteral("M7"), QStringLiteral("2015-05-20")}});
    }
    // Random bytes do not shrink in the archive: the package is as large as asked.
    QRandomGenerator random(7);
    QByteArray photo = "\xff\xd8\xff\xe0 not much of a photo";
    for (int i = 0; i < padding; ++i)
        photo.append(char(random.bounded(256)));
    const QString photoPath = dir.filePath(QStringLiteral("R5.jpg"));
    if (!writeFile(photoPath, photo))
        return {};
    const QString zip = dir.filePath(QStringLiteral("F200.zip"));
    const auto r = archive::pack(zip, {{QStringLiteral("BG200.mdb"), dbPath}, {QStringLiteral("R5.jpg"), photoPath}});
    // The archive is read into memory here because the temporary folder disappears on return.
    return r.ok ? readAll(zip) : QByteArray();
}

}  // namespace zep::test

// zepsite: the federation site the program talks to, served from a federation
// office's registry and a data folder.
#include "data/db.h"
#include "data/schema.h"
#include "site/listener.h"
#include "site/server.h"

#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>

using namespace zep;

namespace {

// Returns the exit status along with writing the message, so that main can end with "return
// fail(...)".
int fail(const QString& text)
{
    QTextStream(stderr) << "zepsite: " << text << '\n';
    return 1;
}

}  // namespace

// The options are checked before the port is bound, so a wrong one ends the process with status 1
// before any client can connect. What follows the bind is the address line for scripts, the signal
// handling and the event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zepsite"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Federasyon sitesi: programın okuduğu sayfalar ve paket gelen kutusu."));
    p.addHelpOption();
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Federasyon bürosunun kayıt veritabanı."),
                                QStringLiteral("OFFICE_DB"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Veri klasörü (destek/, records/, inbox/)."),
                                  QStringLiteral("FOLDER"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Dinlenecek adres ve kapı (port 0: boş bir kapı)."),
                                    QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("TLS sertifikası (PEM)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("TLS özel anahtarı (PEM)."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption maxUpload(QStringLiteral("max-upload-mb"),
                                       QStringLiteral("Bir paket gönderiminin en büyük boyutu (MB)."),
                                       QStringLiteral("MB"), QStringLiteral("64"));
    const QCommandLineOption perAddress(QStringLiteral("max-per-address"),
                                        QStringLiteral("Bir adresin aynı anda açık tutabileceği bağlantı sayısı."),
                                        QStringLiteral("N"), QStringLiteral("16"));
    const QCommandLineOption accessLog(QStringLiteral("access-log"),
                                       QStringLiteral("Erişim kaydının yazılacağı dosya (- : standart hata)."),
                                       QStringLiteral("FILE"), QStringLiteral("-"));
    const QCommandLineOption proxy(QStringLiteral("trusted-proxy"),
                                   QStringLiteral("Önündeki vekil sunucunun adresi (X-Forwarded-For ona güvenilir)."),
                                   QStringLiteral("ADDRESS"));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Aynı anda açık bağlantıların en çoğu (0: sürecin açabileceği dosya sayısı kadar)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption clubUploads(QStringLiteral("club-uploads-per-day"),
                                         QStringLiteral("Bir kulübün 24 saatte gönderebileceği paket sayısı."),
                                         QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption clubUploadMb(QStringLiteral("club-upload-mb-per-day"),
                                          QStringLiteral("Bir kulübün 24 saatte gönderebileceği toplam boyut (MB)."),
                                          QStringLiteral("MB"), QStringLiteral("512"));
    const QCommandLineOption minFreeMb(
        QStringLiteral("min-free-mb"),
        QStringLiteral("Veri klasöründe boş kalması gereken yer (MB); altında paket alınmaz."), QStringLiteral("MB"),
        QStringLiteral("1024"));
    p.addOptions({db, data, listen, cert, key, maxUpload, perAddress, accessLog, proxy, maxConnections, clubUploads,
                  clubUploadMb, minFreeMb});
    // Ends the process itself on --help or an option it does not know; the code below sees only a
    // command line that parsed.
    p.process(app);

    if (!p.isSet(db) || !p.isSet(data))
        return fail(QStringLiteral("--db ve --data gerekli (--help)."));
    site::SiteOptions o;
    o.officeDb = p.value(db);
    o.dataFolder = p.value(data);
    // A file, or a registry on a database server (its connection string).
    if (db::isServerString(o.officeDb)) {
        // Only a registry on a server is opened here, and the connection lives no longer than this
        // block. A registry file is merely looked for, in the branch below.
        try {
            // The site reads through a role that may write nothing of the
            // persons; the registry it is given must be the program's.
            auto c = db::Connection::open(o.officeDb, db::OpenMode::ReadOnly);
            const QString foreign = db::schema::foreignObject(*c, db::schema::Missing::Refused);
            if (!foreign.isEmpty())
                return fail(QStringLiteral("Sunucudaki veritabanı kullanılamaz: ") + foreign);
        } catch (const db::DbError& e) {
            return fail(e.text());
        }
    } else if (!QFileInfo(o.officeDb).isFile()) {
        return fail(QStringLiteral("Veritabanı dosyası bulunamadı: ") + o.officeDb);
    }
    if (!QFileInfo(o.dataFolder).isDir())
        return fail(QStringLiteral("Veri klasörü bulunamadı: ") + o.dataFolder);
    // A whole number option within its bounds, or the message that says them.
    QString wrong;
    // A text that is no number fails like one out of bounds. Only the first failure is kept in
    // wrong, and least is returned for it, so that the casts and shifts below still work on a
    // value within bounds. The caller must look at wrong once all numbers are read.
    auto number = [&](const QCommandLineOption& option, qint64 least, qint64 most) -> qint64 {
        bool ok = false;
        const qint64 n = p.value(option).toLongLong(&ok);
        if (ok && n >= least && n <= most)
            return n;
        if (wrong.isEmpty())
            wrong = QStringLiteral("--") + option.names().first() + QStringLiteral(" ") + QString::number(least) +
                    QStringLiteral(" ile ") + QString::number(most) + QStringLiteral(" arasında olmalı.");
        return least;
    };
    // Megabytes become bytes by the shift: 64 << 20 is 67108864. The upper bound, 4096, gives 4
    // GiB, more than an int holds, so the value stays a qint64.
    o.maxUploadBytes = number(maxUpload, 1, 4096) << 20;
    o.maxPerAddress = int(number(perAddress, 1, 100000));
    o.maxConnections = int(number(maxConnections, 0, 1 << 24));
    o.quota.maxUploads = int(number(clubUploads, 1, 100000));
    o.quota.maxBytes = number(clubUploadMb, 1, 1 << 20) << 20;
    // The upper bound of 2^30 MB becomes 2^50 bytes, which still fits a qint64.
    o.quota.minFreeBytes = number(minFreeMb, 0, 1ll << 30) << 20;
    if (!wrong.isEmpty())
        return fail(wrong);
    // The option may be given several times, one address each. QHostAddress looks up no names, so
    // a host name comes out null and is refused.
    for (const QString& a : p.values(proxy)) {
        const QHostAddress address(a);
        if (address.isNull())
            return fail(QStringLiteral("--trusted-proxy bir IP adresi olmalı: ") + a);
        o.trustedProxies.append(address);
    }
    // One line a request, written whole: several sites may append to the same file.
    static QFile log;
    // Stays empty when the log goes to standard error; SIGHUP then has nothing to open again.
    static QString logPath;
    if (p.value(accessLog) == QLatin1String("-")) {
        if (!log.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(QStringLiteral("Erişim kaydı açılamadı."));
    } else {
        logPath = p.value(accessLog);
        log.setFileName(logPath);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return fail(QStringLiteral("Erişim kaydı açılamadı: ") + logPath);
    }
    // Line and newline are joined first, so that the unbuffered file gets them in one write and no
    // other process's line falls between them. The lambda needs no capture because log is static.
    o.accessLog = [](const QByteArray& line) { log.write(line + '\n'); };

    if (p.isSet(cert) != p.isSet(key))
        return fail(QStringLiteral("TLS için --cert ve --key birlikte verilmeli."));
    // Without the two files o.tls stays empty, and the address printed below begins with http.
    if (p.isSet(cert)) {
        QString error;
        o.tls = site::tlsFromFiles(p.value(cert), p.value(key), &error);
        if (!o.tls)
            return fail(error);
    }

    const QString listenValue = p.value(listen);
    // The last colon is the one before the port, as an IPv6 address has colons of its own:
    // "[::1]:8080" gives ::1, once its brackets are removed, and 8080.
    const qsizetype colon = listenValue.lastIndexOf(u':');
    const QHostAddress address(listenValue.left(colon).remove(u'[').remove(u']'));
    bool ok = false;
    // toUInt takes numbers far beyond a port, so the range is checked below, before the cast to
    // quint16: 70000 would otherwise turn into 4464.
    const uint port = listenValue.mid(colon + 1).toUInt(&ok);
    if (colon <= 0 || address.isNull() || !ok || port > 65535)
        return fail(QStringLiteral("--listen ADRES:KAPI biçiminde olmalı: ") + listenValue);

    // A held connection costs its memory only: the process may hold as many as the system lets it.
    site::raiseOpenFileLimit();
    // Comes after the raise of the file limit, because a GuardedTcpServer with no maximum set
    // works it out from the soft limit in its constructor: 1024 files would give 1024 - 128 = 896
    // connections.
    site::SiteServer server(o);
    // The port really bound, which differs from the one asked for when that was 0; a result of 0
    // means failure.
    const quint16 bound = server.start(address, quint16(port));
    if (bound == 0)
        return fail(QStringLiteral("Dinlenemedi: ") + server.errorText());
    // The first line tells a script which port was taken (with port 0).
    QTextStream(stdout) << "zepsite: " << (o.tls ? "https" : "http") << "://" << address.toString() << ':' << bound
                        << '\n'
                        << Qt::flush;

    // SIGTERM and SIGINT end the event loop, so connections and files are closed in order; SIGHUP opens the
    // access log again (after it was rotated), the site goes on.
    static int pipeFds[2];
    // Without the pipe no handler is installed, and the three signals keep the system's default
    // action.
    if (::pipe(pipeFds) == 0) {
        // A signal may interrupt the process anywhere, even inside an allocation, so the handler
        // does no more than write(), which is allowed there. The real work waits for the event
        // loop to read the byte. A plain function pointer carries no captures, hence the static
        // pipeFds.
        auto handler = [](int signal) {
            const char c = signal == SIGHUP ? 2 : 1;
            [[maybe_unused]] auto n = ::write(pipeFds[1], &c, 1);
        };
        std::signal(SIGTERM, handler);
        std::signal(SIGINT, handler);
        std::signal(SIGHUP, handler);
        auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, &app);
        // Takes one byte per wake-up; if more are waiting, the notifier fires again, so signals
        // that come close together are handled one by one.
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            char c = 0;
            if (::read(pipeFds[0], &c, 1) != 1)
                return;
            if (c != 2) {
                QCoreApplication::quit();
                return;
            }
            if (logPath.isEmpty())
                return;
            // After a rotation the open descriptor still points to the renamed file; only closing
            // it and opening the path again reaches the new one. If that fails, the site goes on
            // with the log closed, and the next SIGHUP tries again.
            log.close();
            log.setFileName(logPath);
            if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                qWarning("zepsite: erişim kaydı yeniden açılamadı: %s", qPrintable(logPath));
        });
    }
    const int code = app.exec();
    // The event loop has ended and no timer fires any more, so the refusals counted since the last
    // report are told here. The static log outlives both server and app.
    server.tellRefusals();
    return code;
}

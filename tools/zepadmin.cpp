// The administration command: creates club databases and manages program users.
#include "demo.h"
#include "demooffice.h"
#include "registrycopy.h"
#include "releasekey.h"

#include "backup/kept.h"
#include "backup/restore.h"
#include "core/clock.h"
#include "core/paths.h"
#include "data/db.h"
#include "data/filecheck.h"
#include "data/reference.h"
#include "data/schema.h"
#include "data/server.h"
#include "site/secrets.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <csignal>

using namespace zep;

namespace {

// Returns the exit code for a wrong call, so that callers can write return usage(). The text goes
// to stderr, which keeps stdout for results such as a printed secret.
int usage()
{
    QTextStream(stderr)
        << "Kullanım:\n"
           "  zepadmin create FILE                      boş kulüp veritabanı (başvuru tablolarıyla)\n"
           "  zepadmin demo FILE USER PASSWORD          örnek kulüp veritabanı\n"
           "  zepadmin demo-office FILE USER PASSWORD --data FOLDER\n"
           "                                            örnek federasyon bürosu kayıtları\n"
           "                                            (demo kulübünün site anahtarını yazar)\n"
           "  zepadmin club-secret OFFICE_DB KEY --data FOLDER\n"
           "                                            kulübe yeni site anahtarı verir (bir kez\n"
           "                                            yazılır; eskisi geçersiz olur); FOLDER\n"
           "                                            sitenin veri klasörü\n"
           "  zepadmin add-user FILE USER PASSWORD      program kullanıcısı ekler\n"
           "  zepadmin set-password FILE USER PASSWORD  kullanıcının şifresini değiştirir\n"
           "  zepadmin keygen [SECRET_KEY]              sürüm imza anahtarı üretir\n"
           "  zepadmin sign FILE [SECRET_KEY]           dosyayı imzalar (FILE.sig)\n"
           "  zepadmin release FILE [SECRET_KEY] [--version V]\n"
           "                                            zep.exe'yi sürüm olarak yayıma hazırlar\n"
           "                                            (FILE.sig, FILE.manifest, FILE.manifest.sig)\n"
           "  zepadmin copy-in FILE REGISTRY            bir büronun kayıt dosyasını sunucudaki boş\n"
           "                                            veritabanına kopyalar\n"
           "  zepadmin copy-out REGISTRY FILE           sunucudaki kayıtları yeni bir dosyaya kopyalar\n"
           "  zepadmin site-role REGISTRY ROLE          sitenin rolüne kayıtları yalnız okuma izni verir\n"
           "  (REGISTRY, OFFICE_DB ve FILE yerine sunucudaki bir veritabanının bağlantı metni de\n"
           "  verilebilir: postgresql://sunucu/zep, service=zep; şifre ~/.pgpass dosyasında durur)\n"
           "  zepadmin restore ARCHIVE [FILE]           yedeği (Vud.zip veya Backup.mdb) kulüp\n"
           "                                            veritabanının yerine koyar (FILE yoksa\n"
           "                                            programın kendi PLT.MDB dosyası)\n"
           "  zepadmin backup FILE FOLDER [--data DATA] [--keep N]\n"
           "                                            FILE'ın tutarlı kopyasını (ve DATA klasörünü)\n"
           "                                            FOLDER'a arşivler; en yeni N yedeği (7) tutar\n";
    return 2;
}

// Only warns: the command goes on and stores the password as given. One lower-case letter is
// enough, so Abc1 gives a single warning at the b and ABC1 none.
void warnIfUntypable(const QString& pw)
{
    // The login's password field turns typed letters into capitals.
    for (QChar c : pw)
        if (c.isLower()) {
            QTextStream(stderr) << "Uyarı: şifre küçük harf içeriyor; giriş ekranı yazılan harfleri büyütür, "
                                   "bu şifre yazılamaz.\n";
            return;
        }
}

// An existing club database (a file, or a registry on a server: its
// connection string) is checked as the login checks it before the command
// writes to it.
std::unique_ptr<db::Connection> openChecked(const QString& where)
{
    // Only a file can be checked before it is opened. A server registry is examined through its
    // connection, further down.
    if (!db::isServerString(where)) {
        const db::FileCheck check = db::checkDatabaseFile(where);
        if (!check)
            throw db::DbError(QStringLiteral("Veritabanı dosyası kullanılamaz: ") + check.message);
    }
    auto c = db::Connection::open(where);
    if (c->onServer()) {
        // Tables that are missing are accepted, since ensureClub below can create them; this is
        // also what lets createNew pass an empty server database through here. It must stay ahead
        // of ensureClub, which would otherwise write into a database that belongs to something
        // else.
        const QString foreign = db::schema::foreignObject(*c, db::schema::Missing::Rebuilt);
        if (!foreign.isEmpty())
            throw db::DbError(QStringLiteral("Sunucudaki veritabanı kullanılamaz: ") + foreign);
    }
    db::schema::ensureClub(*c);
    return c;
}

// A new registry: a new file, or the program's tables in an empty database
// of a server (which its administrator made with createdb).
std::unique_ptr<db::Connection> createNew(const QString& where)
{
    if (db::isServerString(where)) {
        // openChecked has already run ensureClub, so both tables exist and can be counted even in
        // a database that was empty a moment ago.
        auto c = openChecked(where);
        // Rows in either table are enough to refuse, so a registry with membership types but no
        // persons yet also counts as used.
        if (c->count(QStringLiteral("SELECT count(*) FROM C_UYELIKTURU")) > 0 ||
            c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")) > 0)
            throw db::DbError(QStringLiteral("Sunucudaki veritabanı boş değil, üzerine yazılmaz."));
        db::fillReference(*c);
        return c;
    }
    // Tested before opening, so an existing file is reported and left alone instead of being
    // opened and filled.
    if (QFileInfo::exists(where))
        throw db::DbError(QStringLiteral("Dosya zaten var, üzerine yazılmaz: ") + where);
    auto c = db::Connection::open(where, db::OpenMode::Create);
    db::schema::ensureClub(*c);
    // Needs the tables that ensureClub has just made, so the two calls cannot change places.
    db::fillReference(*c);
    return c;
}

// Checks the backup, asks on the terminal, and puts it in place; the current
// database is kept beside it under a dated name.
int restore(const QString& archive, QString target)
{
    // Without a target the program's own database is meant. Its fixed path lies on drive C, which
    // is mapped here to the default folder standing for that drive, giving a path this system can
    // open.
    if (target.isEmpty()) {
        Volumes v;
        v.set(u'C', Volumes::defaultCRoot());
        target = toHost(fixed::kClubDatabase, v);
    }
    QTextStream out(stdout);
    SystemClock clock;
    backup::Restore r(clock, nullptr, target);
    // A server's registry is kept as a file in the current folder first.
    r.setKeepFolder(QDir::currentPath());
    // Nothing is put in place yet: prepare examines the archive and gives the club name and person
    // count shown in the question, and apply does the replacing once it is answered.
    const backup::Restore::Found found = r.prepare(archive);
    if (!found) {
        QTextStream(stderr) << "Bu yedek geri yüklenemez: " << found.error << '\n';
        return 1;
    }
    // The question ends without a line break, so it is flushed by hand; otherwise it could stay in
    // the buffer while the program already waits for the answer.
    out << "Kulüp: " << found.clubName << "\nKişi sayısı: " << found.persons << "\nHedef: " << target
        << "\nGeri yüklensin mi? (E/H): " << Qt::flush;
    const QString answer = QTextStream(stdin).readLine().trimmed();
    // Any answer beginning with E or e agrees, so Evet works as well. Everything else declines,
    // including an empty line and a closed input, which reads as empty. Declining returns 1, so a
    // calling script can tell that nothing was restored.
    if (!answer.startsWith(u'E', Qt::CaseInsensitive)) {
        out << "Geri yükleme yapılmadı.\n";
        return 1;
    }
    const QString error = r.apply();
    if (!error.isEmpty()) {
        QTextStream(stderr) << "Yedek geri yüklenemedi, veritabanı değişmedi: " << error << '\n';
        return 1;
    }
    out << "Yedek geri yüklendi.";
    // The name is printed only when a previous database was kept, so a restore without one does
    // not end in an empty label.
    if (!r.keptCopy().isEmpty())
        out << " Önceki veritabanı: " << r.keptCopy();
    out << '\n';
    if (!r.copied().isEmpty())
        out << "Sunucuya yazılan satırlar: " << r.copied() << '\n';
    return 0;
}

// backup FILE FOLDER [--data DATA] [--keep N]: a timer's backup of a registry.
int keptBackup(const QStringList& a)
{
    QString data;
    int keep = 7;
    // The words at 0 to 2 are the command, FILE and FOLDER. Options follow as name and value,
    // hence the step of two; a name without a value falls to usage below.
    for (int i = 3; i < a.size(); i += 2) {
        if (i + 1 >= a.size())
            return usage();
        if (a[i] == QLatin1String("--data")) {
            data = a[i + 1];
        } else if (a[i] == QLatin1String("--keep")) {
            bool ok = false;
            // Text that is not a whole number, such as 7x, leaves ok false. The lower limit of 1
            // means that a call cannot ask to keep no backup at all.
            keep = a[i + 1].toInt(&ok);
            if (!ok || keep < 1 || keep > 1000) {
                QTextStream(stderr) << "--keep 1 ile 1000 arasında bir sayı olmalı: " << a[i + 1] << '\n';
                return 1;
            }
        } else {
            return usage();
        }
    }
    // The time is passed in UTC, so the hour that repeats when summer time ends does not give two
    // backups the same clock time.
    const backup::KeptBackup r = backup::keepBackup(a[1], data, a[2], keep, QDateTime::currentDateTimeUtc());
    if (!r) {
        QTextStream(stderr) << "Yedek alınamadı: " << r.error << '\n';
        return 1;
    }
    QTextStream out(stdout);
    for (const QString& f : r.written)
        out << "Yedek: " << f << '\n';
    // Lists the old archives that were dropped to stay within keep, so that a timer's log shows
    // what went as well as what came.
    for (const QString& f : r.removed)
        out << "Silinen eski yedek: " << f << '\n';
    return 0;
}

}  // namespace

// Picks the command by its name and exact number of words, so a known command with a word too many
// or too few ends in usage like an unknown one. The exit code is 0 for success, 1 when the work
// failed or was refused, and 2 for a wrong call.
int main(int argc, char** argv)
{
#ifdef SIGXFSZ
    // By default this signal ends the process when a write passes the file size limit. Ignored,
    // the write fails with an error instead, which the code can report. Platforms without the
    // signal skip the line.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    // The program's own name is dropped, so a[0] is the command word and the counts below include
    // it.
    QStringList a = app.arguments().mid(1);
    // The site's data folder, where the office's key for the digests of club secrets is kept.
    QString dataFolder;
    if (const qsizetype at = a.indexOf(QStringLiteral("--data"));
        at >= 1 && at + 1 < a.size() && a[0] != QLatin1String("release")) {
        // Option and value are taken out of the list, so the word counts below need not allow for
        // them: demo-office FILE USER PASSWORD --data FOLDER is left with four words.
        dataFolder = a[at + 1];
        a.remove(at, 2);
    }
    // Handled before the test for two words, because keygen may stand alone. These commands read
    // their own arguments, and release keeps its options for that reason.
    if (!a.isEmpty() &&
        (a[0] == QLatin1String("keygen") || a[0] == QLatin1String("sign") || a[0] == QLatin1String("release")))
        return tools::releaseKeyCommand(a);
    if (a.size() < 2)
        return usage();
    const QString cmd = a[0];
    // Simply the second word, whatever the command takes there: the archive for restore, the
    // server's registry for copy-out.
    const QString file = a[1];
    try {
        if (cmd == QLatin1String("create") && a.size() == 2) {
            createNew(file);
        } else if (cmd == QLatin1String("demo") && a.size() == 4) {
            warnIfUntypable(a[3]);
            auto c = createNew(file);
            // The same number of persons as addDemoOffice uses, so that the demo club and the demo
            // office can be tried together.
            tools::addDemoClub(*c, 40, QDate::currentDate());
            db::addUser(*c, a[2], a[3], 1);
        } else if (cmd == QLatin1String("demo-office") && a.size() == 4) {
            warnIfUntypable(a[3]);
            auto c = createNew(file);
            // Must come before issueDemoClubSecret, which looks up the club created here and
            // throws if there is none.
            tools::addDemoOffice(*c, QDate::currentDate());
            db::addUser(*c, a[2], a[3], 1);
            if (dataFolder.isEmpty()) {
                QTextStream(stderr) << "Demo kulübünün site anahtarı için sitenin veri klasörü gerekli: --data "
                                       "FOLDER\n";
                return 2;
            }
            // The demo club's installation takes this line as its site secret.
            QTextStream(stdout) << tools::issueDemoClubSecret(*c, dataFolder) << '\n';
        } else if (cmd == QLatin1String("club-secret") && a.size() == 3) {
            bool ok = false;
            const qint64 key = a[2].toLongLong(&ok);
            // Refuses text that is not a number as well as 1 and below; the demo code likewise
            // looks for clubs only above key 1.
            if (!ok || key <= 1) {
                QTextStream(stderr) << "Kulüp anahtarı bir sayı olmalı: " << a[2] << '\n';
                return 1;
            }
            if (dataFolder.isEmpty()) {
                QTextStream(stderr) << "Sitenin veri klasörü gerekli (anahtarın özeti onun anahtarıyla yapılır): "
                                       "--data FOLDER\n";
                return 2;
            }
            auto c = openChecked(file);
            // Shown this once: the office keeps only its digest.
            QTextStream(stdout) << site::issueClubSecret(*c, key, dataFolder) << '\n';
        } else if (cmd == QLatin1String("add-user") && a.size() == 4) {
            warnIfUntypable(a[3]);
            auto c = openChecked(file);
            db::addUser(*c, a[2], a[3]);
        } else if (cmd == QLatin1String("set-password") && a.size() == 4) {
            warnIfUntypable(a[3]);
            auto c = openChecked(file);
            // An unknown user name comes back as false and not as an exception, so it needs its
            // own message and exit code.
            if (!db::setPassword(*c, a[2], a[3])) {
                QTextStream(stderr) << "Kullanıcı bulunamadı: " << a[2] << '\n';
                return 1;
            }
        } else if (cmd == QLatin1String("backup") && a.size() >= 3) {
            return keptBackup(a);
        } else if (cmd == QLatin1String("restore") && a.size() <= 3) {
            // Two or three words reach this point, as fewer were turned away above. An empty
            // target makes restore choose the program's own database.
            return restore(file, a.size() == 3 ? a[2] : QString());
        } else if (cmd == QLatin1String("site-role") && a.size() == 3) {
            // ensureClub has run once this returns, so the tables exist before the role is given
            // rights to read them.
            auto c = openChecked(file);
            db::grantSiteReader(*c, a[2]);
            QTextStream(stdout) << a[2] << " rolü kayıtları okuyabilir, hiçbirini değiştiremez.\n";
        } else if (cmd == QLatin1String("copy-in") && a.size() == 3) {
            // copyIn and copyOut handle their database errors themselves, so their result is
            // passed on as the exit code.
            return tools::copyIn(file, a[2]);
        } else if (cmd == QLatin1String("copy-out") && a.size() == 3) {
            return tools::copyOut(file, a[2]);
        } else {
            return usage();
        }
    } catch (const db::DbError& e) {
        // The checks in openChecked and createNew throw, so their refusals end here as one line of
        // text and exit code 1.
        QTextStream(stderr) << e.text() << '\n';
        return 1;
    }
    return 0;
}

/*
 * Copies a registry between a file and a server database, one function for each direction, and has
 * tell compare the copy's own report with a fresh count of the target. Both functions check the
 * kind of their arguments before opening anything, and turn database errors into a message on
 * stderr. Their results are process exit codes: 0 when both sides agree, 1 for a failure or a
 * mismatch, 2 for arguments of the wrong kind.
 */
#include "registrycopy.h"

#include "data/db.h"
#include "data/filecheck.h"
#include "data/schema.h"
#include "data/servercopy.h"
#include "login/passwords.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace zep::tools {

namespace {

// Prints the counts to stdout and differences to stderr, and returns whether there were none. A
// false result undoes nothing; the callers only turn it into exit code 1.
bool tell(const db::CopyReport& report, const db::CopyReport& other, const QString& otherSide, qint64 ms)
{
    QTextStream out(stdout);
    out << "Kopyalanan kişi: " << report.persons << " (" << ms << " ms)\n";
    for (const db::TableCount& t : report.tables)
        out << "  " << t.table << ": " << t.rows << " satır\n";
    const QStringList differ = db::disagreements(report, other);
    if (differ.isEmpty()) {
        out << "İki taraf aynı: " << otherSide << " her tablonun satırlarını ve anahtarlarını tutuyor.\n";
    } else {
        QTextStream err(stderr);
        err << "İki taraf tutmuyor:\n";
        for (const QString& d : differ)
            err << "  " << d << '\n';
    }
    return differ.isEmpty();
}

}  // namespace

int copyIn(const QString& file, const QString& registry)
{
    QTextStream err(stderr);
    // The order of the arguments gives the direction, so two files, two servers or a swapped pair
    // end here before anything is opened.
    if (db::isServerString(file) || !db::isServerString(registry)) {
        err << "copy-in bir kayıt dosyasını sunucudaki bir veritabanına kopyalar: zepadmin copy-in FILE "
               "postgresql://sunucu/veritabani\n";
        return 2;
    }
    const db::FileCheck check = db::checkDatabaseFile(file);
    if (!check) {
        err << "Veritabanı dosyası kullanılamaz: " << check.message << '\n';
        return 1;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        // The office's file stays as it is: its copy is brought up to date.
        QTemporaryDir dir;
        // The directory is deleted with its contents when dir goes out of scope. It is declared
        // before source, so the connection closes first and the working file is no longer open
        // when it is removed.
        const QString work = dir.filePath(QStringLiteral("kopya.mdb"));
        db::Connection::open(file, db::OpenMode::ReadOnly)->copyTo(work);
        auto source = db::Connection::open(work, db::OpenMode::ReadWrite);
        db::schema::ensureClub(*source);
        // Done on the working copy before any row is sent, so passwords kept in clear text in the
        // office's file are hashed before they reach the server.
        login::hashClearPasswords(*source);

        auto server = db::Connection::open(registry);
        // Has to come before ensureClub, so that a database holding something else is refused
        // before the program's tables are put into it.
        const QString foreign = db::schema::foreignObject(*server, db::schema::Missing::Rebuilt);
        if (!foreign.isEmpty())
            throw db::DbError(QStringLiteral("Sunucudaki veritabanı kullanılamaz: ") + foreign);
        db::schema::ensureClub(*server);
        // Counted only after ensureClub, because in a new database these tables would not exist
        // yet. One row in any of the four is enough to refuse.
        for (const char* table : {"C_MUSTERI", "C_SIFRE", "C_UYELIKSURESI", "C_UYELIKTURU"})
            if (server->count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))) > 0)
                throw db::DbError(QStringLiteral("Sunucudaki veritabanı boş değil (%1 tablosunda kayıt var); "
                                                 "kayıtlar yalnız boş bir veritabanına kopyalanır.")
                                      .arg(QLatin1String(table)));
        const db::CopyReport report = db::copyFileToServer(*source, *server);
        // Taken before the recount, so the time shown covers preparing and copying but not the
        // comparison.
        const qint64 ms = timer.elapsed();
        if (!tell(report, db::countRows(*server, db::copiedTables(*source, *server)), QStringLiteral("Sunucu"), ms))
            return 1;
    } catch (const db::DbError& e) {
        err << "Kayıtlar kopyalanamadı, sunucudaki veritabanı değişmedi: " << e.text() << '\n';
        return 1;
    }
    return 0;
}

int copyOut(const QString& registry, const QString& file)
{
    QTextStream err(stderr);
    if (!db::isServerString(registry) || db::isServerString(file)) {
        err << "copy-out sunucudaki kayıtları bir dosyaya kopyalar: zepadmin copy-out postgresql://sunucu/veritabani "
               "FILE\n";
        return 2;
    }
    if (QFileInfo::exists(file)) {
        err << "Dosya zaten var, üzerine yazılmaz: " << file << '\n';
        return 1;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        auto server = db::Connection::open(registry, db::OpenMode::ReadOnly);
        // Missing tables are refused here, while copyIn accepts them: this connection is read-only
        // and no ensureClub follows that could create them.
        const QString foreign = db::schema::foreignObject(*server, db::schema::Missing::Refused);
        if (!foreign.isEmpty())
            throw db::DbError(QStringLiteral("Sunucudaki veritabanı kullanılamaz: ") + foreign);
        const db::CopyReport report = db::copyServerToFile(*server, file);
        const qint64 ms = timer.elapsed();
        const db::FileCheck check = db::checkDatabaseFile(file, false);
        if (!check)
            throw db::DbError(QStringLiteral("Yazılan dosya denetimden geçmedi: ") + check.message);
        // The finished file is opened anew, so the counts come from what was written to it and not
        // from the copy's own bookkeeping.
        auto written = db::Connection::open(file, db::OpenMode::ReadOnly);
        if (!tell(report, db::countRows(*written, db::copiedTables(*server, *written)), QStringLiteral("Dosya"), ms))
            return 1;
    } catch (const db::DbError& e) {
        err << "Kayıtlar dosyaya kopyalanamadı: " << e.text() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace zep::tools

#include "data/filecheck.h"

#include "data/db.h"
#include "data/schema.h"

#include <QFile>
#include <QFileInfo>

namespace zep::db {

namespace {

FileCheck refused(FileProblem p, const QString& message)
{
    return FileCheck{p, message};
}

}  // namespace

FileCheck checkDatabaseFile(const QString& hostPath, bool recover)
{
    const QFileInfo info(hostPath);
    if (hostPath.isEmpty() || !info.isFile())
        return refused(FileProblem::Missing, QStringLiteral("Veritabanı dosyası bulunamadı."));
    if (info.size() == 0)
        return refused(FileProblem::Empty, QStringLiteral("Veritabanı dosyası boş."));
    {
        QFile f(hostPath);
        if (!f.open(QIODevice::ReadOnly))
            return refused(FileProblem::Damaged, QStringLiteral("Veritabanı dosyası okunamadı: ") + f.errorString());
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return refused(FileProblem::NotDatabase, QStringLiteral("Dosya bir veritabanı dosyası değil."));
    }
    const QFileInfo journal(hostPath + QStringLiteral("-journal"));
    const bool hotJournal = journal.isFile() && journal.size() > 0;
    if (hotJournal && !recover)
        return refused(FileProblem::Damaged,
                       QStringLiteral("Veritabanı dosyasının yanında yarım kalmış bir işlemin günlüğü var."));
    try {
        auto c = Connection::open(hostPath, hotJournal ? OpenMode::ReadWrite : OpenMode::ReadOnly);
        const Rows rows = c->rows(QStringLiteral("PRAGMA quick_check(5)"));
        QStringList faults;
        for (const QSqlRecord& r : rows)
            faults.append(r.value(0).toString());
        if (faults != QStringList{QStringLiteral("ok")})
            return refused(FileProblem::Damaged,
                           QStringLiteral("Veritabanı dosyası bozuk: ") + faults.join(QStringLiteral("; ")));
        // The club's own file gets back what it lacks of the program's schema
        // (ensureClub); a file from outside must hold all of it.
        const QString foreign =
            schema::foreignObject(*c, recover ? schema::Missing::Rebuilt : schema::Missing::Refused);
        if (!foreign.isEmpty())
            return refused(FileProblem::Foreign, foreign);
    } catch (const DbError& e) {
        // The engine refuses a file whose header or first pages are damaged
        // ("file is not a database", "database disk image is malformed").
        return refused(FileProblem::Damaged, QStringLiteral("Veritabanı dosyası bozuk: ") + e.text());
    }
    return {};
}

}  // namespace zep::db

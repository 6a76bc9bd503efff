/*
 * Turns a package file into a sorted candidate list, taking the hash, the result copy and the rows
 * from one working copy. A failed copy, open or integrity check gives nullopt, while a statement
 * that fails to prepare or step ends the process through Db.
 */
#include "floorpackage.h"

#include "data/nameorder.h"
#include "floorengine.h"
#include "floorrules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>

namespace zep::bench::examimport {

std::optional<FloorPackage> readPackage(const QString& packagePath, const QString& result)
{
    using namespace engine;
    using namespace rules;
    // The package: a private copy, its hash, checked whole, and the result copy.
    const QString working = QDir::tempPath() + QStringLiteral("/zep-floor-%1.mdb").arg(::getpid());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Only the first copy feeds the hash. The result is made from the working copy, so it holds
    // the hashed bytes even if the package changes in between.
    if (!copyFile(packagePath, working, &hash) || !copyFile(working, result, nullptr))
        return std::nullopt;
    FloorPackage out;
    out.id = QString::fromLatin1(hash.result().toHex());
    QList<Candidate>& candidates = out.candidates;
    QString& clubName = out.clubName;
    QString& region = out.region;
    {
        // The inner scope destroys Db, closing the file before the working copy is removed.
        Db p;
        if (sqlite3_open_v2(QFile::encodeName(working).constData(), &p.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return std::nullopt;
        sqlite3_stmt* check = p.st("PRAGMA integrity_check");
        if (!stepRow(p, check) || columnText(check, 0) != QLatin1String("ok"))
            return std::nullopt;
        sqlite3_reset(check);
        sqlite3_stmt* s = p.st("select * from C_MUSTERI where Terfi = 1");
        while (stepRow(p, s)) {
            Candidate c;
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                c.v.insert(QString::fromUtf8(sqlite3_column_name(s, i)), columnText(s, i));
            // A missing or non-numeric key becomes 0.
            c.key = c.v.value(QStringLiteral("Musteri_Key")).toLongLong();
            candidates.append(c);
        }
        sqlite3_stmt* club =
            p.st("select Durum, E1 from C_UYELIKSURESI where Durum_Key > 1 order by Durum_Key limit 1");
        if (stepRow(p, club)) {
            clubName = columnText(club, 0);
            region = columnText(club, 1);
        }
    }
    QFile::remove(working);
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        const QString na = a.v.value(QStringLiteral("Ad_Soyad")), nb = b.v.value(QStringLiteral("Ad_Soyad"));
        // Names that sort before each other in neither direction count as equal, and the key
        // decides: keys 12 and 7 under one name come out as 7, 12.
        if (db::nameLess(na, nb) || db::nameLess(nb, na))
            return db::nameLess(na, nb);
        return a.key < b.key;
    });
    return out;
}

}  // namespace zep::bench::examimport

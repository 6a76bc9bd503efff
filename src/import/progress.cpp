/*
 * Attaches two SQLite files to the registry's own connection: the result copy, and a log of the
 * candidates already written, by package. Because all three share one connection, Merger can write
 * a person, its result mark and its note in a single transaction. A later run reads the notes back
 * and can resume a candidate instead of writing it twice. Packages are told apart by a hash of
 * their content.
 */
#include "import/progress.h"

#include "core/dates.h"
#include "data/db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zep::import {

RunFiles::RunFiles(db::Connection& office, const QString& resultHost, const QString& logHost) : office_(office)
{
    // A constructor that throws never gets its destructor run, so the catch must undo a
    // half-finished attach itself; each flag is set only once its ATTACH has succeeded.
    try {
        office_.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kResult, {resultHost});
        result_ = true;
        office_.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kLog, {logHost});
        log_ = true;
        for (const QString& name : {kResult, kLog}) {
            // SQLite commits across attached files atomically only with a rollback journal on
            // disk; under WAL a power cut could leave the person stored without its note.
            office_.exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(name));
            office_.exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(name));
        }
        office_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1.C_AKTARILAN (Paket TEXT NOT NULL, Aday_Key "
                                    "INTEGER NOT NULL, Musteri_Key INTEGER NOT NULL, Vergi_Numarasi TEXT, Yeni "
                                    "INTEGER NOT NULL, Tarih TEXT NOT NULL, PRIMARY KEY (Paket, Aday_Key))")
                         .arg(kLog));
    } catch (const db::DbError&) {
        // The registry's connection is shared: nothing stays attached to it.
        detach();
        throw;
    }
}

RunFiles::~RunFiles()
{
    detach();
}

void RunFiles::detach()
{
    for (const auto& [attached, name] : {std::pair{log_, kLog}, std::pair{result_, kResult}}) {
        if (!attached)
            continue;
        // The destructor also comes through here, and an exception leaving it would end the
        // program.
        try {
            office_.exec(QStringLiteral("DETACH DATABASE ") + name);
        } catch (const db::DbError&) {
            // Detached with the connection at the latest.
        }
    }
    log_ = result_ = false;
}

QHash<qint64, RunFiles::Done> RunFiles::done(const QString& packageId)
{
    QHash<qint64, Done> out;
    for (const QSqlRecord& r : office_.rows(QStringLiteral("select Aday_Key, Musteri_Key, Vergi_Numarasi, Yeni, Tarih "
                                                           "from %1.C_AKTARILAN where Paket = ?")
                                                .arg(kLog),
                                            {packageId}))
        out.insert(db::integer(r, QStringLiteral("Aday_Key")),
                   Done{db::integer(r, QStringLiteral("Musteri_Key")), db::text(r, QStringLiteral("Vergi_Numarasi")),
                        db::integer(r, QStringLiteral("Yeni")) != 0, db::text(r, QStringLiteral("Tarih"))});
    return out;
}

void RunFiles::note(const QString& packageId, qint64 packageKey, const Done& done)
{
    // A candidate whose resume was refused is imported again, so its old row must be replaced
    // rather than violate the primary key.
    office_.exec(QStringLiteral("insert or replace into %1.C_AKTARILAN (Paket, Aday_Key, Musteri_Key, Vergi_Numarasi, "
                                "Yeni, Tarih) values (?, ?, ?, ?, ?, ?)")
                     .arg(kLog),
                 {packageId, packageKey, done.personKey, done.registry, done.isNew ? 1 : 0, done.date});
}

void RunFiles::forget(const QString& packageId)
{
    office_.exec(QStringLiteral("delete from %1.C_AKTARILAN where Paket = ?").arg(kLog), {packageId});
}

QString RunFiles::logFileFor(const QString& registryHost)
{
    return QDir(QFileInfo(registryHost).absolutePath()).filePath(QStringLiteral("Aktarim.mdb"));
}

// Renaming a package keeps its identity, while changed content gives another. An unreadable file
// yields an empty string, for which Merger writes no notes.
QString packageIdentity(const QString& packageHost)
{
    QFile f(packageHost);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace zep::import

#include "import/progress.h"

#include "core/dates.h"
#include "data/db.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace zep::import {

RunFiles::RunFiles(db::Connection& office, const QString& resultHost, const QString& logHost)
    : office_(office), resultHost_(resultHost), server_(office.onServer())
{
    if (server_) {
        // Made when missing, as the file's log is: the registry's schema
        // check knows both tables.
        if (!office_.hasTable(QStringLiteral("C_AKTARILAN")) || !office_.hasTable(QStringLiteral("C_AKTARIM"))) {
            db::Transaction tx(office_);
            office_.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS C_AKTARILAN (Paket text COLLATE \"C\" NOT NULL, Aday_Key bigint NOT NULL, "
                "Musteri_Key bigint NOT NULL, Vergi_Numarasi text COLLATE \"C\", Yeni bigint NOT NULL, Tarih text "
                "COLLATE \"C\" NOT NULL, Satirlar text COLLATE \"C\", PRIMARY KEY (Paket, Aday_Key))"));
            office_.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS C_AKTARIM (Paket text COLLATE \"C\" NOT NULL "
                               "PRIMARY KEY, Bitti text COLLATE \"C\")"));
            tx.commit();
        }
        return;
    }
    try {
        office_.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kResult, {resultHost});
        result_ = true;
        office_.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kLog, {logHost});
        log_ = true;
        // A candidate commits in three files at once; their journals are kept
        // between the commits instead of being made and removed each time
        // (the file system's inode allocation was most of the work): the
        // registry's is cut to nothing, so that nothing is left beside it that
        // any reader could take for a journal to replay, and the run's own
        // files keep theirs with a cleared head. Every journal still makes
        // each commit whole; at the end of the run the usual mode comes back
        // and the kept journals go.
        for (const QString& name : {kResult, kLog}) {
            office_.exec(QStringLiteral("PRAGMA %1.journal_mode=PERSIST").arg(name));
            office_.exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(name));
        }
        office_.exec(QStringLiteral("PRAGMA main.journal_mode=TRUNCATE"));
        // Written only when something is missing: another desk may hold the
        // registry's write lock, and a log that is whole needs no lock.
        auto has = [&](const QString& table, const QString& column) {
            return office_.count(QStringLiteral("select count(*) from pragma_table_info(?, ?) where name = ?"),
                                 {table, kLog, column}) > 0;
        };
        if (!has(QStringLiteral("C_AKTARILAN"), QStringLiteral("Satirlar")) ||
            !has(QStringLiteral("C_AKTARIM"), QStringLiteral("Bitti"))) {
            db::Transaction tx(office_);
            office_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1.C_AKTARILAN (Paket TEXT NOT NULL, Aday_Key "
                                        "INTEGER NOT NULL, Musteri_Key INTEGER NOT NULL, Vergi_Numarasi TEXT, Yeni "
                                        "INTEGER NOT NULL, Tarih TEXT NOT NULL, PRIMARY KEY (Paket, Aday_Key))")
                             .arg(kLog));
            // A log of an earlier version kept no lines.
            if (!has(QStringLiteral("C_AKTARILAN"), QStringLiteral("Satirlar")))
                office_.exec(QStringLiteral("ALTER TABLE %1.C_AKTARILAN ADD COLUMN Satirlar TEXT").arg(kLog));
            office_.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS %1.C_AKTARIM (Paket TEXT NOT NULL PRIMARY KEY, Bitti TEXT)")
                    .arg(kLog));
            tx.commit();
        }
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

QString RunFiles::table(const QString& name) const
{
    return server_ ? name : kLog + u'.' + name;
}

void RunFiles::detach()
{
    if (server_)
        return;
    // The registry's connection goes back to what every other user of it
    // expects.
    try {
        office_.exec(QStringLiteral("PRAGMA main.journal_mode=DELETE"));
        for (const auto& [attached, name] : {std::pair{log_, kLog}, std::pair{result_, kResult}})
            if (attached)
                office_.exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(name));
    } catch (const db::DbError&) {
    }
    for (const auto& [attached, name] : {std::pair{log_, kLog}, std::pair{result_, kResult}}) {
        if (!attached)
            continue;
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
    for (const QSqlRecord& r :
         office_.rows(QStringLiteral("select Aday_Key, Musteri_Key, Vergi_Numarasi, Yeni, Tarih, Satirlar from "
                                     "%1 where Paket = ?")
                          .arg(table(QStringLiteral("C_AKTARILAN"))),
                      {packageId}))
        out.insert(db::integer(r, QStringLiteral("Aday_Key")),
                   Done{db::integer(r, QStringLiteral("Musteri_Key")), db::text(r, QStringLiteral("Vergi_Numarasi")),
                        db::integer(r, QStringLiteral("Yeni")) != 0, db::text(r, QStringLiteral("Tarih")),
                        decodeLines(db::text(r, QStringLiteral("Satirlar")))});
    return out;
}

QString RunFiles::finishedOn(const QString& packageId)
{
    return office_
        .scalar(QStringLiteral("select Bitti from %1 where Paket = ?").arg(table(QStringLiteral("C_AKTARIM"))),
                {packageId})
        .toString();
}

void RunFiles::note(const QString& packageId, qint64 packageKey, const Done& done)
{
    office_.exec(
        QStringLiteral("insert into %1 (Paket, Aday_Key, Musteri_Key, Vergi_Numarasi, Yeni, Tarih, Satirlar) values "
                       "(?, ?, ?, ?, ?, ?, ?) on conflict (Paket, Aday_Key) do update set Musteri_Key = "
                       "excluded.Musteri_Key, Vergi_Numarasi = excluded.Vergi_Numarasi, Yeni = excluded.Yeni, Tarih = "
                       "excluded.Tarih, Satirlar = excluded.Satirlar")
            .arg(table(QStringLiteral("C_AKTARILAN"))),
        {packageId, packageKey, done.personKey, done.registry, done.isNew ? 1 : 0, done.date, encodeLines(done.lines)});
}

void RunFiles::finish(const QString& packageId, const QString& date)
{
    office_.exec(QStringLiteral("insert into %1 (Paket, Bitti) values (?, ?) on conflict (Paket) do update set Bitti = "
                                "excluded.Bitti")
                     .arg(table(QStringLiteral("C_AKTARIM"))),
                 {packageId, date});
}

void RunFiles::markResult(qint64 packageKey, const QString& registry, const QString& date)
{
    if (server_)
        pendingMarks_.append({packageKey, registry, date});
    else
        markResult(office_, kResult, packageKey, registry, date);
}

void RunFiles::committed()
{
    if (pendingMarks_.isEmpty())
        return;
    const QList<Mark> marks = std::exchange(pendingMarks_, {});
    auto result = db::Connection::open(resultHost_, db::OpenMode::ReadWrite);
    db::Transaction tx(*result);
    for (const Mark& m : marks)
        markResult(*result, QStringLiteral("main"), m.packageKey, m.registry, m.date);
    tx.commit();
}

void RunFiles::markResult(db::Connection& result, const QString& schema, qint64 packageKey, const QString& registry,
                          const QString& date)
{
    result.exec(QStringLiteral("update %1.C_MUSTERI set Vergi_Numarasi = ?, E75 = E25, M1 = ?, User = ?, Terfi = ? "
                               "where Musteri_Key = ?")
                    .arg(schema),
                {registry, db::dateValue(date), QStringLiteral("FEDERASYON, ") + date, 2, packageKey});
}

bool RunFiles::stillHeld(const Done& done)
{
    return office_.count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = ? and "
                                        "coalesce(Vergi_Numarasi, '') = ?"),
                         {done.personKey, done.registry}) == 1;
}

QString RunFiles::logFileFor(const QString& registryHost)
{
    return QDir(QFileInfo(registryHost).absolutePath()).filePath(QStringLiteral("Aktarim.mdb"));
}

QString encodeLines(const QList<reports::StatusLine>& lines)
{
    QJsonArray out;
    for (const reports::StatusLine& l : lines)
        out.append(QJsonArray{int(l.colour), l.text});
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

QList<reports::StatusLine> decodeLines(const QString& text)
{
    QList<reports::StatusLine> out;
    const QJsonArray lines = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue& v : lines) {
        const QJsonArray l = v.toArray();
        const int colour = l.at(0).toInt(-1);
        if (l.size() != 2 || colour < int(reports::StatusColour::Navy) || colour > int(reports::StatusColour::Red))
            continue;
        out.append({l.at(1).toString(), reports::StatusColour(colour)});
    }
    return out;
}

}  // namespace zep::import

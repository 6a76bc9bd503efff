#include "import/progress.h"

#include "core/dates.h"
#include "data/db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zep::import {

namespace {

// The two numbers a package's lock of the server is known by.
QPair<qint64, qint64> lockOf(const QString& packageId)
{
    const QByteArray h = QCryptographicHash::hash(packageId.toUtf8(), QCryptographicHash::Sha256);
    qint32 a = 0, b = 0;
    memcpy(&a, h.constData(), 4);
    memcpy(&b, h.constData() + 4, 4);
    return {a, b};
}

}  // namespace

RunFiles::RunFiles(db::Connection& office, const QString& resultHost, const QString& logHost,
                   const QString& packageId)
    : office_(office), resultHost_(resultHost), server_(office.onServer())
{
    if (server_) {
        office_.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS C_AKTARILAN (Paket text COLLATE \"C\" NOT NULL, Aday_Key bigint NOT NULL, "
            "Musteri_Key bigint NOT NULL, Vergi_Numarasi text COLLATE \"C\", Yeni bigint NOT NULL, Tarih text "
            "COLLATE \"C\" NOT NULL, PRIMARY KEY (Paket, Aday_Key))"));
        // Held by the session until the run ends (or the session with it).
        if (!packageId.isEmpty()) {
            const auto [a, b] = lockOf(packageId);
            if (!office_.scalar(QStringLiteral("SELECT pg_try_advisory_lock(CAST(? AS integer), CAST(? AS integer))"),
                                {a, b})
                     .toBool())
                throw db::DbError(QStringLiteral("Bu paket şu anda başka bir masada aktarılıyor. O aktarma bitince "
                                                 "paketi yeniden açınız: aktarılmış adaylar bir daha yazılmaz."));
            lockedPackage_ = packageId;
        }
        return;
    }
    try {
        office_.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kResult, {resultHost});
        result_ = true;
        office_.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kLog, {logHost});
        log_ = true;
        for (const QString& name : {kResult, kLog}) {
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
    if (!lockedPackage_.isEmpty()) {
        const auto [a, b] = lockOf(lockedPackage_);
        try {
            office_.scalar(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS integer), CAST(? AS integer))"), {a, b});
        } catch (const db::DbError&) {
            // Gone with the session at the latest.
        }
    }
    detach();
}

QString RunFiles::table() const
{
    return server_ ? QStringLiteral("C_AKTARILAN") : kLog + QStringLiteral(".C_AKTARILAN");
}

void RunFiles::detach()
{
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
    for (const QSqlRecord& r : office_.rows(QStringLiteral("select Aday_Key, Musteri_Key, Vergi_Numarasi, Yeni, Tarih "
                                                           "from %1 where Paket = ?")
                                                .arg(table()),
                                            {packageId}))
        out.insert(db::integer(r, QStringLiteral("Aday_Key")),
                   Done{db::integer(r, QStringLiteral("Musteri_Key")), db::text(r, QStringLiteral("Vergi_Numarasi")),
                        db::integer(r, QStringLiteral("Yeni")) != 0, db::text(r, QStringLiteral("Tarih"))});
    return out;
}

void RunFiles::note(const QString& packageId, qint64 packageKey, const Done& done)
{
    office_.exec(QStringLiteral("insert into %1 (Paket, Aday_Key, Musteri_Key, Vergi_Numarasi, Yeni, Tarih) values (?, "
                                "?, ?, ?, ?, ?) on conflict (Paket, Aday_Key) do update set Musteri_Key = "
                                "excluded.Musteri_Key, Vergi_Numarasi = excluded.Vergi_Numarasi, Yeni = excluded.Yeni, "
                                "Tarih = excluded.Tarih")
                     .arg(table()),
                 {packageId, packageKey, done.personKey, done.registry, done.isNew ? 1 : 0, done.date});
}

void RunFiles::forget(const QString& packageId)
{
    if (server_) {
        // The result copy takes every written candidate's mark, as the file's
        // run gave it with the candidate; only then do the notes go. A stop
        // in between leaves the notes, and the next run marks again.
        const db::Rows notes = office_.rows(
            QStringLiteral("select Aday_Key, Vergi_Numarasi, Tarih from C_AKTARILAN where Paket = ? order by Aday_Key"),
            {packageId});
        auto result = db::Connection::open(resultHost_, db::OpenMode::ReadWrite);
        db::Transaction tx(*result);
        for (const QSqlRecord& n : notes)
            markResult(*result, QString(), db::integer(n, QStringLiteral("Aday_Key")),
                       db::text(n, QStringLiteral("Vergi_Numarasi")), db::text(n, QStringLiteral("Tarih")));
        tx.commit();
    }
    office_.exec(QStringLiteral("delete from %1 where Paket = ?").arg(table()), {packageId});
}

void RunFiles::markAlone(qint64 packageKey, const QString& registry, const QString& date)
{
    auto result = db::Connection::open(resultHost_, db::OpenMode::ReadWrite);
    markResult(*result, QString(), packageKey, registry, date);
}

void markResult(db::Connection& c, const QString& schema, qint64 packageKey, const QString& registry,
                const QString& date)
{
    c.exec(QStringLiteral("update %1C_MUSTERI set Vergi_Numarasi = ?, E75 = E25, M1 = ?, User = ?, Terfi = ? "
                          "where Musteri_Key = ?")
               .arg(schema.isEmpty() ? QString() : schema + u'.'),
           {registry, db::dateValue(date), QStringLiteral("FEDERASYON, ") + date, 2, packageKey});
}

QString RunFiles::logFileFor(const QString& registryHost)
{
    return QDir(QFileInfo(registryHost).absolutePath()).filePath(QStringLiteral("Aktarim.mdb"));
}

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

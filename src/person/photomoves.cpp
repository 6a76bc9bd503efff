#include "person/photomoves.h"

#include "core/context.h"
#include "core/files.h"
#include "core/paths.h"
#include "data/db.h"

#include <QFile>
#include <QtDebug>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zep::person {

namespace {

const QString kNotes = QStringLiteral("C_FOTO_BEKLEYEN");

QString photoOf(const Context& ctx, qint64 key)
{
    return ctx.host(joinLogical(ctx.dataFolder(), QStringLiteral("R%1.jpg").arg(key)));
}

// The photo written whole under a name of its own and put in place in one
// step, so the name never shows half a photo.
bool writePhoto(const QString& host, const QByteArray& photo)
{
    const QString partial = host + QStringLiteral(".part");
    QFile f(partial);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(photo) == photo.size() && f.flush();
#ifdef Q_OS_UNIX
    ok = ok && ::fsync(f.handle()) == 0;
#endif
    f.close();
    if (ok)
        ok = files::remove(host) && files::rename(partial, host);
    if (!ok)
        files::remove(partial);
    return ok;
}

// Carries a note out; false when the file could not be written.
bool carryOut(Context& ctx, db::Connection& club, qint64 key, const QVariant& photo)
{
    const QString host = photoOf(ctx, key);
    if (host.isEmpty())
        return true;
    const bool present = club.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {key}) > 0;
    if (photo.isNull()) {
        // A removal, for a person who is gone.
        if (!present)
            files::remove(host);
        return true;
    }
    // A put, for a person who is there.
    return !present || writePhoto(host, photo.toByteArray());
}

}  // namespace

void notePhotoPut(db::Connection& club, qint64 personKey, const QByteArray& photo)
{
    if (club.hasTable(kNotes))
        club.exec(QStringLiteral("INSERT INTO C_FOTO_BEKLEYEN (Musteri_Key, Foto) VALUES (?, ?) ON CONFLICT "
                                 "(Musteri_Key) DO UPDATE SET Foto = excluded.Foto"),
                  {personKey, photo});
}

void notePhotoRemoval(db::Connection& club, qint64 personKey)
{
    if (club.hasTable(kNotes))
        club.exec(QStringLiteral("INSERT INTO C_FOTO_BEKLEYEN (Musteri_Key, Foto) VALUES (?, NULL) ON CONFLICT "
                                 "(Musteri_Key) DO UPDATE SET Foto = excluded.Foto"),
                  {personKey});
}

std::optional<QByteArray> notedPhotoPut(db::Connection& club, qint64 personKey)
{
    if (!club.hasTable(kNotes))
        return std::nullopt;
    const auto note = club.first(QStringLiteral("SELECT Foto FROM C_FOTO_BEKLEYEN WHERE Musteri_Key = ?"), {personKey});
    if (!note || note->value(0).isNull())
        return std::nullopt;
    return note->value(0).toByteArray();
}

bool finishPhotoMove(Context& ctx, db::Connection& club, qint64 personKey)
{
    if (!club.hasTable(kNotes))
        return true;
    // Under the file's write lock, or on a server the note's row lock: another
    // program carrying out the same note (a second desk's opening) waits, then
    // finds it gone or as another desk left it since, never as it was read
    // before; the photo's temporary file is only ever written by the one
    // holding the lock.
    db::Transaction tx(club);
    const auto note = club.first(QStringLiteral("SELECT Foto FROM C_FOTO_BEKLEYEN WHERE Musteri_Key = ?") +
                                     (club.onServer() ? QStringLiteral(" FOR UPDATE") : QString()),
                                 {personKey});
    if (!note)
        return true;
    if (!carryOut(ctx, club, personKey, note->value(0)))
        return false;
    club.exec(QStringLiteral("DELETE FROM C_FOTO_BEKLEYEN WHERE Musteri_Key = ?"), {personKey});
    tx.commit();
    return true;
}

int replayPhotoMoves(Context& ctx, db::Connection& club)
{
    if (club.readOnly() || !club.hasTable(kNotes))
        return 0;
    int left = 0;
    for (const QSqlRecord& r :
         club.rows(QStringLiteral("SELECT Musteri_Key FROM C_FOTO_BEKLEYEN ORDER BY Musteri_Key"))) {
        const qint64 key = db::integer(r, QStringLiteral("Musteri_Key"));
        try {
            if (!finishPhotoMove(ctx, club, key)) {
                qWarning() << "photo of" << key << "could not be put in place; tried again at the next opening";
                ++left;
            }
        } catch (const db::DbError& e) {
            qWarning() << "photo of" << key << ":" << e.text();
            ++left;
        }
    }
    return left;
}

}  // namespace zep::person

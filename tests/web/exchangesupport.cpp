/*
 * Builds federation rows as plain maps and turns them into a records file by way of a scratch
 * database that is deleted again.
 */
#include "exchangesupport.h"

#include "data/db.h"
#include "data/rows.h"
#include "data/schema.h"

#include <QFile>

namespace zep::test {

QVariantMap fedRow(const QString& adi, const QString& soyadi, const QVariant& terfi, const QString& sicil,
                   const QString& belt)
{
    QVariantMap r;
    r.insert(QStringLiteral("Adi"), adi);
    r.insert(QStringLiteral("Soyadi"), soyadi);
    // Only the joined name is trimmed; Adi and Soyadi keep their blanks.
    r.insert(QStringLiteral("Ad_Soyad"), adi.trimmed() + u' ' + soyadi.trimmed());
    r.insert(QStringLiteral("Terfi"), terfi);
    r.insert(QStringLiteral("Vergi_Numarasi"), sicil);
    r.insert(QStringLiteral("E25"), belt);
    return r;
}

QByteArray recordsFileBytes(const QString& folder, const QList<QVariantMap>& rows)
{
    const QString path = folder + QStringLiteral("/records-scratch.db");
    QFile::remove(path);
    {
        // The block ends the connection's life before the file is read and removed.
        auto c = db::Connection::open(path, db::OpenMode::Create);
        db::schema::ensureClub(*c);
        qint64 key = 900;
        for (QVariantMap r : rows) {
            // Rows without a key get 901, 902 and so on; a given key is kept.
            if (!r.contains(QStringLiteral("Musteri_Key")))
                r.insert(QStringLiteral("Musteri_Key"), ++key);
            db::insertRow(*c, QStringLiteral("C_MUSTERI"), r);
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(path);
    return bytes;
}

}  // namespace zep::test

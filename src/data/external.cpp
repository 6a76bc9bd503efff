#include "data/external.h"

#include "data/schema.h"

#include <QFile>

namespace zep::db {

namespace {
bool looksLikeDatabase(const QString& hostPath)
{
    QFile f(hostPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}
}  // namespace

ExternalFile openExternal(const QString& hostPath, bool readOnly, const QList<Requirement>& required)
{
    ExternalFile out;
    if (!QFile::exists(hostPath)) {
        out.error = QStringLiteral("Veritabanı dosyası bulunamadı ...!\r") + hostPath;
        return out;
    }
    if (!looksLikeDatabase(hostPath)) {
        out.error = QStringLiteral("Seçilen dosya bir veritabanı dosyası değildir ...!\r") + hostPath;
        return out;
    }
    std::unique_ptr<Connection> c;
    try {
        c = Connection::open(hostPath, readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite);
        const QString check = c->scalar(QStringLiteral("PRAGMA quick_check")).toString();
        if (check != QStringLiteral("ok")) {
            out.error = QStringLiteral("Veritabanı dosyası bozuk, kullanılamaz ...!\r") + hostPath;
            return out;
        }
        for (const Requirement& r : required) {
            if (!c->hasTable(r.table)) {
                out.error = QStringLiteral("Veritabanı dosyasında %1 tablosu bulunamadı ...!").arg(r.table);
                return out;
            }
            QStringList want = r.columns;
            if (want.isEmpty())
                if (const TableDef* t = schema::clubTable(r.table))
                    want = t->columnNames();
            const QStringList have = c->columns(r.table);
            for (const QString& col : want) {
                if (!have.contains(col, Qt::CaseInsensitive)) {
                    out.error = QStringLiteral("Veritabanı dosyasının %1 tablosunda %2 alanı bulunamadı ...!")
                                    .arg(r.table, col);
                    return out;
                }
            }
        }
    } catch (const DbError&) {
        out.error = QStringLiteral("Seçilen dosya bir veritabanı dosyası değildir ...!\r") + hostPath;
        return out;
    }
    out.connection = std::move(c);
    return out;
}

}  // namespace zep::db

/*
 * Supplies what a save needs to notice that a person's row changed since the form read it.
 * rowStamp reduces a row to a digest, lockPersonRow reads the row anew, and changedSinceOpenedText
 * words the refusal. Comparing the two digests is left to the caller.
 */
#include "person/changedsince.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace zep::person {

QString rowStamp(const QSqlRecord& r)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (int i = 0; i < r.count(); ++i) {
        if (r.fieldName(i).compare(QLatin1String("Klup_Yetkilisi"), Qt::CaseInsensitive) == 0)
            continue;
        const QVariant v = r.value(i);
        h.addData(r.fieldName(i).toLower().toUtf8());
        // The marker keeps a null apart from an empty text, which would otherwise give the same
        // digest.
        h.addData(v.isNull() ? QByteArrayView("\x01null") : QByteArrayView("\x02"));
        if (!v.isNull())
            h.addData(v.toString().toUtf8());
        // Ends the column, so its text cannot run into the next name. The length is given because
        // a literal is otherwise measured up to its first zero byte.
        h.addData(QByteArrayView("\x00", 1));
    }
    return QString::fromLatin1(h.result().toHex());
}

std::optional<QSqlRecord> lockPersonRow(db::Connection& c, qint64 personKey)
{
    return c.first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?") +
                       (c.onServer() ? QStringLiteral(" FOR UPDATE") : QString()),
                   {personKey});
}

QString changedSinceOpenedText(db::Connection& c, qint64 personKey, const QSqlRecord& current)
{
    QString who;
    QString when;
    if (c.hasTable(QStringLiteral("C_DEGISIKLIK"))) {
        if (const auto last = c.first(QStringLiteral("SELECT Kullanici, Zaman FROM C_DEGISIKLIK WHERE Musteri_Key = ? "
                                                     "ORDER BY Islem_Key DESC LIMIT 1"),
                                      {personKey})) {
            who = db::text(*last, QStringLiteral("Kullanici"));
            const QDateTime at =
                QDateTime::fromString(db::text(*last, QStringLiteral("Zaman")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // "2026-12-21 14:05:00" becomes "21.12.2026 14:05"; a time that does not parse is
            // shown as stored.
            when = at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : db::text(*last, QStringLiteral("Zaman"));
        }
    }
    if (who.isEmpty()) {
        // "AHMET YILMAZ, 21.12.2026"
        const QString note = db::text(current, QStringLiteral("User"));
        // The last comma counts, so "YILMAZ, AHMET, 21.12.2026" gives the name "YILMAZ, AHMET".
        // Without a comma the whole note is the name.
        const qsizetype comma = note.lastIndexOf(QStringLiteral(", "));
        who = comma > 0 ? note.left(comma) : note;
        when = comma > 0 ? note.mid(comma + 2) : QString();
    }
    const QString by = who.isEmpty() ? QStringLiteral("başka bir kullanıcı")
                                     : when.isEmpty() ? who : QStringLiteral("%1 (%2)").arg(who, when);
    return QStringLiteral(
               "Bu kişinin bilgileri siz açtıktan sonra değiştirildi: son kaydeden %1. Yazdıklarınız kaydedilmedi, "
               "onun kaydının üzerine de hiçbir şey yazılmadı. Kişiyi kapatıp yeniden açınız, yeni bilgileri görüp "
               "değişikliklerinizi yeniden yapınız.")
        .arg(by);
}

}  // namespace zep::person

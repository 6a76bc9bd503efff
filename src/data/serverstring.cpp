/*
 * Turns a libpq connection string into a checked map of options and the map back into text.
 * parseServerString() ends with either options or an error, never both, so callers test the result
 * before using it. The strings for connecting are always rebuilt from the map, which lets a caller
 * add or replace single options in between.
 */
#include "data/serverstring.h"

#include <libpq-fe.h>
#include <QStringList>

namespace zep::db {

namespace {

// Quotes and backslashes get a backslash before them, as libpq's quoted values need: it's becomes
// 'it\'s'.
QString quoteValue(const QString& v)
{
    QString out;
    out.reserve(v.size() + 2);
    out += u'\'';
    for (const QChar ch : v) {
        if (ch == u'\'' || ch == u'\\')
            out += u'\\';
        out += ch;
    }
    out += u'\'';
    return out;
}

QString build(const QMap<QString, QString>& options)
{
    QStringList parts;
    for (auto it = options.begin(); it != options.end(); ++it)
        parts.append(it.key() + u'=' + quoteValue(it.value()));
    return parts.join(u' ');
}

}  // namespace

QString ServerString::conninfo() const
{
    return build(options);
}

QString ServerString::conninfoWith(const QString& key, const QString& value) const
{
    QMap<QString, QString> o = options;
    o.insert(key, value);
    return build(o);
}

// Without dbname the service names the database, and hostaddr stands in for a missing host. A port
// alone still shows, as "(sunucu :5433)".
QString ServerString::describe() const
{
    const QString db = options.value(QStringLiteral("dbname"));
    const QString service = options.value(QStringLiteral("service"));
    QString host = options.value(QStringLiteral("host"), options.value(QStringLiteral("hostaddr")));
    if (options.contains(QStringLiteral("port")))
        host += u':' + options.value(QStringLiteral("port"));
    QString name = db.isEmpty() ? (service.isEmpty() ? QStringLiteral("varsayılan veritabanı")
                                                     : QStringLiteral("%1 hizmetinin veritabanı").arg(service))
                                : db;
    if (!host.isEmpty())
        name += QStringLiteral(" (sunucu %1)").arg(host);
    return name;
}

ServerString parseServerString(const QString& text)
{
    ServerString out;
    const QByteArray utf8 = text.trimmed().toUtf8();
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(utf8.constData(), &error);
    if (!parsed) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        out.error = QStringLiteral("Veritabanı sunucusunun bağlantı metni okunamadı") +
                    (why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)) + u'.';
        return out;
    }
    // The array ends at a null keyword; a null value means the text did not give that option.
    for (PQconninfoOption* o = parsed; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString key = QString::fromLatin1(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (key == QLatin1String("password")) {
            out.error = QStringLiteral(
                "Veritabanı sunucusunun bağlantı metninde şifre bulunamaz. Şifreyi kullanıcının ~/.pgpass "
                "dosyasına ya da bir hizmet dosyasına (pg_service.conf) yazıp metinden çıkarınız.");
            break;
        }
        // The driver passes the options on with every ";" turned into a blank.
        if (value.contains(u';')) {
            out.error = QStringLiteral("Veritabanı sunucusunun bağlantı metnindeki %1 değeri \";\" içeremez.").arg(key);
            break;
        }
        out.options.insert(key, value);
    }
    // Both refusals leave the loop by break, not return, so that libpq's array is freed here.
    PQconninfoFree(parsed);
    // Drops the options collected before the refused one.
    if (!out)
        out.options.clear();
    return out;
}

}  // namespace zep::db

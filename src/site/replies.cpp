/*
 * Small helpers around an answer: they look up request values, wrap pages with their status and
 * extra headers, build the refusal pages, and clean text bound for a page or the log. They keep no
 * state between calls.
 */
#include "site/replies.h"

#include <QRegularExpression>

namespace zep::site {

QString queryValue(const QUrlQuery& query, const QString& key)
{
    for (const auto& item : query.queryItems(QUrl::FullyDecoded))
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return item.second;
    return {};
}

Answer pageAnswer(const Page& page, const QByteArray& extraHeaders)
{
    Answer a;
    a.status = page.status;
    a.body = page.html();
    a.extraHeaders = extraHeaders;
    return a;
}

QString withoutServerPaths(const QString& text)
{
    // A slash after a word character or a dot is no start of a path: "and/or" stays, while "open
    // /srv/a.mdb failed" becomes "open … failed".
    static const QRegularExpression path(QStringLiteral("(?<![\\w.])/[^\\s\"'<>]*"));
    QString out = text;
    out.replace(path, QStringLiteral("…"));
    return out;
}

Page uploadRefusal(int status, const QString& why)
{
    Page p;
    p.status = status;
    p.title = QStringLiteral("HATA");
    p.lines = {QStringLiteral("Gönderilen paket alınmadı."), why};
    return p;
}

Page unauthorizedPage()
{
    return errorPage(401, QStringLiteral("Bu kulübün bilgileri için geçerli bir kulüp anahtarı gerekir. Anahtarı "
                                         "federasyondan alıp programa giriniz."));
}

Page lockedPage()
{
    return errorPage(429, QStringLiteral("Çok fazla hatalı deneme yapıldı. Lütfen daha sonra tekrar deneyiniz."));
}

QByteArray logged(QString s)
{
    // Letters beyond ASCII pass unchanged; a line feed in "a\nb" gives "a?b".
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return s.toUtf8();
}

}  // namespace zep::site

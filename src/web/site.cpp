/*
 * Joins the base address, page path and query into one address; only the query's keys and values
 * are percent-encoded, while base and path go in as given.
 */
#include "web/site.h"

namespace zep::web {

QString pages::records(const QString& clubWebName)
{
    return QStringLiteral("/db/") + clubWebName + QStringLiteral(".asp");
}

QString pageAddress(const QString& site, const QString& path, const Query& query)
{
    QString base = site;
    // Trailing slashes go first, so "s//" and "/p" give "s/p".
    while (base.endsWith(u'/'))
        base.chop(1);
    QString address = base + (path.startsWith(u'/') ? path : u'/' + path);
    for (qsizetype i = 0; i < query.size(); ++i) {
        address += i == 0 ? u'?' : u'&';
        address += QString::fromLatin1(QUrl::toPercentEncoding(query[i].first));
        address += u'=';
        address += QString::fromLatin1(QUrl::toPercentEncoding(query[i].second));
    }
    return address;
}

}  // namespace zep::web

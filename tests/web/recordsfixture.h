#pragma once

#include "data/clubs.h"
#include "data/db.h"
#include "exchangesupport.h"
#include "support/fixture.h"
#include "support/httpserver.h"
#include "web/exchange.h"
#include "web/records.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>

// What the records tests share: the page's values, a start of the program
// with its site, and the persons of a club as text.
namespace zep::test::recordsfixture {

inline const QString kStamp = QStringLiteral("20261221103000");
inline const QString kKey = QStringLiteral("0815");
inline const QString kFilePath = QStringLiteral("/db/Fed0815.ZIP");

// Every column of every person up to that key (all when 0), a null as "~".
inline QString personsDump(db::Connection& c, qint64 upTo)
{
    QStringList out;
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("select * from C_MUSTERI where ? = 0 or Musteri_Key <= ? order by Musteri_Key"),
                {upTo, upTo})) {
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            values.append(r.value(i).isNull() ? QStringLiteral("~") : r.value(i).toString());
        out.append(values.join(u'|'));
    }
    return out.join(u'\n');
}

inline QString title(const QString& size)
{
    return QStringLiteral("KODX") + kStamp + kKey + size;
}

// A club, the federation site and the records page handler, as one start of the program.
struct Start {
    ProgramFolder pf;
    HttpServer site;
    RecordingSurface surface;
    web::Exchange ex;
    web::RecordsExchange records{pf.context(), ex, surface};
    int resultsRequests = 0;

    Start()
    {
        site.start();
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        pf.createClubDatabase();
        ex.timing = {0, 500, 20000};
        records.requestResults = [this] { ++resultsRequests; };
    }

    void serve(const QByteArray& file)
    {
        HttpServer::Response r;
        r.contentType = "application/octet-stream";
        r.body = file;
        site.setResponse(kFilePath, r);
    }
    QString recordsFile() const { return pf.programFile(QStringLiteral("PLTF.MDB")); }
    QString linkValue(const QString& column) { return db::text(*db::federationLink(pf.club(), column), column); }
    qint64 persons() { return pf.club().count(QStringLiteral("select count(*) from C_MUSTERI")); }
};

}  // namespace zep::test::recordsfixture

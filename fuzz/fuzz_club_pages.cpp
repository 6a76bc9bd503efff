// The program's readers of the site's pages: the page's bytes as they arrive
// (first byte: which page), read as the club list, records, update and
// results handlers read them.
#include "web/clublist.h"
#include "web/pageview.h"
#include "web/records.h"
#include "web/results.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int which = data[0] % 4;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QByteArray type = which == 0 ? QByteArrayLiteral("text/html") : QByteArrayLiteral("text/html; charset=utf-8");
    const QString page = zep::web::PageView::decode(body, type);
    const QString title = zep::web::PageView::titleOf(page);
    const QString text = zep::web::PageView::textOf(page);
    switch (which) {
        case 0: {
            zep::web::ClubList list;
            list.setFromPage(text, title);
            (void)list.check(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
            (void)list.date();
            break;
        }
        case 1:
            if (const auto t = zep::web::readRecordsTitle(title))
                if (t->clubKey.size() != 4)
                    __builtin_trap();
            break;
        case 2:
            if (title.startsWith(QLatin1String("KODX")))
                (void)zep::web::wholeNumber(title.mid(4));
            break;
        default:
            (void)zep::web::readClubKeyTitle(title);
            (void)title.startsWith(QLatin1String("SONUC"));
            break;
    }
    return 0;
}

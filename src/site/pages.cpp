/*
 * Builds the site's pages from clubs and file details that the caller has already looked up. Each
 * function fills a Page, and Page::html turns it into UTF-8 bytes. Title and lines are escaped
 * there, so the functions store plain text in them; escaping earlier would show the entities to
 * the reader. A lookup without a result still gives a page, with a title of its own.
 */
#include "site/pages.h"

#include "core/dates.h"

namespace zep::site {

QString htmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

QByteArray Page::html() const
{
    QString s = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>") + htmlEscape(title) +
                QStringLiteral("</title></head>\r\n<body>\r\n");
    // One source line a text line, each ended by <br>: the page text keeps the lines as they stand.
    for (const QString& line : lines)
        s += htmlEscape(line) + QStringLiteral("<br>\r\n");
    // The tail goes out unescaped after the lines, so whoever sets it must supply finished HTML.
    s += htmlTail;
    s += QStringLiteral("</body></html>\r\n");
    return s.toUtf8();
}

Page clubListPage(const QList<Club>& clubs, const QDate& today)
{
    Page p;
    p.title = today.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" KULÜP LİSTESİ");
    p.lines.append(QStringLiteral("ZORVAN FEDERASYONU KULÜP LİSTESİ FIRST"));
    for (const Club& c : clubs) {
        // The number is the club's key; a key beyond six digits cannot be listed in the six places.
        if (c.key > 999999 || c.name.isEmpty())
            continue;
        // Key 200 is listed as "000200-", then the region, a space and the name.
        p.lines.append(QString::number(c.key).rightJustified(6, u'0') + u'-' + c.region + u' ' + c.name);
    }
    return p;
}

Page clubKeyPage(const std::optional<Club>& club)
{
    Page p;
    // A club whose key does not fit four digits gets the same page as an unknown one, since the
    // title below could not carry its key.
    if (!club || club->federationKey().isEmpty()) {
        p.title = QStringLiteral("KULUP BULUNAMADI");
        p.lines = {QStringLiteral("Bu ad ve bölgede kayıtlı kulüp bulunamadı.")};
        return p;
    }
    // For club X with key 200 in region Y the title is "X0200 --Y-KOD".
    p.title = club->name + club->federationKey() + QStringLiteral(" --") + club->region + QStringLiteral("-KOD");
    p.lines = {QStringLiteral("Kulüp : ") + club->name, QStringLiteral("Bölge : ") + club->region,
               QStringLiteral("Federasyon kulüp kodu : ") + club->federationKey()};
    return p;
}

Page resultsPage(const std::optional<Club>& club, const QString& resultsHtml)
{
    Page p;
    if (!club) {
        p.title = QStringLiteral("KULUP BULUNAMADI");
        p.lines = {QStringLiteral("Bu ad, kod ve bölgede kayıtlı kulüp bulunamadı.")};
        return p;
    }
    // Empty results get a page of their own, so a known club without results can be told from an
    // unknown club.
    if (resultsHtml.isEmpty()) {
        p.title = QStringLiteral("KAYIT YOK");
        p.lines = {QStringLiteral("Kulübünüzün işlenmiş imtihan sonucu bulunmamaktadır.")};
        return p;
    }
    p.title = QStringLiteral("SONUC ") + club->name;
    p.lines = {QStringLiteral("İmtihan Sonuçları"), QStringLiteral("Kulüp : ") + club->name,
               QStringLiteral("Bölge : ") + club->region};
    p.htmlTail = resultsHtml;
    return p;
}

Page recordsPage(const std::optional<Club>& club, const std::optional<RecordsFile>& file)
{
    Page p;
    if (!club || !file) {
        p.title = QStringLiteral("DOSYA YOK");
        p.lines = {QStringLiteral("Bu sayfa için federasyon kayıt dosyası bulunmamaktadır.")};
        return p;
    }
    // Stamp, key and size follow one another without separators: key 200 and size 5000 make the
    // title end in "02005000". Changing the width or order of a piece would shift the others for
    // whoever reads the title.
    p.title = QStringLiteral("KODX") + file->stamp + club->federationKey() + QString::number(file->size);
    p.lines = {QStringLiteral("Kulüp : ") + club->name, QStringLiteral("Bölge : ") + club->region,
               QStringLiteral("Kayıtlı sporcu : ") + QString::number(file->persons)};
    return p;
}

Page updatePage(qint64 programSize)
{
    Page p;
    // A negative size stands for no published program. Zero is not caught here and would be shown
    // as a size.
    if (programSize < 0) {
        p.title = QStringLiteral("SURUM YOK");
        p.lines = {QStringLiteral("Yayında program sürümü bulunmamaktadır.")};
        return p;
    }
    p.title = QStringLiteral("KODX") + QString::number(programSize);
    p.lines = {QStringLiteral("Güncel program : ") + QString::number(programSize) + QStringLiteral(" bayt")};
    return p;
}

Page notFoundPage()
{
    return errorPage(404, QStringLiteral("Sayfa bulunamadı."));
}

// The reason is plain text and is escaped with the other lines, so it must not hold markup. The
// status is stored in the page besides the text.
Page errorPage(int status, const QString& why)
{
    Page p;
    p.status = status;
    p.title = QStringLiteral("HATA");
    p.lines = {why};
    return p;
}

}  // namespace zep::site

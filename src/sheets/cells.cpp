/*
 * Brings cell and header text into the form the import compares, and screens a file before it is
 * opened.
 */
#include "sheets/cells.h"

#include "sheets/sheet.h"

#include <QFileInfo>

namespace zep::sheets {

QString cellText(const QString& raw)
{
    QString t = raw;
    // Characters are replaced one for one, so a CR LF inside a cell leaves two blanks.
    for (QChar& ch : t)
        if (ch == u'\r' || ch == u'\n' || ch == u'\t' || ch == QChar(0xA0))
            ch = u' ';
    return t.trimmed();
}

QString fileProblem(const QString& hostPath, const Limits& limits)
{
    const QFileInfo info(hostPath);
    // Tested first, because isFile follows a link and would accept one that points to a file.
    if (info.isSymLink())
        return QStringLiteral("Seçilen dosya bir bağlantı; dosyanın kendisini seçiniz.");
    if (!info.isFile())
        return QStringLiteral("Dosya bulunamadı: ") + hostPath;
    if (info.size() > limits.maxFileBytes)
        return QStringLiteral("Dosya okunamayacak kadar büyük (en çok %1 MB).").arg(limits.maxFileBytes >> 20);
    return {};
}

QString headerKey(const QString& header)
{
    QString out;
    for (QChar ch : header) {
        // Turkish letters are folded by hand, since the a-z test below would drop an ı or ş. "ADI
        // SOYADI" and "Adı Soyadı" both give "adisoyadi".
        switch (ch.unicode()) {
            case u'ı':
            case u'İ':
            case u'I':
            case u'i':
                out += u'i';
                continue;
            case u'ş':
            case u'Ş':
                out += u's';
                continue;
            case u'ğ':
            case u'Ğ':
                out += u'g';
                continue;
            case u'ü':
            case u'Ü':
                out += u'u';
                continue;
            case u'ö':
            case u'Ö':
                out += u'o';
                continue;
            case u'ç':
            case u'Ç':
                out += u'c';
                continue;
            default:
                break;
        }
        const QChar l = ch.toLower();
        // Blanks, dots and underscores fall out here, so "Ad_Soyad" and "Ad Soyad" share the key
        // "adsoyad"; a header made only of such characters gives an empty key.
        if ((l >= u'a' && l <= u'z') || (l >= u'0' && l <= u'9'))
            out += l;
    }
    return out;
}

}  // namespace zep::sheets

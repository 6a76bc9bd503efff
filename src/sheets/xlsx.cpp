#include "sheets/xlsx.h"

#include "data/archive.h"
#include "sheets/cells.h"
#include "sheets/xlsxcells.h"
#include "sheets/xlsxpackage.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <cmath>

namespace zep::sheets {

namespace {

const QString kNotWorkbook = QStringLiteral("Dosya bir Excel çalışma kitabı (.xlsx) değil.");
const QString kOldFormat = QStringLiteral(
    "Dosya eski Excel biçiminde (.xls) ya da şifreli. Excel'de \"Excel Çalışma Kitabı (.xlsx)\" "
    "olarak kaydedip tekrar deneyiniz.");

}  // namespace

QDate serialDate(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465)
        return {};
    const qint64 days = qint64(std::floor(serial));
    if (date1904)
        return QDate(1904, 1, 1).addDays(days);
    // The 1900 system counts a 29 February 1900 that never was.
    if (days < 1 || days == 60)
        return {};
    if (days < 60)
        return QDate(1899, 12, 31).addDays(days);
    return QDate(1899, 12, 30).addDays(days);
}

bool isDateFormat(int numFmtId, const QString& formatCode)
{
    if ((numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22 || (numFmtId >= 27 && numFmtId <= 36) ||
        (numFmtId >= 50 && numFmtId <= 58))
        return true;
    if (numFmtId < 164 || formatCode.isEmpty())
        return false;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar ch = formatCode[i];
        if (quoted) {
            quoted = ch != u'"';
            continue;
        }
        if (ch == u'"') {
            quoted = true;
        } else if (ch == u'\\') {
            ++i;
        } else if (ch == u'[') {
            ++bracket;
        } else if (ch == u']') {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            const QChar l = ch.toLower();
            if (l == u'd' || l == u'y')
                return true;
        }
    }
    return false;
}

ReadResult readXlsx(const QString& hostPath, int sheetIndex, const Limits& limits)
{
    using namespace xlsx;
    ReadResult out;
    out.error = fileProblem(hostPath, limits);
    if (!out.error.isEmpty())
        return out;
    {
        QFile f(hostPath);
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("Dosya açılamadı: ") + f.errorString();
            return out;
        }
        const QByteArray head = f.read(8);
        if (head.startsWith("\xD0\xCF\x11\xE0")) {
            out.error = kOldFormat;
            return out;
        }
        if (!head.startsWith("PK\x03\x04")) {
            out.error = kNotWorkbook;
            return out;
        }
    }
    archive::Limits zipLimits;
    zipLimits.maxEntries = 10'000;
    // Each part read is bounded as it is read; the parts never read (pictures
    // and the like) may announce what they like.
    zipLimits.maxEntrySize = 1ll << 40;
    zipLimits.maxTotalSize = 1ll << 62;
    QString openError;
    const std::unique_ptr<archive::Reader> opened = archive::Reader::open(hostPath, zipLimits, &openError);
    if (!opened) {
        out.error = QStringLiteral("Çalışma kitabı okunamıyor: ") + openError;
        return out;
    }
    archive::Reader& zip = *opened;

    // The package's relationships name the workbook.
    QHash<QString, Relationship> rootRels;
    if (QString e = readRelationships(zip, QStringLiteral("_rels/.rels"), limits, rootRels); !e.isEmpty()) {
        out.error = e;
        return out;
    }
    Workbook wb;
    for (const Relationship& r : rootRels)
        if (r.type == QLatin1String("officeDocument") && !r.external)
            wb.part = resolvePart(QString(), r.target);
    if (wb.part.isEmpty())
        wb.part = QStringLiteral("xl/workbook.xml");
    if (!zip.find(wb.part)) {
        out.error = kNotWorkbook;
        return out;
    }
    if (QString e = readWorkbook(zip, limits, wb); !e.isEmpty()) {
        out.error = e;
        return out;
    }
    for (const SheetEntry& s : wb.visible)
        out.sheetNames.append(s.name);
    if (wb.visible.isEmpty()) {
        out.error = QStringLiteral("Çalışma kitabında görünen bir sayfa yok.");
        return out;
    }
    out.sheetIndex = sheetIndex < 0 ? 0 : sheetIndex;
    if (out.sheetIndex >= wb.visible.size()) {
        out.error = QStringLiteral("Çalışma kitabında böyle bir sayfa yok.");
        return out;
    }

    QHash<QString, Relationship> rels;
    if (QString e = readRelationships(zip, relsOf(wb.part), limits, rels); !e.isEmpty()) {
        out.error = e;
        return out;
    }
    const QString base = folderOf(wb.part);
    const SheetEntry& chosen = wb.visible[out.sheetIndex];
    const auto sheetRel = rels.constFind(chosen.relId);
    if (sheetRel == rels.constEnd()) {
        out.error = kDamaged.arg(chosen.name);
        return out;
    }
    if (sheetRel->external) {
        out.error =
            QStringLiteral("\"%1\" sayfası başka bir dosyadaki bir sayfaya bağlantı; okunmaz.").arg(chosen.name);
        return out;
    }
    if (sheetRel->type != QLatin1String("worksheet")) {
        out.error = QStringLiteral("\"%1\" bir tablo sayfası değil (grafik ya da iletişim sayfası).").arg(chosen.name);
        return out;
    }
    const QString sheetPart = resolvePart(base, sheetRel->target);
    if (sheetPart.isEmpty() || !zip.find(sheetPart)) {
        out.error = kDamaged.arg(chosen.name);
        return out;
    }

    QList<bool> dateStyles;
    QStringList shared;
    for (const Relationship& r : rels) {
        if (r.external)
            continue;  // never followed: nothing of another file is read
        const QString part = resolvePart(base, r.target);
        if (part.isEmpty() || !zip.find(part))
            continue;
        QString e;
        if (r.type == QLatin1String("styles"))
            e = readStyles(zip, part, limits, dateStyles);
        else if (r.type == QLatin1String("sharedStrings"))
            e = readSharedStrings(zip, part, limits, shared);
        if (!e.isEmpty()) {
            out.error = e;
            return out;
        }
    }

    out.sheet.name = chosen.name;
    SheetReader reader(limits, shared, dateStyles, wb.date1904, out.sheet);
    if (QString e =
            parsePart(zip, sheetPart, limits.maxPartBytes, [&](QXmlStreamReader& xml) { return reader.token(xml); });
        !e.isEmpty()) {
        out.error = e;
        out.sheet = Sheet{};
        return out;
    }
    return out;
}

}  // namespace zep::sheets

#include "sheets/csv.h"
#include "sheets/sheet.h"
#include "sheets/xlsx.h"

#include <QFile>
#include <QFileInfo>

namespace zep::sheets {

ReadResult readSpreadsheet(const QString& hostPath, int sheetIndex, const Limits& limits)
{
    QByteArray head;
    {
        QFile f(hostPath);
        if (f.open(QIODevice::ReadOnly))
            head = f.read(8);
    }
    const QString suffix = QFileInfo(hostPath).suffix().toLower();
    // A workbook is a ZIP archive, an old one a compound file: both go to the
    // workbook reader, which names what it found.
    if (head.startsWith("PK\x03\x04") || head.startsWith("\xD0\xCF\x11\xE0") || suffix == QLatin1String("xlsx") ||
        suffix == QLatin1String("xls"))
        return readXlsx(hostPath, sheetIndex, limits);
    return readCsv(hostPath, limits);
}

}  // namespace zep::sheets

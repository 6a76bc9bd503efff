#pragma once

#include "sheets/sheet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace zep::archive {
class Reader;
}

// The cell side of an XLSX workbook: the styles and shared strings a sheet's
// cells refer to, and the sheet's rows read cell by cell.
namespace zep::sheets::xlsx {

// The number format of every cell style, by the style's index.
QString readStyles(archive::Reader& zip, const QString& part, const Limits& limits, QList<bool>& dateStyles);
QString readSharedStrings(archive::Reader& zip, const QString& part, const Limits& limits, QStringList& out);

// "AB12" -> column 27 (0-based); -1 when the reference has no letters.
int columnOf(const QString& ref);
// The text of a plain number cell.
QString numberText(const QString& v);

class SheetReader {
public:
    SheetReader(const Limits& limits, const QStringList& shared, const QList<bool>& dateStyles, bool date1904,
                Sheet& sheet)
        : limits(limits), shared(shared), dateStyles(dateStyles), date1904(date1904), sheet(sheet)
    {}

    QString token(QXmlStreamReader& xml);

private:
    QString endCell();
    QString endRow();

    const Limits& limits;
    const QStringList& shared;
    const QList<bool>& dateStyles;
    bool date1904;
    Sheet& sheet;

    bool inData = false, inRow = false, inCell = false, inValue = false, inInline = false, inText = false;
    int phonetic = 0;
    int rowNumber = 0;
    QStringList cells;
    bool rowHasValue = false;
    int column = -1;
    QString type;
    int style = 0;
    QString value;
    qint64 cellCount = 0;
};

}  // namespace zep::sheets::xlsx

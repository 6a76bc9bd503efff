/*
 * Turns the XML of a workbook's styles, shared strings and one sheet into rows of display text.
 * The style and string tables have to be filled before the sheet is read, because a cell carries
 * only indexes into them and is resolved the moment it closes. SheetReader keeps references to
 * both tables, the limits and the target sheet, so all of them must outlive it. Its token method
 * is fed one XML token at a time: start tags set flags and positions, character data gathers in
 * value, and end tags finish a cell or a row. An empty string returned means success; anything
 * else is the message that stops the reading.
 */
#include "sheets/xlsxcells.h"

#include "core/numbers.h"
#include "data/archive.h"
#include "sheets/cells.h"
#include "sheets/xlsx.h"
#include "sheets/xlsxpackage.h"

#include <QDate>
#include <QHash>
#include <climits>
#include <cmath>

namespace zep::sheets::xlsx {

QString readStyles(archive::Reader& zip, const QString& part, const Limits& limits, QList<bool>& dateStyles)
{
    // Custom format codes by id, and the format id of each cell style in file order. They are
    // joined only after the part is parsed, so it does not matter which of the two the file lists
    // first.
    QHash<int, QString> codes;
    QList<int> formats;
    // A styles part has xf elements in other lists too, such as cellStyleXfs. A cell's style
    // number counts only those inside cellXfs, so taking in the others would shift every index.
    bool inCellXfs = false;
    const QString error = parsePart(zip, part, limits.maxSmallPartBytes, [&](QXmlStreamReader& xml) -> QString {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("numFmt"))
                codes.insert(attribute(xml, "numFmtId").toInt(), attribute(xml, "formatCode"));
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                if (formats.size() >= 100'000)
                    return kDamaged.arg(part);
                formats.append(attribute(xml, "numFmtId").toInt());
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
        return {};
    });
    // A built-in format has no numFmt entry, so its code is looked up as empty and isDateFormat
    // has to decide by the id alone.
    for (int id : formats)
        dateStyles.append(isDateFormat(id, codes.value(id)));
    return error;
}

// Fills out so that a cell's string number is the position in the list. Rich text splits one item
// into several t runs, which are joined in order: runs "Total " and "2024" give one entry, "Total
// 2024".
QString readSharedStrings(archive::Reader& zip, const QString& part, const Limits& limits, QStringList& out)
{
    QString current;
    bool inItem = false, inText = false;
    // Above zero while inside a phonetic reading (rPh), whose t elements are pronunciation hints
    // and not part of the cell's text.
    int phonetic = 0;
    qint64 chars = 0;
    return parsePart(zip, part, limits.maxPartBytes, [&](QXmlStreamReader& xml) -> QString {
        switch (xml.tokenType()) {
            case QXmlStreamReader::StartElement:
                if (xml.name() == QLatin1String("si")) {
                    inItem = true;
                    current.clear();
                } else if (xml.name() == QLatin1String("rPh")) {
                    ++phonetic;
                } else if (inItem && xml.name() == QLatin1String("t")) {
                    inText = true;
                }
                break;
            case QXmlStreamReader::EndElement:
                if (xml.name() == QLatin1String("si")) {
                    inItem = false;
                    if (out.size() >= limits.maxSharedStrings)
                        return QStringLiteral("Çalışma kitabında çok fazla metin var (en çok %1).")
                            .arg(limits.maxSharedStrings);
                    // An item without text is still appended, since leaving it out would move
                    // every later string to a wrong index. The running total bounds memory where
                    // many strings each stay within maxCellChars.
                    chars += current.size();
                    if (chars > limits.maxSharedChars)
                        return QStringLiteral("Çalışma kitabının metinleri okunamayacak kadar büyük.");
                    out.append(current);
                } else if (xml.name() == QLatin1String("rPh")) {
                    --phonetic;
                } else if (xml.name() == QLatin1String("t")) {
                    inText = false;
                }
                break;
            case QXmlStreamReader::Characters:
                if (inItem && inText && phonetic == 0) {
                    // The reader may deliver one text in several pieces, for instance at a chunk
                    // boundary, so text is added to and never assigned.
                    current += xml.text();
                    if (current.size() > limits.maxCellChars)
                        return QStringLiteral("Çalışma kitabında çok uzun bir metin var (en çok %1 karakter).")
                            .arg(limits.maxCellChars);
                }
                break;
            default:
                break;
        }
        return {};
    });
}

// Reads the letters as a base-26 number whose digits run from 1 to 26, then subtracts one. For
// "AB12", A gives 1, B gives 1 * 26 + 2 = 28, the digit stops the loop and the result is 27.
int columnOf(const QString& ref)
{
    int col = 0, letters = 0;
    for (QChar ch : ref) {
        const char16_t u = ch.unicode();
        if (u >= u'A' && u <= u'Z')
            col = col * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            col = col * 26 + (u - u'a' + 1);
        else
            break;
        // A fifth letter ends the loop before col can overflow. INT_MAX lies beyond the column
        // limit, so endCell refuses such a cell if it has text.
        if (++letters > 4)
            return INT_MAX;
    }
    return letters == 0 ? -1 : col - 1;
}

// Plain digit strings are returned as text without passing through a double, which keeps leading
// zeros and long numbers exact: "007" stays "007" and "+5" becomes "5". Other numbers are
// converted, so "1.5E3" becomes "1500" and "12.0" becomes "12". Text that is no finite number
// comes back trimmed but otherwise unchanged.
QString numberText(const QString& v)
{
    const QString t = v.trimmed();
    bool integral = !t.isEmpty();
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!(t[i].isDigit() || (i == 0 && (t[i] == u'-' || t[i] == u'+'))))
            integral = false;
    if (integral)
        return t.startsWith(u'+') ? t.mid(1) : t;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return t;
    // Below 1e15 a whole double is exact and fits a qint64, so the cast loses nothing.
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return numbers::formatDecimalComma(d);
}

// Resolves the gathered value by the cell's type, then stores it in the current row. A cell whose
// text ends up empty returns before the limits are checked, so blank cells that only carry
// formatting neither count towards maxCells nor widen the sheet.
QString SheetReader::endCell()
{
    inCell = false;
    QString text;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = value.trimmed().toInt(&ok);
        if (!ok || i < 0 || i >= shared.size())
            return QStringLiteral("Sayfada olmayan bir metne başvuran bir hücre var (satır %1).").arg(rowNumber);
        text = shared[i];
    } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || type == QLatin1String("e")) {
        text = value;
    } else if (type == QLatin1String("b")) {
        text = value.trimmed();
    } else if (type == QLatin1String("d")) {
        // Only the date part is kept: "2024-03-05T10:00:00" is cut to ten characters and becomes
        // "05.03.2024". A value that does not parse is shown as it was written.
        const QDate d = QDate::fromString(value.trimmed().left(10), Qt::ISODate);
        text = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : value;
    } else if (!value.trimmed().isEmpty()) {
        bool ok = false;
        const double serial = value.trimmed().toDouble(&ok);
        // A number counts as a date only if its style index is within the table and flagged there.
        // If serialDate then finds no date, the cell falls back to plain number text.
        const QDate d =
            ok && style >= 0 && style < dateStyles.size() && dateStyles[style] ? serialDate(serial, date1904) : QDate();
        text = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : numberText(value);
    }
    text = cellText(text);
    if (text.isEmpty())
        return {};
    if (column >= limits.maxColumns)
        return QStringLiteral("Sayfada çok fazla sütun var (en çok %1).").arg(limits.maxColumns);
    if (text.size() > limits.maxCellChars)
        return QStringLiteral("Sayfada çok uzun bir hücre var (satır %1).").arg(rowNumber);
    if (++cellCount > limits.maxCells)
        return QStringLiteral("Sayfada çok fazla hücre var (en çok %1).").arg(limits.maxCells);
    // Files may skip empty cells, so the gap is padded: if the first cell of a row is C, two
    // blanks are added before index 2 is filled. A second cell with the same column replaces the
    // first.
    while (cells.size() <= column)
        cells.append(QString());
    cells[column] = text;
    rowHasValue = true;
    return {};
}

// Rows without any text are dropped, but the kept ones carry their own rowNumber, so positions in
// sheet.rows need not match the sheet's row numbers.
QString SheetReader::endRow()
{
    inRow = false;
    if (!rowHasValue)
        return {};
    if (sheet.rows.size() >= limits.maxRows)
        return QStringLiteral("Sayfada çok fazla satır var (en çok %1).").arg(limits.maxRows - 1);
    sheet.columns = std::max(sheet.columns, int(cells.size()));
    sheet.rows.append(Row{rowNumber, cells});
    return {};
}

// Each element is recognised only inside its expected parent, so a c outside a row or a v outside
// a cell is ignored. Formula source in f sets no flag and is therefore never collected; only its
// stored result in v is.
QString SheetReader::token(QXmlStreamReader& xml)
{
    switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement: {
            const auto name = xml.name();
            if (name == QLatin1String("sheetData")) {
                inData = true;
            } else if (inData && name == QLatin1String("row")) {
                inRow = true;
                const int r = attribute(xml, "r").toInt();
                // The row number is optional. A missing or unreadable one converts to 0 and the
                // row follows the previous one: after row 5 comes 6.
                rowNumber = r > 0 ? r : rowNumber + 1;
                cells.clear();
                rowHasValue = false;
                column = -1;
            } else if (inRow && name == QLatin1String("c")) {
                inCell = true;
                const int c = columnOf(attribute(xml, "r"));
                // A cell without a reference takes the column after the last one; since each row
                // starts at -1, its first such cell lands in column 0.
                column = c >= 0 ? c : column + 1;
                type = attribute(xml, "t");
                style = attribute(xml, "s").toInt();
                value.clear();
            } else if (inCell && name == QLatin1String("v")) {
                inValue = true;
            } else if (inCell && name == QLatin1String("is")) {
                inInline = true;
            } else if (inInline && name == QLatin1String("rPh")) {
                ++phonetic;
            } else if (inInline && name == QLatin1String("t")) {
                inText = true;
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const auto name = xml.name();
            if (name == QLatin1String("sheetData"))
                inData = false;
            else if (inRow && name == QLatin1String("row"))
                return endRow();
            else if (inCell && name == QLatin1String("c"))
                return endCell();
            else if (name == QLatin1String("v"))
                inValue = false;
            else if (name == QLatin1String("is"))
                inInline = false;
            else if (name == QLatin1String("rPh"))
                --phonetic;
            else if (name == QLatin1String("t"))
                inText = false;
            break;
        }
        case QXmlStreamReader::Characters:
            if (inCell && (inValue || (inInline && inText && phonetic == 0))) {
                value += xml.text();
                // A looser bound that stops an oversized cell while it is still streaming. endCell
                // applies the exact limit to the finished text.
                if (value.size() > limits.maxCellChars + 16)
                    return QStringLiteral("Sayfada çok uzun bir hücre var (satır %1).").arg(rowNumber);
            }
            break;
        default:
            break;
    }
    return {};
}

}  // namespace zep::sheets::xlsx

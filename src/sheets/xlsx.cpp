/*
 * Reads one visible sheet of an .xlsx file into rows of text. readXlsx checks the file's first
 * bytes, opens it as an archive and follows the relationships from the package to the workbook and
 * on to the chosen sheet. Styles and shared strings are loaded before the sheet, because its cells
 * refer to both by index. Every XML part goes through parsePart, which feeds it in chunks to a
 * handler. Errors travel as texts: an empty string means success, and the first other one ends the
 * reading and lands in ReadResult::error.
 */
#include "sheets/xlsx.h"

#include "core/numbers.h"
#include "data/archive.h"
#include "sheets/cells.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>

namespace zep::sheets {

namespace {

const QString kNotWorkbook = QStringLiteral("Dosya bir Excel çalışma kitabı (.xlsx) değil.");
const QString kOldFormat = QStringLiteral(
    "Dosya eski Excel biçiminde (.xls) ya da şifreli. Excel'de \"Excel Çalışma Kitabı (.xlsx)\" "
    "olarak kaydedip tekrar deneyiniz.");
const QString kDamaged = QStringLiteral("Çalışma kitabı bozuk ya da eksik: %1");

// A part's name inside the archive, from a relationship's target relative to
// the folder of the part that names it. Empty when the target leaves the
// archive (an absolute file path, a URL, ".." past the top).
QString resolvePart(const QString& baseFolder, const QString& target)
{
    // Targets are archive names with forward slashes, so a backslash, a scheme or a leading "//"
    // marks something outside the archive.
    if (target.isEmpty() || target.contains(QStringLiteral("://")) || target.contains(u'\\') ||
        target.startsWith(QStringLiteral("//")))
        return {};
    QStringList parts;
    // A leading slash counts from the archive's root: with the folder "xl", "/xl/styles.xml" gives
    // "xl/styles.xml", and so does plain "styles.xml".
    if (!target.startsWith(u'/'))
        parts = baseFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
            continue;
        }
        // A colon catches what the "://" test lets through, such as a drive letter or "file:/x".
        if (p.contains(u':'))
            return {};
        parts.append(p);
    }
    return parts.join(u'/');
}

// "xl/workbook.xml" gives "xl"; a part at the top of the archive gives an empty string, which
// resolvePart takes as the root.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// The relationships file of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QString relsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

// Streams one part through the XML reader; the handler sees every token and
// returns an error text to stop. A DTD (and with it any entity of its own)
// refuses the part.
QString parsePart(archive::Reader& zip, const QString& part, qint64 maxBytes,
                  const std::function<QString(QXmlStreamReader&)>& handle)
{
    QXmlStreamReader xml;
    QString error;
    bool ended = false;
    // Runs after every chunk and takes all the tokens the data so far allows. Returning true asks
    // the archive for more; false stops the read.
    auto pump = [&]() {
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            // A premature end only means that the chunk stopped in the middle of the document, and
            // the parser resumes after the next addData. Any other error is final.
            if (t == QXmlStreamReader::Invalid)
                return xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
            if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference) {
                error = QStringLiteral("Çalışma kitabında izin verilmeyen bir XML tanımı (DTD) var: %1").arg(part);
                return false;
            }
            // Remembered because a part cut short raises nothing except the premature end, which
            // pump lets pass.
            if (t == QXmlStreamReader::EndDocument)
                ended = true;
            error = handle(xml);
            if (!error.isEmpty())
                return false;
        }
        return true;
    };
    const archive::Result r = zip.read(part, maxBytes, [&](const char* data, qint64 size) {
        xml.addData(QByteArray(data, int(size)));
        return pump();
    });
    // Tested first, so that the handler's own text wins over whatever the archive reports for the
    // read it stopped.
    if (!error.isEmpty())
        return error;
    // The size limit is recognised by the wording of the archive's message, so this test and that
    // wording must change together.
    if (!r.ok)
        return r.error.contains(QStringLiteral("çok büyük"))
                   ? QStringLiteral("Çalışma kitabının bir bölümü okunamayacak kadar büyük: %1").arg(part)
                   : kDamaged.arg(r.error);
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return kDamaged.arg(part + QStringLiteral(" (") + xml.errorString() + u')');
    // All the data arrived but the document never closed: the part is empty or cut off, and
    // whatever the handler gathered is incomplete.
    if (!ended)
        return kDamaged.arg(part);
    return {};
}

// A missing attribute gives an empty string, which toInt turns into 0; the callers rely on that
// for their defaults.
QString attribute(const QXmlStreamReader& xml, const char* name)
{
    return xml.attributes().value(QLatin1String(name)).toString();
}

// A relationship id (r:id) in either of the namespaces the two flavours of
// the format use.
QString relationshipId(const QXmlStreamReader& xml)
{
    // The prefix is free to vary, so the local name and the namespace are compared. This also
    // keeps a sheet's r:id apart from its sheetId.
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == QLatin1String("id") && a.namespaceUri().contains(QLatin1String("relationships")))
            return a.value().toString();
    return {};
}

// One link from a part to another, kept in a hash by its Id. The target is still relative to the
// folder of the part that names it and must go through resolvePart before use.
struct Relationship {
    QString type;  // the last segment of the type URI: "worksheet", "sharedStrings"
    QString target;
    bool external = false;
};

QString readRelationships(archive::Reader& zip, const QString& relsPart, const Limits& limits,
                          QHash<QString, Relationship>& out)
{
    // A part without relationships is no error here. The caller then finds an empty hash and
    // decides: the package falls back to the usual workbook name, while a sheet that cannot be
    // looked up is reported as damaged.
    if (!zip.find(relsPart))
        return {};
    return parsePart(zip, relsPart, limits.maxSmallPartBytes, [&](QXmlStreamReader& xml) -> QString {
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            Relationship r;
            const QString type = attribute(xml, "Type");
            // The two flavours of the format differ in the front of the URI, not in its last
            // segment. Without any slash lastIndexOf gives -1, and the whole text is kept.
            r.type = type.mid(type.lastIndexOf(u'/') + 1);
            r.target = attribute(xml, "Target");
            r.external = attribute(xml, "TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
            if (out.size() >= 10'000)
                return kDamaged.arg(relsPart);
            out.insert(attribute(xml, "Id"), r);
        }
        return {};
    });
}

struct SheetEntry {
    QString name;
    QString relId;
};

// The caller sets part before readWorkbook fills in the rest. The order of visible is the order of
// the sheet indexes shown to the user.
struct Workbook {
    QString part;
    bool date1904 = false;
    QList<SheetEntry> visible;
};

QString readWorkbook(archive::Reader& zip, const Limits& limits, Workbook& wb)
{
    return parsePart(zip, wb.part, limits.maxSmallPartBytes, [&](QXmlStreamReader& xml) -> QString {
        if (!xml.isStartElement())
            return {};
        if (xml.name() == QLatin1String("workbookPr")) {
            const QString v = attribute(xml, "date1904");
            wb.date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (xml.name() == QLatin1String("sheet")) {
            const QString state = attribute(xml, "state");
            // Hidden sheets are left out altogether, so they take up no index and do not count
            // towards maxSheets. With the second of three sheets hidden, index 1 is the third.
            if (state.isEmpty() || state == QLatin1String("visible")) {
                if (wb.visible.size() >= limits.maxSheets)
                    return QStringLiteral("Çalışma kitabında çok fazla sayfa var (en çok %1).").arg(limits.maxSheets);
                wb.visible.append(SheetEntry{attribute(xml, "name"), relationshipId(xml)});
            }
        }
        return {};
    });
}

// The number format of every cell style, by the style's index.
QString readStyles(archive::Reader& zip, const QString& part, const Limits& limits, QList<bool>& dateStyles)
{
    // Codes and formats are gathered first and joined after the part is read, so the result does
    // not depend on the order in which they appear.
    QHash<int, QString> codes;
    QList<int> formats;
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
    // One entry is added for each format, so that position n answers for style n. An id without a
    // code of its own passes an empty string, and isDateFormat then goes by the number alone.
    for (int id : formats)
        dateStyles.append(isDateFormat(id, codes.value(id)));
    return error;
}

// Collects the texts that cells name by position. A text in several formatted runs has several "t"
// elements, which are joined; what stands within "rPh" is a reading aid and is left out.
QString readSharedStrings(archive::Reader& zip, const QString& part, const Limits& limits, QStringList& out)
{
    QString current;
    bool inItem = false, inText = false;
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
                    // The total is limited as well as each text, since many texts of allowed
                    // length could still fill the memory.
                    chars += current.size();
                    if (chars > limits.maxSharedChars)
                        return QStringLiteral("Çalışma kitabının metinleri okunamayacak kadar büyük.");
                    // Empty texts are appended too: leaving one out would make every later index
                    // point to the wrong text.
                    out.append(current);
                } else if (xml.name() == QLatin1String("rPh")) {
                    --phonetic;
                } else if (xml.name() == QLatin1String("t")) {
                    inText = false;
                }
                break;
            case QXmlStreamReader::Characters:
                if (inItem && inText && phonetic == 0) {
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

// "AB12" -> column 27 (0-based); -1 when the reference has no letters.
int columnOf(const QString& ref)
{
    int col = 0, letters = 0;
    for (QChar ch : ref) {
        const char16_t u = ch.unicode();
        // The letters count in base 26 without a zero: A is 1 and B is 2, so "AB" is 1 * 26 + 2 =
        // 28, which the return turns into 27.
        if (u >= u'A' && u <= u'Z')
            col = col * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            col = col * 26 + (u - u'a' + 1);
        else
            break;
        // A fifth letter ends the count before the number can overflow. INT_MAX is beyond any
        // column limit, so endCell refuses a cell that has text there.
        if (++letters > 4)
            return INT_MAX;
    }
    return letters == 0 ? -1 : col - 1;
}

// The text of a plain number cell.
QString numberText(const QString& v)
{
    const QString t = v.trimmed();
    // Whole numbers stay text and never pass through a double, which would lose digits of a long
    // number. "+5" becomes "5".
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
    // Catches whole numbers written another way, such as "1.5E3", which gives "1500". Below 1e15 a
    // double holds whole numbers exactly and the cast to qint64 fits.
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return numbers::formatDecimalComma(d);
}

// A state machine over the tokens of one sheet: token sets the flags and gathers the value,
// endCell turns it into text, endRow adds the row to the sheet. It keeps references to the limits,
// strings, styles and sheet, so these must outlive it. One reader serves one sheet, since the row
// number and the cell count run on.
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
    // Both positions outlive the element they belong to, because a row or cell without a reference
    // is placed right after the one before it.
    int rowNumber = 0;
    QStringList cells;
    bool rowHasValue = false;
    int column = -1;
    QString type;
    int style = 0;
    QString value;
    qint64 cellCount = 0;
};

// Turns the gathered value into text according to the cell's type and puts it in its column. A
// non-empty result is an error that stops the sheet.
QString SheetReader::endCell()
{
    inCell = false;
    QString text;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = value.trimmed().toInt(&ok);
        // An index outside the list refuses the whole sheet instead of leaving a blank, which
        // would pass for an empty cell. This also happens when the workbook has no shared strings.
        if (!ok || i < 0 || i >= shared.size())
            return QStringLiteral("Sayfada olmayan bir metne başvuran bir hücre var (satır %1).").arg(rowNumber);
        text = shared[i];
    } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") || type == QLatin1String("e")) {
        text = value;
    } else if (type == QLatin1String("b")) {
        // Truth values stay "1" or "0", two of the spellings tickValue understands.
        text = value.trimmed();
    } else if (type == QLatin1String("d")) {
        // The first ten characters are the date, yyyy-mm-dd; a time after them is dropped. Text
        // that is no date is kept as it stands.
        const QDate d = QDate::fromString(value.trimmed().left(10), Qt::ISODate);
        text = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : value;
    } else if (!value.trimmed().isEmpty()) {
        bool ok = false;
        const double serial = value.trimmed().toDouble(&ok);
        // A date is stored as a plain number and only the style tells the two apart. With a date
        // style 45000 becomes 15.03.2023; otherwise, or when serialDate refuses the number, it
        // stays "45000".
        const QDate d =
            ok && style >= 0 && style < dateStyles.size() && dateStyles[style] ? serialDate(serial, date1904) : QDate();
        text = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : numberText(value);
    }
    text = cellText(text);
    // Cells that are only formatted leave before the limits are tested, so a sheet with styled but
    // empty columns far to the right is not refused.
    if (text.isEmpty())
        return {};
    if (column >= limits.maxColumns)
        return QStringLiteral("Sayfada çok fazla sütun var (en çok %1).").arg(limits.maxColumns);
    if (text.size() > limits.maxCellChars)
        return QStringLiteral("Sayfada çok uzun bir hücre var (satır %1).").arg(rowNumber);
    if (++cellCount > limits.maxCells)
        return QStringLiteral("Sayfada çok fazla hücre var (en çok %1).").arg(limits.maxCells);
    // Empty cells may be absent from the file, so the gap is filled: a first value in column 3
    // makes a list of four, the first three empty.
    while (cells.size() <= column)
        cells.append(QString());
    cells[column] = text;
    rowHasValue = true;
    return {};
}

QString SheetReader::endRow()
{
    inRow = false;
    // Rows without text are dropped, so a position in sheet.rows is not the row's number in the
    // file. The number is stored with each row for that reason.
    if (!rowHasValue)
        return {};
    if (sheet.rows.size() >= limits.maxRows)
        return QStringLiteral("Sayfada çok fazla satır var (en çok %1).").arg(limits.maxRows - 1);
    // The width of the sheet is that of its widest row; a row ends at its last filled cell and may
    // be shorter.
    sheet.columns = std::max(sheet.columns, int(cells.size()));
    sheet.rows.append(Row{rowNumber, cells});
    return {};
}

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
                // Row numbers in the file count from 1, so 0 means that the attribute is missing
                // or unreadable, and the row follows the previous one.
                rowNumber = r > 0 ? r : rowNumber + 1;
                cells.clear();
                rowHasValue = false;
                column = -1;
            } else if (inRow && name == QLatin1String("c")) {
                inCell = true;
                const int c = columnOf(attribute(xml, "r"));
                column = c >= 0 ? c : column + 1;
                type = attribute(xml, "t");
                // Without the attribute the style is 0, the first entry of cellXfs.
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
            // Only the stored value and inline text are taken. A formula's own text stands in
            // another element and is passed over, so its last saved result is read.
            if (inCell && (inValue || (inInline && inText && phonetic == 0))) {
                value += xml.text();
                // Tested while the value grows, so that a huge cell is stopped early. The small
                // allowance is there because endCell applies the exact limit after cellText has
                // worked on the text.
                if (value.size() > limits.maxCellChars + 16)
                    return QStringLiteral("Sayfada çok uzun bir hücre var (satır %1).").arg(rowNumber);
            }
            break;
        default:
            break;
    }
    return {};
}

}  // namespace

// Turns a day count into a date and drops the time, which is the fraction. An invalid date means
// that the number stands for no day, and endCell then shows it as a number.
QDate serialDate(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465)
        return {};
    const qint64 days = qint64(std::floor(serial));
    // This system starts at 0 for 1 January 1904 and has no false leap day, so it needs no
    // correction.
    if (date1904)
        return QDate(1904, 1, 1).addDays(days);
    // The 1900 system counts a 29 February 1900 that never was.
    if (days < 1 || days == 60)
        return {};
    // Up to 59 the count is one behind the later one: 1 is 1 January 1900 and 59 is 28 February.
    // From 61, which is 1 March, the start moves back a day to make up for the day that never was.
    if (days < 60)
        return QDate(1899, 12, 31).addDays(days);
    return QDate(1899, 12, 30).addDays(days);
}

// Decides from the built-in number, or else from the format's code, whether a cell shows a
// calendar date. Formats with only a time are not dates here.
bool isDateFormat(int numFmtId, const QString& formatCode)
{
    if ((numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22 || (numFmtId >= 27 && numFmtId <= 36) ||
        (numFmtId >= 50 && numFmtId <= 58))
        return true;
    // Codes of the workbook's own start at 164; below that the number alone decides.
    if (numFmtId < 164 || formatCode.isEmpty())
        return false;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar ch = formatCode[i];
        // Letters in quotes, after a backslash or in brackets are not date fields. In "[Red]0.00"
        // the "d" belongs to a colour and must not make the number a date.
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
            // "m" is not tested, since it may also mean minutes: "hh:mm" is no date, while
            // "dd.mm.yyyy" is recognised by its first letter.
            if (l == u'd' || l == u'y')
                return true;
        }
    }
    return false;
}

// The steps run from the outside in, and each returns at its first error. The sheet names are
// filled in before the chosen sheet is looked at, so a caller still gets them when that one sheet
// is refused.
ReadResult readXlsx(const QString& hostPath, int sheetIndex, const Limits& limits)
{
    ReadResult out;
    out.error = fileProblem(hostPath, limits);
    if (!out.error.isEmpty())
        return out;
    {
        // The block closes the file before the archive reader opens it again by its path. Looking
        // at the first bytes here gives the user a message about the format instead of a general
        // archive error.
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
    // Also reached when the named target is refused by resolvePart, so the usual place is tried
    // before giving up.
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
    // The index counts visible sheets only, and a negative one means the first of them.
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
    // Chart and dialog sheets are listed among the workbook's sheets too, but hold no rows of
    // cells.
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
    // The hash has no fixed order, which does no harm: styles and strings do not depend on each
    // other, and both are complete before the sheet is read.
    for (const Relationship& r : rels) {
        if (r.external)
            continue;  // never followed: nothing of another file is read
        const QString part = resolvePart(base, r.target);
        // These parts are optional. Without styles, date cells come out as plain numbers.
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
        // Rows read before the error are thrown away, so that no caller can take half a sheet for
        // a whole one. The sheet names and the index stay.
        out.sheet = Sheet{};
        return out;
    }
    return out;
}

}  // namespace zep::sheets

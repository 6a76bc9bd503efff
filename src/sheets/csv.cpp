/*
 * Reads a CSV file into one sheet in a single walk over its decoded text. The bytes are bounded,
 * tested for being text and decoded; then the separator is settled and nested loops take records
 * and fields apart. endField and endRow collect the cells and check the limits, and a message from
 * either goes through fail, which empties the sheet so that no half-read rows leave with an error.
 * The line counter includes line feeds inside quotes, so a row's number is the line its record
 * starts on.
 */
#include "sheets/csv.h"

#include "core/text.h"
#include "sheets/cells.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace zep::sheets {

namespace {

// Counts separators outside quotes up to the end of the first record; a doubled quote toggles the
// state twice and so changes nothing. Ties go to the semicolon, then the tab. A first record
// Ad;Soyad;"a,b,c" counts two semicolons and no comma. With no separator at all the semicolon is
// returned and the sheet has one column.
QChar separatorOf(const QString& text, qsizetype from)
{
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'"')
            quoted = !quoted;
        else if (!quoted && (ch == u'\n' || ch == u'\r'))
            break;
        else if (!quoted && ch == u';')
            ++semicolons;
        else if (!quoted && ch == u'\t')
            ++tabs;
        else if (!quoted && ch == u',')
            ++commas;
    }
    if (semicolons >= tabs && semicolons >= commas && semicolons > 0)
        return u';';
    if (tabs >= commas && tabs > 0)
        return u'\t';
    return commas > 0 ? QChar(u',') : QChar(u';');
}

}  // namespace

QString decodeText(const QByteArray& bytes, QString* encoding)
{
    // The mark is cut off so that the text starts with its first real character, which the "sep="
    // test in readCsv relies on.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *encoding = QStringLiteral("UTF-8");
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        *encoding = QStringLiteral("UTF-16");
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return d(bytes.mid(2));
    }
    // A strict trial: one invalid sequence sends the whole file to Windows-1254. The letter ş is
    // the byte 0xFE there, which no UTF-8 text contains. Stateless makes a sequence cut off at the
    // end count as an error too. Plain ASCII passes as UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        *encoding = QStringLiteral("UTF-8");
        return text;
    }
    *encoding = QStringLiteral("Windows-1254");
    return fromCp1254(bytes);
}

ReadResult readCsv(const QString& hostPath, const Limits& limits)
{
    ReadResult out;
    out.error = fileProblem(hostPath, limits);
    if (!out.error.isEmpty())
        return out;
    const QFileInfo info(hostPath);
    QFile f(hostPath);
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("Dosya açılamadı: ") + f.errorString();
        return out;
    }
    // Read to the bound, never to a size the file claims: a file that grows
    // meanwhile is refused as too big.
    const QByteArray bytes = f.read(limits.maxFileBytes + 1);
    if (bytes.size() > limits.maxFileBytes) {
        out.error = QStringLiteral("Dosya okunamayacak kadar büyük (en çok %1 MB).").arg(limits.maxFileBytes >> 20);
        return out;
    }
    // A zero byte marks a binary file, except in UTF-16, where each ASCII letter carries one;
    // hence the exemption for files with that mark.
    if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        out.error = QStringLiteral("Dosya bir metin (CSV) dosyası değil.");
        return out;
    }
    const QString text = decodeText(bytes, &out.encoding);

    qsizetype i = 0;
    int line = 1;
    QChar sep;
    if (text.startsWith(QStringLiteral("sep="), Qt::CaseInsensitive) && text.size() > 4 && text[4] != u'\n' &&
        text[4] != u'\r') {
        sep = text[4];
        i = 5;
        while (i < text.size() && text[i] != u'\n')
            ++i;
        if (i < text.size())
            ++i;
        line = 2;
    } else {
        sep = separatorOf(text, 0);
    }

    out.sheet.name = info.fileName();
    out.sheetNames = {out.sheet.name};
    out.sheetIndex = 0;
    qint64 cellCount = 0;
    QStringList cells;
    QString field;
    bool rowHasValue = false;
    int rowStart = line;
    auto endField = [&]() -> QString {
        const QString value = cellText(field);
        field.clear();
        // Empty fields beyond the last allowed column are dropped, so a tail of separators does no
        // harm; a value there fails the file.
        if (cells.size() >= limits.maxColumns) {
            if (value.isEmpty())
                return {};
            return QStringLiteral("Dosyada çok fazla sütun var (en çok %1).").arg(limits.maxColumns);
        }
        if (!value.isEmpty()) {
            rowHasValue = true;
            // Only cells with a value count towards maxCells.
            if (++cellCount > limits.maxCells)
                return QStringLiteral("Dosyada çok fazla hücre var (en çok %1).").arg(limits.maxCells);
        }
        cells.append(value);
        return {};
    };
    auto endRow = [&]() -> QString {
        // A record without any value is not stored, though its lines have been counted, so later
        // rows keep their true numbers. Empty cells at the end are dropped: a;;b;; is stored as
        // three cells, and columns keeps the widest row.
        if (rowHasValue) {
            // The message names one row fewer than the bound, as the header takes one.
            if (out.sheet.rows.size() >= limits.maxRows)
                return QStringLiteral("Dosyada çok fazla satır var (en çok %1).").arg(limits.maxRows - 1);
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            out.sheet.columns = std::max(out.sheet.columns, int(cells.size()));
            out.sheet.rows.append(Row{rowStart, cells});
        }
        cells.clear();
        rowHasValue = false;
        return {};
    };
    auto fail = [&](const QString& e) {
        out.error = e;
        out.sheet = Sheet{};
        return out;
    };

    const qsizetype n = text.size();
    while (i < n) {
        rowStart = line;
        // One record.
        for (;;) {
            // One field.
            if (i < n && text[i] == u'"') {
                // Only a quote at the very start of a field opens quoting. Inside, a doubled quote
                // gives one quote, and a single one closes the field.
                ++i;
                for (;;) {
                    if (i >= n)
                        return fail(QStringLiteral("Dosyada kapanmayan bir tırnak var (satır %1).").arg(rowStart));
                    const QChar ch = text[i];
                    if (ch == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (ch == u'\n')
                        ++line;
                    field += ch;
                    ++i;
                    if (field.size() > limits.maxCellChars)
                        return fail(QStringLiteral("Dosyada çok uzun bir hücre var (satır %1).").arg(rowStart));
                }
            }
            // Reads an unquoted field whole, and also whatever follows a closing quote: "ab"cd
            // gives abcd.
            while (i < n && text[i] != sep && text[i] != u'\n' && text[i] != u'\r') {
                field += text[i++];
                if (field.size() > limits.maxCellChars)
                    return fail(QStringLiteral("Dosyada çok uzun bir hücre var (satır %1).").arg(rowStart));
            }
            if (const QString e = endField(); !e.isEmpty())
                return fail(e);
            if (i < n && text[i] == sep) {
                // A separator promises another field, so a text ending in "a;" still closes a
                // second, empty one.
                ++i;
                continue;
            }
            break;
        }
        // CR LF, a lone LF and a lone CR each end one record and count as one line.
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
        ++line;
        if (const QString e = endRow(); !e.isEmpty())
            return fail(e);
    }
    return out;
}

}  // namespace zep::sheets

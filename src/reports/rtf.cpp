/*
 * Collects lines of formatted text and writes them out as an RTF file. Each added line is stored
 * as a paragraph holding copies of the format in force, so later setter calls leave it alone.
 * toRtf goes over the paragraphs twice: first to gather the fonts and colours for the header
 * tables, then to write the runs, which name both by their place in those tables. save puts that
 * result on disk.
 */
#include "reports/rtf.h"

#include "core/files.h"
#include "core/text.h"

#include <QSaveFile>
#include <QStringList>
#include <cmath>

namespace zep::reports {

// An empty text still makes a paragraph with one empty run, which is a blank line in the current
// font and size.
void RtfDocument::addLine(const QString& text)
{
    addRuns({run(text, bold_)});
}

RtfDocument::Run RtfDocument::run(const QString& text, bool bold) const
{
    return Run{text, font_, size_, colour_, bold};
}

// The runs bring their own character format, but alignment and tab stops come from the current
// settings.
void RtfDocument::addRuns(const QList<Run>& runs)
{
    Paragraph p;
    p.alignment = alignment_;
    p.tabStops = tabs_;
    p.runs = runs;
    paragraphs_.append(p);
}

QString RtfDocument::plainText() const
{
    QStringList lines;
    for (const Paragraph& p : paragraphs_) {
        QString l;
        for (const Run& r : p.runs)
            l += r.text;
        lines.append(l);
    }
    return lines.join(u'\n');
}

QByteArray rtfEscape(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Tested before the plain ASCII range, which contains these three as well.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The blank ends the control word and is swallowed by the reader; without it the next
            // letter would join the word.
            out += "\\tab ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
            // Dropped so that a CR LF pair gives one line break.
            continue;
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            continue;
        } else {
            // \uN takes a signed 16-bit number; the byte after it is what a
            // reader without Unicode shows (\uc1: one byte to skip).
            const int n = u > 32767 ? int(u) - 65536 : int(u);
            out += "\\u" + QByteArray::number(n);
            const int b = cp1254Byte(c);
            if (b >= 0)
                out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            else
                out += '?';
        }
    }
    return out;
}

QByteArray RtfDocument::toRtf() const
{
    QStringList fonts;
    QList<QRgb> colours{qRgb(0, 0, 0)};
    for (const Paragraph& p : paragraphs_)
        for (const Run& r : p.runs) {
            if (!fonts.contains(r.font))
                fonts.append(r.font);
            if (!colours.contains(r.colour.rgb()))
                colours.append(r.colour.rgb());
        }
    // Without any runs the table would be empty, yet \deff0 refers to font 0.
    if (fonts.isEmpty())
        fonts.append(font_);

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset162 " + rtfEscape(fonts[i]) + ";}";
    // The lone semicolon makes entry 0 the reader's automatic colour. The listed colours therefore
    // start at 1, and black, put in first, is \cf1.
    out += "}\n{\\colortbl;";
    for (QRgb c : colours)
        out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
               QByteArray::number(qBlue(c)) + ";";
    out += "}\n";
    // A twip is a twentieth of a point: a width of 595.28 points is written as 11906.
    auto twips = [](double points) { return QByteArray::number(qRound(points * 20)); };
    out += "\\paperw" + twips(page_.width) + "\\paperh" + twips(page_.height) + "\\margl" + twips(page_.left) +
           "\\margr" + twips(page_.right) + "\\margt" + twips(page_.top) + "\\margb" + twips(page_.bottom) + "\n";
    out += "\\viewkind4\n";
    for (const Paragraph& p : paragraphs_) {
        // Resets the paragraph format, so that the tab stops of the paragraph before do not carry
        // over.
        out += "\\pard";
        switch (p.alignment) {
            case Alignment::Left:
                out += "\\ql";
                break;
            case Alignment::Center:
                out += "\\qc";
                break;
            case Alignment::Right:
                out += "\\qr";
                break;
        }
        for (double t : p.tabStops)
            out += "\\tx" + QByteArray::number(qRound(t * 20));  // twips
        for (const Run& r : p.runs) {
            // The braces confine the format to this run. Sizes are in half points, so 10 points is
            // \fs20. Both lookups succeed because the first pass saw the same runs.
            out += "{\\f" + QByteArray::number(fonts.indexOf(r.font)) + "\\fs" +
                   QByteArray::number(qRound(r.size * 2)) + "\\cf" +
                   QByteArray::number(colours.indexOf(r.colour.rgb()) + 1) + (r.bold ? "\\b " : "\\b0 ") +
                   rtfEscape(r.text) + "}";
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

bool RtfDocument::save(const QString& hostPath, QString* error) const
{
    // QSaveFile refuses to open when the existing target is not writable, so this has to come
    // first.
    files::clearReadOnly(hostPath);
    QSaveFile f(hostPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(toRtf()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace zep::reports

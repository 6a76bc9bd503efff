#pragma once

#include "reports/rtf.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace zep::test {

// The page an RTF file names, in twips, read from the file's own words
// (0 where a word is missing).
struct RtfPageWords {
    int paperWidth = 0;
    int paperHeight = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int lastTabStop = 0;  // the largest \tx of the file

    int textWidth() const { return paperWidth - left - right; }
};

inline RtfPageWords rtfPageWords(const QByteArray& rtf)
{
    const QString text = QString::fromLatin1(rtf);
    auto word = [&](const char* name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\\\%1(\\d+)").arg(QLatin1String(name))).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    RtfPageWords w{word("paperw"), word("paperh"), word("margl"), word("margr"), word("margt"), word("margb")};
    auto stops = QRegularExpression(QStringLiteral("\\\\tx(\\d+)")).globalMatch(text);
    while (stops.hasNext())
        w.lastTabStop = qMax(w.lastTabStop, stops.next().captured(1).toInt());
    return w;
}

// Where each line ends, in points from the left margin, as a reader lays it
// out on one line: a tab goes to the next stop after the
// text, beyond the last stop to the next default stop (half an inch). The
// fonts are those of this machine (the named one or its substitute), as a
// reader here would use them.
inline QList<QPair<QString, double>> rtfLineEnds(const reports::RtfDocument& doc)
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(2835);  // 72 dots per inch: metrics in points
        img.setDotsPerMeterY(2835);
        return img;
    }();
    QList<QPair<QString, double>> out;
    for (const reports::RtfDocument::Paragraph& p : doc.paragraphs()) {
        double x = 0;
        QString line;
        for (const reports::RtfDocument::Run& r : p.runs) {
            QFont font(r.font);
            font.setPointSizeF(r.size);
            font.setBold(r.bold);
            const QFontMetricsF fm(font, &device);
            const QStringList parts = r.text.split(u'\t');
            for (int i = 0; i < parts.size(); ++i) {
                if (i > 0) {
                    double next = -1;
                    for (double stop : p.tabStops)
                        if (stop > x + 0.01) {
                            next = stop;
                            break;
                        }
                    x = next >= 0 ? next : (std::floor(x / 36) + 1) * 36;
                }
                x += fm.horizontalAdvance(parts[i]);
            }
            line += r.text;
        }
        out.append({line, x});
    }
    return out;
}

}  // namespace zep::test

#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

namespace zep::reports {

// A small rich-text builder in the manner of a text list: the current font,
// size, colour, bold, alignment and tab stops apply to every line added after
// they are set. Lines may also be made of runs of their own formats. The file
// is RTF 1 with the Turkish code page; letters outside ASCII are written as
// \uN escapes followed by their Windows-1254 byte, so both old and new readers
// show them.
class RtfDocument {
public:
    enum class Alignment { Left, Center, Right };

    // The page the file names, in points. Without it readers take their own
    // default (often Letter with 1.25-inch margins), on which the last tab
    // stop of a list falls off the line and its column wraps. A4 with the
    // margins of the printed reports leaves room for every tab stop.
    struct Page {
        double width = 595.28;
        double height = 841.89;
        double left = 36;
        double right = 36;
        double top = 30;
        double bottom = 30;

        double textWidth() const { return width - left - right; }
    };

    struct Run {
        QString text;  // a tab character is a tab
        QString font;
        double size = 10;  // points
        QColor colour = Qt::black;
        bool bold = false;
    };

    struct Paragraph {
        Alignment alignment = Alignment::Left;
        QList<double> tabStops;  // points from the left margin
        QList<Run> runs;
    };

    void setFont(const QString& family) { font_ = family; }
    void setSize(double points) { size_ = points; }
    void setColour(const QColor& colour) { colour_ = colour; }
    void setBold(bool bold) { bold_ = bold; }
    void setAlignment(Alignment a) { alignment_ = a; }
    void setTabStops(const QList<double>& points) { tabs_ = points; }
    void setPage(const Page& page) { page_ = page; }
    const Page& page() const { return page_; }

    // One line in the current format.
    void addLine(const QString& text);
    // A line of runs; each run keeps its own font, size, colour and bold.
    void addRuns(const QList<Run>& runs);
    // A run in the current format, to build a line of several runs.
    Run run(const QString& text, bool bold) const;

    const QList<Paragraph>& paragraphs() const { return paragraphs_; }
    bool isEmpty() const { return paragraphs_.isEmpty(); }
    void clear() { paragraphs_.clear(); }
    // The lines' texts, as a plain list.
    QString plainText() const;

    QByteArray toRtf() const;
    // Writes the file whole or not at all (read-only attribute cleared first).
    bool save(const QString& hostPath, QString* error = nullptr) const;

private:
    QString font_ = QStringLiteral("Arial");
    double size_ = 10;
    QColor colour_ = Qt::black;
    bool bold_ = false;
    Alignment alignment_ = Alignment::Left;
    QList<double> tabs_;
    Page page_;
    QList<Paragraph> paragraphs_;
};

// The text escaped for RTF: \, { and } escaped, tabs as \tab, other letters
// as \uN? with the cp1254 byte as the fallback.
QByteArray rtfEscape(const QString& text);

}  // namespace zep::reports

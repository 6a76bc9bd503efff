#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace zep::reports {

// The report model: what a document prints, as data. Positions are in points
// (1/72 inch) relative to the band's top left corner inside the page margins.
// The painter renderer, the paginator and the exports all read this model, so
// tests can read a report without looking at pixels.

enum class Align { Left, Center, Right };

// What a text item stands for beyond its own text: the page number is only
// known once the report is paginated.
enum class Field { None, PageNumber };

struct TextItem {
    QRectF rect;
    QString text;
    double size = 9;  // points
    bool bold = false;
    Align align = Align::Left;
    bool wrap = false;  // several lines inside rect (note text); otherwise one line, elided
    QColor colour = Qt::black;
    Field field = Field::None;
};

struct LineItem {
    QPointF from;
    QPointF to;
    double width = 0.5;
    QColor colour = Qt::black;
};

struct ImageItem {
    QRectF rect;  // the picture is stretched into it
    QImage image;
    // The JPEG file the picture was read from, when it was one: a PDF takes
    // it as it is instead of encoding the picture again.
    QByteArray encoded;
};

struct Band {
    QString name;  // what the band is, for the tests and the exports ("person", "commission", ...)
    double height = 0;
    QList<TextItem> texts;
    QList<LineItem> lines;
    QList<ImageItem> images;
    // A list header starts a new page rather than standing alone at the foot of one.
    bool keepWithNext = false;

    TextItem& text(double x, double y, double w, double h, const QString& t, double size = 9, bool bold = false,
                   Align align = Align::Left);
    void line(double x1, double y1, double x2, double y2, double width = 0.5);
    void image(double x, double y, double w, double h, const QImage& picture, const QByteArray& encoded = {});
    // Every text of the band in reading order (top to bottom, then left to right).
    QStringList textsInOrder() const;
};

// A whole document: a page header and footer on every page and the bands of
// the body in print order (optional bands that are switched off are simply not
// in the list).
struct Report {
    QString name;   // the document's class name, e.g. "TPrintMenu41"
    QString title;  // shown as the preview window's document name
    Band pageHeader;
    Band pageFooter;
    QList<Band> bands;

    // The bands of the body with the given name.
    QList<const Band*> bandsNamed(const QString& name) const;
    bool hasBand(const QString& name) const { return !bandsNamed(name).isEmpty(); }
};

// A4 portrait in points, and the margins every document uses.
namespace page {
inline constexpr double kWidth = 595.28;
inline constexpr double kHeight = 841.89;
inline constexpr double kMarginLeft = 36;
inline constexpr double kMarginRight = 36;
inline constexpr double kMarginTop = 30;
inline constexpr double kMarginBottom = 30;
inline constexpr double kContentWidth = kWidth - kMarginLeft - kMarginRight;
// Pictures are sized in screen pixels (96 per inch) like the rest of the
// program's windows; a pixel is three quarters of a point.
inline constexpr double pixels(double px)
{
    return px * 0.75;
}
}  // namespace page

// One placed band on a page: its top edge in page coordinates.
struct Placed {
    const Band* band = nullptr;
    double top = 0;
};

struct Page {
    int number = 0;        // from 1
    QList<Placed> placed;  // header, body bands, footer
};

// Flows the body bands onto A4 pages below the page header and above the
// footer. A band that does not fit on the rest of a page starts the next one;
// a band marked keepWithNext moves along with its follower. The report must
// outlive the pages (they point into it).
QList<Page> paginate(const Report& report);

}  // namespace zep::reports

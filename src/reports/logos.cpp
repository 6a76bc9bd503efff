/*
 * Paints two square emblems with QPainter and hands them out as images. Positions and line widths
 * are fractions of the side, so the proportions hold at other sizes. Each function keeps its
 * finished pictures in a table of its own by size: the first call for a size paints, later ones
 * return the stored image.
 */
#include "reports/logos.h"

#include "reports/render.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace zep::reports {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(200, 16, 46);

QImage blank(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Text along the inside of a circle, centred on the top.
void ringText(QPainter& p, const QPointF& c, double radius, const QString& text, const QFont& f)
{
    p.setFont(f);
    const QFontMetricsF fm(f);
    const double total = fm.horizontalAdvance(text);
    // An angle is arc length over radius: text 50 wide on a radius of 100 spans 0.5 rad, so it
    // starts at -0.25.
    double angle = -total / radius / 2;  // radians from the top
    for (QChar ch : text) {
        const double w = fm.horizontalAdvance(ch);
        const double mid = angle + w / radius / 2;
        // Each letter is turned by the angle of its own middle and moved out by the radius, half
        // its width to either side of that spoke. Restoring the painter keeps the turns from
        // adding up.
        p.save();
        p.translate(c);
        p.rotate(qRadiansToDegrees(mid));
        p.translate(-w / 2, -radius);
        p.drawText(QPointF(0, 0), QString(ch));
        p.restore();
        angle += w / radius;
    }
}

}  // namespace

QImage federationLogo(int size)
{
    // Drawn once for each size and shared by every document and page.
    static QHash<int, QImage> drawn;
    if (const auto it = drawn.constFind(size); it != drawn.constEnd())
        return *it;
    QImage img = blank(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double s = size;
    const QPointF c(s / 2, s / 2);
    p.setPen(QPen(kNavy, s * 0.03));
    p.setBrush(Qt::white);
    p.drawEllipse(c, s * 0.47, s * 0.47);
    p.setPen(QPen(kRed, s * 0.015));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, s * 0.33, s * 0.33);
    // A crescent and star in the middle.
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    QPainterPath moon;
    moon.addEllipse(c + QPointF(-s * 0.06, 0), s * 0.17, s * 0.17);
    QPainterPath cut;
    cut.addEllipse(c + QPointF(-s * 0.02, 0), s * 0.14, s * 0.14);
    p.drawPath(moon.subtracted(cut));
    QPolygonF star;
    const QPointF sc = c + QPointF(s * 0.15, 0);
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? s * 0.075 : s * 0.03;
        // Ten corners, 36 degrees apart, alternate between the long and the short radius and give
        // five points. Starting at -90 degrees puts the first point upwards, as y grows downwards.
        const double a = -M_PI / 2 + i * M_PI / 5;
        star.append(sc + QPointF(r * std::cos(a), r * std::sin(a)));
    }
    p.drawPolygon(star);
    p.setPen(kNavy);
    QFont f = reportFont(1, true);
    // The pixel size replaces the size asked of reportFont: at 178 it is int(15.13) = 15, with 6
    // as the least.
    f.setPixelSize(qMax(6, int(s * 0.085)));
    ringText(p, c, s * 0.36, QStringLiteral("ZORVAN FEDERASYONU"), f);
    // Painting ends before the image is copied into the table, so that the stored and the returned
    // image share pixels, and with them the cache key by which the PDF writer recognises a
    // repeated picture.
    p.end();
    drawn.insert(size, img);
    return img;
}

QImage beltLogo(int size)
{
    static QHash<int, QImage> drawn;
    if (const auto it = drawn.constFind(size); it != drawn.constEnd())
        return *it;
    QImage img = blank(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    p.setPen(QPen(kNavy, s * 0.03));
    p.setBrush(QColor(240, 244, 255));
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.12, s * 0.12);
    // A black belt tied in a knot: the band across, the knot, the two ends.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    p.drawRect(QRectF(s * 0.1, s * 0.36, s * 0.8, s * 0.12));
    p.drawRoundedRect(QRectF(s * 0.40, s * 0.30, s * 0.20, s * 0.24), s * 0.04, s * 0.04);
    QPolygonF left({QPointF(s * 0.44, s * 0.50), QPointF(s * 0.30, s * 0.86), QPointF(s * 0.41, s * 0.88),
                    QPointF(s * 0.52, s * 0.52)});
    QPolygonF right({QPointF(s * 0.56, s * 0.50), QPointF(s * 0.70, s * 0.86), QPointF(s * 0.59, s * 0.88),
                     QPointF(s * 0.48, s * 0.52)});
    // The ends are painted after the knot in the same black, so their upper edges merge into it.
    p.drawPolygon(left);
    p.drawPolygon(right);
    // Gold dan stripes on the ends.
    p.setBrush(QColor(212, 175, 55));
    p.drawPolygon(QPolygonF({QPointF(s * 0.33, s * 0.78), QPointF(s * 0.44, s * 0.80), QPointF(s * 0.42, s * 0.84),
                             QPointF(s * 0.31, s * 0.82)}));
    p.drawPolygon(QPolygonF({QPointF(s * 0.67, s * 0.78), QPointF(s * 0.56, s * 0.80), QPointF(s * 0.58, s * 0.84),
                             QPointF(s * 0.69, s * 0.82)}));
    p.setPen(kNavy);
    QFont f = reportFont(1, true);
    f.setPixelSize(qMax(6, int(s * 0.12)));
    p.setFont(f);
    p.drawText(QRectF(0, s * 0.08, s, s * 0.2), Qt::AlignCenter, QStringLiteral("KUŞAK"));
    p.end();
    drawn.insert(size, img);
    return img;
}

}  // namespace zep::reports

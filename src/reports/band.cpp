/*
 * Fills the report model and reads it back: bands collect texts, lines and pictures in the order
 * added, and lookups leave that order unchanged.
 */
#include "reports/band.h"

#include <algorithm>

namespace zep::reports {

TextItem& Band::text(double x, double y, double w, double h, const QString& t, double size, bool bold, Align align)
{
    TextItem item;
    item.rect = QRectF(x, y, w, h);
    item.text = t;
    item.size = size;
    item.bold = bold;
    item.align = align;
    texts.append(item);
    // Callers can set wrap, colour or field through this reference, but only until the next text
    // is added, which may move the items.
    return texts.last();
}

void Band::line(double x1, double y1, double x2, double y2, double width)
{
    LineItem l;
    l.from = QPointF(x1, y1);
    l.to = QPointF(x2, y2);
    l.width = width;
    lines.append(l);
}

void Band::image(double x, double y, double w, double h, const QImage& picture, const QByteArray& encoded)
{
    images.append(ImageItem{QRectF(x, y, w, h), picture, encoded});
}

QStringList Band::textsInOrder() const
{
    QList<const TextItem*> items;
    for (const TextItem& t : texts)
        items.append(&t);
    std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
        // Tops within 2 points count as one line: an item at top 11.5, left 40 precedes one at top
        // 10, left 200.
        if (qAbs(a->rect.top() - b->rect.top()) > 2)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const TextItem* t : items)
        out.append(t->text);
    return out;
}

// The pointers lead into this report's own list.
QList<const Band*> Report::bandsNamed(const QString& name) const
{
    QList<const Band*> out;
    for (const Band& b : bands)
        if (b.name == name)
            out.append(&b);
    return out;
}

}  // namespace zep::reports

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
        if (qAbs(a->rect.top() - b->rect.top()) > 2)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const TextItem* t : items)
        out.append(t->text);
    return out;
}

QList<const Band*> Report::bandsNamed(const QString& name) const
{
    QList<const Band*> out;
    for (const Band& b : bands)
        if (b.name == name)
            out.append(&b);
    return out;
}

QList<Page> paginate(const Report& report)
{
    const double bodyTop = page::kMarginTop + report.pageHeader.height;
    const double bodyBottom = page::kHeight - page::kMarginBottom - report.pageFooter.height;

    QList<Page> pages;
    auto startPage = [&] {
        Page p;
        p.number = pages.size() + 1;
        p.placed.append(Placed{&report.pageHeader, page::kMarginTop});
        pages.append(p);
    };
    startPage();
    double y = bodyTop;
    const int n = report.bands.size();
    for (int i = 0; i < n; ++i) {
        const Band& b = report.bands[i];
        // The height that must fit together: a header with the band it heads
        // (a chain of keep-with-next bands with the first band that is not).
        double need = b.height;
        for (int j = i; j + 1 < n && report.bands[j].keepWithNext; ++j)
            need += report.bands[j + 1].height;
        const bool pageHasBody = y > bodyTop;
        if (pageHasBody && y + need > bodyBottom) {
            startPage();
            y = bodyTop;
        }
        pages.last().placed.append(Placed{&b, y});
        y += b.height;
    }
    for (Page& p : pages)
        p.placed.append(Placed{&report.pageFooter, bodyBottom});
    return pages;
}

}  // namespace zep::reports

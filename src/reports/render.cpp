#include "reports/render.h"

#include "reports/pdf.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace zep::reports {

QFont reportFont(double pointSize, bool bold)
{
    QFont f;
    // Arial where it exists; DejaVu Sans carries every Turkish letter elsewhere.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

namespace {

Qt::Alignment qtAlign(Align a)
{
    switch (a) {
        case Align::Center:
            return Qt::AlignHCenter;
        case Align::Right:
            return Qt::AlignRight;
        case Align::Left:
            break;
    }
    return Qt::AlignLeft;
}

QRectF scaled(const QRectF& r, double k, double dx, double dy)
{
    return QRectF((r.left() + dx) * k, (r.top() + dy) * k, r.width() * k, r.height() * k);
}

void drawBand(QPainter& p, const Band& band, double top, int pageNumber, int pageCount, double k)
{
    const double dx = page::kMarginLeft;
    for (const ImageItem& img : band.images)
        if (!img.image.isNull())
            p.drawImage(scaled(img.rect, k, dx, top), img.image);
    for (const LineItem& l : band.lines) {
        QPen pen(l.colour);
        pen.setWidthF(l.width * k);
        p.setPen(pen);
        p.drawLine(QPointF((l.from.x() + dx) * k, (l.from.y() + top) * k),
                   QPointF((l.to.x() + dx) * k, (l.to.y() + top) * k));
    }
    for (const TextItem& t : band.texts) {
        QString s = t.text;
        if (t.field == Field::PageNumber)
            s = QString::number(pageNumber);
        if (s.isEmpty())
            continue;
        QFont f = reportFont(t.size, t.bold);
        p.setPen(t.colour);
        const QRectF r = scaled(t.rect, k, dx, top);
        if (t.wrap) {
            p.setFont(f);
            p.drawText(r, int(qtAlign(t.align) | Qt::AlignTop | Qt::TextWordWrap), s);
        } else {
            // A value longer than its place is printed smaller, down to two
            // thirds of its size, before it is cut short.
            double size = t.size;
            while (QFontMetricsF(f, p.device()).horizontalAdvance(s) > r.width() && size > t.size * 0.67) {
                size -= 0.25;
                f.setPointSizeF(size);
            }
            const QFontMetricsF fm(f, p.device());
            s = fm.elidedText(s, Qt::ElideRight, r.width());
            p.setFont(f);
            p.drawText(r, int(qtAlign(t.align) | Qt::AlignVCenter | Qt::TextSingleLine), s);
        }
    }
    Q_UNUSED(pageCount);
}

}  // namespace

void renderPage(QPainter& painter, const Page& pg, int pageCount)
{
    const double k = painter.device()->logicalDpiX() / 72.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Placed& pl : pg.placed)
        drawBand(painter, *pl.band, pl.top, pg.number, pageCount, k);
    painter.restore();
}

int renderReport(const Report& report, QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const QList<Page> pages = paginate(report);
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        renderPage(painter, pages[i], pages.size());
    }
    painter.end();
    return pages.size();
}

bool writePdf(const Report& report, const QString& hostPath, QString* error)
{
    QSaveFile file(hostPath);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = pdfBytes(report);
    if (!bytes.isEmpty()) {
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            if (error)
                *error = file.errorString();
            return false;
        }
    } else {
        // No outlines of the report font to embed: the painter's PDF device.
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("ZEP"));
        if (renderReport(report, writer) == 0) {
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("PDF");
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QImage renderPageImage(const Report& report, int pageIndex, int dpi)
{
    const QList<Page> pages = paginate(report);
    if (pageIndex < 0 || pageIndex >= pages.size())
        return {};
    const double k = dpi / 72.0;
    QImage img(QSize(int(page::kWidth * k), int(page::kHeight * k)), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    renderPage(p, pages[pageIndex], pages.size());
    return img;
}

}  // namespace zep::reports

/*
 * Draws laid-out report pages through QPainter and delivers them to a paged device, a PDF file or
 * an image. Coordinates stay in points until drawBand, which shifts them by the left margin and
 * the band's top and multiplies them by the dots per point that renderPage takes from the device.
 * renderDocument takes pages from a PageFlow and hands them to renderPage one at a time, while
 * renderPageImage paginates a whole report to pick one page. writePdfFile lets writePdfTo write
 * into a QSaveFile and commits it only after success.
 */
#include "reports/render.h"

#include "data/db.h"
#include "reports/pdf.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace zep::reports {

QFont reportFont(double pointSize, bool bold)
{
    QFont f;
    // Arial where it exists; DejaVu Sans carries every Turkish letter elsewhere.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    // Set as a real number, since drawBand shrinks texts in quarter points and an integer size
    // would lose those steps.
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
        // Left leaves the switch for the final return, so a value outside the enum is also aligned
        // left.
        case Align::Left:
            break;
    }
    return Qt::AlignLeft;
}

// The offsets are in points too, so they are added before scaling; width and height are only
// scaled. With k 2 and dx 30, a left edge of 10 lands at 80 and a width of 100 becomes 200.
QRectF scaled(const QRectF& r, double k, double dx, double dy)
{
    return QRectF((r.left() + dx) * k, (r.top() + dy) * k, r.width() * k, r.height() * k);
}

// The report fonts and their metrics on one device, made once for all the
// pages drawn there rather than for every text.
class Fonts {
public:
    static Fonts& on(QPaintDevice* device)
    {
        thread_local Fonts fonts;
        const int dpi = device->logicalDpiX();
        // Metrics belong to one device at one resolution, so a change of either empties the cache.
        // Each thread holds entries for one device at a time; going back to an earlier device
        // builds them again.
        if (fonts.device_ != device || fonts.dpi_ != dpi) {
            fonts.device_ = device;
            fonts.dpi_ = dpi;
            fonts.entries_.clear();
        }
        return fonts;
    }

    struct Entry {
        QFont font;
        QFontMetricsF metrics;
    };

    // The reference is good until the next get(), because an insertion may move the entries.
    // drawBand therefore takes a fresh pointer after each call.
    const Entry& get(double size, bool bold)
    {
        // Size in hundredths of a point, doubled, with the lowest bit for bold: 9.5 bold gives 950
        // * 2 + 1 = 1901 and 9.5 regular gives 1900.
        const int key = int(qRound(size * 100)) * 2 + (bold ? 1 : 0);
        auto it = entries_.constFind(key);
        if (it == entries_.constEnd()) {
            const QFont f = reportFont(size, bold);
            it = entries_.insert(key, Entry{f, QFontMetricsF(f, device_)});
        }
        return *it;
    }

private:
    QPaintDevice* device_ = nullptr;
    int dpi_ = 0;
    QHash<int, Entry> entries_;
};

// Draws pictures first, then lines, then texts, so that a text stays readable over a picture or
// line in the same place.
void drawBand(QPainter& p, const Band& band, double top, int pageNumber, int pageCount, double k)
{
    const double dx = page::kMarginLeft;
    for (const ImageItem& img : band.images)
        if (!img.isNull())
            p.drawImage(scaled(img.rect, k, dx, top), img.picture());
    for (const LineItem& l : band.lines) {
        QPen pen(l.colour);
        pen.setWidthF(l.width * k);
        p.setPen(pen);
        p.drawLine(QPointF((l.from.x() + dx) * k, (l.from.y() + top) * k),
                   QPointF((l.to.x() + dx) * k, (l.to.y() + top) * k));
    }
    Fonts& fonts = Fonts::on(p.device());
    for (const TextItem& t : band.texts) {
        // A copy, because the page number may replace it and eliding may shorten it; the band
        // itself is const and keeps its text.
        QString s = t.text;
        if (t.field == Field::PageNumber)
            s = QString::number(pageNumber);
        if (s.isEmpty())
            continue;
        p.setPen(t.colour);
        const QRectF r = scaled(t.rect, k, dx, top);
        if (t.wrap) {
            p.setFont(fonts.get(t.size, t.bold).font);
            p.drawText(r, int(qtAlign(t.align) | Qt::AlignTop | Qt::TextWordWrap), s);
        } else {
            // A value longer than its place is printed smaller, down to two
            // thirds of its size, before it is cut short.
            double size = t.size;
            const Fonts::Entry* e = &fonts.get(size, t.bold);
            // For a 10 point text the limit is 6.7: the loop still steps down from 6.75, so the
            // smallest size tried is 6.5. What is still too wide then gets an ellipsis below.
            while (e->metrics.horizontalAdvance(s) > r.width() && size > t.size * 0.67) {
                size -= 0.25;
                e = &fonts.get(size, t.bold);
            }
            double width = e->metrics.horizontalAdvance(s);
            if (width > r.width()) {
                s = e->metrics.elidedText(s, Qt::ElideRight, r.width());
                // Measured again, because centring and right alignment need the width of the
                // shortened text.
                width = e->metrics.horizontalAdvance(s);
            }
            // Placed as the rectangle form of drawText places one line (centred
            // vertically on its ascent and descent), without laying it out twice.
            double x = r.left();
            if (t.align == Align::Center)
                x += (r.width() - width) / 2;
            else if (t.align == Align::Right)
                x = r.right() - width;
            // drawText with a point takes the baseline, not the top. In a place 20 high with
            // ascent 9 and descent 3, the baseline is (20 - 12) / 2 + 9 = 13 below the top.
            const double baseline =
                r.top() + (r.height() - (e->metrics.ascent() + e->metrics.descent())) / 2 + e->metrics.ascent();
            p.setFont(e->font);
            p.drawText(QPointF(x, baseline), s);
        }
    }
    Q_UNUSED(pageCount);
}

}  // namespace

void renderPage(QPainter& painter, const Page& pg, int pageCount)
{
    // There are 72 points to the inch, so at 300 dpi k is about 4.17 and 36 points become 150
    // dots. The horizontal resolution serves both axes.
    const double k = painter.device()->logicalDpiX() / 72.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Placed& pl : pg.placed)
        drawBand(painter, *pl.band, pl.top, pg.number, pageCount, k);
    painter.restore();
}

// With all pages wanted, each is drawn as the flow gives it, in one pass. With a choice, a first
// pass notes where the chosen pages start and a second lays out and draws them in the order asked
// for.
int renderDocument(const Document& document, QPagedPaintDevice& device, const PdfPages& pages, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    // Set before the painter begins, so that the first page already has this layout.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // Where each chosen page starts: the flow lays out every page up to the
    // last one chosen; a chosen page is made again from its start when drawn.
    PageFlow flow(document);
    LaidPage laid;
    QList<PageStart> starts;
    const QSet<int> wanted(pages.order.cbegin(), pages.order.cend());
    // The largest number is read straight from the list, so order must not be empty when all() is
    // false.
    const int last = pages.all() ? 0 : *std::max_element(pages.order.cbegin(), pages.order.cend());
    QHash<int, PageStart> chosen;
    if (!pages.all()) {
        while (flow.pagesGiven() < last && flow.next(laid))
            if (wanted.contains(laid.start.number))
                chosen.insert(laid.start.number, laid.start);
        // For order 2, 5 and two copies, collating gives 2, 5, 2, 5 and not collating gives 2, 2,
        // 5, 5. A copy count below one counts as one, and a number the flow never reached is
        // skipped.
        for (int c = 0; c < (pages.collate ? std::max(1, pages.copies) : 1); ++c)
            for (int n : pages.order)
                for (int k = 0; k < (pages.collate ? 1 : std::max(1, pages.copies)); ++k)
                    if (chosen.contains(n))
                        starts.append(chosen.value(n));
        // Returns before the painter begins, so nothing is started on the device when no chosen
        // page exists.
        if (starts.isEmpty())
            return 0;
    }
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    int drawn = 0;
    // Asked after each drawn page. The total is given as 0 when all pages are drawn, because the
    // flow does not know it in advance. Without a progress function the run is never stopped.
    auto stop = [&] {
        if (pages.progress && !pages.progress(drawn, pages.all() ? 0 : int(starts.size()))) {
            if (cancelled)
                *cancelled = true;
            return true;
        }
        return false;
    };
    if (pages.all()) {
        while (flow.next(laid)) {
            // The device starts with its first page open, so a new one is begun only between
            // pages; calling this after the last would add a blank sheet.
            if (drawn > 0)
                device.newPage();
            // The page count is not known before the end; no band prints it.
            renderPage(painter, laid.page(document), 0);
            ++drawn;
            if (stop())
                break;
        }
    } else {
        for (const PageStart& start : starts) {
            if (drawn > 0)
                device.newPage();
            // Laid out anew for each copy, so only the starts are kept in memory and not the
            // finished pages.
            const LaidPage again = layPage(document, start);
            renderPage(painter, again.page(document), 0);
            ++drawn;
            if (stop())
                break;
        }
    }
    painter.end();
    return cancelled && *cancelled ? 0 : drawn;
}

int renderReport(const Report& report, QPagedPaintDevice& device)
{
    // The temporary Document lives until the call returns, which is long enough for the reference
    // renderDocument takes.
    return renderDocument(documentOf(report), device);
}

FileOutcome writePdfFile(const Document& document, const QString& hostPath, const PdfPages& pages, QString* error)
{
    QSaveFile file(hostPath);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return FileOutcome::Failed;
    }
    QString why;
    PdfResult result = PdfResult::WriteFailed;
    // A database error can surface while the document is being written. Its text is kept and
    // result stays WriteFailed, so the common failure exit below handles it.
    try {
        result = writePdfTo(document, file, pages);
    } catch (const db::DbError& e) {
        why = e.text();
    }
    if (result == PdfResult::NoFont) {
        // No outlines of the report font to embed: the painter's PDF device.
        file.cancelWriting();
        if (!file.open(QIODevice::WriteOnly)) {
            if (error)
                *error = file.errorString();
            return FileOutcome::Failed;
        }
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("ZEP"));
        int drawn = 0;
        bool cancelled = false;
        try {
            drawn = renderDocument(document, writer, pages, &cancelled);
        } catch (const db::DbError& e) {
            why = e.text();
        }
        result = cancelled ? PdfResult::Cancelled : drawn > 0 ? PdfResult::Written : PdfResult::WriteFailed;
    }
    if (result == PdfResult::Cancelled) {
        file.cancelWriting();
        return FileOutcome::Cancelled;
    }
    if (result != PdfResult::Written) {
        file.cancelWriting();
        if (error)
            *error = why.isEmpty() ? (file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("PDF"))
                                   : why;
        return FileOutcome::Failed;
    }
    // Up to here the bytes are in a temporary file and an older file at hostPath is untouched;
    // commit puts the new one in its place.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return FileOutcome::Failed;
    }
    return FileOutcome::Written;
}

bool writePdf(const Document& document, const QString& hostPath, QString* error)
{
    // Any outcome other than Written becomes false; callers that must tell a cancelled run from a
    // failed one use writePdfFile.
    return writePdfFile(document, hostPath, {}, error) == FileOutcome::Written;
}

bool writePdf(const Report& report, const QString& hostPath, QString* error)
{
    return writePdf(documentOf(report), hostPath, error);
}

// pageIndex counts from 0. An index outside the paginated report gives a null image.
QImage renderPageImage(const Report& report, int pageIndex, int dpi)
{
    const QList<Page> pages = paginate(report);
    if (pageIndex < 0 || pageIndex >= pages.size())
        return {};
    const double k = dpi / 72.0;
    QImage img(QSize(int(page::kWidth * k), int(page::kHeight * k)), QImage::Format_RGB32);
    // renderPage takes its scale from the image's resolution, so this must match dpi or the
    // drawing would not fit the image size. At 96 dpi the value is 3779 dots per metre, which Qt
    // rounds back to 96.
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    renderPage(p, pages[pageIndex], pages.size());
    return img;
}

}  // namespace zep::reports

/*
 * Lays out a document's pages on demand and paints them in one scrolling column. knowPage() is the
 * single place that advances the flow; painting, jumping to a page, counting and the idle timer go
 * through it, and pages_ keeps just where each page starts. Zoom sets the page size and with it
 * the stride from one page top to the next, from which scroll positions and page numbers are
 * worked out in both directions. Drawn pages wait in a small cache that a new zoom empties.
 */
#include "reports/ui/previewpages.h"

#include "reports/render.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zep::reports {

namespace {

// Room around and between the pages, in screen pixels.
constexpr int kGap = 12;
// Pages kept drawn: a screenful and the ones next to it.
constexpr std::size_t kKept = 8;
// The step multiplies and divides, so zooming in and then out comes back to about the same size,
// apart from the rounding in setZoomFactor().
constexpr double kZoomStep = 1.25;
// The limit applies before that rounding, so the zoom can end slightly lower: on a screen of ratio
// 1, 0.1 is 7.2 dots per inch, cut to 7, or about 0.097.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;

}  // namespace

PreviewPages::PreviewPages(const Document& document, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(document), flow_(doc_)
{
    setUp();
}

// Here the view owns its document. Members are initialised in the order the class declares them,
// so owned_ must stay declared before doc_, which refers into it, and doc_ before flow_.
PreviewPages::PreviewPages(const Report& report, QWidget* parent)
    : QAbstractScrollArea(parent), owned_(std::make_unique<Document>(documentOf(report))), doc_(*owned_), flow_(doc_)
{
    setUp();
}

PreviewPages::~PreviewPages() = default;

void PreviewPages::setUp()
{
    setObjectName(QStringLiteral("previewView"));
    viewport()->setAutoFillBackground(false);
    // paintEvent() fills the whole exposed area itself, so Qt need not erase it first, which would
    // flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setSingleStep(24);
    setFocusPolicy(Qt::StrongFocus);
    // The first page is laid out at once, so there is something to show and measure; the rest
    // follows from the event loop after the constructor returns.
    knowPage(0);
    QTimer::singleShot(0, this, &PreviewPages::layOutMore);
}

// Returns whether the page of this index, from 0, exists. After a failure the pages already found
// stay usable, and a further one gives false without another read.
bool PreviewPages::knowPage(int index)
{
    if (index < pages_.size())
        return true;
    if (failed_)
        return false;
    const int before = int(pages_.size());
    const bool knownBefore = allKnown();
    LaidPage laid;
    try {
        // The size is tested before next(), so no page is laid out beyond the one wanted: with one
        // page known, index 2 takes two rounds.
        while (index >= pages_.size() && flow_.next(laid))
            pages_.append(laid.start);
    } catch (...) {
        // What could not be read stays unknown, and the failure is reported once.
        failed_ = true;
        throw;
    }
    if (pages_.size() != before)
        updateScrollBars();
    // The end is often found by a look past the last page, which adds none:
    // told all the same, or the count would go on saying it is still counting.
    if (pages_.size() != before || allKnown() != knownBefore)
        emit pagesKnownChanged(int(pages_.size()), allKnown());
    return index < pages_.size();
}

void PreviewPages::layOutMore()
{
    if (allKnown())
        return;
    // A slice at a time, so the window answers while a long document is laid out.
    QElapsedTimer t;
    t.start();
    // The time is checked between pages, so one slow page can overrun the 20 ms.
    while (!allKnown() && t.elapsed() < 20)
        knowPage(int(pages_.size()));
    if (!allKnown())
        QTimer::singleShot(0, this, &PreviewPages::layOutMore);
}

// Asking for the index just past the known pages adds one page a round. A failure during the count
// throws; after an earlier failure this returns the pages found until then.
int PreviewPages::pageCount()
{
    while (!allKnown())
        knowPage(int(pages_.size()));
    return int(pages_.size());
}

QSize PreviewPages::pageSize() const
{
    return {int(std::lround(page::kWidth * zoom_)), int(std::lround(page::kHeight * zoom_))};
}

int PreviewPages::pageStride() const
{
    return pageSize().height() + kGap;
}

// Rounds the scroll position to the nearest page top. With a stride of 1000, position 499 is still
// page 1 and 500 is page 2.
int PreviewPages::currentPage() const
{
    if (pages_.isEmpty())
        return 0;
    const int stride = pageStride();
    const int index = (verticalScrollBar()->value() + stride / 2) / stride;
    return std::clamp(index, 0, pagesKnown() - 1) + 1;
}

// The page is laid out first because that widens the scroll range, without which setValue() would
// stop short. A number past the end goes to the last page.
void PreviewPages::setCurrentPage(int page)
{
    knowPage(std::max(0, page - 1));
    if (pages_.isEmpty())
        return;
    page = std::clamp(page, 1, pagesKnown());
    verticalScrollBar()->setValue((page - 1) * pageStride());
    // setValue() to the value already set causes no scrolling, so the page is checked here as
    // well.
    notifyPage();
}

void PreviewPages::setZoomFactor(double zoom)
{
    // Read before the zoom changes, since the same scroll value means another page under another
    // stride; it is restored once the scroll bars have their new range.
    const int page = currentPage();
    // Whole dots per inch on the screen, so a page image is drawn one to one.
    const double perInch = 72.0 * devicePixelRatioF();
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Rounded down so that a fitted page does not grow past its room. At a ratio of 1 a zoom of
    // 1.3 is 93.6 dots per inch, cut to 93, or about 1.292.
    zoom = std::max(1.0, std::floor(zoom * perInch)) / perInch;
    if (zoom != zoom_) {
        zoom_ = zoom;
        cache_.clear();
    }
    updateScrollBars();
    setCurrentPage(page);
    viewport()->update();
}

void PreviewPages::zoomIn()
{
    // Leaving the fit mode keeps the next resize from undoing the zoom chosen by hand.
    fit_ = Fit::None;
    setZoomFactor(zoom_ * kZoomStep);
}

void PreviewPages::zoomOut()
{
    fit_ = Fit::None;
    setZoomFactor(zoom_ / kZoomStep);
}

void PreviewPages::fitToWidth()
{
    fit_ = Fit::Width;
    applyFit();
}

void PreviewPages::fitInView()
{
    fit_ = Fit::Page;
    applyFit();
}

// Fits the page into the view less a gap on both sides. A view too small for that keeps its zoom;
// fit_ is remembered, so the next resize tries again.
void PreviewPages::applyFit()
{
    const QSize room = viewport()->size() - QSize(2 * kGap, 2 * kGap);
    if (fit_ == Fit::None || room.width() <= 0 || room.height() <= 0)
        return;
    double zoom = room.width() / page::kWidth;
    if (fit_ == Fit::Page)
        zoom = std::min(zoom, room.height() / page::kHeight);
    setZoomFactor(zoom);
}

void PreviewPages::updateScrollBars()
{
    const QSize view = viewport()->size();
    const QSize pageSz = pageSize();
    // The last page can be scrolled to the top like every other, so "page n"
    // always means the same place.
    const int height =
        pages_.isEmpty() ? 0 : kGap + (pagesKnown() - 1) * pageStride() + std::max(pageStride(), view.height());
    const int width = pageSz.width() + 2 * kGap;
    // Three pages, a stride of 1000 and a view 1500 high give 12 + 2000 + 1500 = 3512, so the
    // range ends at 2012 and page 3, at 2000, can reach the top.
    verticalScrollBar()->setRange(0, std::max(0, height - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
}

// Gives the image from the cache, or draws it and drops the one unused longest. The reference
// holds until that entry is dropped or the zoom changes, so use it at once.
const QImage& PreviewPages::pageImage(int index)
{
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == index) {
            // splice() moves the entry to the front without copying the image.
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    }
    // Drawn in device pixels; the painter sees the dots per inch the page is
    // shown at, which is how the report scales its points.
    const double ratio = devicePixelRatioF();
    const int dpi = int(std::lround(zoom_ * 72.0 * ratio));
    const QSize size(int(std::lround(page::kWidth * dpi / 72.0)), int(std::lround(page::kHeight * dpi / 72.0)));
    QImage img(size, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // A new QImage has undefined content, so the paper is painted first.
    img.fill(Qt::white);
    {
        const LaidPage laid = layPage(doc_, pages_[index]);
        QPainter p(&img);
        renderPage(p, laid.page(doc_), 0);
    }
    // Set after the drawing: set earlier, it would make the painter scale its coordinates a second
    // time. The block above ends the painter before the image is moved.
    img.setDevicePixelRatio(ratio);
    ++drawn_;
    cache_.emplace_front(index, std::move(img));
    if (cache_.size() > kKept)
        cache_.pop_back();
    return cache_.front().second;
}

void PreviewPages::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (pages_.isEmpty())
        return;
    const QSize view = viewport()->size();
    const QSize pageSz = pageSize();
    const int stride = pageStride();
    const int width = pageSz.width() + 2 * kGap;
    // A page wider than the view follows the horizontal scroll bar, a narrower one is centred.
    const int left = width > view.width() ? kGap - horizontalScrollBar()->value() : (view.width() - pageSz.width()) / 2;
    const int scrolled = verticalScrollBar()->value();
    // Starts at the first page that can be visible: scrolled to 2500 with a stride of 1000 gives
    // (2500 - 12) / 1000 = 2, the third page.
    const int first = std::max(0, (scrolled - kGap) / stride);
    // Painting lays out the pages it reaches; the loop ends at the document's end or below the
    // view.
    for (int i = first; knowPage(i); ++i) {
        const int top = kGap + i * stride - scrolled;
        if (top >= view.height())
            break;
        const QRect r(QPoint(left, top), pageSz);
        if (!r.intersects(event->rect()))
            continue;
        p.fillRect(r.translated(3, 3), palette().color(QPalette::Shadow));
        p.drawImage(r, pageImage(i));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void PreviewPages::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (fit_ != Fit::None)
        applyFit();
    else
        updateScrollBars();
}

// Repaints instead of shifting pixels, since paintEvent() places pages from the scroll bar values.
void PreviewPages::scrollContentsBy(int, int)
{
    viewport()->update();
    notifyPage();
}

void PreviewPages::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0)
            zoomIn();
        else if (event->angleDelta().y() < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// Signals a change of page once, however many scroll steps happen within it.
void PreviewPages::notifyPage()
{
    const int page = currentPage();
    if (page != lastPage_) {
        lastPage_ = page;
        emit currentPageChanged(page);
    }
}

}  // namespace zep::reports

#pragma once

#include "reports/band.h"
#include "reports/document.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>

#include <list>
#include <memory>
#include <utility>

namespace zep::reports {

// The pages of a document one under the other, laid out and drawn only when
// they come into view. A document of thousands of pages opens as fast as one
// of a page: the pages in view are laid out first and the rest while the
// window waits for the person, keeping of each only where it starts; a page
// is made again from the document when it is drawn, at the zoom it is seen
// at, and kept while a few others are.
class PreviewPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };

    // The document must outlive the view.
    explicit PreviewPages(const Document& document, QWidget* parent = nullptr);
    explicit PreviewPages(const Report& report, QWidget* parent = nullptr);
    ~PreviewPages() override;

    // Every page (the rest is laid out now when it was not yet).
    int pageCount();
    // The pages laid out so far, and whether that is all of them.
    int pagesKnown() const { return int(pages_.size()); }
    bool allKnown() const { return failed_ || flow_.atEnd(); }
    // The page in the middle of the view, from 1 (0 for a report without pages).
    int currentPage() const;
    void setCurrentPage(int page);

    // Screen pixels per point of the page.
    double zoomFactor() const { return zoom_; }
    void setZoomFactor(double zoom);
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    void fitInView();
    Fit fit() const { return fit_; }

    // How many pages were drawn since the view was made (drawn again after a
    // zoom counts again).
    int pagesDrawn() const { return drawn_; }

signals:
    void currentPageChanged(int page);
    // More pages were laid out (known: how many so far).
    void pagesKnownChanged(int known, bool all);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QSize pageSize() const;
    int pageStride() const;
    void applyFit();
    void updateScrollBars();
    const QImage& pageImage(int index);
    void notifyPage();
    // Lays out pages until the one of the index is known (or the end).
    bool knowPage(int index);
    void layOutMore();

    void setUp();

    std::unique_ptr<Document> owned_;  // a report shown as it was built
    const Document& doc_;
    PageFlow flow_;
    QList<PageStart> pages_;
    bool failed_ = false;
    double zoom_ = 1.0;
    Fit fit_ = Fit::Width;
    int lastPage_ = -1;
    int drawn_ = 0;
    // The pages drawn last, at the current zoom, most recent first.
    std::list<std::pair<int, QImage>> cache_;
};

}  // namespace zep::reports

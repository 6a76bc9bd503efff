#pragma once

#include "reports/band.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>

#include <list>
#include <utility>

namespace zep::reports {

// The pages of a report one under the other, drawn only when they come into
// view. A document of thousands of pages opens as fast as one of a page: a
// page is drawn at the zoom it is seen at and kept while a few others are.
class PreviewPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };

    // The report must outlive the view.
    explicit PreviewPages(const Report& report, QWidget* parent = nullptr);

    int pageCount() const { return int(pages_.size()); }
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

    const Report& report_;
    QList<Page> pages_;
    double zoom_ = 1.0;
    Fit fit_ = Fit::Width;
    int lastPage_ = -1;
    int drawn_ = 0;
    // The pages drawn last, at the current zoom, most recent first.
    std::list<std::pair<int, QImage>> cache_;
};

}  // namespace zep::reports

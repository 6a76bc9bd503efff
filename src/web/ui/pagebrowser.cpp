#include "web/ui/pagebrowser.h"

#include "web/pageview.h"

namespace zep::web {

PageBrowser::PageBrowser(PageView& view, QWidget* parent) : QTextBrowser(parent), view_(view)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(&view_, &PageView::pageComplete, this, [this] {
        // Remote images and style sheets are not fetched: QTextBrowser only
        // loads resources it is asked for, and this one is asked for none.
        setHtml(view_.html());
    });
}

}  // namespace zep::web

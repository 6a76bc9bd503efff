/*
 * Each pageComplete signal replaces the browser's content with the view's HTML, while link
 * following and the loading of named resources stay off.
 */
#include "web/ui/pagebrowser.h"

#include "web/pageview.h"

namespace zep::web {

PageBrowser::PageBrowser(PageView& view, QWidget* parent) : QTextBrowser(parent), view_(view)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(&view_, &PageView::pageComplete, this, [this] { setHtml(view_.html()); });
}

QVariant PageBrowser::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(type);
    Q_UNUSED(name);
    return {};
}

}  // namespace zep::web

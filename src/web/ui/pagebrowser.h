#pragma once

#include <QTextBrowser>

namespace zep::web {

class PageView;

// Where a page view's page is shown: its page is put into the browser each
// time one arrives. Links are not followed (the federation's pages are read,
// not browsed).
class PageBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit PageBrowser(PageView& view, QWidget* parent = nullptr);
    PageView& view() { return view_; }

protected:
    // Nothing a page names is loaded: no local files, no images from elsewhere.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    PageView& view_;
};

}  // namespace zep::web

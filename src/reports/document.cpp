/*
 * Turns the units of a document's body into pages, or into one whole report. PageFlow pulls units
 * in order into a look-ahead queue, moves bands from its front onto the current page and notes in
 * a PageStart where that page began. layPage replays such a note against the source without
 * testing the fit again, and paginate runs the flow over a built report. Header and footer heights
 * bound the body area, so they must be set before paging starts.
 */
#include "reports/document.h"

namespace zep::reports {

namespace {

// The bands of a built report, one unit each.
class ReportSource final : public BandSource {
public:
    explicit ReportSource(QList<Band> bands) : bands_(std::move(bands)) {}
    int unitCount() override { return int(bands_.size()); }
    QList<Band> unit(int index) override
    {
        if (index < 0 || index >= bands_.size())
            return {};
        return {bands_[index]};
    }

private:
    QList<Band> bands_;
};

// Shared by PageFlow and layPage, so that a page made again starts at the same height as when it
// was first laid.
double bodyTop(const Document& d)
{
    return page::kMarginTop + d.pageHeader.height;
}

double bodyBottom(const Document& d)
{
    return page::kHeight - page::kMarginBottom - d.pageFooter.height;
}

}  // namespace

// Asks for every unit in turn, so a source that reads on demand is read to its end here.
Report Document::report() const
{
    Report r;
    r.name = name;
    r.title = title;
    r.pageHeader = pageHeader;
    r.pageFooter = pageFooter;
    if (body) {
        const int n = body->unitCount();
        for (int i = 0; i < n; ++i)
            r.bands += body->unit(i);
    }
    return r;
}

Document documentOf(Report report)
{
    Document d;
    d.name = std::move(report.name);
    d.title = std::move(report.title);
    d.pageHeader = std::move(report.pageHeader);
    d.pageFooter = std::move(report.pageFooter);
    d.body = std::make_shared<ReportSource>(std::move(report.bands));
    return d;
}

Page LaidPage::page(const Document& document) const
{
    Page p;
    p.number = start.number;
    p.placed.reserve(qsizetype(bands.size()) + 2);
    p.placed.append(Placed{&document.pageHeader, page::kMarginTop});
    for (std::size_t i = 0; i < bands.size(); ++i)
        p.placed.append(Placed{&bands[i], tops[qsizetype(i)]});
    p.placed.append(Placed{&document.pageFooter, bodyBottom(document)});
    return p;
}

// The unit count is taken once, so the flow does not notice units that a source gains later.
PageFlow::PageFlow(const Document& document) : doc_(document), units_(document.body ? document.body->unitCount() : 0) {}

// Units without bands add nothing, so the loop goes on until count bands wait or the units run
// out. False means that fewer than count bands are left.
bool PageFlow::ensure(std::size_t count)
{
    while (ahead_.size() < count && nextUnit_ < units_) {
        const int u = nextUnit_++;
        const QList<Band> bands = doc_.body->unit(u);
        for (int i = 0; i < bands.size(); ++i)
            ahead_.push_back(Pending{bands[i], u, i});
    }
    return ahead_.size() >= count;
}

bool PageFlow::next(LaidPage& out)
{
    if (ended_)
        return false;
    // While given_ is 0 an empty body falls through and yields one page with a count of 0; later,
    // running out of bands ends the flow.
    if (!ensure(1) && given_ > 0) {
        ended_ = true;
        return false;
    }
    out.bands.clear();
    out.tops.clear();
    out.start = PageStart{given_ + 1, nextUnit_, 0, 0};
    if (!ahead_.empty()) {
        out.start.unit = ahead_.front().unit;
        out.start.band = ahead_.front().index;
    }
    const double top = bodyTop(doc_);
    const double bottom = bodyBottom(doc_);
    double y = top;
    while (ensure(1)) {
        // The height that must fit together: a header with the band it heads
        // (a chain of keep-with-next bands with the first band that is not).
        double need = ahead_.front().band.height;
        // A kept header of height 20 followed by a band of 12 needs 32. A kept band with no
        // follower left counts by itself, because ensure then fails.
        for (std::size_t j = 0; ahead_[j].band.keepWithNext && ensure(j + 2); ++j)
            need += ahead_[j + 1].band.height;
        // The test y > top lets a band onto an empty page even if it is taller than the page;
        // without it the flow would give out empty pages without end.
        if (y > top && y + need > bottom)
            break;
        out.tops.append(y);
        y += ahead_.front().band.height;
        out.bands.push_back(std::move(ahead_.front().band));
        ahead_.pop_front();
    }
    out.start.count = int(out.bands.size());
    ++given_;
    return true;
}

LaidPage layPage(const Document& document, const PageStart& start)
{
    LaidPage out;
    out.start = start;
    double y = bodyTop(document);
    const int units = document.body ? document.body->unitCount() : 0;
    // The band offset belongs to the first unit alone, so it is cleared once that unit is done.
    int skip = start.band;
    for (int u = start.unit; u < units && int(out.bands.size()) < start.count; ++u) {
        const QList<Band> bands = document.body->unit(u);
        for (int i = skip; i < bands.size() && int(out.bands.size()) < start.count; ++i) {
            out.tops.append(y);
            y += bands[i].height;
            out.bands.push_back(bands[i]);
        }
        skip = 0;
    }
    return out;
}

// The pages hold pointers into the report, which must outlive them unchanged. The document and the
// laid page are local and gone on return, so nothing may point into those.
QList<Page> paginate(const Report& report)
{
    // The same flow as every document's; the pages point into the report.
    const Document doc = documentOf(report);
    PageFlow flow(doc);
    LaidPage laid;
    QList<Page> pages;
    const double bottom = bodyBottom(doc);
    while (flow.next(laid)) {
        Page p;
        p.number = laid.start.number;
        p.placed.append(Placed{&report.pageHeader, page::kMarginTop});
        // With one band a unit, the unit number is also the index in report.bands: a page starting
        // at unit 12 with a count of 3 takes bands 12 to 14.
        for (int i = 0; i < laid.start.count; ++i)
            p.placed.append(Placed{&report.bands[laid.start.unit + i], laid.tops[i]});
        p.placed.append(Placed{&report.pageFooter, bottom});
        pages.append(p);
    }
    return pages;
}

}  // namespace zep::reports

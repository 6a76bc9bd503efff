#pragma once

#include "reports/band.h"

#include <deque>
#include <memory>
#include <vector>

namespace zep::reports {

// Where the body of a document comes from when it is made as it is read: a
// sequence of units (a person with the lists that follow it, a line of a
// list), each made when asked for. A document of ten thousand persons then
// holds the bands of a page or two, never the whole body.
class BandSource {
public:
    virtual ~BandSource() = default;
    virtual int unitCount() = 0;
    // The bands of one unit in print order, made now. Units are mostly asked
    // for in order; a source may keep a few of their neighbours ready.
    // Throws db::DbError.
    virtual QList<Band> unit(int index) = 0;
};

// A document as the preview, the PDF and the printer read it: the page header
// and footer, and the body made by its source.
struct Document {
    QString name;   // the document's class name, e.g. "TPrintMenu41"
    QString title;  // the preview window's document name
    Band pageHeader;
    Band pageFooter;
    std::shared_ptr<BandSource> body;  // none: no body

    // The whole model at once, for the exports and the tests.
    Report report() const;
};

// A built report as a document (one unit a band).
Document documentOf(Report report);

// Where a page's body starts: its first band (unit and place in it) and how
// many bands it holds. A page of a long document is kept as this alone and
// made again from the source when it is shown.
struct PageStart {
    int number = 0;  // from 1
    int unit = 0;
    int band = 0;
    int count = 0;
};

// One page made for drawing: its bands and their places. Page points into the
// bands held here and into the document's header and footer, so it must not
// be copied.
struct LaidPage {
    PageStart start;
    std::vector<Band> bands;
    QList<double> tops;

    LaidPage() = default;
    LaidPage(const LaidPage&) = delete;
    LaidPage& operator=(const LaidPage&) = delete;
    LaidPage(LaidPage&&) = default;
    LaidPage& operator=(LaidPage&&) = default;

    Page page(const Document& document) const;
};

// Flows the body onto A4 pages below the page header and above the footer, a
// page at a time, reading the source in order. A band that does not fit on
// the rest of a page starts the next one; a band marked keepWithNext moves
// along with its follower. Every document has at least one page.
class PageFlow {
public:
    explicit PageFlow(const Document& document);

    // The next page, or false after the last.
    bool next(LaidPage& page);
    // The number of pages given so far.
    int pagesGiven() const { return given_; }
    bool atEnd() const { return ended_; }

private:
    struct Pending {
        Band band;
        int unit;
        int index;
    };
    bool ensure(std::size_t count);

    const Document& doc_;
    int units_ = 0;
    int nextUnit_ = 0;
    std::deque<Pending> ahead_;
    int given_ = 0;
    bool ended_ = false;
};

// A page made again from where it starts, as the flow laid it.
LaidPage layPage(const Document& document, const PageStart& start);

}  // namespace zep::reports

/*
 * Writes a report document as a PDF 1.4 file straight to a device, with only the glyphs it prints
 * embedded. A writer pulls pages one at a time from the page flow, turns each band's pictures,
 * lines and texts into a compressed content stream, and empties its buffer to the device as it
 * grows, so a long document is not held whole in memory. Drawing text also records which glyphs
 * were printed; the fonts are therefore written after the last page, under object numbers set
 * aside at the start. The page tree, the catalog and the cross-reference table close the file,
 * built from the object offsets gathered on the way.
 */
#include "reports/pdf.h"

#include "reports/render.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QRawFont>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <memory>

namespace zep::reports {

namespace {

// Numbers in the content streams: two decimals are far finer than print.
void num(QByteArray& out, double v)
{
    // Rounding to whole hundredths first keeps the rest in integers, so no exponent or locale can
    // slip into the stream. -12.5 becomes -1250 and prints as "-12.5 ", 3.07 prints as "3.07 ",
    // and -0.001 rounds to 0 and loses its sign.
    const qint64 hundredths = qRound64(v * 100);
    qint64 a = hundredths < 0 ? -hundredths : hundredths;
    if (hundredths < 0)
        out += '-';
    out += QByteArray::number(a / 100);
    if (a % 100 != 0) {
        out += '.';
        const int f = int(a % 100);
        out += char('0' + f / 10);
        if (f % 10 != 0)
            out += char('0' + f % 10);
    }
    // The trailing blank separates operands, so callers append the next number or operator
    // directly.
    out += ' ';
}

// The operator chooses what is coloured: "rg" sets the fill colour that texts use, "RG" the stroke
// colour of lines.
void colour(QByteArray& out, const QColor& c, const char* op)
{
    num(out, c.redF());
    num(out, c.greenF());
    num(out, c.blueF());
    out += op;
    out += '\n';
}

// Font and JPEG data are big-endian. A read past the end gives 0 instead of failing, so the
// parsers below check lengths only where a 0 would mislead them.
quint16 be16(const QByteArray& d, int at)
{
    return at + 2 <= d.size() ? qFromBigEndian<quint16>(d.constData() + at) : 0;
}
qint16 be16s(const QByteArray& d, int at)
{
    return qint16(be16(d, at));
}
quint32 be32(const QByteArray& d, int at)
{
    return at + 4 <= d.size() ? qFromBigEndian<quint32>(d.constData() + at) : 0;
}
void put16(QByteArray& d, quint16 v)
{
    char b[2];
    qToBigEndian(v, b);
    d.append(b, 2);
}
void put32(QByteArray& d, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    d.append(b, 4);
}

// Raw deflate of a stream body, fast level: the pages of a long registry are
// large and alike.
QByteArray deflate(const QByteArray& data, int level = 1)
{
    // qCompress puts the length in front of the zlib stream.
    return qCompress(data, level).mid(4);
}

// One face of the report font (regular or bold): the glyph and advance of
// each character, the glyphs used so far and the TrueType file of just those.
class Face {
public:
    // Leaves the face invalid when the font cannot be loaded or lacks TrueType outlines; the
    // writer then gives up with NoFont before a byte is written.
    explicit Face(bool bold)
    {
        raw_ = QRawFont::fromFont(reportFont(12, bold));
        if (!raw_.isValid())
            return;
        upm_ = raw_.unitsPerEm();
        // With the pixel size equal to the units per em, the advances, ascent, descent and leading
        // that QRawFont reports come out directly in font units.
        raw_.setPixelSize(upm_);
        // These tables are what the subset is built from. A font with another outline format has
        // no "glyf" table and is turned down here.
        for (const char* tag : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"})
            if (raw_.fontTable(tag).isEmpty())
                return;
        const QByteArray head = raw_.fontTable("head");
        // The "head" table says at byte 50 how "loca" stores its offsets: 1 means 32-bit values, 0
        // means 16-bit values holding half the offset. The font's bounding box stands at bytes 36
        // to 43.
        longLoca_ = be16s(head, 50) == 1;
        bbox_[0] = be16s(head, 36);
        bbox_[1] = be16s(head, 38);
        bbox_[2] = be16s(head, 40);
        bbox_[3] = be16s(head, 42);
        ascent_ = raw_.ascent();
        descent_ = raw_.descent();
        leading_ = raw_.leading();
        name_ = raw_.familyName().toLatin1();
        // The name is written as a PDF name after a slash, where a blank would end it.
        name_.replace(' ', "");
        if (name_.isEmpty())
            name_ = "Font";
        if (bold)
            name_ += "-Bold";
        // Glyph 0, the font's "missing character" shape, belongs to every subset, even if no text
        // asks for it.
        used_.insert(0, 0);
        valid_ = true;
    }

    bool valid() const { return valid_; }
    double unitsPerEm() const { return upm_; }
    double ascent() const { return ascent_; }    // font units
    double descent() const { return descent_; }  // font units
    double leading() const { return leading_; }

    struct Glyph {
        quint32 id = 0;
        double advance = 0;  // font units
    };

    // Looks a character up once and remembers it, as the same few letters are measured again and
    // again while lines are wrapped. A character for which the font returns no glyph gets glyph 0
    // with no width.
    Glyph glyph(char32_t c)
    {
        auto it = glyphs_.constFind(c);
        if (it != glyphs_.constEnd())
            return *it;
        Glyph g;
        const QString s = QString::fromUcs4(&c, 1);
        const QList<quint32> ids = raw_.glyphIndexesForString(s);
        if (!ids.isEmpty()) {
            g.id = ids.first();
            const QList<QPointF> adv = raw_.advancesForGlyphIndexes(QList<quint32>{g.id});
            g.advance = adv.isEmpty() ? 0 : adv.first().x();
        }
        glyphs_.insert(c, g);
        return g;
    }

    // Marks a glyph as printed; the first character seen for it goes into the
    // text map so that the PDF's text can be read back and searched.
    void use(const Glyph& g, char32_t c)
    {
        if (!used_.contains(g.id))
            used_.insert(g.id, g.id == 0 ? 0 : c);
    }

    const QByteArray& name() const { return name_; }
    const QMap<quint32, char32_t>& used() const { return used_; }
    const qint16* bbox() const { return bbox_; }

    // The font file with the outlines of the used glyphs (and the parts of
    // composite ones); every other glyph is left empty, so glyph numbers stay.
    QByteArray subsetFile() const
    {
        const QByteArray head = raw_.fontTable("head");
        const QByteArray loca = raw_.fontTable("loca");
        const QByteArray glyf = raw_.fontTable("glyf");
        const int count = be16(raw_.fontTable("maxp"), 4);
        // The byte range of a glyph's outline in "glyf", from its own "loca" entry and the next
        // one; a short entry of 150 means byte 300. A glyph number beyond the font or a range that
        // does not fit the table yields an empty range, so damaged entries copy nothing.
        auto range = [&](quint32 g) -> QPair<quint32, quint32> {
            if (int(g) >= count)
                return {0, 0};
            const quint32 a = longLoca_ ? be32(loca, int(g) * 4) : quint32(be16(loca, int(g) * 2)) * 2;
            const quint32 b = longLoca_ ? be32(loca, int(g) * 4 + 4) : quint32(be16(loca, int(g) * 2 + 2)) * 2;
            if (b < a || b > quint32(glyf.size()))
                return {0, 0};
            return {a, b};
        };
        // Collects the printed glyphs and, through a work list, the parts they are composed of,
        // which may be composite themselves. The check against the kept set also ends the walk if
        // parts refer to each other in a circle.
        QSet<quint32> keep;
        QList<quint32> todo = used_.keys();
        while (!todo.isEmpty()) {
            const quint32 g = todo.takeLast();
            if (keep.contains(g))
                continue;
            keep.insert(g);
            const auto [a, b] = range(g);
            // An outline starts with a 10-byte header whose first value is the number of contours;
            // a negative one marks a composite glyph. Simple and empty glyphs have no parts to
            // follow.
            if (b - a < 10 || be16s(glyf, int(a)) >= 0)
                continue;
            // A composite glyph: its parts follow the header.
            int p = int(a) + 10;
            for (;;) {
                if (p + 4 > int(b))
                    break;
                const quint16 flags = be16(glyf, p);
                todo.append(be16(glyf, p + 2));
                // Each part is flags, glyph number, two offsets (words if 0x1 is set, else bytes)
                // and an optional scale of 2, 4 or 8 bytes. Flags of 0x29 thus take 4 + 4 + 2 = 10
                // bytes, and the 0x20 in them says that another part follows.
                p += 4 + ((flags & 0x1) ? 4 : 2);
                if (flags & 0x8)
                    p += 2;
                else if (flags & 0x40)
                    p += 4;
                else if (flags & 0x80)
                    p += 8;
                if (!(flags & 0x20))
                    break;
            }
        }
        QByteArray newGlyf, newLoca;
        for (int g = 0; g < count; ++g) {
            // Each glyph gets an offset, kept or not; a dropped one shares its offset with the
            // next glyph, which is how TrueType marks an empty outline. The extra entry after the
            // loop gives the last glyph its end.
            put32(newLoca, quint32(newGlyf.size()));
            if (keep.contains(quint32(g))) {
                const auto [a, b] = range(quint32(g));
                newGlyf.append(glyf.constData() + a, int(b - a));
                while (newGlyf.size() % 4)
                    newGlyf.append('\0');
            }
        }
        put32(newLoca, quint32(newGlyf.size()));
        QByteArray newHead = head;
        if (newHead.size() >= 54) {
            qToBigEndian<quint32>(0, newHead.data() + 8);  // checksum adjustment
            // The new "loca" is written with 32-bit offsets whatever the font used, so the header
            // has to say so.
            qToBigEndian<qint16>(1, newHead.data() + 50);  // long offsets
        }

        // The table directory must be sorted by tag, which the ordered map gives without further
        // work.
        QMap<QByteArray, QByteArray> tables;
        tables.insert("head", newHead);
        tables.insert("loca", newLoca);
        tables.insert("glyf", newGlyf);
        // What a PDF reader needs of an embedded TrueType font: glyphs are
        // addressed by number, so the character map and names stay out.
        for (const char* tag : {"hhea", "hmtx", "maxp", "cvt ", "fpgm", "prep", "OS/2"}) {
            const QByteArray t = raw_.fontTable(tag);
            if (!t.isEmpty())
                tables.insert(QByteArray(tag), t);
        }
        QByteArray out;
        const quint16 n = quint16(tables.size());
        // The directory header carries search hints based on the largest power of two not above
        // the table count. Ten tables give a power of 8 and a log of 3, hence the values 128, 3
        // and 160 - 128 = 32.
        quint16 pow = 1, log = 0;
        while (pow * 2 <= n) {
            pow *= 2;
            ++log;
        }
        put32(out, 0x00010000);
        put16(out, n);
        put16(out, quint16(pow * 16));
        put16(out, log);
        put16(out, quint16(n * 16 - pow * 16));
        // Table data begins after the 12-byte header and 16 bytes per directory entry: at byte 172
        // for ten tables.
        quint32 offset = quint32(12 + 16 * n);
        QByteArray body;
        for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) {
            // Tables are padded to four bytes so that the next one starts aligned and the checksum
            // can add whole 32-bit words, wrapping on overflow. The directory still records the
            // length without the padding.
            QByteArray t = it.value();
            while (t.size() % 4)
                t.append('\0');
            quint32 sum = 0;
            for (int i = 0; i < t.size(); i += 4)
                sum += be32(t, i);
            out.append(it.key().leftJustified(4, ' ', true));
            put32(out, sum);
            put32(out, offset + quint32(body.size()));
            put32(out, quint32(it.value().size()));
            body.append(t);
        }
        return out + body;
    }

private:
    QRawFont raw_;
    bool valid_ = false;
    bool longLoca_ = false;
    double upm_ = 1000;
    double ascent_ = 0, descent_ = 0, leading_ = 0;
    qint16 bbox_[4] = {0, 0, 0, 0};
    QByteArray name_;
    QHash<char32_t, Glyph> glyphs_;
    // Glyph number to the first character printed with it. The sorted order carries over to the
    // width list and the text map of the PDF.
    QMap<quint32, char32_t> used_;
};

// A text worked out for printing: its glyphs and their advances at a size.
struct Shaped {
    QList<Face::Glyph> glyphs;
    QList<char32_t> chars;
    // In font units, independent of the size: multiplied by the size and divided by the units per
    // em it gives points. 4096 units at 9 points in a font of 2048 units per em are 18 points.
    double widthUnits = 0;
};

// Sets one glyph per character, side by side, without kerning or ligatures. Line breaks and tabs
// turn into blanks, so a one-line item keeps its words apart.
Shaped shape(Face& face, const QString& text)
{
    Shaped s;
    for (char32_t c : text.toUcs4()) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
        const Face::Glyph g = face.glyph(c);
        s.glyphs.append(g);
        s.chars.append(c);
        s.widthUnits += g.advance;
    }
    return s;
}

// Writes one document, once: the buffer, offsets and object numbers start fresh with the object
// and are not reset. It keeps references to the document, the device and the page choice, which
// must outlive it.
class Writer {
public:
    Writer(const Document& document, QIODevice& device, const PdfPages& pages)
        : doc_(document), device_(device), pages_(pages)
    {}

    PdfResult write()
    {
        faces_[0] = std::make_unique<Face>(false);
        faces_[1] = std::make_unique<Face>(true);
        if (!faces_[0]->valid() || !faces_[1]->valid())
            return PdfResult::NoFont;
        // The second line is a comment of four bytes above 127, the customary sign to transfer
        // programs that the file is binary.
        out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        // Objects 1 and 2: the catalog and the page tree, written last but numbered first.
        offsets_.resize(2);
        nextObject_ = 3;
        // Pages refer to the fonts by number long before the fonts can be written, so both numbers
        // are taken now.
        fontObjects_[0] = nextObject_++;
        fontObjects_[1] = nextObject_++;

        // Each page goes to the device as soon as it is written; the pages
        // not chosen are laid out only to be counted.
        const QSet<int> wanted(pages_.order.cbegin(), pages_.order.cend());
        const int last = pages_.all() ? 0 : *std::max_element(pages_.order.cbegin(), pages_.order.cend());
        const int copies = std::max(1, pages_.copies);
        const int total = int(wanted.size());
        QHash<int, WrittenPage> written;
        QList<int> inOrder;  // every page, when all are written
        PageFlow flow(doc_);
        LaidPage laid;
        // The page count is tested before the flow is asked for more, so nothing after the highest
        // chosen page is laid out. If only page 3 is chosen, pages 1 and 2 are laid and dropped,
        // and page 4 is not made.
        while ((pages_.all() || flow.pagesGiven() < last) && flow.next(laid)) {
            const int number = laid.start.number;
            if (pages_.all() || wanted.contains(number)) {
                // The page points into the bands held by the laid page, so it has to be written
                // before the flow fills that object again.
                written.insert(number, writePage(laid.page(doc_)));
                if (pages_.all())
                    inOrder.append(number);
            }
            if (!spill(false))
                return PdfResult::WriteFailed;
            // Called for pages that are only counted too, so a long skip can still be cancelled.
            // What has already reached the device stays there.
            if (pages_.progress && !pages_.progress(int(written.size()), total))
                return PdfResult::Cancelled;
        }

        // The print order: a page's first copy is the page written above,
        // every further copy a page of its own over the same drawing.
        const QList<int>& order = pages_.all() ? inOrder : pages_.order;
        QList<int> kids;
        QHash<int, int> copiesMade;  // page number -> copies already placed
        // Adds a page to the print order; a number beyond the document's end was not written and
        // is passed over. A number that the order names twice gets a copy just like a further
        // print copy, since a page object may stand in the page tree only once.
        auto place = [&](int number) {
            auto it = written.constFind(number);
            if (it == written.constEnd())
                return;
            int& made = copiesMade[number];
            kids.append(made == 0 ? it->object : copyPage(*it));
            ++made;
        };
        // With pages 2 and 5 in two copies, collating gives 2, 5, 2, 5 and otherwise 2, 2, 5, 5:
        // four page objects over two drawings in both cases.
        if (pages_.collate) {
            for (int c = 0; c < copies; ++c)
                for (int n : order)
                    place(n);
        } else {
            for (int n : order)
                for (int c = 0; c < copies; ++c)
                    place(n);
        }

        // Only now is it known which glyphs the pages printed.
        for (int f = 0; f < 2; ++f)
            writeFont(f);

        // The page list and the cross-reference table grow with the document:
        // they go out in pieces too.
        startObject(2);
        out_ += "<< /Type /Pages /Count " + QByteArray::number(kids.size()) + " /Kids [";
        for (int o : kids) {
            out_ += QByteArray::number(o) + " 0 R ";
            if (!spill(false))
                return PdfResult::WriteFailed;
        }
        // The paper size stands in the page tree, from which the pages inherit it; their own
        // objects leave it out.
        out_ += "] /MediaBox [0 0 " + QByteArray::number(page::kWidth, 'f', 2) + ' ' +
                QByteArray::number(page::kHeight, 'f', 2) + "] >>\nendobj\n";
        startObject(1);
        out_ += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
        const int info = newObject();
        out_ += "<< /Title " + utf16(doc_.title) + " /Creator " + utf16(QStringLiteral("ZEP")) + " >>\nendobj\n";

        // Taken before the table is added, because the end of the file must point to the table's
        // first byte.
        const qint64 xref = position();
        out_ += "xref\n0 " + QByteArray::number(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (qint64 o : offsets_) {
            // The format demands entries of exactly 20 bytes: ten digits and the ten characters
            // after them. The list is ordered by object number, so the entries need no numbers of
            // their own.
            out_ += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
            if (!spill(false))
                return PdfResult::WriteFailed;
        }
        out_ += "trailer\n<< /Size " + QByteArray::number(offsets_.size() + 1) + " /Root 1 0 R /Info " +
                QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return spill(true) ? PdfResult::Written : PdfResult::WriteFailed;
    }

private:
    // A PDF hex string in UTF-16 with its byte-order mark, so Turkish letters survive and brackets
    // need no escaping: "Ş" becomes <FEFF015E>.
    static QByteArray utf16(const QString& s)
    {
        QByteArray hex = "<FEFF";
        for (QChar c : s)
            hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return hex + '>';
    }

    // The offset of the next byte from the start of the document, counting what has left the
    // buffer as well as what is still in it.
    qint64 position() const { return written_ + out_.size(); }

    // Hands what was written to the device once there is enough of it (or all at the end).
    bool spill(bool all)
    {
        // The threshold is 256 KiB. It is checked between whole pieces of output, so the buffer
        // can grow past it by the size of one page with its pictures.
        if (out_.isEmpty() || (!all && out_.size() < (1 << 18)))
            return true;
        // A device that takes only part of the data counts as failed, as the recorded offsets
        // would no longer match the file.
        if (device_.write(out_) != out_.size())
            return false;
        written_ += out_.size();
        out_.clear();
        return true;
    }

    // Records where the object begins, then opens it. The object before it must be closed by then,
    // since objects cannot be nested; numbers set aside earlier may be filled in later in any
    // order.
    void startObject(int number)
    {
        if (offsets_.size() < number)
            offsets_.resize(number);
        offsets_[number - 1] = position();
        out_ += QByteArray::number(number) + " 0 obj\n";
    }
    int newObject()
    {
        const int n = nextObject_++;
        startObject(n);
        return n;
    }
    // Writes the body of an object just opened and closes it. The length counts the data alone,
    // not the line break before "endstream".
    void stream(const QByteArray& dict, const QByteArray& data)
    {
        out_ += "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n";
        out_ += data;
        out_ += "\nendstream\nendobj\n";
    }

    // A picture's object, written once per document.
    int image(const ImageItem& item)
    {
        // Copies of one picture (the emblems on every page) share its pixels
        // and are written once. A photo, kept only as its file, prints on
        // one page and is written with it; its bytes' address says nothing,
        // as the page that held them has gone when the next one is made.
        const qint64 key = item.image.isNull() ? 0 : item.image.cacheKey();
        // Key 0 stands for a picture without shared pixels: it is neither looked up nor
        // remembered.
        if (key != 0) {
            auto it = images_.constFind(key);
            if (it != images_.constEnd())
                return *it;
        }
        int obj = 0;
        const JpegInfo jpeg = jpegInfo(item.encoded);
        // Grey and three-component JPEG files go in untouched. Anything else, including an empty
        // file or one with four components, is unpacked to pixels below.
        if (jpeg.components == 1 || jpeg.components == 3) {
            obj = newObject();
            stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(jpeg.width) + " /Height " +
                       QByteArray::number(jpeg.height) + " /ColorSpace " +
                       (jpeg.components == 1 ? "/DeviceGray" : "/DeviceRGB") +
                       " /BitsPerComponent 8 /Filter /DCTDecode",
                   item.encoded);
        } else {
            const QImage img = item.picture();
            const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
            QByteArray pixels;
            pixels.reserve(rgb.width() * rgb.height() * 3);
            // Copied row by row because QImage pads its scan lines to four bytes: a row 5 pixels
            // wide has 15 bytes of colour in a line of 16, and the padding must not reach the PDF.
            for (int y = 0; y < rgb.height(); ++y)
                pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
            int mask = 0;
            if (img.hasAlphaChannel()) {
                const QImage a = img.convertToFormat(QImage::Format_ARGB32);
                QByteArray alpha;
                alpha.reserve(a.width() * a.height());
                bool opaque = true;
                for (int y = 0; y < a.height(); ++y) {
                    const QRgb* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
                    for (int x = 0; x < a.width(); ++x) {
                        alpha.append(char(qAlpha(line[x])));
                        opaque = opaque && qAlpha(line[x]) == 255;
                    }
                }
                // The mask is a picture object of its own and has to be complete before the
                // picture that names it is opened. A picture whose alpha is 255 throughout goes
                // without one.
                if (!opaque) {
                    mask = newObject();
                    stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(a.width()) + " /Height " +
                               QByteArray::number(a.height()) +
                               " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                           deflate(alpha, 6));
                }
            }
            obj = newObject();
            stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) + " /Height " +
                       QByteArray::number(rgb.height()) +
                       " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode" +
                       (mask ? " /SMask " + QByteArray::number(mask) + " 0 R" : QByteArray()),
                   deflate(pixels, 6));
        }
        if (key != 0)
            images_.insert(key, obj);
        return obj;
    }

    struct JpegInfo {
        // Zero components tell the caller that the file cannot be embedded as it is.
        int width = 0, height = 0, components = 0;
    };
    // The size and colour components of a JPEG file from its frame header.
    static JpegInfo jpegInfo(const QByteArray& d)
    {
        JpegInfo info;
        if (d.size() < 4 || quint8(d[0]) != 0xFF || quint8(d[1]) != 0xD8)
            return info;
        // Walks the segments after the two-byte start mark until a frame header turns up. Frames
        // of other kinds are stepped over like any segment, so such a file ends at its scan data
        // with zero components.
        int p = 2;
        while (p + 4 <= d.size()) {
            if (quint8(d[p]) != 0xFF)
                return info;
            const quint8 marker = quint8(d[p + 1]);
            // Extra 0xFF bytes may pad the space before a marker.
            if (marker == 0xFF) {
                ++p;
                continue;
            }
            const int len = be16(d, p + 2);
            // Baseline, extended and progressive frames (not the arithmetic ones).
            if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
                // Counted from the marker, the height stands at 5, the width at 7 and the number
                // of components at 9, so ten bytes are needed.
                if (p + 10 > d.size())
                    return info;
                info.height = be16(d, p + 5);
                info.width = be16(d, p + 7);
                info.components = quint8(d[p + 9]);
                if (info.width <= 0 || info.height <= 0)
                    info.components = 0;
                return info;
            }
            if (marker == 0xD9 || marker == 0xDA || len < 2)
                return info;
            // A segment's length includes its own two bytes but not the marker's: from position 2,
            // a length of 16 leads to position 20.
            p += 2 + len;
        }
        return info;
    }

    // The font, size and colour last set in the page's stream. The starting values match no real
    // text, so the first one sets all three.
    struct TextState {
        int face = -1;
        double size = -1;
        QColor colour;
    };

    // Draws one text item, wrapped or on a single line, and marks its glyphs as used. Positions
    // are reckoned from the top of the page downwards and turned round only when written, as PDF
    // counts from the bottom edge.
    void text(QByteArray& c, TextState& st, const TextItem& t, const QString& s, double dx, double top)
    {
        const int f = t.bold ? 1 : 0;
        Face& face = *faces_[f];
        const double upm = face.unitsPerEm();
        const QRectF r(t.rect.left() + dx, t.rect.top() + top, t.rect.width(), t.rect.height());
        QList<QPair<Shaped, double>> lines;  // shaped line and its baseline (page y, from the top)
        double size = t.size;
        if (t.wrap) {
            const double lineHeight = (face.ascent() + face.descent() + face.leading()) * size / upm;
            double y = r.top() + face.ascent() * size / upm;
            for (const QString& para : s.split(u'\n')) {
                QString line;
                for (const QString& word : para.split(u' ')) {
                    const QString longer = line.isEmpty() ? word : line + u' ' + word;
                    // Breaks before the word that would pass the right edge. A word too wide on
                    // its own still gets a line and runs over, as there is nothing to break before
                    // it.
                    if (!line.isEmpty() && shape(face, longer).widthUnits * size / upm > r.width()) {
                        lines.append({shape(face, line), y});
                        y += lineHeight;
                        line = word;
                    } else {
                        line = longer;
                    }
                }
                // An empty paragraph adds a line without glyphs: it draws nothing but moves the
                // following text down.
                lines.append({shape(face, line), y});
                y += lineHeight;
            }
        } else {
            Shaped sh = shape(face, s);
            // Tries smaller print before cutting, in quarter points down to about two thirds of
            // the size. A text 80 points wide at 9 points fits a width of 70 at 7.75; a 9-point
            // text goes no lower than 6. The width in font units does not depend on the size, so
            // nothing is shaped again.
            while (sh.widthUnits * size / upm > r.width() && size > t.size * 0.67)
                size -= 0.25;
            if (sh.widthUnits * size / upm > r.width()) {
                // Cut short: the longest beginning that leaves room for the ellipsis.
                const Face::Glyph dots = face.glyph(U'\u2026');
                // The available width turned back into font units, less the ellipsis. If not even
                // one character fits beside it, the ellipsis stands alone.
                const double room = r.width() * upm / size - dots.advance;
                Shaped cut;
                for (int i = 0; i < sh.glyphs.size(); ++i) {
                    if (cut.widthUnits + sh.glyphs[i].advance > room)
                        break;
                    cut.glyphs.append(sh.glyphs[i]);
                    cut.chars.append(sh.chars[i]);
                    cut.widthUnits += sh.glyphs[i].advance;
                }
                cut.glyphs.append(dots);
                cut.chars.append(U'\u2026');
                cut.widthUnits += dots.advance;
                sh = cut;
            }
            const double height = (face.ascent() + face.descent()) * size / upm;
            // Centres the line's height in the rectangle. With a height of 12, an ascent of 8.1
            // and a descent of 1.8, the gap is 1.05 and the baseline lies 9.15 below the top.
            lines.append({sh, r.top() + (r.height() - height) / 2 + face.ascent() * size / upm});
        }

        // Compares the size after shrinking, so a shrunk text sets its own size and the next
        // normal one sets it back.
        if (st.face != f || st.size != size) {
            c += "/F" + QByteArray::number(f + 1) + ' ';
            num(c, size);
            c += "Tf\n";
            st.face = f;
            st.size = size;
        }
        if (st.colour != t.colour) {
            colour(c, t.colour, "rg");
            st.colour = t.colour;
        }
        for (const auto& [sh, baseline] : lines) {
            if (sh.glyphs.isEmpty())
                continue;
            const double w = sh.widthUnits * size / upm;
            double x = r.left();
            if (t.align == Align::Center)
                x += (r.width() - w) / 2;
            else if (t.align == Align::Right)
                x = r.right() - w;
            // Sets the text position outright instead of moving from the previous line, so the
            // order of the items does not matter.
            c += "1 0 0 1 ";
            num(c, x);
            num(c, page::kHeight - baseline);
            c += "Tm <";
            for (int i = 0; i < sh.glyphs.size(); ++i) {
                // Marked here rather than when measured, so characters that were cut off do not
                // enter the embedded font.
                face.use(sh.glyphs[i], sh.chars[i]);
                char hex[5];
                // A character is written as its glyph number in four hex digits, glyph 419 as
                // 01A3, which the font's Identity-H encoding takes literally.
                const quint16 g = quint16(sh.glyphs[i].id);
                static const char digits[] = "0123456789ABCDEF";
                hex[0] = digits[(g >> 12) & 15];
                hex[1] = digits[(g >> 8) & 15];
                hex[2] = digits[(g >> 4) & 15];
                hex[3] = digits[g & 15];
                c.append(hex, 4);
            }
            c += "> Tj\n";
        }
    }

    // A page as it was written: its object and what a copy of it shares.
    struct WrittenPage {
        int object = 0;
        int contents = 0;
        QByteArray resources;
    };

    // A further copy costs only a small page object; the drawing, the fonts and the pictures are
    // shared, and the printed page number is the same.
    int copyPage(const WrittenPage& page)
    {
        const int object = newObject();
        out_ += "<< /Type /Page /Parent 2 0 R /Contents " + QByteArray::number(page.contents) + " 0 R /Resources " +
                page.resources + " >>\nendobj\n";
        return object;
    }

    // Draws the pictures of all bands first, then the lines, then the texts, so that text lies on
    // top whichever band it belongs to.
    WrittenPage writePage(const Page& pg)
    {
        // The drawing is collected apart from the output buffer, because pictures met on the way
        // are written there as objects of their own.
        QByteArray c;
        c.reserve(16384);
        QByteArray xobjects;
        const double H = page::kHeight;
        const double dx = page::kMarginLeft;
        for (const Placed& pl : pg.placed) {
            for (const ImageItem& img : pl.band->images) {
                if (img.isNull())
                    continue;
                const int obj = image(img);
                const QByteArray name = "/Im" + QByteArray::number(obj);
                // The blank after the name keeps /Im1 from being found inside /Im12. A picture
                // used twice on a page is listed once.
                if (!xobjects.contains(name + ' '))
                    xobjects += name + ' ' + QByteArray::number(obj) + " 0 R ";
                const QRectF r(img.rect.left() + dx, img.rect.top() + pl.top, img.rect.width(), img.rect.height());
                // A PDF picture fills a square of side 1; the matrix stretches it to its rectangle
                // and moves it to the lower left corner. The q and Q around it keep that matrix
                // from affecting what follows.
                c += "q ";
                num(c, r.width());
                c += "0 0 ";
                num(c, r.height());
                num(c, r.left());
                num(c, H - r.bottom());
                c += "cm " + name + " Do Q\n";
            }
        }
        // Square line ends reach half a line width past the end points, so lines meeting at a
        // corner close it.
        c += "2 J\n";
        double width = -1;
        QColor stroke;
        for (const Placed& pl : pg.placed) {
            for (const LineItem& l : pl.band->lines) {
                if (l.width != width) {
                    num(c, l.width);
                    c += "w\n";
                    width = l.width;
                }
                if (l.colour != stroke) {
                    colour(c, l.colour, "RG");
                    stroke = l.colour;
                }
                num(c, l.from.x() + dx);
                num(c, H - (l.from.y() + pl.top));
                c += "m ";
                num(c, l.to.x() + dx);
                num(c, H - (l.to.y() + pl.top));
                c += "l S\n";
            }
        }
        c += "BT\n";
        TextState st;
        for (const Placed& pl : pg.placed) {
            for (const TextItem& t : pl.band->texts) {
                // The number within the whole document, also when only some pages are chosen for
                // printing.
                const QString s = t.field == Field::PageNumber ? QString::number(pg.number) : t.text;
                if (!s.isEmpty())
                    text(c, st, t, s, dx, pl.top);
            }
        }
        c += "ET\n";

        WrittenPage page;
        page.contents = newObject();
        stream("/Filter /FlateDecode", deflate(c));
        page.resources = "<< /Font << /F1 " + QByteArray::number(fontObjects_[0]) + " 0 R /F2 " +
                         QByteArray::number(fontObjects_[1]) + " 0 R >>" +
                         (xobjects.isEmpty() ? QByteArray() : " /XObject << " + xobjects + ">>") + " >>";
        page.object = newObject();
        out_ += "<< /Type /Page /Parent 2 0 R /Contents " + QByteArray::number(page.contents) + " 0 R /Resources " +
                page.resources + " >>\nendobj\n";
        return page;
    }

    // Writes the parts a composite PDF font needs, each before the object that names it: font
    // file, descriptor, glyph font and text map, then the font itself under the number the pages
    // already use.
    void writeFont(int f)
    {
        Face& face = *faces_[f];
        // PDF measures fonts in thousandths of the em: an advance of 1024 in a font of 2048 units
        // per em becomes 500.
        const double k = 1000.0 / face.unitsPerEm();
        // Six capitals and a plus sign mark an embedded subset; the two tags differ so that
        // regular and bold are not taken for the same one.
        const QByteArray base = QByteArray(f == 0 ? "ZEPAAA+" : "ZEPAAB+") + face.name();

        const QByteArray file = face.subsetFile();
        const int fontFile = newObject();
        stream("/Filter /FlateDecode /Length1 " + QByteArray::number(file.size()), deflate(file, 6));

        const qint16* b = face.bbox();
        const int descriptor = newObject();
        out_ += "<< /Type /FontDescriptor /FontName /" + base + " /Flags 32 /FontBBox [" +
                QByteArray::number(qRound(b[0] * k)) + ' ' + QByteArray::number(qRound(b[1] * k)) + ' ' +
                QByteArray::number(qRound(b[2] * k)) + ' ' + QByteArray::number(qRound(b[3] * k)) +
                "] /ItalicAngle 0 /Ascent " + QByteArray::number(qRound(face.ascent() * k)) + " /Descent -" +
                QByteArray::number(qRound(face.descent() * k)) + " /CapHeight " +
                QByteArray::number(qRound(face.ascent() * k)) + " /StemV " + (f ? "120" : "80") + " /FontFile2 " +
                QByteArray::number(fontFile) + " 0 R >>\nendobj\n";

        QByteArray widths;
        for (auto it = face.used().constBegin(); it != face.used().constEnd(); ++it) {
            // Glyph 0 has no character to look it up by, so its width is given as 0.
            const double adv = it.key() == 0 ? 0 : face.glyph(it.value()).advance;
            widths += QByteArray::number(it.key()) + " [" + QByteArray::number(qRound(adv * k)) + "] ";
        }
        const int cid = newObject();
        // The identity map takes codes as glyph numbers, which is why the subset must keep the
        // font's numbering.
        out_ += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base +
                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 0 /W [" + widths + "] >>\nendobj\n";

        QByteArray cmap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        QList<QPair<quint32, char32_t>> entries;
        for (auto it = face.used().constBegin(); it != face.used().constEnd(); ++it)
            if (it.key() != 0 && it.value() != 0)
                entries.append({it.key(), it.value()});
        // A block of a character map may hold at most 100 entries, so 250 glyphs are written as
        // 100, 100 and 50.
        for (int i = 0; i < entries.size(); i += 100) {
            const int n = int(qMin<qsizetype>(100, entries.size() - i));
            cmap += QByteArray::number(n) + " beginbfchar\n";
            for (int j = i; j < i + n; ++j) {
                cmap += '<' + QByteArray::number(entries[j].first, 16).rightJustified(4, '0') + "> <";
                const char32_t u = entries[j].second;
                // A character beyond 16 bits comes out as its two surrogate units, as the map
                // expects UTF-16.
                for (QChar ch : QString::fromUcs4(&u, 1))
                    cmap += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0');
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        const int toUnicode = newObject();
        stream("/Filter /FlateDecode", deflate(cmap, 6));

        startObject(fontObjects_[f]);
        out_ += "<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts [" +
                QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>\nendobj\n";
    }

    const Document& doc_;
    QIODevice& device_;
    const PdfPages& pages_;
    qint64 written_ = 0;
    std::unique_ptr<Face> faces_[2];
    int fontObjects_[2] = {0, 0};
    QByteArray out_;
    // The entry at n - 1 is the file offset of object n; it stays 0 for a number set aside until
    // that object is started.
    QList<qint64> offsets_;
    int nextObject_ = 1;
    QHash<qint64, int> images_;
};

}  // namespace

// The output runs strictly forward, so the device must be open for writing but need not support
// seeking.
PdfResult writePdfTo(const Document& document, QIODevice& device, const PdfPages& pages)
{
    return Writer(document, device, pages).write();
}

// Builds the whole file in memory from a finished report; any outcome other than Written gives an
// empty array instead of a partial file.
QByteArray pdfBytes(const Report& report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const Document doc = documentOf(report);
    if (writePdfTo(doc, buffer) != PdfResult::Written)
        return {};
    return bytes;
}

}  // namespace zep::reports

/*
 * Lays out two printed lists band by band, with fixed column positions across the content width.
 * The general list becomes a document whose source holds the keys of the persons and reads their
 * rows in chunks as pages ask for them; its build method runs the same document to the end. The
 * exam result list reads its candidates at once and adds the signature, payment and note bands
 * according to its switches. Both keep a running number as a member, so a print changes state that
 * the next print starts from.
 */
#include "reports/lists.h"

#include "reports/logos.h"
#include "reports/registry.h"
#include "reports/render.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <array>

namespace zep::reports {

namespace {

// A null date leaves the date out, as the exam list asks for by passing QString(). An empty date
// that is not null still adds its text item.
void footerWithPageNumber(Band& footer, const QString& date)
{
    const double W = page::kContentWidth;
    footer.name = QStringLiteral("pageFooter");
    footer.line(0, 4, W, 4, 0.5);
    TextItem& n = footer.text(0, 8, W, 12, QString(), 8, false, Align::Center);
    // One footer band serves all pages of a document, so it carries a field in place of a fixed
    // number.
    n.field = Field::PageNumber;
    if (!date.isNull())
        footer.text(W - 150, 8, 150, 12, date, 8, false, Align::Right);
    footer.height = 22;
}

// A 72 dots-per-inch device measures in points.
QImage& pointDevice()
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        // 72 dots per inch divided by 0.0254 metres per inch is 2834.6 dots per metre, rounded to
        // 2835.
        img.setDotsPerMeterX(2835);
        img.setDotsPerMeterY(2835);
        return img;
    }();
    return device;
}

// The height in points that a text takes when wrapped to the width.
double wrappedHeight(const QString& text, double width, double size)
{
    const QFontMetricsF fm(reportFont(size), &pointDevice());
    // The rectangle is far taller than needed, so only the width limits the text and the result
    // tells its natural height.
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
    // An empty text measures no height, so one line is the least that is returned; the 2 points
    // are slack below the text.
    return qMax(fm.lineSpacing(), r.height()) + 2;
}

}  // namespace

namespace {

struct ListCol {
    const char* caption;
    const char* column;
    double x, w;
};

// One table drives the captions, the query columns and the row cells, so a column changed here
// changes in all three. Column names are read as Latin-1 and must stay plain ASCII, while captions
// are read as UTF-8.
const std::array<ListCol, 6>& generalListColumns()
{
    static const std::array<ListCol, 6> cols = {{{"Adı Soyadı", "Ad_Soyad", 28, 150},
                                                 {"Sicil No", "Vergi_Numarasi", 180, 62},
                                                 {"Lisans No", "E26", 244, 62},
                                                 {"E. Kuşağı", "E75", 308, 72},
                                                 {"Y. Kuşağı", "E25", 382, 72},
                                                 {"Antrenörü", "E48", 456, page::kContentWidth - 456}}};
    return cols;
}

// One person's line of the general list, with its running number.
Band generalListLine(const QSqlRecord& p, int number)
{
    const double W = page::kContentWidth;
    Band b;
    b.name = QStringLiteral("row");
    b.line(0, 0, W, 0, 0.3);
    b.text(0, 2, 24, 12, QString::number(number), 8, false, Align::Right);
    double height = 12;
    // A value wider than its column (the federation's long belt names)
    // wraps onto a second line in the same size, rather than being
    // printed smaller than its neighbours.
    static const QFontMetricsF fm(reportFont(8), &pointDevice());
    // These metrics must use the same size 8 as the cells below, or the test for a value that is
    // too wide goes wrong.
    for (const ListCol& c : generalListColumns()) {
        const QString value = db::text(p, QLatin1String(c.column));
        TextItem& t = b.text(c.x, 2, c.w - 2, 12, value, 8);
        if (fm.horizontalAdvance(value) > t.rect.width()) {
            t.wrap = true;
            // The item grows to the wrapped height, and the tallest cell then sets the height of
            // the whole row.
            t.rect.setHeight(wrappedHeight(value, t.rect.width(), 8));
            height = std::max(height, t.rect.height());
        }
    }
    // A row without wrapped values is 12 + 3 = 15 high; one whose tallest cell wraps to 22 is 25
    // high.
    b.height = height + 3;
    return b;
}

// The persons of the general list, read a chunk at a time in the set's
// order (the columns the list prints), each a line numbered from the first
// number on.
class GeneralListSource final : public BandSource {
public:
    static constexpr int kChunk = 256;

    // The keys are fetched here and fix the number and order of the lines for the life of the
    // source; the other columns are read later. The connection is kept by reference and must
    // outlive the source.
    GeneralListSource(db::Connection& connection, const db::PersonSet& persons, int firstNumber)
        : db_(connection), first_(firstNumber)
    {
        keys_ = personKeys(db_, persons);
    }

    int unitCount() override { return int(keys_.size()); }
    void setFirstNumber(int n) { first_ = n; }

    QList<Band> unit(int index) override
    {
        if (index < 0 || index >= keys_.size())
            return {};
        const int chunk = index / kChunk;
        // Pages ask for neighbouring persons, so most calls find their chunk loaded. Index 300
        // lies in chunk 1 and is row 300 - 256 = 44 of it.
        if (chunk != chunk_)
            load(chunk);
        // This relies on personRows giving one entry for each key, in key order. An empty record
        // prints no line, but its number is still used up, because numbers come from the index.
        const QSqlRecord& person = rows_[index - chunk * kChunk];
        if (person.isEmpty())
            return {};
        return {generalListLine(person, first_ + index)};
    }

private:
    void load(int chunk)
    {
        rows_.clear();
        // No chunk counts as loaded until the read succeeds, so after an exception the next call
        // reads again instead of indexing the cleared rows.
        chunk_ = -1;
        QString columns = QStringLiteral("Musteri_Key");
        for (const ListCol& c : generalListColumns())
            columns += QStringLiteral(", ") + QLatin1String(c.column);
        // The cast comes before the multiplication so that the offset is computed in the wide
        // type. mid cuts the last chunk short where the keys end.
        rows_ = personRows(db_, columns, keys_.mid(qsizetype(chunk) * kChunk, kChunk));
        chunk_ = chunk;
    }

    db::Connection& db_;
    int first_;
    QList<qint64> keys_;
    // -1 matches no chunk number, which makes the first call load.
    int chunk_ = -1;
    db::Rows rows_;
};

}  // namespace

Document GeneralList::document(db::Connection& connection)
{
    const double W = page::kContentWidth;
    Document r;
    r.name = QStringLiteral("TPrintMenu41");
    r.title = title_;
    r.pageHeader.name = QStringLiteral("pageHeader");
    r.pageHeader.text(0, 0, W, 18, title_, 12, true);
    // The running number prints without a caption; an empty one stands over
    // it so that an exported header has a field for each field of a row.
    r.pageHeader.text(0, 24, 24, 12, QString(), 8, true, Align::Right);
    for (const ListCol& c : generalListColumns())
        r.pageHeader.text(c.x, 24, c.w - 2, 12, QString::fromUtf8(c.caption), 8, true);
    r.pageHeader.line(0, 37, W, 37, 1);
    r.pageHeader.height = 40;
    Band footer;
    footerWithPageNumber(footer, date_);
    r.pageFooter = footer;

    // The source starts with a placeholder number, because its count must be known first: a list
    // without persons takes no step of the running number. A single step serves the whole print,
    // and the source adds the index, so a first number of 1 gives the fifth person 5.
    auto source = std::make_shared<GeneralListSource>(connection, persons_, 0);
    // One print of the list: its rows are numbered from where the running
    // number stands (1 after a restart) and the end of the list is reached.
    if (source->unitCount() > 0)
        source->setFirstNumber(number_.step());
    number_.reachEnd();
    r.body = source;
    return r;
}

Report GeneralList::build(db::Connection& connection)
{
    return document(connection).report();
}

ExamBands ExamBands::forDetails(const ExamDetails& d, const Edition& edition)
{
    ExamBands b;
    // The member defaults to true, so it is cleared before the search. One name or registry number
    // is enough to set it; a dan grade alone is not.
    b.commission = false;
    for (const ExamMember& m : d.members)
        if (!m.name.isEmpty() || !m.registryNumber.isEmpty())
            b.commission = true;
    b.payment = edition.is("028");
    b.note = !d.note.isEmpty() && d.note != QStringLiteral(" ");
    return b;
}

Report ExamResultList::build(db::Connection& connection)
{
    const double W = page::kContentWidth;
    const ExamDetails& d = details_;
    Report r;
    r.name = QStringLiteral("TGenelBelge");
    r.title = captions_.examListTitle;

    Band& h = r.pageHeader;
    h.name = QStringLiteral("pageHeader");
    // The logo size also places the titles and the lines below, so the header keeps its layout
    // when the logos are switched off.
    const double logo = page::pixels(89);
    if (captions_.logos) {
        h.image(0, 0, logo, logo, federationLogo());
        h.image(W - logo, 0, logo, logo, beltLogo());
    }
    h.text(logo, 8, W - 2 * logo, 16, captions_.federationSpaced, 12, true, Align::Center);
    h.text(logo, 28, W - 2 * logo, 16, captions_.examListTitle, 11, true, Align::Center);
    const QList<QPair<QString, QString>> lines = {{QStringLiteral("İli"), d.region},
                                                  {QStringLiteral("İmtihan Yeri/Adresi"), d.place},
                                                  {QStringLiteral("İmtihan Tarihi"), d.date}};
    double y = logo + 6;
    for (const auto& [caption, value] : lines) {
        h.text(0, y, 110, 13, caption, 9, true);
        h.text(112, y, 8, 13, QStringLiteral(":"), 9, true);
        h.text(122, y, W - 122, 13, value, 9, true);
        y += 13;
    }
    // From here y is the top of the column captions. The rule lies 14 below it and the header ends
    // 17 below it, so its height follows from the lines above.
    y += 6;
    struct Col {
        const char* caption;
        double x, w;
    };
    const Col cols[] = {{"S.No", 0, 30},          {"Sicil No", 32, 62},     {"Adı Soyadı", 96, 170},
                        {"Eski Kuşağı", 268, 85}, {"Yeni Kuşağı", 355, 85}, {"Lisans No", 442, W - 442}};
    for (const Col& c : cols)
        h.text(c.x, y, c.w - 2, 12, QString::fromUtf8(c.caption), 8.5, true);
    h.line(0, y + 14, W, y + 14, 1);
    h.height = y + 17;
    footerWithPageNumber(r.pageFooter, QString());

    // The candidates are read in one go, in the order of the set, and a database error leaves
    // before the running number has moved.
    const db::Rows rows = connection.rows(
        candidates_.select(QStringLiteral("Musteri_Key, Vergi_Numarasi, Ad_Soyad, E75, E25, E26")), candidates_.params);
    for (const QSqlRecord& p : rows) {
        Band b;
        b.name = QStringLiteral("candidate");
        // The values pair with cols by position, so both lists must keep the same order and
        // length. Each row takes its own step of the running number.
        const QStringList values = {
            QString::number(number_.step()),         db::text(p, QStringLiteral("Vergi_Numarasi")),
            db::text(p, QStringLiteral("Ad_Soyad")), db::text(p, QStringLiteral("E75")),
            db::text(p, QStringLiteral("E25")),      db::text(p, QStringLiteral("E26"))};
        for (int i = 0; i < values.size(); ++i)
            b.text(cols[i].x, 2, cols[i].w - 2, 12, values[i], 9);
        b.line(0, 15, W, 15, 0.3);
        b.height = 16;
        r.bands.append(b);
    }
    number_.reachEnd();

    const double third = W / 3;
    // Prints a caption, a colon and a value within one third of the width. The value starts at 60
    // and is third - 64 wide, so it ends at third - 4 like the other texts of its column.
    auto numbered = [&](Band& b, double x, double y, const QString& caption, const QString& value) {
        b.text(x, y, 50, 12, caption, 8.5);
        b.text(x + 52, y, 6, 12, QStringLiteral(":"), 8.5);
        b.text(x + 60, y, third - 64, 12, value, 8.5);
    };
    if (bands_.commission) {
        Band b;
        b.name = QStringLiteral("commission");
        // The three members stand side by side, each in a third of the width. Once the band is on,
        // a member without data still gets its captions.
        for (int i = 0; i < 3; ++i) {
            const double x = i * third;
            const ExamMember& m = d.members[size_t(i)];
            b.text(x, 12, third - 4, 13, QStringLiteral("Sınav Komisyonu Üyesi -%1").arg(i + 1), 9, true);
            b.text(x, 27, third - 4, 12, m.name, 9);
            numbered(b, x, 40, QStringLiteral("Sicil No"), m.registryNumber);
            numbered(b, x, 52, QStringLiteral("Dan Der."), m.danGrade);
        }
        b.height = 68;
        r.bands.append(b);
    }

    {
        Band b;
        b.name = QStringLiteral("head");
        const QStringList heads = {QStringLiteral("Sınav Komisyonu Başkanı"), QStringLiteral("İl Temsilcisi"),
                                   captions_.federationUpper};
        const QStringList names = {d.head.name, d.representative, QStringLiteral("TASTİK OLUNUR")};
        for (int i = 0; i < 3; ++i) {
            b.text(i * third, 12, third - 4, 13, heads[i], 9, true);
            b.text(i * third, 27, third - 4, 12, names[i], 9);
        }
        numbered(b, 0, 40, QStringLiteral("Sicil No"), d.head.registryNumber);
        numbered(b, 0, 52, QStringLiteral("Dan Der."), d.head.danGrade);
        numbered(b, 0, 64, QStringLiteral("Ant.Bel.No"), d.headCoachCertificate);
        // The second and third columns have no numbered lines, so the dotted dates to be filled in
        // by hand stand there beside the numbers of the head.
        b.text(third, 46, third - 4, 12, QStringLiteral("......./......./20......"), 9);
        b.text(2 * third, 46, third - 4, 12, QStringLiteral("......./......./20......"), 9);
        b.height = 80;
        r.bands.append(b);
    }

    if (bands_.payment) {
        Band b;
        b.name = QStringLiteral("payment");
        b.text(0, 6, 110, 12, QStringLiteral("Ücret Gönderim Şekli :"), 8.5, true);
        b.text(112, 6, 62, 12, d.paymentMethod, 8.5);
        b.text(176, 6, 72, 12, QStringLiteral("Dekont Tarihi :"), 8.5, true);
        b.text(250, 6, 62, 12, d.receiptDate, 8.5);
        b.text(316, 6, 52, 12, QStringLiteral("Açıklama :"), 8.5, true);
        b.text(370, 6, W - 370, 12, d.receiptDescription, 8.5);
        b.height = 22;
        r.bands.append(b);
    }

    if (bands_.note) {
        Band b;
        b.name = QStringLiteral("note");
        b.text(0, 8, W, 13, d.noteCaption, 9, true);
        // Width and size must match those of the text item below, since the measured height sets
        // both the item and the end of the band.
        const double noteH = wrappedHeight(d.note, W, 9);
        TextItem& t = b.text(0, 23, W, noteH, d.note, 9);
        t.wrap = true;
        b.height = 23 + noteH + 4;
        r.bands.append(b);
    }
    return r;
}

}  // namespace zep::reports

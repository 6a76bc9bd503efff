/*
 * Lays out the printed registry document of a set of persons, with headings in Turkish.
 * RegistryDocument::document builds the frame (title, page header, footer) and gives it a
 * RegistrySource as body. That source reads the person keys when it is made, then loads records 48
 * at a time as bands are asked for and hands one record after another to its own RegistryDocument.
 * firstLayout and secondLayout write captions and values through Column, which moves down the
 * band, and end with civilSection, which sets the band's height. In the first layout
 * readDetailLists must fill details_ for a chunk before personBands runs, because addDetailLists
 * looks nowhere else.
 */
#include "reports/registry.h"

#include "core/dates.h"
#include "core/paths.h"
#include "data/marks.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QSqlQuery>

#include <QSet>

namespace zep::reports {

namespace {

// v() sends the columns named here through dates::fromStored; a date column left out would print
// its raw stored text. The detail lists do not use this set: they mark their dates with "@" in
// DetailList::fields.
const QSet<QString> kDateColumns = {QStringLiteral("M3"), QStringLiteral("M4"), QStringLiteral("M5"),
                                    QStringLiteral("M6"), QStringLiteral("M7"), QStringLiteral("M8"),
                                    QStringLiteral("M9")};

// Where a column sits in the person records. Every record of a document
// comes from one query, so the place found for the first person holds for
// the rest; it is checked and looked up again when it does not.
int columnIndex(const QSqlRecord& r, const QString& column)
{
    // Being thread_local, the cache needs no lock. It is keyed by column name alone, so records of
    // different queries share it, and a remembered place has to be proved against the record in
    // hand before it is used.
    thread_local QHash<QString, int> places;
    const auto it = places.constFind(column);
    // The range test comes first because a place remembered from a wider record may lie past the
    // end of this one. The name test is exact, while indexOf ignores letter case, so a column
    // spelled in another case is searched for on each call but still found.
    if (it != places.constEnd() && *it < r.count() && r.fieldName(*it) == column)
        return *it;
    const int i = r.indexOf(column);
    // A column that is missing is stored as -1. No field has that place, so the name test does not
    // match and the next call searches again, which lets a later record that has the column be
    // read properly.
    places.insert(column, i);
    return i;
}

// A person column as it prints: dates as dd.mm.yyyy, everything else as text.
QString v(const QSqlRecord& r, const QString& column)
{
    const int i = columnIndex(r, column);
    // A column the record does not have prints as empty text and raises no error, so a misspelled
    // column name in a layout shows up only as a blank line on the page.
    if (i < 0)
        return {};
    const QVariant value = r.value(i);
    // This comes before the null test, so dates::fromStored also receives the nulls of date
    // columns.
    if (kDateColumns.contains(column))
        return dates::fromStored(value);
    return value.isNull() ? QString() : value.toString();
}

const QColor kCaptionColour(70, 70, 70);
const QColor kRuleColour(170, 170, 170);
// The height of one caption and value line. The rule under a value lies one unit above the next
// line, at y + 12.
constexpr double kRow = 13;
constexpr double kCaptionSize = 8;
constexpr double kValueSize = 9;

// Writes caption / value pairs down a column of a band, the value over a
// light rule so that the page reads like a filled-in form.
class Column {
public:
    // The band is held by reference and must outlive the column. Several columns may write to one
    // band, as each keeps its own y; the caller has to take the larger y before going on below
    // them.
    Column(Band& band, double x, double width, double captionWidth, double y)
        : b_(band), x_(x), w_(width), cw_(captionWidth), y_(y)
    {}

    double y() const { return y_; }
    void setY(double y) { y_ = y; }
    void setWidth(double w) { w_ = w; }
    double valueX() const { return x_ + cw_ + 2; }

    // Writes one line and moves y_ down by kRow. With x 0, width 200 and caption width 72, the
    // value starts at 74 and is 200 - 4 - 74 = 122 wide, its rule ending at 196. The value's item
    // is returned so that the caller can still change it; fieldWithMark is done with it before it
    // adds its own text.
    TextItem& field(const QString& caption, const QString& value, bool boldValue = false)
    {
        TextItem& c = b_.text(x_, y_, cw_, kRow, caption, kCaptionSize);
        c.colour = kCaptionColour;
        const double vx = valueX();
        LineItem rule;
        rule.from = QPointF(vx, y_ + kRow - 1);
        rule.to = QPointF(x_ + w_ - 4, y_ + kRow - 1);
        rule.width = 0.3;
        rule.colour = kRuleColour;
        b_.lines.append(rule);
        TextItem& t = b_.text(vx, y_, x_ + w_ - 4 - vx, kRow, value, kValueSize, boldValue);
        y_ += kRow;
        return t;
    }

    // A value followed at some distance by a mark ("FAAL DEĞİL", "FERDİ SPORCU").
    void fieldWithMark(const QString& caption, const QString& value, const QString& mark)
    {
        TextItem& t = field(caption, value);
        if (mark.isEmpty())
            return;
        // The mark starts halfway along the value, but at most 110 from its left edge: a value 100
        // wide has its mark at 50, one 300 wide at 110 rather than 150.
        const double markX = t.rect.left() + qMin(110.0, t.rect.width() * 0.5);
        const double markW = t.rect.right() - markX;
        // The value is cut to end 4 before the mark, so the two do not overlap. This has to follow
        // the line for markW, which still needs the value's old right edge.
        t.rect.setWidth(markX - t.rect.left() - 4);
        TextItem& m = b_.text(markX, t.rect.top(), markW, kRow, mark, kValueSize, true);
        m.colour = QColor(160, 0, 0);
    }

    // Takes 21 units in all. From y 100 the title stands at 104, its rule at 118, and the next
    // field starts at 121.
    void section(const QString& title)
    {
        y_ += 4;
        b_.text(x_, y_, w_ - 4, 14, title, 9.5, true);
        b_.line(x_, y_ + 14, x_ + w_ - 4, y_ + 14, 0.8);
        y_ += 17;
    }

private:
    Band& b_;
    double x_, w_, cw_, y_;
};

// The photo stretched into its place, with a thin frame like a pasted picture.
template <typename Photo>
void framedPhoto(Band& band, const QRectF& r, const Photo& pic)
{
    // Both forms of the picture are passed on, though photo() fills just one: encoded for a JPEG,
    // image for any other format.
    band.image(r.left(), r.top(), r.width(), r.height(), pic.image, pic.encoded);
    band.line(r.left(), r.top(), r.right(), r.top(), 0.6);
    band.line(r.right(), r.top(), r.right(), r.bottom(), 0.6);
    band.line(r.right(), r.bottom(), r.left(), r.bottom(), 0.6);
    band.line(r.left(), r.bottom(), r.left(), r.top(), 0.6);
}

// Writes the civil data across the full width from y down and then closes the band by setting its
// height, so it has to be a layout's last step. Called with y 100, the heading brings the rows to
// 121, the eight lines of the longest column end at 225, the height becomes 235 and the closing
// line is drawn at 231.
void civilSection(Band& band, const QSqlRecord& p, double y)
{
    const double W = page::kContentWidth;
    Column top(band, 0, W, 0, y);
    top.section(QStringLiteral(" NÜFUS BİLGİLERİ "));
    y = top.y();
    const double third = W / 3;
    struct Pair {
        const char* caption;
        const char* column;
    };
    // Each inner list is one printed column, read from top to bottom. The captions hold Turkish
    // letters and are therefore converted as UTF-8, while the column names are plain ASCII and go
    // through QLatin1String.
    const QList<QList<Pair>> columns = {
        {{" Baba Adı", "E23"},
         {" Ana Adı", "E22"},
         {" Doğum Yeri", "E17"},
         {" Doğum Tarihi", "M3"},
         {" Kan Grubu", "E39"},
         {" Dini", "E44"},
         {" Cinsiyeti", "E15"},
         {" Kızlık Soyadı", "E47"}},
        {{" Medeni Hali", "E18"},
         {" İl", "E27"},
         {" İlçe", "E28"},
         {" Mahalle", "E29"},
         {" Köy", "E40"},
         {" Cilt No", "E31"},
         {" Hane No", "E30"},
         {" Sıra No", "E32"}},
        {{" Veriliş Nedeni", "E19"},
         {" Verildiği Yer", "E41"},
         {" Verildiği Tarih", "M4"},
         {" N.C. Seri No", "E21"},
         {" T.C. Kimlik No", "E42"},
         {" Pasaport No", "E24"}},
    };
    // Starts at the top of the rows and grows to the end of the longest column. The lists differ
    // in length (8, 8 and 6 lines), so the last column's y would leave the band too short.
    double bottom = y;
    for (int i = 0; i < columns.size(); ++i) {
        Column col(band, i * third, third, 72, y);
        for (const Pair& pr : columns[i])
            col.field(QString::fromUtf8(pr.caption), v(p, QLatin1String(pr.column)));
        bottom = qMax(bottom, col.y());
    }
    band.height = bottom + 10;
    band.line(0, band.height - 4, W, band.height - 4, 1.2);
}

}  // namespace

QString joinedLine(const QStringList& parts)
{
    QString line;
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        // Tests the line built so far and not the part's position, so empty parts at the front
        // leave no stray comma: "", "A", "", "B" gives "A, B".
        if (!line.isEmpty())
            line += QStringLiteral(", ");
        line += part;
    }
    return line;
}

QString leadingLine(const QString& first, const QStringList& rest)
{
    // An empty first part still gets its separator: "" followed by "B" and "" gives ", B". That is
    // the difference from joinedLine.
    QString line = first;
    for (const QString& part : rest)
        if (!part.isEmpty())
            line += QStringLiteral(", ") + part;
    return line;
}

// Depends on the record and the edition alone, so it can be called without a document. Both
// layouts call it, though each prints only some of the lines.
PersonLines personLines(const QSqlRecord& p, const Edition& edition)
{
    PersonLines l;
    l.postal = joinedLine({v(p, "Adres"), v(p, "Sokak")});
    l.work = joinedLine({v(p, "Mahalle"), v(p, "No1")});
    l.home = joinedLine({v(p, "Semt"), v(p, "Cadde")});
    l.gym = joinedLine({v(p, "E59"), v(p, "E60")});
    l.poomse = joinedLine({v(p, "E74"), v(p, "M9")});
    l.belt = leadingLine(v(p, "E25"), {v(p, "E58"), v(p, "M7"), v(p, "Stil")});
    // Edition "052" keeps its coach and referee certificates elsewhere.
    const bool short052 = edition.is("052");
    // In edition "052" the list of further parts is empty, so just the leading column prints.
    // Elsewhere an empty E56 is skipped and the date follows directly, as in "X, 01.02.2020".
    l.coach = leadingLine(v(p, "E52"), short052 ? QStringList{} : QStringList{v(p, "E56"), v(p, "M5")});
    l.referee = leadingLine(v(p, "E51"), short052 ? QStringList{} : QStringList{v(p, "E57"), v(p, "M6")});
    // The separator is written in any case: a person with neither value gets " / " as the line.
    l.clubRegion = v(p, "E16") + QStringLiteral(" / ") + v(p, "Vergi_Dairesi");
    return l;
}

QPair<QString, QString> professionHealthCaptions(const QString& title, const Edition& edition,
                                                 const QString& profession, const QString& health)
{
    // The match is exact, letter case included, so a new spelling of a club title has to be added
    // here. The title expected is the raw E43 value, as firstLayout passes it.
    static const QSet<QString> clubs = {QStringLiteral("KLUP"), QStringLiteral("KLÜP"), QStringLiteral("KULUP"),
                                        QStringLiteral("KULÜP"), QStringLiteral("İPTAL KULÜP")};
    if (edition.is("038") && clubs.contains(title))
        return {QStringLiteral(" Kulüp Tescil Tarihi"), QStringLiteral(" Branş Ekleme Tarihi")};
    // The two captions fall back separately: an empty profession caption takes its default even
    // when the health caption was given, and the other way round.
    return {profession.isEmpty() ? QStringLiteral(" Mesleği") : profession,
            health.isEmpty() ? QStringLiteral(" Sağlık Bilgileri") : health};
}

QString registryDefaultTitle(const Edition& edition, bool recordFormInClubMode)
{
    // documentFrame passes the edition alone and so gets the longer title; a caller that wants the
    // short form has to put it in RegistryInputs::title itself.
    return edition.sportName +
           (recordFormInClubMode ? QStringLiteral(" SİCİL BİLGİLERİ") : QStringLiteral(" SPORCU SİCİL BİLGİLERİ"));
}

QString generalListDefaultTitle(const Edition& edition)
{
    return edition.sportName + QStringLiteral(" SPORCU LİSTESİ");
}

QString titleOrDefault(const QString& typed, const QString& fallback)
{
    // Only a title without any characters counts as empty; one made of blanks is kept as typed.
    return typed.isEmpty() ? fallback : typed;
}

// The context and the connection are kept by reference and must outlive the object. The captions
// are fetched once here for the edition of that moment.
RegistryDocument::RegistryDocument(Context& context, db::Connection& connection)
    : ctx_(context), db_(connection), captions_(ReportCaptions::forEdition(context.edition))
{}

// Returns a Photo with both members empty when there is no folder, no file or no readable picture.
// The layouts test both members and then draw neither picture nor frame, so a missing photo does
// not stop the document.
RegistryDocument::Photo RegistryDocument::photo(qint64 personKey)
{
    // The data folder is worked out for each person, as the photo folder may
    // follow the database setting while the document is open. A photo is
    // opened by its own name; only when that fails is the folder read (once
    // per document) for the same name in other letter cases: looking every
    // name up on its own, without regard to case, would read the whole
    // folder again for each person without a photo, and keeping every name
    // of a folder of thousands of photos would grow with the document.
    const QString folder = ctx_.dataFolder();
    // There is one entry per folder, so a changed setting starts a new entry and keeps the old
    // one. An entry whose host came back empty stays that way, and that folder is not tried again
    // by this object.
    auto it = photoFolders_.find(folder);
    if (it == photoFolders_.end()) {
        PhotoFolder f;
        f.host = ctx_.host(folder);
        if (!f.host.isEmpty() && !f.host.endsWith(u'/'))
            f.host += u'/';
        it = photoFolders_.insert(folder, f);
    }
    if (it->host.isEmpty())
        return {};
    const QString name = QStringLiteral("R%1.jpg").arg(personKey);
    QFile f(it->host + name);
    if (!f.open(QIODevice::ReadOnly)) {
        if (!it->listed) {
            // Set before the walk, so the folder is read once even when it yields no names. A file
            // with an unusual spelling added after that is not found by this object.
            it->listed = true;
            // Walked name by name: a list of the whole folder would itself
            // grow with the photos.
            static const QRegularExpression own(QStringLiteral("^R[0-9]+\\.jpg$"));
            QDirIterator names(it->host, QDir::Files | QDir::Hidden | QDir::System);
            while (names.hasNext()) {
                names.next();
                const QString n = names.fileName();
                if (own.match(n).hasMatch())
                    continue;
                // Of several spellings of one name, the first in name order.
                const QString key = n.toCaseFolded();
                const auto found = it->folded.constFind(key);
                // If the folder holds both "r12.jpg" and "R12.JPG", both fold to "r12.jpg" and
                // "R12.JPG" is kept, as "R" sorts before "r". Comparing names makes the result
                // independent of the order in which the file system lists them.
                if (found == it->folded.constEnd() || n < *found)
                    it->folded.insert(key, n);
            }
        }
        const QString other = it->folded.value(name.toCaseFolded());
        if (other.isEmpty())
            return {};
        f.setFileName(it->host + other);
        if (!f.open(QIODevice::ReadOnly))
            return {};
    }
    Photo p;
    p.encoded = f.readAll();
    // The bytes FF D8 open every JPEG file. With the check switched off, a file that starts with
    // them is passed on without being decoded, even if the rest is damaged.
    if (p.encoded.startsWith("\xFF\xD8") && !checkPhotos_)
        return p;
    if (p.encoded.startsWith("\xFF\xD8")) {
        // A JPEG is checked by decoding it at an eighth of its size (the
        // decoder skips most of the work then) and kept as its file.
        QBuffer buffer(&p.encoded);
        QImageReader reader(&buffer, "jpeg");
        const QSize size = reader.size();
        if (!size.isValid())
            return {};
        // Has to be set before read() to have any effect. A photo of 800 by 960 is decoded at 100
        // by 120; the lower limit of 1 keeps a side shorter than 8 from becoming 0.
        reader.setScaledSize(QSize(qMax(1, size.width() / 8), qMax(1, size.height() / 8)));
        // The small picture serves as a test and is dropped; the bytes in p.encoded are what goes
        // into the document, at full size.
        if (reader.read().isNull())
            return {};
        return p;
    }
    // Any other format is decoded in full. The bytes are cleared only afterwards, so that the
    // caller finds the picture in image alone. An empty file also comes this way and ends as no
    // photo.
    p.image = QImage::fromData(p.encoded);
    p.encoded.clear();
    if (p.image.isNull())
        return {};
    return p;
}

namespace {

// Makes everything of the document but its body, without touching the database. Only the first
// layout numbers its pages; the date stands at the right of the footer in both.
Document documentFrame(const RegistryInputs& in, const Edition& edition)
{
    Document d;
    const bool first = in.layout == RegistryLayout::First;
    d.name = first ? QStringLiteral("TPrintMenu1S") : QStringLiteral("TPrintMenu1S1");
    d.title = titleOrDefault(in.title, registryDefaultTitle(edition));
    const double W = page::kContentWidth;

    d.pageHeader.name = QStringLiteral("pageHeader");
    d.pageHeader.text(0, 0, W, 18, d.title, 12, true);
    d.pageHeader.line(0, 20, W, 20, 1.2);
    d.pageHeader.height = 28;

    d.pageFooter.name = QStringLiteral("pageFooter");
    d.pageFooter.line(0, 4, W, 4, 0.5);
    if (first) {
        // The text is left empty because the page is not known yet; the field set on the next line
        // marks the item as the page number.
        TextItem& n = d.pageFooter.text(0, 8, W, 12, QString(), 8, false, Align::Center);
        n.field = Field::PageNumber;
    }
    d.pageFooter.text(W - 150, 8, 150, 12, in.date, 8, false, Align::Right);
    d.pageFooter.height = 22;
    return d;
}

// A bound mark for each key: "?, ?, ?".
QString marks(qsizetype n)
{
    // Three keys give "?, ?, ?", 7 characters of the 9 reserved. For no keys the result is empty,
    // and an SQL "in ()" around it would not be valid, so callers need at least one key.
    QString s;
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        s += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return s;
}

}  // namespace

// The persons of a registry document, read a chunk at a time in the set's
// order: the rows of a chunk (and the first layout's lists of its persons)
// are held while its pages are made, and let go for the next chunk.
class RegistrySource final : public BandSource {
public:
    // Limits the records held in memory, and also the bound values of a query: 48 keys, plus a
    // detail list's own parameters. A larger chunk means fewer queries but more of both.
    static constexpr int kChunk = 48;

    // Reading the keys here fixes the number and order of the persons for the life of the
    // document; persons added to the set later do not appear. A failing query throws out of the
    // constructor.
    RegistrySource(Context& context, db::Connection& connection, const RegistryInputs& inputs)
        : doc_(context, connection), db_(connection), in_(inputs)
    {
        doc_.checkPhotos_ = inputs.checkPhotos;
        keys_ = personKeys(db_, in_.persons);
        // The rows are read again by key: the set's query is not needed further.
        in_.persons = {};
    }

    // Counts keys, not rows: a person deleted in the meantime still has a unit, which then holds
    // no bands.
    int unitCount() override { return int(keys_.size()); }

    QList<Band> unit(int index) override
    {
        if (index < 0 || index >= keys_.size())
            return {};
        // Index 100 falls in chunk 2, which starts at key 96, so its record is rows_[4]. Units may
        // be asked for in any order, but each change of chunk runs the queries again, so going
        // through them in order is cheapest.
        const int chunk = index / kChunk;
        if (chunk != chunk_)
            load(chunk);
        const QSqlRecord& person = rows_[index - chunk * kChunk];
        // A person deleted since the document was opened prints nothing.
        if (person.isEmpty())
            return {};
        return doc_.personBands(person, in_);
    }

private:
    void load(int chunk)
    {
        // The old rows go before the new ones are read, so that two chunks are not held together.
        // Setting chunk_ to -1 makes a load broken off by an exception count as not done, and the
        // next unit() tries it again.
        rows_.clear();
        chunk_ = -1;
        // mid() stops at the end of the list: with 100 keys, chunk 2 gets the last 4.
        const QList<qint64> keys = keys_.mid(qsizetype(chunk) * kChunk, kChunk);
        rows_ = personRows(db_, QStringLiteral("*"), keys);
        // The second layout prints no detail lists, so their queries are spared.
        if (in_.layout == RegistryLayout::First)
            doc_.readDetailLists(keys);
        // Set last, once the rows and the lists are both there.
        chunk_ = chunk;
    }

    // The source owns this document, with its own photo folders and detail rows. The
    // RegistryDocument that created the source may therefore be gone while pages are still being
    // made.
    RegistryDocument doc_;
    db::Connection& db_;
    RegistryInputs in_;
    QList<qint64> keys_;
    int chunk_ = -1;
    db::Rows rows_;
};

db::Rows personRows(db::Connection& connection, const QString& columns, const QList<qint64>& keys)
{
    db::Params params;
    for (qint64 k : keys)
        params.append(k);
    // The columns go into the SQL text as they stand, so they must come from the program and not
    // from typed input; the keys are bound. An "in" condition promises no order, so the order is
    // restored below.
    const db::Rows rows = connection.rows(
        QStringLiteral("select %1 from C_MUSTERI where Musteri_Key in (%2)").arg(columns, marks(keys.size())), params);
    QHash<qint64, QSqlRecord> byKey;
    for (const QSqlRecord& r : rows)
        byKey.insert(db::integer(r, QStringLiteral("Musteri_Key")), r);
    db::Rows out;
    out.reserve(keys.size());
    // A key without a row yields an empty record, so the result has the same length and positions
    // as the keys. RegistrySource::unit relies on this when it finds a person by index.
    for (qint64 k : keys)
        out.append(byKey.value(k));
    return out;
}

QList<qint64> personKeys(db::Connection& connection, const db::PersonSet& persons)
{
    const QString sql = persons.select(QStringLiteral("Musteri_Key"));
    QSqlQuery q(connection.sql());
    // Has to be set before the query runs. It tells the driver that rows will not be revisited, so
    // it need not keep them, which matters for a large set.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw db::DbError(db::engineText(q), sql);
    // The values are bound by position, so persons.params must be in the order of the marks in the
    // selected SQL.
    for (const QVariant& v : persons.params)
        q.addBindValue(v);
    if (!q.exec())
        throw db::DbError(db::engineText(q), sql);
    QList<qint64> keys;
    while (q.next())
        keys.append(q.value(0).toLongLong());
    // next() returns false at the end of the rows and also on an error, so the query is checked
    // once more; otherwise a list cut short would pass for a complete one.
    db::throwIfStopped(q, sql);
    return keys;
}

Document RegistryDocument::document(const RegistryInputs& in)
{
    Document d = documentFrame(in, ctx_.edition);
    // Making the source runs the key query at once, so its errors are thrown from here. Errors in
    // reading the rows come later, out of the source's unit().
    d.body = std::make_shared<RegistrySource>(ctx_, db_, in);
    return d;
}

Report RegistryDocument::build(const RegistryInputs& in)
{
    return document(in).report();
}

QList<Band> RegistryDocument::personBands(const QSqlRecord& p, const RegistryInputs& in)
{
    // One band is all the second layout gives. The first layout puts the person's band ahead of
    // the detail lists, so they print below it.
    if (in.layout != RegistryLayout::First)
        return {secondLayout(p)};
    QList<Band> bands{firstLayout(p, in)};
    addDetailLists(bands, db::integer(p, QStringLiteral("Musteri_Key")));
    return bands;
}

Band RegistryDocument::secondLayout(const QSqlRecord& p)
{
    const double W = page::kContentWidth;
    const PersonLines l = personLines(p, ctx_.edition);
    Band b;
    b.name = QStringLiteral("person");
    // The space is set aside even for a person without a photo: the texts beside it are narrowed
    // by photoW either way, which keeps the lines in the same place for everyone.
    const double photoW = page::pixels(100), photoH = page::pixels(120);
    const Photo pic = photo(db::integer(p, QStringLiteral("Musteri_Key")));
    if (!pic.image.isNull() || !pic.encoded.isEmpty())
        framedPhoto(b, QRectF(W - photoW, 0, photoW, photoH), pic);

    b.text(0, 0, W - photoW - 8, 16, l.clubRegion, 10, true);
    // The six lines up to setWidth run from 22 to 100. Adding or removing a line there shifts the
    // point where values take the full width, which has to stay below the photo's height photoH.
    Column c(b, 0, W - photoW - 8, 128, 22);
    c.field(QStringLiteral(" ADI SOYADI"), v(p, "Ad_Soyad"), true);
    c.field(QStringLiteral(" Federasyon Sicil No"), v(p, "Vergi_Numarasi"));
    c.fieldWithMark(QStringLiteral(" Lisans Numarası"), v(p, "E26"),
                    db::integer(p, QStringLiteral("Ferdi")) == 1 ? QStringLiteral("FERDİ SPORCU") : QString());
    c.field(QStringLiteral(" Lisans Vize Yılı"), v(p, "E67"));
    c.field(QStringLiteral(" Eski Kuşağı"), v(p, "E75"));
    c.field(QStringLiteral(" Yeni Kuşağı"), v(p, "E25"));
    // Below the photo the values take the whole width.
    c.setWidth(W);
    c.field(QStringLiteral(" Antrenörü"), v(p, "E48"));
    c.field(QStringLiteral(" Salonu"), v(p, "E49"));
    c.field(QStringLiteral(" İrtibat Telefonu"), v(p, "Telefonlar"));
    c.field(QStringLiteral(" İş Telefonu"), v(p, "E10"));
    c.field(QStringLiteral(" Ev Telefonu"), v(p, "E61"));
    c.field(QStringLiteral(" Cep Telefonu"), v(p, "E62"));
    c.field(QStringLiteral(" Fax Numarası"), v(p, "Fax"));
    c.field(QStringLiteral(" Posta Adresi"), l.postal);
    c.field(QStringLiteral(" İş Adresi"), l.work);
    c.field(QStringLiteral(" Ev Adresi"), l.home);
    c.field(QStringLiteral(" Salon Adresi"), l.gym);
    c.field(QStringLiteral(" e-mail Adresi"), v(p, "E63"));
    c.field(QStringLiteral(" Eğitim Durumu"), v(p, "E14"));
    c.field(QStringLiteral(" Bildiği Yabancı Diller"), v(p, "E33"));
    c.field(QStringLiteral(" Mesleği"), v(p, "E70"));
    c.field(QStringLiteral(" Sağlık Bilgileri"), v(p, "E72"));
    c.field(QStringLiteral(" Düşünceler"), v(p, "E71"));
    c.field(QStringLiteral(" Ceza Durumu"), v(p, "E73"));
    c.section(QStringLiteral(" FİZİKSEL DURUM "));

    // The sizes in two columns, read left to right.
    const double y = c.y();
    // Two columns on the same band start at the same y. The calls alternate so that the texts
    // enter the band row by row, and a field added to one side only would leave the pairs below it
    // out of step.
    Column left(b, 0, W / 2, 128, y);
    Column right(b, W / 2, W / 2, 110, y);
    left.field(QStringLiteral(" Boy"), v(p, "E37"));
    right.field(QStringLiteral(" Kilo"), v(p, "E38"));
    left.field(QStringLiteral(" Beden"), v(p, "E34"));
    right.field(QStringLiteral(" Elbise Ölçüsü"), v(p, "E35"));
    left.field(QStringLiteral(" Ayakkabı Numarası"), v(p, "E36"));
    right.field(captions_.bodySize, v(p, "E64"));
    left.field(captions_.shoeSize, v(p, "E65"));
    right.field(QStringLiteral(" Spor Ayakkabı No"), v(p, "E66"));
    // Starts below the longer side, so the heading does not run into the last line of the other if
    // the two ever differ in length.
    civilSection(b, p, qMax(left.y(), right.y()));
    return b;
}

Band RegistryDocument::firstLayout(const QSqlRecord& p, const RegistryInputs& in)
{
    const double W = page::kContentWidth;
    const PersonLines l = personLines(p, ctx_.edition);
    Band b;
    b.name = QStringLiteral("person");
    const double photoW = page::pixels(100), photoH = page::pixels(120);
    const Photo pic = photo(db::integer(p, QStringLiteral("Musteri_Key")));
    if (!pic.image.isNull() || !pic.encoded.isEmpty())
        framedPhoto(b, QRectF(W - photoW, 0, photoW, photoH), pic);

    // The left column takes 62 percent and the right one the remainder less a gap of 6: with a W
    // of 500, the left is 310 wide and the right starts at 316 and is 184 wide.
    const double leftW = W * 0.62;
    Column c(b, 0, leftW, 100, 0);
    c.field(QStringLiteral(" ADI SOYADI"), v(p, "Ad_Soyad"), true);
    const QString title = v(p, "Klup_Yetkilisi");
    // In club mode the stored title goes through db::clubTitle before it prints; otherwise it
    // prints as stored.
    c.field(QStringLiteral(" Diğer Ad/Unvan"), ctx_.edition.clubMode() ? db::clubTitle(title) : title);
    c.fieldWithMark(QStringLiteral(" Federasyon Sicil No"), v(p, "Vergi_Numarasi"),
                    db::integer(p, QStringLiteral("Tip")) == 0 ? QStringLiteral("FAAL DEĞİL") : QString());
    c.fieldWithMark(QStringLiteral(" Lisans Sicil No"), v(p, "E26"),
                    db::integer(p, QStringLiteral("Ferdi")) == 1 ? QStringLiteral("FERDİ SPORCU") : QString());
    c.field(QStringLiteral(" Bölge"), v(p, "Vergi_Dairesi"));
    c.field(QStringLiteral(" Unvan"), v(p, "E43"));
    c.field(QStringLiteral(" Kuşak"), l.belt);
    c.field(QStringLiteral(" Sporculuk Durumu"), v(p, "E50"));
    c.field(QStringLiteral(" Antrenörlük Durumu"), l.coach);
    c.field(QStringLiteral(" Hakemlik Durumu"), l.referee);
    c.field(QStringLiteral(" Poomse/Mil"), l.poomse);
    c.field(QStringLiteral(" Branşı"), v(p, "E53"));
    c.field(QStringLiteral(" Diğer Branş 1"), v(p, "E54"));
    c.field(QStringLiteral(" Diğer Branş 2"), v(p, "E55"));
    c.field(QStringLiteral(" Kulübü"), v(p, "E16"));
    c.field(QStringLiteral(" Antrenörü"), v(p, "E48"));
    c.field(QStringLiteral(" Salonu"), v(p, "E49"));
    c.field(QStringLiteral(" Posta Adresi"), l.postal);
    c.field(QStringLiteral(" İş Adresi"), l.work);
    c.field(QStringLiteral(" Ev Adresi"), l.home);
    c.field(QStringLiteral(" Salon Adresi"), l.gym);
    c.field(QStringLiteral(" e-mail Adresi"), v(p, "E63"));
    c.field(QStringLiteral(" Eğitim Durumu"), v(p, "E14"));
    c.field(QStringLiteral(" Bildiği Yabancı Diller"), v(p, "E33"));
    // The choice rests on E43, the value printed above as " Unvan", and not on Klup_Yetkilisi,
    // which is held in title. Only the captions change; the values still come from E70 and E72.
    const auto [profession, health] =
        professionHealthCaptions(v(p, "E43"), ctx_.edition, in.professionCaption, in.healthCaption);
    c.field(profession, v(p, "E70"));
    c.field(health, v(p, "E72"));
    c.field(QStringLiteral(" Düşünceler"), v(p, "E71"));
    c.field(QStringLiteral(" Ceza Durumu"), v(p, "E73"));

    // The right column starts under the photo.
    Column r(b, leftW + 6, W - leftW - 6, 100, photoH + 6);
    // These lines start at photoH + 6 whether or not a photo was found, so the right column looks
    // the same for each person.
    r.field(QStringLiteral(" Hakemlik Vize Yılı"), v(p, "E68"));
    r.field(QStringLiteral(" Antrenörlük Vize Yılı"), v(p, "E69"));
    r.field(QStringLiteral(" Lisans Vize Yılı"), v(p, "E67"));
    r.field(QStringLiteral(" Son Ald.Seminer Tar."), v(p, "M8"));
    r.field(QStringLiteral(" İrtibat Telefonu"), v(p, "Telefonlar"));
    r.field(QStringLiteral(" İş Telefonu"), v(p, "E10"));
    r.field(QStringLiteral(" Ev Telefonu"), v(p, "E61"));
    r.field(QStringLiteral(" Cep Telefonu"), v(p, "E62"));
    r.field(QStringLiteral(" Fax Numarası"), v(p, "Fax"));
    r.field(QStringLiteral(" Dosya No"), v(p, "DosyaNo"));
    r.section(QStringLiteral(" FİZİKSEL DURUM "));
    r.field(QStringLiteral(" Boy"), v(p, "E37"));
    r.field(QStringLiteral(" Kilo"), v(p, "E38"));
    r.field(QStringLiteral(" Beden"), v(p, "E34"));
    r.field(QStringLiteral(" Elbise Ölçüsü"), v(p, "E35"));
    r.field(QStringLiteral(" Ayakkabı Numarası"), v(p, "E36"));
    r.field(captions_.bodySize, v(p, "E64"));
    r.field(captions_.shoeSize, v(p, "E65"));
    r.field(QStringLiteral(" Spor Ayakkabı No"), v(p, "E66"));
    // The two columns have different lengths and starting points, so the civil section begins
    // below whichever reaches further down.
    civilSection(b, p, qMax(c.y(), r.y()));
    return b;
}

namespace {

// The widths of a list should add up to 1, as those below do. addList does not check this, and a
// larger sum would run past the right edge.
struct ListColumn {
    QString caption;
    double width;  // share of the content width
};

// One detail list as data: readDetailLists turns it into a query and addList into bands. fields
// needs an entry for each of columns, in the same order, since addList uses one index for both.
// The name must be unique, as it is the key of the list's rows in details_.
struct DetailList {
    QString name;   // band names "list:<name>" and "row:<name>"
    QString title;  // centred over the rule
    QList<ListColumn> columns;
    QString select;      // the result columns
    QString from;        // the tables, with their joins
    QString personKey;   // the column holding the person's key
    QString condition;   // further condition ("and ..."), may be empty
    db::Params params;   // its values
    QString orderBy;     // the order of one person's rows
    QStringList fields;  // result columns, in column order; "@" marks a date column
};

// The order here is the order of printing. Both the reading and the printing walk through this
// function, so a list added here is read and printed without further changes.
QList<DetailList> detailLists()
{
    // Shared by the last two lists, which read the same table and differ in name, title and the
    // value bound for Tipi.
    const QList<ListColumn> eventColumns = {{QStringLiteral(" Faaliyet"), 0.30}, {QStringLiteral(" Branş"), 0.16},
                                            {QStringLiteral("Der"), 0.06},       {QStringLiteral("Tarih"), 0.12},
                                            {QStringLiteral(" Açıklama"), 0.20}, {QStringLiteral(" Ceza/Ödül"), 0.16}};
    const QStringList eventFields = {QStringLiteral("Adi"),    QStringLiteral("Durum1"), QStringLiteral("Derece"),
                                     QStringLiteral("@Tarih"), QStringLiteral("Gorev"),  QStringLiteral("Odul")};
    const QString eventSelect = QStringLiteral("Adi, Durum1, Derece, Tarih, Gorev, Odul");
    // Lookup tables are joined with LEFT JOIN and their conditions stand in ON, so a row without a
    // match still prints, with an empty name. In the licences, a Klup_Key of 1 finds no club
    // because of "c.Durum_Key > 1", yet the licence keeps its line; in WHERE the same condition
    // would drop it.
    return {
        {QStringLiteral("gyms"),
         QStringLiteral(" Salon ve Antrenörleri "),
         {{QStringLiteral(" Salonu"), 0.5}, {QStringLiteral(" Antrenörleri"), 0.5}},
         QStringLiteral("Gorev, Antrenor"),
         QStringLiteral("F_GOR"),
         QStringLiteral("Musteri_Key"),
         {},
         {},
         QStringLiteral("Gor_Key"),
         {QStringLiteral("Gorev"), QStringLiteral("Antrenor")}},
        {QStringLiteral("coach"),
         QStringLiteral(" Antrenörlük Kariyeri "),
         {{QStringLiteral(" Antrenörlük Durumu"), 0.35},
          {QStringLiteral(" Verildiği Yer"), 0.35},
          {QStringLiteral("Tarih"), 0.15},
          {QStringLiteral("No"), 0.15}},
         QStringLiteral("u.Durum AS Durum, a.Yer AS Yer, a.Tarih AS Tarih, a.KarNo AS KarNo"),
         QStringLiteral("F_ANT a LEFT JOIN C_UYEKULLANICI u ON u.Durum_Key = a.Durum_Key AND u.tip2 = 'A'"),
         QStringLiteral("a.Musteri_Key"),
         {},
         {},
         QStringLiteral("a.Tarih, a.Ant_Key"),
         {QStringLiteral("Durum"), QStringLiteral("Yer"), QStringLiteral("@Tarih"), QStringLiteral("KarNo")}},
        {QStringLiteral("referee"),
         QStringLiteral(" Hakemlik Kariyeri "),
         {{QStringLiteral(" Hakemlik Durumu"), 0.35},
          {QStringLiteral(" Verildiği Yer"), 0.35},
          {QStringLiteral("Tarih"), 0.15},
          {QStringLiteral("No"), 0.15}},
         QStringLiteral("u.Durum AS Durum, h.Yer AS Yer, h.Tarih AS Tarih, h.KarNo AS KarNo"),
         QStringLiteral("F_HAKEM h LEFT JOIN C_UYEKULLANICI u ON u.Durum_Key = h.Durum_Key AND u.tip2 = 'H'"),
         QStringLiteral("h.Musteri_Key"),
         {},
         {},
         QStringLiteral("h.Tarih, h.Hak_Key"),
         {QStringLiteral("Durum"), QStringLiteral("Yer"), QStringLiteral("@Tarih"), QStringLiteral("KarNo")}},
        {QStringLiteral("belts"),
         QStringLiteral(" Kuşak Bilgileri "),
         {{QStringLiteral(" Kuşak"), 0.35},
          {QStringLiteral(" Verildiği Yer"), 0.35},
          {QStringLiteral("Tarih"), 0.15},
          {QStringLiteral("No"), 0.15}},
         QStringLiteral("k.Kusak_Adi AS Kusak_Adi, f.Yer AS Yer, f.Tarih AS Tarih, f.KarNo AS KarNo"),
         QStringLiteral("F_KUSAK f LEFT JOIN KUSAK k ON k.Kusak_Key = f.Kusak_Key"),
         QStringLiteral("f.Musteri_Key"),
         {},
         {},
         QStringLiteral("f.Tarih, f.Kus_Key"),
         {QStringLiteral("Kusak_Adi"), QStringLiteral("Yer"), QStringLiteral("@Tarih"), QStringLiteral("KarNo")}},
        {QStringLiteral("seminars"),
         QStringLiteral(" Katıldığı Seminerler "),
         {{QStringLiteral(" Seminer Adı"), 0.5},
          {QStringLiteral("Tarih"), 0.15},
          {QStringLiteral(" Verildiği Yer"), 0.35}},
         QStringLiteral("Seminer, Tarih, Yer"),
         QStringLiteral("F_SEM"),
         QStringLiteral("Musteri_Key"),
         {},
         {},
         QStringLiteral("Tarih, Sem_Key"),
         {QStringLiteral("Seminer"), QStringLiteral("@Tarih"), QStringLiteral("Yer")}},
        {QStringLiteral("licences"),
         QStringLiteral(" Sporcu Lisans Bilgileri "),
         {{QStringLiteral(" Kulüp Adı"), 0.34},
          {QStringLiteral(" Bölge"), 0.21},
          {QStringLiteral("Lisans Tarihi"), 0.15},
          {QStringLiteral("Vize Tarihi"), 0.15},
          {QStringLiteral("Transfer Tarihi"), 0.15}},
         QStringLiteral("c.Durum AS Klup, b.Durum AS Bolge, l.L_Tarih AS L_Tarih, l.V_Tarih AS V_Tarih, "
                        "l.T_Tarih AS T_Tarih"),
         QStringLiteral("F_LNC l LEFT JOIN C_UYELIKSURESI c ON c.Durum_Key = l.Klup_Key AND c.Durum_Key > 1 "
                        "LEFT JOIN C_UYELIKTURU b ON b.Durum_Key = l.Bolge_Key"),
         QStringLiteral("l.Musteri_Key"),
         {},
         {},
         QStringLiteral("l.Lnc_Key"),
         {QStringLiteral("Klup"), QStringLiteral("Bolge"), QStringLiteral("@L_Tarih"), QStringLiteral("@V_Tarih"),
          QStringLiteral("@T_Tarih")}},
        {QStringLiteral("international"), QStringLiteral(" Uluslar Arası Faaliyet Başarı, Derece ve Cezalar "),
         eventColumns, eventSelect, QStringLiteral("TURSORGU"), QStringLiteral("Musteri_Key"),
         QStringLiteral("AND Tipi = ?"), db::Params{QStringLiteral("ULUSLAR ARASI")}, QStringLiteral("Tarih1"),
         eventFields},
        {QStringLiteral("national"), QStringLiteral(" Ulusal Faaliyet Başarı, Derece ve Cezalar "), eventColumns,
         eventSelect, QStringLiteral("TURSORGU"), QStringLiteral("Musteri_Key"), QStringLiteral("AND Tipi = ?"),
         db::Params{QStringLiteral("ULUSAL")}, QStringLiteral("Tarih1"), eventFields},
    };
}

void addList(QList<Band>& bands, const DetailList& list, const db::Rows& rows)
{
    // A list without rows prints neither its header nor anything else.
    if (rows.isEmpty())
        return;
    const double W = page::kContentWidth;
    Band header;
    header.name = QStringLiteral("list:") + list.name;
    // Asks for the header to stay with the band after it. That is always the first row, since a
    // list without rows has already returned.
    header.keepWithNext = true;
    header.text(0, 4, W, 14, list.title, 10, true, Align::Center);
    header.line(0, 19, W, 19, 0.8);
    double x = 0;
    for (const ListColumn& c : list.columns) {
        // Each column gives up 3 units as a gap while x moves on by the full share. With a W of
        // 500, a share of 0.35 gives a text 172 wide and the next column at 175. The rows below
        // use the same sums, which keeps them under their captions.
        header.text(x, 21, c.width * W - 3, 12, c.caption, 8, true);
        x += c.width * W;
    }
    header.line(0, 34, W, 34, 0.3);
    header.height = 36;
    bands.append(header);
    for (const QSqlRecord& rec : rows) {
        Band row;
        row.name = QStringLiteral("row:") + list.name;
        double cx = 0;
        for (int i = 0; i < list.columns.size(); ++i) {
            const double w = list.columns[i].width * W;
            const QString field = list.fields[i];
            // "@Tarih" loses its mark and is read as the date column Tarih; a name without the
            // mark is read as text.
            const QString value = field.startsWith(u'@') ? db::date(rec, field.mid(1)) : db::text(rec, field);
            row.text(cx, 0, w - 3, 12, value, 8);
            cx += w;
        }
        row.height = 12;
        bands.append(row);
    }
    // Added after every printed list, the last one included, to set it off from whatever follows.
    Band gap;
    gap.name = QStringLiteral("gap");
    gap.height = 6;
    bands.append(gap);
}

}  // namespace

void RegistryDocument::readDetailLists(const QList<qint64>& keys)
{
    // Each list is read once for the persons at hand, in the person's order
    // within each person, rather than once for every person.
    details_.clear();
    // An empty key list would give "IN ()", which is not valid SQL. The rows of the previous chunk
    // are already cleared by now, so none of them remain.
    if (keys.isEmpty())
        return;
    for (const DetailList& l : detailLists()) {
        db::Params params;
        for (qint64 k : keys)
            params.append(k);
        // The list's own values must follow the keys, because the marks of IN stand before the
        // condition in the query. With 48 keys, "ULUSAL" is the 49th value.
        params += l.params;
        // The person's key is put first under its own alias, so value(0) finds it whatever the
        // list selects. Sorting by person and then by the list's order lets the rows be appended
        // as they come and still stand in print order. All pieces go into a single arg call, which
        // fills the repeated %1 everywhere.
        const QString query =
            QStringLiteral("SELECT %1 AS zep_person_key, %2 FROM %3 WHERE %1 IN (%4) %5 ORDER BY %1, %6")
                .arg(l.personKey, l.select, l.from, marks(keys.size()), l.condition, l.orderBy);
        QHash<qint64, db::Rows>& byPerson = details_[l.name];
        for (const QSqlRecord& r : db_.rows(query, params))
            byPerson[r.value(0).toLongLong()].append(r);
    }
}

void RegistryDocument::addDetailLists(QList<Band>& bands, qint64 key)
{
    // value() gives empty rows for a person without entries, and addList then prints nothing. A
    // key outside the chunk last read looks the same, so its lists would be missing without an
    // error.
    for (const DetailList& l : detailLists())
        addList(bands, l, details_.value(l.name).value(key));
}

}  // namespace zep::reports

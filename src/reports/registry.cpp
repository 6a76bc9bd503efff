#include "reports/registry.h"

#include "core/dates.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <QSet>

namespace zep::reports {

namespace {

const QSet<QString> kDateColumns = {QStringLiteral("M3"), QStringLiteral("M4"), QStringLiteral("M5"),
                                    QStringLiteral("M6"), QStringLiteral("M7"), QStringLiteral("M8"),
                                    QStringLiteral("M9")};

// Where a column sits in the person records. Every record of a document
// comes from one query, so the place found for the first person holds for
// the rest; it is checked and looked up again when it does not.
int columnIndex(const QSqlRecord& r, const QString& column)
{
    thread_local QHash<QString, int> places;
    const auto it = places.constFind(column);
    if (it != places.constEnd() && *it < r.count() && r.fieldName(*it) == column)
        return *it;
    const int i = r.indexOf(column);
    places.insert(column, i);
    return i;
}

// A person column as it prints: dates as dd.mm.yyyy, everything else as text.
QString v(const QSqlRecord& r, const QString& column)
{
    const int i = columnIndex(r, column);
    if (i < 0)
        return {};
    const QVariant value = r.value(i);
    if (kDateColumns.contains(column))
        return dates::fromStored(value);
    return value.isNull() ? QString() : value.toString();
}

const QColor kCaptionColour(70, 70, 70);
const QColor kRuleColour(170, 170, 170);
constexpr double kRow = 13;
constexpr double kCaptionSize = 8;
constexpr double kValueSize = 9;

// Writes caption / value pairs down a column of a band, the value over a
// light rule so that the page reads like a filled-in form.
class Column {
public:
    Column(Band& band, double x, double width, double captionWidth, double y)
        : b_(band), x_(x), w_(width), cw_(captionWidth), y_(y)
    {}

    double y() const { return y_; }
    void setY(double y) { y_ = y; }
    void setWidth(double w) { w_ = w; }
    double valueX() const { return x_ + cw_ + 2; }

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
        const double markX = t.rect.left() + qMin(110.0, t.rect.width() * 0.5);
        const double markW = t.rect.right() - markX;
        t.rect.setWidth(markX - t.rect.left() - 4);
        TextItem& m = b_.text(markX, t.rect.top(), markW, kRow, mark, kValueSize, true);
        m.colour = QColor(160, 0, 0);
    }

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
    band.image(r.left(), r.top(), r.width(), r.height(), pic.image, pic.encoded);
    band.line(r.left(), r.top(), r.right(), r.top(), 0.6);
    band.line(r.right(), r.top(), r.right(), r.bottom(), 0.6);
    band.line(r.right(), r.bottom(), r.left(), r.bottom(), 0.6);
    band.line(r.left(), r.bottom(), r.left(), r.top(), 0.6);
}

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
        if (!line.isEmpty())
            line += QStringLiteral(", ");
        line += part;
    }
    return line;
}

QString leadingLine(const QString& first, const QStringList& rest)
{
    QString line = first;
    for (const QString& part : rest)
        if (!part.isEmpty())
            line += QStringLiteral(", ") + part;
    return line;
}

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
    l.coach = leadingLine(v(p, "E52"), short052 ? QStringList{} : QStringList{v(p, "E56"), v(p, "M5")});
    l.referee = leadingLine(v(p, "E51"), short052 ? QStringList{} : QStringList{v(p, "E57"), v(p, "M6")});
    l.clubRegion = v(p, "E16") + QStringLiteral(" / ") + v(p, "Vergi_Dairesi");
    return l;
}

QPair<QString, QString> professionHealthCaptions(const QString& title, const Edition& edition,
                                                 const QString& profession, const QString& health)
{
    static const QSet<QString> clubs = {QStringLiteral("KLUP"), QStringLiteral("KLÜP"), QStringLiteral("KULUP"),
                                        QStringLiteral("KULÜP"), QStringLiteral("İPTAL KULÜP")};
    if (edition.is("038") && clubs.contains(title))
        return {QStringLiteral(" Kulüp Tescil Tarihi"), QStringLiteral(" Branş Ekleme Tarihi")};
    return {profession.isEmpty() ? QStringLiteral(" Mesleği") : profession,
            health.isEmpty() ? QStringLiteral(" Sağlık Bilgileri") : health};
}

QString registryDefaultTitle(const Edition& edition, bool recordFormInClubMode)
{
    return edition.sportName +
           (recordFormInClubMode ? QStringLiteral(" SİCİL BİLGİLERİ") : QStringLiteral(" SPORCU SİCİL BİLGİLERİ"));
}

QString generalListDefaultTitle(const Edition& edition)
{
    return edition.sportName + QStringLiteral(" SPORCU LİSTESİ");
}

QString titleOrDefault(const QString& typed, const QString& fallback)
{
    return typed.isEmpty() ? fallback : typed;
}

RegistryDocument::RegistryDocument(Context& context, db::Connection& connection)
    : ctx_(context), db_(connection), captions_(ReportCaptions::forEdition(context.edition))
{}

RegistryDocument::Photo RegistryDocument::photo(qint64 personKey)
{
    // The data folder is worked out for each person, as the photo folder may
    // follow the database setting while the document is open. Each folder is
    // read once per document: looking every name up on its own, without
    // regard to case, would read the whole folder again for each person
    // without a photo.
    const QString folder = ctx_.dataFolder();
    auto it = photoFolders_.find(folder);
    if (it == photoFolders_.end()) {
        PhotoFolder f;
        f.host = ctx_.host(folder);
        if (!f.host.isEmpty()) {
            if (!f.host.endsWith(u'/'))
                f.host += u'/';
            const QStringList names = QDir(f.host).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
            for (const QString& n : names) {
                f.exact.insert(n);
                const QString key = n.toCaseFolded();
                if (!f.folded.contains(key))
                    f.folded.insert(key, n);
            }
        }
        it = photoFolders_.insert(folder, f);
    }
    const QString name = QStringLiteral("R%1.jpg").arg(personKey);
    QString file;
    if (it->exact.contains(name))
        file = name;
    else
        file = it->folded.value(name.toCaseFolded());
    if (file.isEmpty())
        return {};
    QFile f(it->host + file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Photo p;
    p.encoded = f.readAll();
    p.image = QImage::fromData(p.encoded);
    if (p.image.isNull())
        return {};
    if (!p.encoded.startsWith("\xFF\xD8"))
        p.encoded.clear();
    return p;
}

Report RegistryDocument::build(const RegistryInputs& in)
{
    photoFolders_.clear();
    Report r;
    const bool first = in.layout == RegistryLayout::First;
    r.name = first ? QStringLiteral("TPrintMenu1S") : QStringLiteral("TPrintMenu1S1");
    r.title = titleOrDefault(in.title, registryDefaultTitle(ctx_.edition));
    const double W = page::kContentWidth;

    r.pageHeader.name = QStringLiteral("pageHeader");
    r.pageHeader.text(0, 0, W, 18, r.title, 12, true);
    r.pageHeader.line(0, 20, W, 20, 1.2);
    r.pageHeader.height = 28;

    r.pageFooter.name = QStringLiteral("pageFooter");
    r.pageFooter.line(0, 4, W, 4, 0.5);
    if (first) {
        TextItem& n = r.pageFooter.text(0, 8, W, 12, QString(), 8, false, Align::Center);
        n.field = Field::PageNumber;
    }
    r.pageFooter.text(W - 150, 8, 150, 12, in.date, 8, false, Align::Right);
    r.pageFooter.height = 22;

    const db::Rows persons = db_.rows(in.persons.select(), in.persons.params);
    for (const QSqlRecord& p : persons) {
        if (first) {
            addFirstLayout(r, p, in);
            addDetailLists(r, db::integer(p, QStringLiteral("Musteri_Key")));
        } else {
            addSecondLayout(r, p);
        }
    }
    return r;
}

void RegistryDocument::addSecondLayout(Report& report, const QSqlRecord& p)
{
    const double W = page::kContentWidth;
    const PersonLines l = personLines(p, ctx_.edition);
    Band b;
    b.name = QStringLiteral("person");
    const double photoW = page::pixels(100), photoH = page::pixels(120);
    const Photo pic = photo(db::integer(p, QStringLiteral("Musteri_Key")));
    if (!pic.image.isNull())
        framedPhoto(b, QRectF(W - photoW, 0, photoW, photoH), pic);

    b.text(0, 0, W - photoW - 8, 16, l.clubRegion, 10, true);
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
    civilSection(b, p, qMax(left.y(), right.y()));
    report.bands.append(b);
}

void RegistryDocument::addFirstLayout(Report& report, const QSqlRecord& p, const RegistryInputs& in)
{
    const double W = page::kContentWidth;
    const PersonLines l = personLines(p, ctx_.edition);
    Band b;
    b.name = QStringLiteral("person");
    const double photoW = page::pixels(100), photoH = page::pixels(120);
    const Photo pic = photo(db::integer(p, QStringLiteral("Musteri_Key")));
    if (!pic.image.isNull())
        framedPhoto(b, QRectF(W - photoW, 0, photoW, photoH), pic);

    const double leftW = W * 0.62;
    Column c(b, 0, leftW, 100, 0);
    c.field(QStringLiteral(" ADI SOYADI"), v(p, "Ad_Soyad"), true);
    c.field(QStringLiteral(" Diğer Ad/Unvan"), v(p, "Klup_Yetkilisi"));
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
    const auto [profession, health] =
        professionHealthCaptions(v(p, "E43"), ctx_.edition, in.professionCaption, in.healthCaption);
    c.field(profession, v(p, "E70"));
    c.field(health, v(p, "E72"));
    c.field(QStringLiteral(" Düşünceler"), v(p, "E71"));
    c.field(QStringLiteral(" Ceza Durumu"), v(p, "E73"));

    // The right column starts under the photo.
    Column r(b, leftW + 6, W - leftW - 6, 100, photoH + 6);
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
    civilSection(b, p, qMax(c.y(), r.y()));
    report.bands.append(b);
}

namespace {

struct ListColumn {
    QString caption;
    double width;  // share of the content width
};

struct DetailList {
    QString name;   // band names "list:<name>" and "row:<name>"
    QString title;  // centred over the rule
    QList<ListColumn> columns;
    QString query;
    db::Params params;
    QStringList fields;  // result columns, in column order
};

void addList(Report& report, db::Connection& conn, const DetailList& list)
{
    const db::Rows rows = conn.rows(list.query, list.params);
    // A list without rows prints neither its header nor anything else.
    if (rows.isEmpty())
        return;
    const double W = page::kContentWidth;
    Band header;
    header.name = QStringLiteral("list:") + list.name;
    header.keepWithNext = true;
    header.text(0, 4, W, 14, list.title, 10, true, Align::Center);
    header.line(0, 19, W, 19, 0.8);
    double x = 0;
    for (const ListColumn& c : list.columns) {
        header.text(x, 21, c.width * W - 3, 12, c.caption, 8, true);
        x += c.width * W;
    }
    header.line(0, 34, W, 34, 0.3);
    header.height = 36;
    report.bands.append(header);
    for (const QSqlRecord& rec : rows) {
        Band row;
        row.name = QStringLiteral("row:") + list.name;
        double cx = 0;
        for (int i = 0; i < list.columns.size(); ++i) {
            const double w = list.columns[i].width * W;
            const QString field = list.fields[i];
            const QString value = field.startsWith(u'@') ? db::date(rec, field.mid(1)) : db::text(rec, field);
            row.text(cx, 0, w - 3, 12, value, 8);
            cx += w;
        }
        row.height = 12;
        report.bands.append(row);
    }
    Band gap;
    gap.name = QStringLiteral("gap");
    gap.height = 6;
    report.bands.append(gap);
}

}  // namespace

void RegistryDocument::addDetailLists(Report& report, qint64 key)
{
    const db::Params k{key};
    // "@" marks a date column.
    const QList<DetailList> lists = {
        {QStringLiteral("gyms"),
         QStringLiteral(" Salon ve Antrenörleri "),
         {{QStringLiteral(" Salonu"), 0.5}, {QStringLiteral(" Antrenörleri"), 0.5}},
         QStringLiteral("SELECT Gorev, Antrenor FROM F_GOR WHERE Musteri_Key = ? ORDER BY Gor_Key"),
         k,
         {QStringLiteral("Gorev"), QStringLiteral("Antrenor")}},
        {QStringLiteral("coach"),
         QStringLiteral(" Antrenörlük Kariyeri "),
         {{QStringLiteral(" Antrenörlük Durumu"), 0.35},
          {QStringLiteral(" Verildiği Yer"), 0.35},
          {QStringLiteral("Tarih"), 0.15},
          {QStringLiteral("No"), 0.15}},
         QStringLiteral("SELECT u.Durum AS Durum, a.Yer AS Yer, a.Tarih AS Tarih, a.KarNo AS KarNo FROM F_ANT a "
                        "LEFT JOIN C_UYEKULLANICI u ON u.Durum_Key = a.Durum_Key AND u.tip2 = 'A' "
                        "WHERE a.Musteri_Key = ? ORDER BY a.Tarih, a.Ant_Key"),
         k,
         {QStringLiteral("Durum"), QStringLiteral("Yer"), QStringLiteral("@Tarih"), QStringLiteral("KarNo")}},
        {QStringLiteral("referee"),
         QStringLiteral(" Hakemlik Kariyeri "),
         {{QStringLiteral(" Hakemlik Durumu"), 0.35},
          {QStringLiteral(" Verildiği Yer"), 0.35},
          {QStringLiteral("Tarih"), 0.15},
          {QStringLiteral("No"), 0.15}},
         QStringLiteral("SELECT u.Durum AS Durum, h.Yer AS Yer, h.Tarih AS Tarih, h.KarNo AS KarNo FROM F_HAKEM h "
                        "LEFT JOIN C_UYEKULLANICI u ON u.Durum_Key = h.Durum_Key AND u.tip2 = 'H' "
                        "WHERE h.Musteri_Key = ? ORDER BY h.Tarih, h.Hak_Key"),
         k,
         {QStringLiteral("Durum"), QStringLiteral("Yer"), QStringLiteral("@Tarih"), QStringLiteral("KarNo")}},
        {QStringLiteral("belts"),
         QStringLiteral(" Kuşak Bilgileri "),
         {{QStringLiteral(" Kuşak"), 0.35},
          {QStringLiteral(" Verildiği Yer"), 0.35},
          {QStringLiteral("Tarih"), 0.15},
          {QStringLiteral("No"), 0.15}},
         QStringLiteral("SELECT k.Kusak_Adi AS Kusak_Adi, f.Yer AS Yer, f.Tarih AS Tarih, f.KarNo AS KarNo "
                        "FROM F_KUSAK f LEFT JOIN KUSAK k ON k.Kusak_Key = f.Kusak_Key "
                        "WHERE f.Musteri_Key = ? ORDER BY f.Tarih, f.Kus_Key"),
         k,
         {QStringLiteral("Kusak_Adi"), QStringLiteral("Yer"), QStringLiteral("@Tarih"), QStringLiteral("KarNo")}},
        {QStringLiteral("seminars"),
         QStringLiteral(" Katıldığı Seminerler "),
         {{QStringLiteral(" Seminer Adı"), 0.5},
          {QStringLiteral("Tarih"), 0.15},
          {QStringLiteral(" Verildiği Yer"), 0.35}},
         QStringLiteral("SELECT Seminer, Tarih, Yer FROM F_SEM WHERE Musteri_Key = ? ORDER BY Tarih, Sem_Key"),
         k,
         {QStringLiteral("Seminer"), QStringLiteral("@Tarih"), QStringLiteral("Yer")}},
        {QStringLiteral("licences"),
         QStringLiteral(" Sporcu Lisans Bilgileri "),
         {{QStringLiteral(" Kulüp Adı"), 0.34},
          {QStringLiteral(" Bölge"), 0.21},
          {QStringLiteral("Lisans Tarihi"), 0.15},
          {QStringLiteral("Vize Tarihi"), 0.15},
          {QStringLiteral("Transfer Tarihi"), 0.15}},
         QStringLiteral("SELECT c.Durum AS Klup, b.Durum AS Bolge, l.L_Tarih AS L_Tarih, l.V_Tarih AS V_Tarih, "
                        "l.T_Tarih AS T_Tarih FROM F_LNC l "
                        "LEFT JOIN C_UYELIKSURESI c ON c.Durum_Key = l.Klup_Key AND c.Durum_Key > 1 "
                        "LEFT JOIN C_UYELIKTURU b ON b.Durum_Key = l.Bolge_Key "
                        "WHERE l.Musteri_Key = ? ORDER BY l.Lnc_Key"),
         k,
         {QStringLiteral("Klup"), QStringLiteral("Bolge"), QStringLiteral("@L_Tarih"), QStringLiteral("@V_Tarih"),
          QStringLiteral("@T_Tarih")}},
    };
    for (const DetailList& l : lists)
        addList(report, db_, l);

    const QList<ListColumn> eventColumns = {{QStringLiteral(" Faaliyet"), 0.30}, {QStringLiteral(" Branş"), 0.16},
                                            {QStringLiteral("Der"), 0.06},       {QStringLiteral("Tarih"), 0.12},
                                            {QStringLiteral(" Açıklama"), 0.20}, {QStringLiteral(" Ceza/Ödül"), 0.16}};
    const QStringList eventFields = {QStringLiteral("Adi"),    QStringLiteral("Durum1"), QStringLiteral("Derece"),
                                     QStringLiteral("@Tarih"), QStringLiteral("Gorev"),  QStringLiteral("Odul")};
    const QString events = QStringLiteral(
        "SELECT Adi, Durum1, Derece, Tarih, Gorev, Odul FROM TURSORGU WHERE Musteri_Key = ? AND Tipi = ? "
        "ORDER BY Tarih1");
    addList(report, db_,
            {QStringLiteral("international"), QStringLiteral(" Uluslar Arası Faaliyet Başarı, Derece ve Cezalar "),
             eventColumns, events, db::Params{key, QStringLiteral("ULUSLAR ARASI")}, eventFields});
    addList(report, db_,
            {QStringLiteral("national"), QStringLiteral(" Ulusal Faaliyet Başarı, Derece ve Cezalar "), eventColumns,
             events, db::Params{key, QStringLiteral("ULUSAL")}, eventFields});
}

}  // namespace zep::reports

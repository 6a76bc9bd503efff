/*
 * Keeps the editable sub-tables of one person's form: rows are read into memory, changed one at a
 * time and written back under their own key. open() loads the pick lists and rows, setValue() or
 * insert() puts a row in edit, post() checks and stores it, and cancel() drops it. A stored change
 * or a deletion rereads the rows and copies the derived ones into the form fields. The form state
 * is shared: s_.newAchievement has to follow the life of a new achievement row, so each path that
 * ends such an edit lowers it. Database errors are told through the prompts and turned into a
 * false result or a closed grid.
 */
#include "person/details/detailgrid.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/numbers.h"
#include "core/text.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/nameorder.h"
#include "data/rows.h"
#include "person/details/messages.h"
#include "person/details/visayear.h"
#include "person/licence_season.h"
#include "person/reactions.h"

#include <functional>

namespace zep::person::details {

namespace {

// The Turnuva_Key that gets separate treatment: under 052 its Odul may be free text and no partner
// is filled in, and refresh() copies the Gorev of the last such row into E73.
constexpr qint64 kPenaltyEntry = 1;

// Captions hold Turkish letters and are read as UTF-8; field names are plain ASCII column names. A
// maxLength of 0 means no limit, since setValue() cuts only when it is above zero.
Column text(const char* caption, const char* field, int maxLength = 0)
{
    return Column{QString::fromUtf8(caption), QString::fromLatin1(field), Column::Text, maxLength, true};
}
// The lengths given for dates and integers are not used by setValue(), which parses those kinds
// instead of cutting them.
Column date(const char* caption, const char* field)
{
    return Column{QString::fromUtf8(caption), QString::fromLatin1(field), Column::Date, 10, true};
}
Column number(const char* caption, const char* field)
{
    return Column{QString::fromUtf8(caption), QString::fromLatin1(field), Column::Integer, 9, true};
}
Column lookup(const char* caption, const char* field)
{
    return Column{QString::fromUtf8(caption), QString::fromLatin1(field), Column::Lookup, 0, true};
}

// Blanks count as empty, so a field holding just spaces does not satisfy a required column.
bool emptyValue(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}
// Key 0 means the same as null. Text that is no number also converts to 0 and so counts as no key.
bool noKey(const QVariant& v)
{
    return v.isNull() || v.toLongLong() == 0;
}

}  // namespace

DetailGrid::DetailGrid(Context& ctx, db::Connection& c, FormState& s, FormView& view, Grid grid)
    : ctx_(ctx), c_(c), s_(s), view_(view), grid_(grid)
{
    define();
}

// Table, key and order are pasted into the SQL as text, so they must stay fixed identifiers and
// never come from input. The order matters beyond display: refresh() takes the last row as the
// current one. Where rows sort by Tarih, the key breaks ties, so two rows of the same day keep the
// order of their keys.
void DetailGrid::define()
{
    const Column place = text("Verildiği Yer", "Yer", 30);
    const Column when = date("Tarih", "Tarih");
    const Column no = text("No", "KarNo", 20);
    const Column diploma = text("Dip.Tarih, No", "Dip_No_Tar", 30);
    switch (grid_) {
        case Grid::Belts: {
            Column style = text("Stil", "Stil", 30);
            style.typeable = false;
            columns_ = {lookup("Kuşak", "Kusak_Key"), style, place, when, no, diploma};
            table_ = QStringLiteral("F_KUSAK");
            key_ = QStringLiteral("Kus_Key");
            order_ = QStringLiteral(" order by Tarih,Kus_Key");
            caption_ = QStringLiteral("Kuşak Bilgileri");
            break;
        }
        case Grid::Coach:
            columns_ = {lookup("Antrenörlük Durumu", "Durum_Key"), place, when, no, diploma};
            table_ = QStringLiteral("F_ANT");
            key_ = QStringLiteral("Ant_Key");
            order_ = QStringLiteral(" order by Tarih,Ant_Key");
            caption_ = QStringLiteral("Antrenörlük Kariyeri");
            break;
        case Grid::Referee:
            columns_ = {lookup("Hakemlik Durumu", "Durum_Key"), place, when, no, diploma};
            table_ = QStringLiteral("F_HAKEM");
            key_ = QStringLiteral("Hak_Key");
            order_ = QStringLiteral(" order by Tarih,Hak_Key");
            caption_ = QStringLiteral("Hakemlik Kariyeri");
            break;
        case Grid::Seminars:
            columns_ = {text("Seminer Adı", "Seminer", 50), when, text("Verildiği Yer", "Yer", 50)};
            table_ = QStringLiteral("F_SEM");
            key_ = QStringLiteral("Sem_Key");
            order_ = QStringLiteral(" order by Tarih,Sem_Key");
            caption_ = QStringLiteral("Katıldığı Seminerler");
            break;
        case Grid::Achievements: {
            // Made as text and then turned into a pick list: the row stores the club's name
            // itself, still cut at 40 characters, not a key as Klup_Key does in the licences.
            Column club = text("Kulüp", "Kulup", 40);
            club.kind = Column::PickList;
            columns_ = {lookup("Faaliyet", "Turnuva_Key"),
                        lookup("Branş", "Durum_Key"),
                        number("Sp.Say.", "Sp_Say"),
                        number("Derece", "Derece"),
                        when,
                        text("Ödül/Puan", "Odul", 30),
                        text("Açıklama", "Gorev", 40),
                        club};
            table_ = QStringLiteral("F_DER");
            key_ = QStringLiteral("Der_Key");
            order_ = QStringLiteral(" order by Der_Key");
            caption_ = QStringLiteral("Başarı, Derece, Ödül ve Cezalar");
            break;
        }
        case Grid::GymCoach:
            columns_ = {text("Salonu", "Gorev", 40), text("Antrenörü", "Antrenor", 40)};
            table_ = QStringLiteral("F_GOR");
            key_ = QStringLiteral("Gor_Key");
            order_ = QStringLiteral(" order by Gor_Key");
            caption_ = QStringLiteral("Salon ve Antrenörleri");
            break;
        case Grid::Licences:
            columns_ = {text("Lisans Numarası", "Lnc_No", 20), lookup("Kulüp Adı", "Klup_Key"),
                        lookup("Bölge", "Bolge_Key"),          date("Lisans Tarihi", "L_Tarih"),
                        date("Vize Tarihi", "V_Tarih"),        date("Transfer Tarihi", "T_Tarih"),
                        text("Kategori", "Kategori", 30),      text("Açıklama", "Ack", 40)};
            table_ = QStringLiteral("F_LNC");
            key_ = QStringLiteral("Lnc_Key");
            order_ = QStringLiteral(" order by Lnc_Key");
            caption_ = QStringLiteral("Sporcu Lisans Bilgileri");
            break;
    }
}

QString DetailGrid::table() const
{
    return table_;
}
QString DetailGrid::keyColumn() const
{
    return key_;
}
QString DetailGrid::caption() const
{
    return caption_;
}

// Returns -1 for a field that is no visible column, such as Musteri_Key; store() relies on this to
// pass such values through unchanged.
int DetailGrid::columnIndex(const QString& field) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].field == field)
            return i;
    return -1;
}

// Fills two views of each list: choices_ keeps the order for the drop-down, names_ maps key to
// name for display(). Belts, tournaments and the coach and referee grades stay in key order; the
// other lists are sorted by name at the end.
void DetailGrid::readChoices()
{
    choices_.clear();
    names_.clear();
    auto fill = [&](const QString& field, const QString& query, const db::Params& params, const QString& keyCol,
                    const std::function<QString(const QSqlRecord&)>& name) {
        QList<Choice>& list = choices_[field];
        QMap<qint64, QString>& names = names_[field];
        for (const QSqlRecord& r : c_.rows(query, params)) {
            const qint64 k = db::integer(r, keyCol);
            list.append(Choice{k, name(r)});
            names.insert(k, list.last().name);
        }
    };
    // The returned reader keeps its own copy of the column name, because it runs after this lambda
    // has returned.
    auto column = [](const char* col) {
        return [c = QString::fromLatin1(col)](const QSqlRecord& r) { return db::text(r, c); };
    };
    const QString durumKey = QStringLiteral("Durum_Key");
    switch (grid_) {
        case Grid::Belts:
            fill(QStringLiteral("Kusak_Key"),
                 QStringLiteral("SELECT Kusak_Key, Kusak_Adi FROM KUSAK ORDER BY Kusak_Key"), {},
                 QStringLiteral("Kusak_Key"), column("Kusak_Adi"));
            break;
        case Grid::Coach:
        case Grid::Referee:
            // Every grade of the kind, the row with key 1 not left out.
            fill(durumKey,
                 QStringLiteral("SELECT Durum_Key, Durum FROM C_UYEKULLANICI WHERE tip2 = ? ORDER BY Durum_Key"),
                 {grid_ == Grid::Coach ? QStringLiteral("A") : QStringLiteral("H")}, durumKey, column("Durum"));
            break;
        case Grid::Achievements: {
            fill(QStringLiteral("Turnuva_Key"),
                 QStringLiteral("SELECT Turnuva_Key, Adi, Yer FROM C_TURNUVA ORDER BY Turnuva_Key"), {},
                 QStringLiteral("Turnuva_Key"), [](const QSqlRecord& r) {
                     return db::text(r, QStringLiteral("Adi")) + QStringLiteral(" /") +
                            db::text(r, QStringLiteral("Yer"));
                 });
            fill(durumKey, QStringLiteral("SELECT Durum_Key, Durum FROM C_BRANS ORDER BY Durum"), {}, durumKey,
                 column("Durum"));
            // A club is stored by name, so the name serves as key and text alike. No names_ entry
            // is needed, as display() looks up names for Lookup columns alone.
            QList<Choice>& clubs = choices_[QStringLiteral("Kulup")];
            for (const QSqlRecord& r : c_.rows(QStringLiteral("SELECT Durum FROM C_UYELIKSURESI ORDER BY Durum"))) {
                const QString n = db::text(r, QStringLiteral("Durum"));
                clubs.append(Choice{n, n});
            }
            break;
        }
        case Grid::Licences:
            // Key 1 is left out of the licence clubs, so a row holding Klup_Key 1 shows an empty
            // club name, while the key itself stays in the row.
            fill(QStringLiteral("Klup_Key"),
                 QStringLiteral("SELECT Durum_Key, Durum FROM C_UYELIKSURESI WHERE Durum_Key > 1 ORDER BY Durum"), {},
                 durumKey, column("Durum"));
            fill(QStringLiteral("Bolge_Key"),
                 QStringLiteral("SELECT Durum_Key, Durum FROM C_UYELIKTURU ORDER BY Durum"), {}, durumKey,
                 column("Durum"));
            break;
        case Grid::Seminars:
        case Grid::GymCoach:
            break;
    }
    // The lists read in name order come in code-point order; they are small
    // and are put in Turkish order here.
    for (const char* field : {"Durum_Key", "Kulup", "Klup_Key", "Bolge_Key"})
        if (grid_ != Grid::Coach && grid_ != Grid::Referee && choices_.contains(QLatin1String(field)))
            db::sortByName(choices_[QLatin1String(field)], [](const Choice& c) -> const QString& { return c.name; });
}

// Any edit in progress is dropped before the query, since its row index would mean nothing in the
// new list. A grid that is not open ends up empty without touching the database.
void DetailGrid::readRows()
{
    rows_.clear();
    editRow_ = -1;
    editNew_ = false;
    if (!open_)
        return;
    const db::Rows rows =
        c_.rows(QStringLiteral("select * from %1 where Musteri_Key = ?").arg(table_) + order_, {personKey_});
    for (const QSqlRecord& r : rows) {
        QVariantMap m;
        for (int i = 0; i < r.count(); ++i)
            m.insert(r.fieldName(i), r.value(i));
        // Date cells are held as text in memory, the same form setValue() stores; store() turns
        // them back into database values.
        for (const Column& col : columns_)
            if (col.kind == Column::Date)
                m.insert(col.field, db::date(r, col.field));
        rows_.append(m);
    }
}

// Outside club mode just the seminar and gym grids open; key 0, a person not saved yet, opens
// none. After a database error the grid is closed and empty, but personKey_ stays set, so reload()
// can try again.
void DetailGrid::open(qint64 personKey)
{
    personKey_ = personKey;
    const bool regionGrid = grid_ == Grid::Seminars || grid_ == Grid::GymCoach;
    open_ = personKey != 0 && (ctx_.edition.clubMode() || regionGrid);
    try {
        if (open_)
            readChoices();
        readRows();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(databaseErrorText(e.text()));
        open_ = false;
        rows_.clear();
    }
}

void DetailGrid::close()
{
    // The flag lives in the form state and outlasts the grid's rows, so an unfinished new
    // achievement has to lower it here.
    if (editingNewRow() && grid_ == Grid::Achievements)
        s_.newAchievement = false;
    open_ = false;
    personKey_ = 0;
    rows_.clear();
    editRow_ = -1;
    editNew_ = false;
}

// insert(), setValue() and remove() all ask this first. Licence rows can be seen by everyone but
// changed by an administrator alone.
bool DetailGrid::editable() const
{
    return open_ && (grid_ != Grid::Licences || ctx_.session.admin);
}

// open() drops the edit without touching newAchievement, so the flag is lowered beforehand. After
// close() the key is 0 and the grid stays closed.
void DetailGrid::reload()
{
    if (editingNewRow() && grid_ == Grid::Achievements)
        s_.newAchievement = false;
    open(personKey_);
}

// A row out of range gives an invalid value, which makes key() return 0 for it; remove() refuses
// such a row by that 0.
QVariant DetailGrid::value(int row, const QString& field) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    return rows_[row].value(field);
}

// A Lookup cell holds a key and shows its name. A null key, or one missing from the list, shows as
// empty text.
QString DetailGrid::display(int row, int column) const
{
    if (column < 0 || column >= columns_.size())
        return {};
    const Column& col = columns_[column];
    const QVariant v = value(row, col.field);
    if (col.kind == Column::Lookup)
        return v.isNull() ? QString() : names_.value(col.field).value(v.toLongLong());
    return v.isNull() ? QString() : v.toString();
}

qint64 DetailGrid::key(int row) const
{
    return value(row, key_).toLongLong();
}

int DetailGrid::rowOfKey(qint64 k) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (key(i) == k)
            return i;
    return -1;
}

// The text that names the row in the deletion question. Four grids use column 0, so their first
// column in define() must remain the one that identifies the row.
QString DetailGrid::displayValue(int row) const
{
    switch (grid_) {
        case Grid::Belts:
        case Grid::Coach:
        case Grid::Referee:
        case Grid::Achievements:
            return display(row, 0);
        case Grid::Seminars:
            return display(row, columnIndex(QStringLiteral("Seminer")));
        case Grid::GymCoach:
            return display(row, columnIndex(QStringLiteral("Gorev")));
        case Grid::Licences:
            return display(row, columnIndex(QStringLiteral("Klup_Key")));
    }
    return {};
}

// One row at a time can be in edit, so a pending one is stored first; if it is refused, no key is
// taken and -1 comes back. The new row exists in memory until post() writes it.
int DetailGrid::insert()
{
    if (!editable() || !post())
        return -1;
    qint64 k = 0;
    try {
        // Taken now and spent: a row that is then cancelled leaves a gap.
        k = db::takeKey(c_, db::Counter::Detail);
    } catch (const db::DbError& e) {
        ctx_.prompts.error(databaseErrorText(e.text()));
        return -1;
    }
    QVariantMap row;
    // Every column of the table starts as null, then the text and date columns become empty
    // strings, while integers and lookups stay null. The key and the person must be set after
    // these loops, which would otherwise overwrite them with null.
    for (const QString& name : c_.columns(table_))
        row.insert(name, QVariant());
    for (const Column& col : columns_)
        if (col.kind == Column::Text || col.kind == Column::PickList || col.kind == Column::Date)
            row.insert(col.field, QString());
    row.insert(key_, k);
    row.insert(QStringLiteral("Musteri_Key"), personKey_);
    if (grid_ == Grid::Achievements) {
        s_.newAchievement = true;
        if (ctx_.edition.is("052"))
            row.insert(QStringLiteral("Kulup"), s_.field(QStringLiteral("E16")));
    }
    rows_.append(row);
    editRow_ = int(rows_.size()) - 1;
    editNew_ = true;
    original_ = row;
    return editRow_;
}

// A row equal to the row count stands for the blank line below the last row: with 3 rows, row 3
// starts a new one. The value is converted before any row is added or posted, so a refused text
// leaves the grid and its current edit as they were.
bool DetailGrid::setValue(int row, int column, const QVariant& v)
{
    if (!editable() || column < 0 || column >= columns_.size() || row < 0 || row > rows_.size())
        return false;
    const Column& col = columns_[column];
    QVariant stored;
    switch (col.kind) {
        case Column::Text:
        case Column::PickList: {
            // Cut after the change to capitals, so that the limit applies to the text as it is
            // stored.
            QString t = turkishUpper(v.toString());
            if (col.maxLength > 0)
                t.truncate(col.maxLength);
            stored = t;
            break;
        }
        case Column::Date: {
            const QString t = v.toString();
            if (dates::isEmpty(t)) {
                stored = QString();
            } else if (const auto d = dates::parse(t)) {
                stored = dates::format(*d);
            } else {
                ctx_.prompts.error(kWrongDate);
                return false;
            }
            break;
        }
        case Column::Integer: {
            const QString t = v.toString();
            if (t.trimmed().isEmpty()) {
                stored = QVariant();
            } else if (const auto n = numbers::parseInteger(t)) {
                stored = *n;
            } else {
                ctx_.prompts.plain(kIncomplete);
                return false;
            }
            break;
        }
        case Column::Lookup:
            // Key 0 is stored as null, so clearing a lookup leaves no key 0 in the row.
            stored = noKey(v) ? QVariant() : QVariant(v.toLongLong());
            break;
    }

    if (row == rows_.size()) {
        row = insert();
        if (row < 0)
            return false;
    } else if (editRow_ >= 0 && editRow_ != row) {
        // post() rereads the rows in sorted order, so an index may point elsewhere afterwards. If
        // row 0 was given the latest Tarih and row 1 is now clicked, row 0 moves to the end and
        // the clicked one becomes row 0; its key finds it again.
        const qint64 target = key(row);
        if (!post())
            return false;
        row = rowOfKey(target);
        if (row < 0)
            return false;
    }
    // The first change to a stored row keeps a copy for cancel(). After insert() the row is
    // already the edited one, so this is skipped and editNew_ stays true.
    if (editRow_ != row) {
        editRow_ = row;
        editNew_ = false;
        original_ = rows_[row];
    }
    rows_[row].insert(col.field, stored);
    return true;
}

// Checks a row before it is written and tells the person what is wrong. After most refusals the
// row stays in edit to be corrected; a duplicate grade drops the edit altogether.
bool DetailGrid::test(QVariantMap& row)
{
    auto refuse = [&](const QString& text) {
        ctx_.prompts.plain(text);
        return false;
    };
    auto sameGrade = [&]() {
        // The row's own key is excluded, so saving a stored row again does not clash with itself.
        // If Ant_Key 7 holds Durum_Key 3, a new row 9 with Durum_Key 3 counts 1 and is refused,
        // while posting row 7 again counts 0.
        return c_.count(QStringLiteral("SELECT count(*) FROM %1 WHERE Musteri_Key = ? AND %2 <> ? AND Durum_Key = ?")
                            .arg(table_, key_),
                        {personKey_, row.value(key_), row.value(QStringLiteral("Durum_Key"))}) > 0;
    };
    const bool is052 = ctx_.edition.is("052");
    const QString no = row.value(QStringLiteral("KarNo")).toString();
    switch (grid_) {
        case Grid::Belts:
            if (noKey(row.value(QStringLiteral("Kusak_Key"))))
                return refuse(kIncomplete);
            break;
        case Grid::Coach:
        case Grid::Referee: {
            const bool coach = grid_ == Grid::Coach;
            if (noKey(row.value(QStringLiteral("Durum_Key"))))
                return refuse(kIncomplete);
            if ((coach || !ctx_.edition.is("028")) && sameGrade()) {
                ctx_.prompts.plain(coach ? kDuplicateCoach : kDuplicateReferee);
                // cancel() may remove the entry from rows_; this is possible here because
                // postNow() passes a copy of the row, not a reference into the list.
                cancel();
                return false;
            }
            if (is052 && !no.isEmpty() && !visaYearValid(no))
                return refuse(kWrongVisaYear);
            break;
        }
        case Grid::Seminars:
            if (emptyValue(row.value(QStringLiteral("Seminer"))) || emptyValue(row.value(QStringLiteral("Tarih"))))
                return refuse(kIncomplete);
            break;
        case Grid::Achievements: {
            if (noKey(row.value(QStringLiteral("Durum_Key"))) || noKey(row.value(QStringLiteral("Turnuva_Key"))))
                return refuse(kIncomplete);
            const QString points = row.value(QStringLiteral("Odul")).toString();
            // Under 052 Odul holds points: it may be empty, otherwise it must read as a number
            // with a decimal comma. Turnuva_Key 1 is exempt.
            if (is052 && row.value(QStringLiteral("Turnuva_Key")).toLongLong() != kPenaltyEntry &&
                !points.trimmed().isEmpty() && !numbers::parseDecimalComma(points))
                return refuse(kWrongPoints);
            break;
        }
        case Grid::GymCoach:
            // Either the gym or the coach is enough; the row is refused when both are empty.
            if (emptyValue(row.value(QStringLiteral("Gorev"))) && emptyValue(row.value(QStringLiteral("Antrenor"))))
                return refuse(kIncompleteGym);
            break;
        case Grid::Licences:
            if (noKey(row.value(QStringLiteral("Bolge_Key"))) || emptyValue(row.value(QStringLiteral("Lnc_No"))) ||
                emptyValue(row.value(QStringLiteral("L_Tarih"))) || noKey(row.value(QStringLiteral("Klup_Key"))))
                return refuse(kIncomplete);
            break;
    }
    return true;
}

// Overwrites Gorev with the form's E25 and links the partner through Derece1. That stays 0 when
// E58 is empty, when nobody has the number, or when two or more persons share it, so an ambiguous
// number links no one.
void DetailGrid::fillPartner(QVariantMap& row)
{
    // Under 052 the belt field names the partner and the belt place holds the
    // partner's registry number.
    row.insert(QStringLiteral("Gorev"), s_.field(QStringLiteral("E25")));
    row.insert(QStringLiteral("Derece1"), 0);
    const QString registry = s_.field(QStringLiteral("E58"));
    if (registry.isEmpty())
        return;
    const db::Rows found =
        c_.rows(QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI WHERE Vergi_Numarasi = ?"), {registry});
    if (found.size() == 1)
        row.insert(QStringLiteral("Derece1"), db::integer(found.first(), QStringLiteral("Musteri_Key")));
}

// Values whose names are not columns of the table are skipped, so callers may put extra fields
// into the row. On a database error the person is told and the edit state is left alone, so the
// row can be posted again.
bool DetailGrid::store(const QVariantMap& row, bool isNew)
{
    const QStringList tableColumns = c_.columns(table_);
    QVariantMap values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!tableColumns.contains(it.key()))
            continue;
        const int ci = columnIndex(it.key());
        if (ci >= 0 && columns_[ci].kind == Column::Date)
            values.insert(it.key(), db::dateValue(it.value().toString()));
        else
            values.insert(it.key(), it.value());
    }
    try {
        db::Transaction tx(c_);
        if (isNew)
            db::insertRow(c_, table_, values);
        else
            db::updateRow(c_, table_, key_, row.value(key_), values);
        tx.commit();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(databaseErrorText(e.text()));
        return false;
    }
    return true;
}

// True also when nothing is in edit, so callers can use it to settle whatever is pending before
// they go on.
bool DetailGrid::post()
{
    if (editRow_ < 0)
        return true;
    try {
        return postNow();
    } catch (const db::DbError& e) {
        // A failing read before the write: the row stays in edit.
        ctx_.prompts.error(databaseErrorText(e.text()));
        return false;
    }
}

bool DetailGrid::postNow()
{
    // Works on a copy: what fillPartner() adds reaches the database, but rows_ keeps the typed
    // values if the write fails.
    QVariantMap row = rows_[editRow_];
    if (!test(row))
        return false;
    const bool isNew = editNew_;
    if (grid_ == Grid::Achievements && isNew && s_.newAchievement) {
        if (ctx_.edition.is("052") && row.value(QStringLiteral("Turnuva_Key")).toLongLong() != kPenaltyEntry)
            fillPartner(row);
    }
    if (!store(row, isNew))
        return false;
    // Lowered after the write succeeded; a failed one leaves it up, so the next attempt fills in
    // the partner again.
    if (grid_ == Grid::Achievements && isNew)
        s_.newAchievement = false;
    editRow_ = -1;
    editNew_ = false;
    // The row is already stored here, so a failing reread is told to the person but the post still
    // counts as done.
    reread();
    return true;
}

// insert() appends, so a new row is the last one and removing it shifts no other index. A stored
// row gets back the copy taken at its first change.
void DetailGrid::cancel()
{
    if (editRow_ < 0)
        return;
    if (editNew_) {
        rows_.removeAt(editRow_);
        if (grid_ == Grid::Achievements)
            s_.newAchievement = false;
    } else {
        rows_[editRow_] = original_;
    }
    editRow_ = -1;
    editNew_ = false;
}

bool DetailGrid::remove(int row)
{
    if (!editable() || row < 0 || row >= rows_.size() || key(row) == 0)
        return false;
    Question q{displayValue(row) + kDeleteQuestion};
    q.noByDefault = true;  // a deletion is never one Enter away
    if (!ctx_.prompts.confirm(q))
        return false;
    if (row == editRow_ && editNew_) {
        // Never stored: dropping the edit is the deletion.
        cancel();
        return true;
    }
    // The key is read before cancel() alters rows_. An edit pending at this point is discarded,
    // not stored, and the rows are reread after the deletion.
    const qint64 k = key(row);
    if (editRow_ >= 0)
        cancel();
    try {
        db::Transaction tx(c_);
        c_.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table_, key_), {k});
        tx.commit();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(databaseErrorText(e.text()));
        return false;
    }
    reread();
    return true;
}

// A click on the belts marks the form as changed once it is loaded; before that, and in the other
// grids, it does nothing.
void DetailGrid::cellClicked()
{
    if (grid_ == Grid::Belts && s_.loaded)
        s_.changed = true;
}

// The fields are refreshed after the rows were read: if the read fails, the form keeps its earlier
// values.
void DetailGrid::reread()
{
    try {
        readRows();
        refresh();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(databaseErrorText(e.text()));
    }
}

// Copies what the form shows from the rows, relying on their sort order: the last seminar, the
// last gym and coach. With no rows left the fields are emptied, so a deletion shows as well.
void DetailGrid::refresh()
{
    const int last = int(rows_.size()) - 1;
    switch (grid_) {
        case Grid::Seminars: {
            const QString d = last >= 0 ? value(last, QStringLiteral("Tarih")).toString() : QString();
            s_.set(QStringLiteral("M8"), d.isEmpty() ? dates::kEmptyMask : d);
            break;
        }
        case Grid::Achievements:
            s_.set(QStringLiteral("E73"), QString());
            // Searches from the end and stops at the first match. With Turnuva_Key values 1, 5, 1,
            // 8 the third row supplies E73; without a match the field stays empty as set above.
            for (int i = last; i >= 0; --i) {
                if (value(i, QStringLiteral("Turnuva_Key")).toLongLong() == kPenaltyEntry) {
                    s_.set(QStringLiteral("E73"), value(i, QStringLiteral("Gorev")).toString());
                    break;
                }
            }
            break;
        case Grid::GymCoach:
            s_.set(QStringLiteral("E49"), last >= 0 ? value(last, QStringLiteral("Gorev")).toString() : QString());
            s_.set(QStringLiteral("E48"), last >= 0 ? value(last, QStringLiteral("Antrenor")).toString() : QString());
            break;
        case Grid::Licences:
            licenceFromRows(ctx_.edition, c_, s_);
            break;
        case Grid::Belts:
        case Grid::Coach:
        case Grid::Referee:
            // The three career grids feed no form field here, so the view is not told of a change.
            return;
    }
    view_.fieldsChanged();
}

// Does nothing, silently, in region mode and under 052; an unsaved person is told to save first.
// Otherwise it runs the ordinary belt reaction with styleAdding raised around the call, so the
// flag must be lowered again before later belt changes.
void addStyle(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    if (ctx.edition.regionMode || ctx.edition.is("052"))
        return;
    if (s.personKey == 0) {
        ctx.prompts.plain(kStyleNeedsSave);
        return;
    }
    s.styleAdding = true;
    reactions::beltChanged(ctx, c, s, view);
    s.styleAdding = false;
}

}  // namespace zep::person::details

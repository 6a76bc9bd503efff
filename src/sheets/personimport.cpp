/*
 * Carries a sheet of persons into the registry by sending each row through the load, checks and
 * save of the person record. setSheet and setTarget settle the mapping; preview runs the rows on a
 * temporary copy of the database and fills rows_; commit runs the chosen ones again on the
 * registry itself, in one transaction. Both use runAll and runRow with a Pass, which holds the
 * captured prompts, the connection and the numbers already taken. During commit each result is
 * compared with the previewed one, and a difference rolls the run back and renews the preview.
 */
#include "sheets/personimport.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/text.h"
#include "data/db.h"
#include "person/checks.h"
#include "person/companion.h"
#include "person/fieldinfo.h"
#include "person/history.h"
#include "person/personform.h"
#include "person/save.h"
#include "sheets/values.h"

#include <QHash>
#include <QTemporaryDir>

namespace zep::sheets {

namespace {

using person::FieldKind;
using person::PickEntry;

// What the person record would have shown while the row went through it.
// Every question is answered "Evet", so that the row goes on as far as the
// form would let it, and the preview shows the question among the row's
// notes; the dialogs are never reached (picks here start no dialog flow).
class CapturePrompts final : public Prompts {
public:
    // One dialog that would have appeared; question marks those answered with yes on the user's
    // behalf.
    struct Shown {
        QString text;
        bool question = false;
    };
    QList<Shown> shown;

    void message(MessageKind, const QString& text) override { shown.append({oneLine(text), false}); }
    bool confirm(const Question& q) override
    {
        shown.append({oneLine(q.text), true});
        return true;
    }
    QString openFileName(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    bool openWithSystem(const QString&) override { return false; }
    GradeAnswer gradeEntry(const GradeRequest&) override { return {}; }
    LicenceAnswer licenceEntry(const LicenceRequest&) override { return {}; }
    std::optional<QString> titleEntry(TitleDialog) override { return QString(); }

    static QString oneLine(QString text)
    {
        // The CR LF pair goes first, so that it becomes one blank and not two.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
        return text;
    }
};

QString origin(const QString& fileName)
{
    return QStringLiteral("Excel'den Aktar: ") + fileName;
}

// Compares the changes in order, column with before and after. The separator U+001F keeps "ab" +
// "c" apart from "a" + "bc". The registry number can be left out because in club mode the save
// gives it, and it may differ between preview and commit.
bool sameChanges(const QList<ShownChange>& a, const QList<ShownChange>& b, bool ignoreRegistry)
{
    auto kept = [ignoreRegistry](const QList<ShownChange>& list) {
        QStringList out;
        for (const ShownChange& c : list)
            if (!(ignoreRegistry && c.column == QLatin1String("Vergi_Numarasi")))
                out << c.column + u'\x1f' + c.before + u'\x1f' + c.after;
        return out;
    };
    return kept(a) == kept(b);
}

}  // namespace

// The state of one run over the rows. Its context is the caller's with the prompts exchanged, and
// prompts is declared before ctx because ctx refers to it. Each preview and each commit makes its
// own Pass, as pick lists and taken numbers from an earlier run would no longer fit.
struct PersonImport::Pass {
    explicit Pass(Context& base)
        : ctx{prompts, base.clock, base.edition, base.session, base.volumes, base.userSettings, base.installSettings}
    {}

    CapturePrompts prompts;
    Context ctx;
    // Not owned; it must be set before runAll, since runRow dereferences it.
    db::Connection* db = nullptr;  // the registry, or the preview's copy of it
    person::ChangeSource source;
    // When set, runRow records what it wrote and runAll compares with rows_; otherwise runAll
    // fills rows_.
    bool committing = false;

    // The pick lists, read once a pass.
    QHash<QString, QList<PickEntry>> lists;
    // The identity and registry numbers of the rows already gone in, by the
    // sheet row that took them: a second row with one of them is refused, not
    // read as an update of the person the first one just made.
    QHash<QString, int> identities;
    QHash<QString, int> registries;

    // What companionFollows needs for a person once the transaction is through; noted is the
    // answer notePendingMember gave inside it.
    struct Written {
        qint64 key = 0;
        QMap<QString, QString> fields;
        bool noted = false;
    };
    QList<Written> written;
};

PersonImport::PersonImport(Context& ctx, db::Connection& c) : ctx_(ctx), c_(c) {}

// Old plans go, as they belong to the rows of the previous sheet, and the mapping starts from what
// the new headers name.
void PersonImport::setSheet(Sheet sheet, const QString& fileName)
{
    sheet_ = std::move(sheet);
    fileName_ = fileName;
    rows_.clear();
    mapping_ = matchHeaders(headers(), ctx_.edition);
}

// The first row, padded to the widest one, so that mapping_ has an entry for each column. Two
// header cells in a sheet of four columns give two empty headers, which can still be mapped by
// hand.
QStringList PersonImport::headers() const
{
    QStringList out;
    if (!sheet_.rows.isEmpty())
        out = sheet_.rows.first().cells;
    while (out.size() < sheet_.columns)
        out.append(QString());
    return out;
}

QString PersonImport::samples(int column, int count) const
{
    QStringList out;
    // Starts after the header row and passes over empty cells until count values are found.
    for (int i = 1; i < sheet_.rows.size() && out.size() < count; ++i) {
        const QStringList& cells = sheet_.rows[i].cells;
        if (column < cells.size() && !cells[column].isEmpty())
            out.append(cells[column]);
    }
    return out.join(QStringLiteral(", "));
}

QList<Target> PersonImport::targets() const
{
    return sheets::targets(ctx_.edition);
}

void PersonImport::setTarget(int column, const QString& target)
{
    if (column < 0 || column >= mapping_.size())
        return;
    mapping_[column] = target;
    // The plans were made with the old mapping; dropping them leaves commit nothing to write until
    // preview has run again.
    rows_.clear();
}

QString PersonImport::mappingProblem() const
{
    return sheets::mappingProblem(mapping_, ctx_.edition);
}

// A refused or unchanged row stays unchosen whatever is asked, so commit gets only rows that add
// or update.
void PersonImport::setChosen(int index, bool on)
{
    if (index < 0 || index >= rows_.size())
        return;
    RowPlan& r = rows_[index];
    r.chosen = on && (r.action == RowAction::Add || r.action == RowAction::Update);
}

int PersonImport::chosenCount() const
{
    int n = 0;
    for (const RowPlan& r : rows_)
        n += r.chosen ? 1 : 0;
    return n;
}

int PersonImport::count(RowAction action) const
{
    int n = 0;
    for (const RowPlan& r : rows_)
        n += r.action == action ? 1 : 0;
    return n;
}

// Takes one row through the whole path: find the person, load the record, fill the fields, check,
// save, and describe the outcome. A refusal returns before writePerson is reached. Database errors
// are not caught here; they end the run in preview or commit.
RowPlan PersonImport::runRow(Pass& pass, const Row& row)
{
    const Edition& edition = ctx_.edition;
    db::Connection& c = *pass.db;
    RowPlan plan;
    plan.sheetRow = row.number;
    // Fills in the shared plan and returns it, so the name, number and notes set before the
    // refusal stay visible.
    auto refused = [&plan](const QString& reason) {
        plan.action = RowAction::Refused;
        plan.reason = CapturePrompts::oneLine(reason);
        return plan;
    };

    QMap<QString, QString> values;
    // A row may be shorter than the mapping, since readCsv drops empty cells at its end; the
    // missing ones count as empty.
    for (int col = 0; col < mapping_.size(); ++col)
        if (!mapping_[col].isEmpty())
            values.insert(mapping_[col], col < row.cells.size() ? row.cells[col] : QString());
    // Split at the last blank: "Ali Can Demir" gives Adi "Ali Can" and Soyadi "Demir", while a
    // single word becomes Adi with an empty surname. The combined key is taken out because
    // Ad_Soyad is put together again from the two parts below.
    if (values.contains(kFullName)) {
        const QString full = values.take(kFullName);
        const qsizetype blank = full.lastIndexOf(u' ');
        values.insert(QStringLiteral("Adi"), blank < 0 ? full : full.left(blank));
        values.insert(QStringLiteral("Soyadi"), blank < 0 ? QString() : full.mid(blank + 1));
    }
    // Named as the sheet names the person, also when the row is refused.
    plan.name =
        turkishUpper((values.value(QStringLiteral("Adi")) + u' ' + values.value(QStringLiteral("Soyadi"))).trimmed());
    plan.registryNumber = registryField(values.value(QStringLiteral("Vergi_Numarasi")));

    // Who the row is: the person of its identity number, else of its
    // registry number.
    const QString identity = values.value(QStringLiteral("E42")).trimmed();
    const QString registry = registryField(values.value(QStringLiteral("Vergi_Numarasi")));
    // Only rows that went in as added or updated have entered their numbers here, so a number from
    // a refused row can still be used by a later one.
    if (!identity.isEmpty() && pass.identities.contains(identity))
        return refused(QStringLiteral("Bu T.C. Kimlik No dosyanın %1. satırında da var ...!")
                           .arg(pass.identities.value(identity)));
    if (!registry.isEmpty() && pass.registries.contains(registry))
        return refused(
            QStringLiteral("Bu Sicil No dosyanın %1. satırında da var ...!").arg(pass.registries.value(registry)));
    QString ambiguous;
    // An empty value finds nobody instead of everyone without a number. Several matches are noted
    // in ambiguous, which is tested after both lookups. The column name is put into the SQL text
    // because a name cannot be bound; the value is bound.
    auto findBy = [&](const char* column, const QString& value, const char* what) -> std::optional<QSqlRecord> {
        if (value.isEmpty())
            return std::nullopt;
        const db::Rows found =
            c.rows(QStringLiteral("select Musteri_Key, E42, Ad_Soyad from C_MUSTERI where %1 = ? order by Musteri_Key")
                       .arg(QLatin1String(column)),
                   {value});
        if (found.size() > 1)
            ambiguous = QStringLiteral("Bu %1 ile birden çok kişi kayıtlı; hangisinin güncelleneceği belli değil ...!")
                            .arg(QString::fromUtf8(what));
        return found.isEmpty() ? std::nullopt : std::optional<QSqlRecord>(found.first());
    };
    const auto byIdentity = findBy("E42", identity, "T.C. Kimlik No");
    const auto byRegistry = findBy("Vergi_Numarasi", registry, "Sicil No");
    if (!ambiguous.isEmpty())
        return refused(ambiguous);
    qint64 key = 0;
    // Each number finds someone, but not the same person, so neither can be taken for the row.
    if (byIdentity && byRegistry &&
        db::integer(*byIdentity, QStringLiteral("Musteri_Key")) !=
            db::integer(*byRegistry, QStringLiteral("Musteri_Key")))
        return refused(QStringLiteral("T.C. Kimlik No ile Sicil No ayrı kişilerde kayıtlı (%1 / %2) ...!")
                           .arg(db::text(*byIdentity, QStringLiteral("Ad_Soyad")),
                                db::text(*byRegistry, QStringLiteral("Ad_Soyad"))));
    if (byIdentity) {
        key = db::integer(*byIdentity, QStringLiteral("Musteri_Key"));
    } else if (byRegistry) {
        // Here the row's identity number, if it has one, is not registered. If the person found by
        // registry number already holds an identity number, the row speaks of someone else and is
        // refused; if either side has none, the row updates that person. When neither number finds
        // anyone, key stays 0 and the row is a new person.
        const QString stored = db::text(*byRegistry, QStringLiteral("E42")).trimmed();
        if (!identity.isEmpty() && !stored.isEmpty())
            return refused(QStringLiteral("Bu Sicil No başka bir T.C. Kimlik No ile kayıtlı (%1, %2) ...!")
                               .arg(db::text(*byRegistry, QStringLiteral("Ad_Soyad")), stored));
        key = db::integer(*byRegistry, QStringLiteral("Musteri_Key"));
    }

    // The person as the form loads it.
    person::FormView none;
    person::PersonForm form(pass.ctx, c, none);
    // The prompts are shared by the whole pass, so they are emptied first; after load, any message
    // left there belongs to this row and refuses it.
    pass.prompts.shown.clear();
    form.setPersonKey(key);
    form.load();
    if (!pass.prompts.shown.isEmpty())
        return refused(pass.prompts.shown.last().text);
    person::FormState s = form.state();
    auto list = [&](const QString& column) -> const QList<PickEntry>& {
        // Several columns pick from one list; mapping them to one name lets the pass read that
        // list once.
        QString which = column;
        if (column == QLatin1String("E75"))
            which = QStringLiteral("E25");
        else if (column == QLatin1String("Klup_Yetkilisi"))
            which = QStringLiteral("E43");
        else if (column == QLatin1String("E54") || column == QLatin1String("E55"))
            which = QStringLiteral("E53");
        // The returned reference holds only until the next insert into pass.lists. The Pick case
        // below is done with its entry before another column asks for a list. A column without a
        // branch here gets an empty list.
        auto it = pass.lists.find(which);
        if (it == pass.lists.end()) {
            QList<PickEntry> entries;
            if (which == QLatin1String("Vergi_Dairesi"))
                entries = form.regions();
            else if (which == QLatin1String("E16"))
                entries = form.clubs();
            else if (which == QLatin1String("E25"))
                entries = form.belts();
            else if (which == QLatin1String("Stil"))
                entries = form.styles();
            else if (which == QLatin1String("E53"))
                entries = form.branches();
            else if (which == QLatin1String("E50"))
                entries = form.kinds(QStringLiteral("S"));
            else if (which == QLatin1String("E43"))
                entries = form.kinds(QStringLiteral("D"));
            else if (which == QLatin1String("E52"))
                entries = form.kinds(QStringLiteral("A"));
            else if (which == QLatin1String("E51"))
                entries = form.kinds(QStringLiteral("H"));
            it = pass.lists.insert(which, entries);
        }
        return *it;
    };

    // The cells into the fields, as typing or picking there would put them.
    // An empty cell leaves a found person's field as it is.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString& column = it.key();
        const QString text = it.value();
        const person::FieldInfo* f = person::fieldInfo(column);
        // For a found person empty cells stop here, so the empty cases further down concern new
        // persons only.
        if (!f || (key != 0 && text.isEmpty()))
            continue;
        const QString caption = f->captionIn(edition);
        switch (f->kind) {
            case FieldKind::Text: {
                // In club mode the registry number is the save's to give; the
                // sheet's only finds the person.
                if (column == QLatin1String("Vergi_Numarasi") && edition.clubMode())
                    break;
                // The length is measured after the conversions, on the text that goes into the
                // field, and a value that is too long refuses the row instead of being cut.
                QString value = column == QLatin1String("Vergi_Numarasi") ? registryField(text)
                                : column == QLatin1String("E38")          ? weightField(text)
                                                                          : text;
                value = turkishUpper(value);
                const int limit = person::entryLimit(column);
                if (value.size() > limit)
                    return refused(QStringLiteral("\"%1\" en çok %2 karakter olabilir ...!").arg(caption).arg(limit));
                s.set(column, value);
                break;
            }
            case FieldKind::Date:
                // A new person's empty date becomes the empty mask, not an empty text.
                s.set(column, text.isEmpty() ? dates::kEmptyMask : dateField(text));
                break;
            case FieldKind::Pick: {
                if (text.isEmpty()) {
                    s.set(column, QString());
                    break;
                }
                const PickEntry* e = matchEntry(list(column), text);
                if (!e)
                    return refused(
                        QStringLiteral("\"%1\" listesinde \"%2\" yok ...!").arg(caption, turkishUpper(text)));
                // The list's own spelling goes in, not the sheet's. For E25, E52 and E51 the state
                // also holds the picked entry's key, which must follow the name.
                s.set(column, e->name);
                if (column == QLatin1String("E25"))
                    s.pickedBeltKey = e->key;
                else if (column == QLatin1String("E52"))
                    s.pickedCoachKey = e->key;
                else if (column == QLatin1String("E51"))
                    s.pickedRefereeKey = e->key;
                break;
            }
            case FieldKind::Choice: {
                // An empty cell keeps what load put there for a new person; the tick and count
                // cases do the same.
                if (text.isEmpty())
                    break;
                const bool sex = column == QLatin1String("E15");
                const QString value = sex ? sexField(text) : maritalField(text);
                if (value.isEmpty())
                    return refused(QStringLiteral("\"%1\" %2 olmalıdır ...!")
                                       .arg(caption, sex ? QStringLiteral("BAYAN ya da ERKEK")
                                                         : QStringLiteral("BEKAR ya da EVLİ")));
                s.set(column, value);
                break;
            }
            case FieldKind::Tick: {
                if (text.isEmpty())
                    break;
                // No value means the text was not understood, which differs from a clear no. Tip
                // sets notActive, and any other tick column sets individual.
                const auto on = tickValue(text);
                if (!on)
                    return refused(QStringLiteral("\"%1\" için EVET ya da HAYIR yazınız ...!").arg(caption));
                (column == QLatin1String("Tip") ? s.notActive : s.individual) = *on;
                break;
            }
            case FieldKind::Count: {
                if (text.isEmpty())
                    break;
                const auto n = competeCount(text);
                if (!n)
                    return refused(QStringLiteral("\"%1\" YARIŞMAYACAK, 1, 2 ya da 3 olmalıdır ...!").arg(caption));
                s.competeCount = *n;
                break;
            }
        }
    }
    // Built from the state and not from the cells: when the sheet changes only the first name, the
    // loaded surname is still joined to it. Without a surname there is no blank at the end.
    const QString surname = s.field(QStringLiteral("Soyadi"));
    s.set(QStringLiteral("Ad_Soyad"),
          s.field(QStringLiteral("Adi")) + (surname.isEmpty() ? QString() : u' ' + surname));
    s.loaded = true;
    s.changed = true;

    // The form's checks, then its save, in a savepoint of their own: a row
    // that changes nothing leaves nothing behind.
    pass.prompts.shown.clear();
    // On refusal the last message shown is taken as the reason and removed from the list, so the
    // notes hold only those before it.
    if (!person::checkPerson(pass.ctx, c, s, none)) {
        const QString reason =
            pass.prompts.shown.isEmpty() ? QStringLiteral("Kayıt yapılamaz ...!") : pass.prompts.shown.takeLast().text;
        for (const CapturePrompts::Shown& m : pass.prompts.shown)
            plan.notes.append(m.text);
        return refused(reason);
    }
    // A question was answered with yes to get this far; the prefix lets the user see in the
    // preview what they would have been asked.
    for (const CapturePrompts::Shown& m : pass.prompts.shown)
        plan.notes.append(m.question ? QStringLiteral("Dikkat: ") + m.text : m.text);

    db::Transaction step(c);
    const QList<person::FieldChange> changes = person::writePerson(pass.ctx, c, s, pass.source);
    // Returning here leaves the savepoint uncommitted, so whatever writePerson did for a row
    // without changes is undone. A new person goes on even when no change is listed.
    if (key != 0 && changes.isEmpty()) {
        plan.action = RowAction::Unchanged;
        plan.personKey = key;
        plan.name = s.field(QStringLiteral("Ad_Soyad"));
        plan.registryNumber = s.field(QStringLiteral("Vergi_Numarasi"));
        return plan;
    }
    if (pass.committing) {
        // s.personKey is used because key is still 0 for a new person.
        const bool noted = person::notePendingMember(pass.ctx, c, s.personKey, s.fields);
        pass.written.append(Pass::Written{s.personKey, s.fields, noted});
    }
    step.commit();

    plan.action = key ? RowAction::Update : RowAction::Add;
    // Stays 0 for a new person: the key given in the preview's copy need not be the one given at
    // commit, and runAll compares this field between the two.
    plan.personKey = key;
    plan.name = s.field(QStringLiteral("Ad_Soyad"));
    plan.registryNumber = s.field(QStringLiteral("Vergi_Numarasi"));
    for (const person::FieldChange& c : changes) {
        if (c.column == QLatin1String("Client_Key"))
            continue;  // follows the club's name, which is shown
        plan.changes.append(ShownChange{c.column, person::fieldCaption(c.column, edition),
                                        person::history::shown(c.column, c.before),
                                        person::history::shown(c.column, c.after)});
    }
    // Entered last, so that a row refused or unchanged above does not block a later one with the
    // same number.
    if (!identity.isEmpty())
        pass.identities.insert(identity, row.number);
    if (!registry.isEmpty())
        pass.registries.insert(registry, row.number);
    return plan;
}

// Returns kDone, kStopped or, while committing, the index of the first row whose result differs
// from its preview. The two constants must therefore lie outside the range of row indexes.
int PersonImport::runAll(Pass& pass, const QList<int>& indexes, const std::function<bool(int, int)>& progress)
{
    const int total = int(indexes.size());
    for (int i = 0; i < total; ++i) {
        // Progress is reported every 25 rows and may stop the run: 60 rows give calls at 0, 25 and
        // 50, then a last one with 60 whose answer is not used.
        if (progress && i % 25 == 0 && !progress(i, total))
            return kStopped;
        const int index = indexes[i];
        // Row 0 of the sheet is the header, so plan i belongs to sheet row i + 1.
        RowPlan plan = runRow(pass, sheet_.rows[index + 1]);
        if (pass.committing) {
            const RowPlan& shown = rows_[index];
            const bool autoNumber = ctx_.edition.clubMode() && shown.action == RowAction::Add;
            // The user agreed to what the preview showed. If action, person or changes now differ,
            // the run ends at once; the row is already written inside the transaction, and commit
            // leaves that uncommitted.
            if (plan.action != shown.action || plan.personKey != shown.personKey ||
                !sameChanges(plan.changes, shown.changes, autoNumber))
                return index;
            // In club mode the number given now may not be the previewed one, so the list takes
            // over the real one.
            rows_[index].registryNumber = plan.registryNumber;
            continue;
        }
        // Rows that would write something start chosen; setChosen can take them out.
        plan.chosen = plan.action == RowAction::Add || plan.action == RowAction::Update;
        rows_.append(plan);
    }
    if (progress)
        progress(total, total);
    return kDone;
}

// Fills rows_ with one plan for each data row, or leaves it empty and returns false on a mapping
// problem, a read-only database, a stop or a database error.
bool PersonImport::preview(const std::function<bool(int done, int total)>& progress)
{
    rows_.clear();
    if (const QString problem = mappingProblem(); !problem.isEmpty()) {
        ctx_.prompts.warning(problem);
        return false;
    }
    if (c_.readOnly()) {
        ctx_.prompts.error(QStringLiteral("Veritabanı salt okunur açık; kişiler aktarılamaz ...!"));
        return false;
    }
    Pass pass(ctx_);
    pass.source.origin = origin(fileName_);
    QList<int> all;
    // Written as i + 1 so that a sheet with only a header, or none, gives an empty list.
    for (int i = 0; i + 1 < sheet_.rows.size(); ++i)
        all.append(i);
    // The rows go into a copy of the registry taken now, in a private folder
    // removed afterwards: the preview writes nothing of the registry and
    // keeps no lock on it while it runs, however long the sheet.
    QTemporaryDir folder;
    try {
        if (!folder.isValid())
            throw db::DbError(QStringLiteral("Geçici klasör açılamadı: ") + folder.errorString());
        const QString copy = folder.filePath(QStringLiteral("onizleme.mdb"));
        c_.copyTo(copy);
        auto previewDb = db::Connection::open(copy, db::OpenMode::ReadWrite);
        pass.db = previewDb.get();
        // One transaction around all rows lets later rows see earlier ones, as at commit, and it
        // is not committed. It ends before previewDb closes, and folder, declared outside the try,
        // is removed only after that.
        db::Transaction tx(*previewDb);
        if (runAll(pass, all, progress) != kDone) {
            rows_.clear();
            return false;
        }
    } catch (const db::DbError& e) {
        rows_.clear();
        ctx_.prompts.error(QStringLiteral("Önizleme yapılamadı ...!\r") + e.text());
        return false;
    }
    return true;
}

// Writes the chosen rows, all or none. It returns true only after the transaction was committed; a
// declined question, a stop, an error or a changed registry gives false.
bool PersonImport::commit(const std::function<bool(int done, int total)>& progress)
{
    QList<int> chosen;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].chosen)
            chosen.append(i);
    if (chosen.isEmpty()) {
        ctx_.prompts.plain(QStringLiteral("Aktarılacak satır seçilmedi ...!"));
        return false;
    }
    int adds = 0;
    for (int i : chosen)
        adds += rows_[i].action == RowAction::Add ? 1 : 0;
    const int updates = int(chosen.size()) - adds;
    if (!ctx_.prompts.ask(
            QStringLiteral("%1 yeni kişi eklenecek, %2 kişinin bilgileri değiştirilecektir. Eminmisiniz ...?")
                .arg(adds)
                .arg(updates)))
        return false;

    Pass pass(ctx_);
    pass.committing = true;
    pass.db = &c_;
    qint64 run = 0;
    int result = kDone;
    try {
        db::Transaction tx(c_);
        // The next run number, read inside the transaction that also writes the rows carrying it.
        // A highest number of 7 gives 8, and an empty history gives 1.
        run = c_.scalar(QStringLiteral("SELECT COALESCE(MAX(Aktarim_Key), 0) + 1 FROM C_DEGISIKLIK")).toLongLong();
        pass.source.origin = origin(fileName_);
        pass.source.importRun = run;
        result = runAll(pass, chosen, progress);
        // With any other result the transaction goes out of scope uncommitted, which undoes the
        // rows written so far.
        if (result == kDone)
            tx.commit();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(QStringLiteral("Kişiler aktarılamadı; hiçbir kayıt yazılmadı ...!\r") + e.text());
        return false;
    }
    // The user stopped the run, so no message follows and the choices stay for another try.
    if (result == kStopped)
        return false;
    if (result != kDone) {
        // Rolled back. The preview is made again, keeping the choices.
        const int index = result;
        // Kept by sheet row number, because preview replaces the plans; sheetRow below is read
        // before that call for the same reason.
        QList<int> unchosen;
        for (int i = 0; i < rows_.size(); ++i)
            if (!rows_[i].chosen)
                unchosen.append(rows_[i].sheetRow);
        const int sheetRow = rows_[index].sheetRow;
        preview();
        // Choices are only taken away here: a row the new preview refuses is already unchosen and
        // must not be ticked again.
        for (RowPlan& r : rows_)
            if (unchosen.contains(r.sheetRow))
                r.chosen = false;
        ctx_.prompts.warning(QStringLiteral("Önizlemeden sonra kayıtlar değişti (dosyanın %1. satırı); hiçbir kayıt "
                                            "yazılmadı. Önizleme yenilendi, lütfen tekrar inceleyip onaylayınız ...!")
                                 .arg(sheetRow));
        return false;
    }
    // Runs after the commit and with the window's own context, so its prompts reach the user
    // instead of being captured.
    for (const Pass::Written& w : pass.written)
        person::companionFollows(ctx_, c_, w.key, w.fields, w.noted);
    lastRun_ = run;
    // With nothing chosen, a second commit stops at its first test and the same rows do not go in
    // twice.
    for (RowPlan& r : rows_)
        r.chosen = false;
    ctx_.prompts.plain(QStringLiteral("%1 kişi eklendi, %2 kişinin bilgileri güncellendi ...!").arg(adds).arg(updates));
    return true;
}

}  // namespace zep::sheets

/*
 * Turns a person save into history rows, reads them back as changes, and takes the latest change
 * back. The list from differences() goes to record(), which writes one C_DEGISIKLIK row per field
 * under a shared Islem_Key, and of() groups the rows by that key again. undoLastChange() reads
 * that list, checks and asks without a transaction, then reads and checks again inside one before
 * it writes the old values and a mirrored change. Comparisons take null and empty text as one
 * value, and the recording and undoing halves must agree on that.
 */
#include "person/history.h"

#include "core/context.h"
#include "core/dates.h"
#include "data/db.h"
#include "data/rows.h"
#include "person/companion.h"
#include "person/fieldinfo.h"
#include "person/formstate.h"
#include "person/personform.h"

namespace zep::person {

namespace history {

namespace {

// Used both to write Zaman and to parse it in of(). If the format changes, rows already stored
// keep the old form and their times no longer parse.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool isEmptyValue(const QVariant& v)
{
    return v.isNull() || v.toString().isEmpty();
}

// The value as text, as the table stores it; null stays null.
QVariant storedText(const QVariant& v)
{
    return v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.toString());
}

bool leftOut(const QString& column, const Edition& edition)
{
    if (column == QLatin1String("Musteri_Key") || column == QLatin1String("M1") || column == QLatin1String("User"))
        return true;
    return edition.regionMode && column == QLatin1String("Klup_Yetkilisi");
}

}  // namespace

// Walks the written map alone, so a stored column that the save does not write is not reported.
// The map is ordered by key, which puts the changes in column name order.
QList<FieldChange> differences(const std::optional<QSqlRecord>& stored, const QVariantMap& written,
                               const Edition& edition)
{
    QList<FieldChange> out;
    for (auto it = written.begin(); it != written.end(); ++it) {
        if (leftOut(it.key(), edition))
            continue;
        const QVariant before = stored ? stored->value(it.key()) : QVariant();
        const QVariant& after = it.value();
        if (isEmptyValue(before) && isEmptyValue(after))
            continue;
        // Compared as text, whatever the types of the variants: the number 5 and the text "5" are
        // the same, while "05" and "5" are a change.
        if (!isEmptyValue(before) && !isEmptyValue(after) && before.toString() == after.toString())
            continue;
        out.append(FieldChange{it.key(), storedText(before), storedText(after)});
    }
    return out;
}

// The rows of one save share one key and one time, both taken before the loop, which is how of()
// can join them into one change again. In an empty table COALESCE turns the missing maximum into
// 0, so the first key there is 1.
qint64 record(Context& ctx, db::Connection& c, qint64 personKey, const QString& kind, const QList<FieldChange>& fields,
              const ChangeSource& source)
{
    if (fields.isEmpty() || !c.hasTable(kTable))
        return 0;
    // Taken under the save's write lock on a file, from a sequence on the
    // server (whose desks write at the same time), so two desks never share a
    // number.
    const qint64 id =
        c.onServer()
            ? c.scalar(QStringLiteral("SELECT nextval('c_degisiklik_islem')")).toLongLong()
            : c.scalar(QStringLiteral("SELECT COALESCE(MAX(Islem_Key), 0) + 1 FROM C_DEGISIKLIK")).toLongLong();
    const QString at = ctx.clock.now().toString(kTimeFormat);
    const QVariant none = db::null();
    for (const FieldChange& f : fields)
        c.exec(QStringLiteral("INSERT INTO C_DEGISIKLIK (Islem_Key, Musteri_Key, Zaman, Kullanici, Islem, Kaynak, "
                              "Aktarim_Key, Geri_Alinan, Alan, Eski, Yeni) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {id, personKey, at, ctx.session.userName, kind, source.origin.isEmpty() ? none : QVariant(source.origin),
                source.importRun ? QVariant(source.importRun) : none, source.undoes ? QVariant(source.undoes) : none,
                f.column, storedText(f.before), storedText(f.after)});
    return id;
}

QList<Change> of(db::Connection& c, qint64 personKey)
{
    QList<Change> out;
    if (!c.hasTable(kTable))
        return out;
    const db::Rows rows = c.rows(
        QStringLiteral("SELECT Islem_Key, Zaman, Kullanici, Islem, Kaynak, Aktarim_Key, Geri_Alinan, Alan, Eski, Yeni "
                       "FROM C_DEGISIKLIK WHERE Musteri_Key = ? ORDER BY Islem_Key DESC, Degisiklik_Key"),
        {personKey});
    for (const QSqlRecord& r : rows) {
        const qint64 id = db::integer(r, QStringLiteral("Islem_Key"));
        // The sort keeps the rows of one change next to each other, so a new change starts when
        // the key differs from the last one added. Rows with keys 12, 12, 9 give two changes, of
        // two fields and of one. Sorting by another column first could split a change into pieces.
        if (out.isEmpty() || out.last().id != id) {
            Change ch;
            ch.id = id;
            ch.personKey = personKey;
            ch.at = QDateTime::fromString(db::text(r, QStringLiteral("Zaman")), kTimeFormat);
            ch.user = db::text(r, QStringLiteral("Kullanici"));
            ch.kind = db::text(r, QStringLiteral("Islem"));
            ch.origin = db::text(r, QStringLiteral("Kaynak"));
            ch.importRun = db::integer(r, QStringLiteral("Aktarim_Key"));
            ch.undoes = db::integer(r, QStringLiteral("Geri_Alinan"));
            out.append(ch);
        }
        // Eski and Yeni stay as the variants read, not passed through db::text, so that a NULL is
        // still a null when the undo writes it back.
        out.last().fields.append(FieldChange{db::text(r, QStringLiteral("Alan")), r.value(QStringLiteral("Eski")),
                                             r.value(QStringLiteral("Yeni"))});
    }
    return out;
}

QString shown(const QString& column, const QVariant& value)
{
    // Comes first so that an empty value stays blank; further down an empty Tip or Kullanici would
    // convert to 0 and get the text for zero.
    if (isEmptyValue(value))
        return {};
    const QString v = value.toString();
    if (column.size() == 2 && column.at(0) == u'M' && column.at(1).isDigit())
        return dates::fromStored(value);
    if (column == QLatin1String("Tip"))
        return v.toInt() == 0 ? QStringLiteral("Faal Değil") : QStringLiteral("Faal");
    if (column == QLatin1String("Ferdi"))
        return QStringLiteral("Ferdi Sporcu");
    if (column == QLatin1String("Kullanici"))
        return v.toInt() == 0 ? QStringLiteral("YARIŞMAYACAK") : v;
    return v;
}

}  // namespace history

namespace {

const QString kNothing = QStringLiteral("Bu kişinin geri alınacak bir değişikliği yok ...!");
const QString kFirstSave = QStringLiteral(
    "Kişinin ilk kaydı geri alınamaz. Kaydı silmek için kişi listesinde \"Kayıt Sil\"i "
    "kullanınız ...!");
const QString kChangedSince = QStringLiteral(
    "\"%1\" alanı bu değişiklikten sonra başka bir yoldan değişmiş (şimdi: %2). Değişiklik geri "
    "alınamaz ...!");
const QString kTaken =
    QStringLiteral("Geri gelecek %1 (%2) şimdi başka bir kişide (%3). Değişiklik geri alınamaz ...!");
const QString kMissing = QStringLiteral("Kişi kaydı bulunamadı ...!");
const QString kMovedOn =
    QStringLiteral("Kişinin kaydı bu arada başka bir yerden değiştirildi. Geçmişi tekrar açıp bakınız ...!");
const QString kReadOnly = QStringLiteral("Veritabanı salt okunur açık; değişiklik geri alınamaz ...!");
const QString kFailed = QStringLiteral("Değişiklik geri alınamadı ...!\r");
const QString kUndoneText = QStringLiteral("Değişiklik Geri Alındı ...!");

// Two empty values are equal, an empty and a filled one differ, and the rest is compared as text.
// This is the rule differences() records by; a stricter one would refuse an undo just because a
// NULL now reads as empty text.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool ea = a.isNull() || a.toString().isEmpty();
    const bool eb = b.isNull() || b.toString().isEmpty();
    return ea == eb && (ea || a.toString() == b.toString());
}

// Why the change cannot be taken back now; empty when it can.
QString refusal(Context& ctx, db::Connection& c, qint64 key, const Change& last)
{
    if (last.kind == history::kNewPerson)
        return kFirstSave;
    const auto current = c.first(QStringLiteral("SELECT * FROM C_MUSTERI WHERE Musteri_Key = ?"), {key});
    if (!current)
        return kMissing;
    // Each field must still hold what the change wrote. If the change took a field from 5 to 7 and
    // the row now says 8, writing 5 back would lose the 8, so the refusal names the field and
    // shows the 8.
    for (const FieldChange& f : last.fields) {
        const QVariant now = current->value(f.column);
        if (!sameValue(now, f.after))
            return kChangedSince.arg(fieldCaption(f.column, ctx.edition), history::shown(f.column, now));
    }
    // The numbers the region's checks keep unique among persons.
    if (ctx.edition.regionMode) {
        struct Unique {
            const char* column;
            const char* what;
        };
        for (const Unique& u : {Unique{"Vergi_Numarasi", "sicil numarası"}, Unique{"E42", "T.C. kimlik numarası"},
                                Unique{"E26", "lisans numarası"}}) {
            for (const FieldChange& f : last.fields) {
                if (f.column != QLatin1String(u.column) || f.before.isNull() || f.before.toString().trimmed().isEmpty())
                    continue;
                const auto holder = c.first(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE %1 = ? AND "
                                                           "Musteri_Key <> ? ORDER BY Musteri_Key")
                                                .arg(QLatin1String(u.column)),
                                            {f.before.toString(), key});
                if (holder)
                    return kTaken.arg(QString::fromUtf8(u.what), f.before.toString(),
                                      db::text(*holder, QStringLiteral("Ad_Soyad")));
            }
        }
    }
    return {};
}

QString question(Context& ctx, const Change& last)
{
    QStringList names;
    for (const FieldChange& f : last.fields)
        names.append(fieldCaption(f.column, ctx.edition));
    if (names.size() > 6)
        names = names.mid(0, 6) << QStringLiteral("...");
    return QStringLiteral("%1 tarihinde %2 tarafından yapılan değişiklik (%3) geri alınacaktır. Eminmisiniz ...?")
        .arg(last.at.toString(QStringLiteral("dd.MM.yyyy HH:mm")), last.user, names.join(QStringLiteral(", ")));
}

// The person's fields as the form would load them, for the companion.
QMap<QString, QString> formFieldsOf(Context& ctx, db::Connection& c, qint64 key)
{
    // The key is set before load(), because with key 0 the form would take the path of a new
    // person. The undo calls this inside its transaction on the same connection, so the form reads
    // the row as just restored.
    FormView none;
    PersonForm form(ctx, c, none);
    form.setPersonKey(key);
    form.load();
    return form.state().fields;
}

}  // namespace

// The newest change may itself be an undo, and refusal() does not turn that kind down: a second
// call in a row takes the first undo back and restores the later values. False covers a refusal, a
// cancelled question and a database error alike.
bool undoLastChange(Context& ctx, db::Connection& c, qint64 personKey)
{
    if (c.readOnly()) {
        ctx.prompts.error(kReadOnly);
        return false;
    }
    std::optional<Change> last;
    try {
        const QList<Change> changes = history::of(c, personKey);
        if (!changes.isEmpty())
            last = changes.first();
        if (!last) {
            ctx.prompts.plain(kNothing);
            return false;
        }
        if (const QString why = refusal(ctx, c, personKey, *last); !why.isEmpty()) {
            ctx.prompts.warning(why);
            return false;
        }
    } catch (const db::DbError& e) {
        ctx.prompts.error(kFailed + e.text());
        return false;
    }
    // Asked before the transaction opens, so no write lock is held while the box waits for an
    // answer.
    if (!ctx.prompts.confirm(Question{question(ctx, *last)}))
        return false;

    bool noted = false;
    QMap<QString, QString> fields;
    try {
        db::Transaction tx(c);
        // Read again under the write lock: another desk may have saved the
        // person while the question was open.
        const QList<Change> now = history::of(c, personKey);
        if (now.isEmpty() || now.first().id != last->id) {
            ctx.prompts.warning(kMovedOn);
            return false;
        }
        // The matching id alone is not enough: a path that writes the row without a history entry
        // leaves the id as it was but changes the field values, which refusal() compares.
        if (const QString why = refusal(ctx, c, personKey, *last); !why.isEmpty()) {
            ctx.prompts.warning(why);
            return false;
        }
        QVariantMap values;
        QList<FieldChange> back;
        for (const FieldChange& f : last->fields) {
            values.insert(f.column, f.before);
            back.append(FieldChange{f.column, f.after, f.before});
        }
        const QString today = dates::format(ctx.clock.today());
        // differences() leaves M1 and User out, so the change holds no old values for them; the
        // undo stamps them with today and the current user.
        values.insert(QStringLiteral("M1"), db::dateValue(today));
        values.insert(QStringLiteral("User"), ctx.session.userName + QStringLiteral(", ") + today);
        db::updateRow(c, QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key"), personKey, values);
        ChangeSource source;
        source.undoes = last->id;
        history::record(ctx, c, personKey, history::kUndone, back, source);
        // Has to follow updateRow, otherwise the companion would get the values that were just
        // taken back.
        fields = formFieldsOf(ctx, c, personKey);
        // Noted before the commit, so the note is stored together with the restored row and is
        // still there if the program stops before the companion is updated.
        noted = notePendingMember(ctx, c, personKey, fields);
        tx.commit();
    } catch (const db::DbError& e) {
        ctx.prompts.error(kFailed + e.text());
        return false;
    }
    // The companion is a file of its own: it follows once the club's rows are
    // in, and a note that cannot be cleared now is replayed at the next opening.
    if (AktarmaVio(ctx, personKey, fields) && noted) {
        try {
            clearPending(c, personKey);
        } catch (const db::DbError&) {
        }
    }
    ctx.prompts.plain(kUndoneText);
    return true;
}

}  // namespace zep::person

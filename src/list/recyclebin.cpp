#include "list/recyclebin.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "data/binnumbers.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/rowjson.h"
#include "data/rows.h"
#include "data/schema.h"
#include "person/companion.h"
#include "person/photomoves.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlField>
#include <algorithm>
#include <optional>

namespace zep::list {

namespace {

const QString kBin = QStringLiteral("C_SILINEN");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A photo kept in the bin: as large as a photo can sensibly be. A larger file
// is deleted as before, without a copy.
constexpr qint64 kMaxPhoto = 32 * 1024 * 1024;

const QString kRestoreQuestionTail = QStringLiteral(" Kaydı Geri Alınacaktır. Eminmisiniz ...?");
const QString kRestored = QStringLiteral("Kayıt Geri Alındı ...!");
const QString kKeyTaken =
    QStringLiteral("Kişinin kayıt anahtarı (%1) şimdi başka bir kişide (%2); kayıt geri alınamaz ...!");
const QString kNumberTaken =
    QStringLiteral("Kişinin sicil numarası (%1) şimdi başka bir kişide (%2); kayıt geri alınamaz ...!");
const QString kIdentityTaken =
    QStringLiteral("Kişinin T.C. Kimlik Numarası (%1) şimdi başka bir kişide (%2); kayıt geri alınamaz ...!");
const QString kLicenceTaken =
    QStringLiteral("Kişinin lisans numarası (%1) şimdi başka bir kişide (%2); kayıt geri alınamaz ...!");
const QString kRestoreFailed = QStringLiteral("Kayıt geri alınamadı ...!\r");
const QString kNotInBin = QStringLiteral("Bu kayıt silinen kayıtlar arasında artık yok ...!");
const QString kReadOnly = QStringLiteral("Veritabanı salt okunur açık; kayıt geri alınamaz ...!");
const QString kUnreadable = QStringLiteral("Silinen kaydın bilgileri okunamıyor.");

// The row's values under the table's own column names; names the table does
// not have are dropped.
QVariantMap valuesFor(db::Connection& c, const QString& table, const QJsonObject& row)
{
    // Names are matched without regard to case but stored under the table's own spelling, so a row
    // saved with a differently written column name still finds its column.
    const QStringList have = c.columns(table);
    QVariantMap out;
    for (auto it = row.begin(); it != row.end(); ++it)
        for (const QString& col : have)
            if (col.compare(it.key(), Qt::CaseInsensitive) == 0)
                out.insert(col, db::valueFromJson(it.value()));
    return out;
}

// A restore refused by its checks inside its transaction.
struct Refused {};

}  // namespace

// keep() and restore() both walk this list, so a table added here is saved and brought back alike.
// Names are put straight into SQL text, so they must stay fixed identifiers.
const QStringList& RecycleBin::detailTables()
{
    // The licence rows (F_LNC) are not deleted with the person, so they stay
    // where they are and need no copy.
    static const QStringList t = {QStringLiteral("F_SEM"),   QStringLiteral("F_DER"), QStringLiteral("F_GOR"),
                                  QStringLiteral("F_KUSAK"), QStringLiteral("F_ANT"), QStringLiteral("F_HAKEM")};
    return t;
}

void RecycleBin::keep(qint64 key, const QString& photoHost)
{
    if (!c_.hasTable(kBin))
        return;
    const auto person = c_.first(QStringLiteral("SELECT * FROM C_MUSTERI WHERE Musteri_Key = ?"), {key});
    if (!person)
        return;
    QJsonObject rows;
    rows.insert(QStringLiteral("C_MUSTERI"), QJsonArray{db::rowToJson(*person)});
    for (const QString& table : detailTables()) {
        QJsonArray list;
        for (const QSqlRecord& r : c_.rows(QStringLiteral("SELECT * FROM %1 WHERE Musteri_Key = ?").arg(table), {key}))
            list.append(db::rowToJson(r));
        rows.insert(table, list);
    }
    QVariant photo = QVariant(QMetaType(QMetaType::QByteArray));
    // A bring-back cut off after its commit holds the photo and the member in
    // its notes until they are carried out; the notes are what the bin keeps
    // then (the deletion's own notes replace them).
    const std::optional<QByteArray> notedPhoto = person::notedPhotoPut(c_, key);
    if (notedPhoto) {
        if (notedPhoto->size() <= kMaxPhoto)
            photo = *notedPhoto;
    } else if (!photoHost.isEmpty()) {
        const QFileInfo info(photoHost);
        if (info.isFile() && info.size() <= kMaxPhoto) {
            QFile f(photoHost);
            if (f.open(QIODevice::ReadOnly))
                photo = f.read(kMaxPhoto);
        }
    }
    QVariant member = db::null();
    QVariant memberPhoto = QVariant(QMetaType(QMetaType::QByteArray));
    std::optional<person::MemberCopy> m = person::notedRestore(c_, key);
    if (!m)
        m = person::memberToRemove(ctx_, key);
    if (m) {
        member = m->row;
        if (!m->photo.isEmpty())
            memberPhoto = m->photo;
    }
    const qint64 binKey =
        c_.scalar(QStringLiteral("INSERT INTO C_SILINEN (Musteri_Key, Ad_Soyad, Vergi_Numarasi, Silinme, "
                                 "Kullanici, Satirlar, Foto, Uye, UyeFoto) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                 "?, ?) RETURNING Silinen_Key"),
                  {key, person->value(QStringLiteral("Ad_Soyad")), person->value(QStringLiteral("Vergi_Numarasi")),
                   ctx_.clock.now().toString(kTimeFormat), ctx_.session.userName,
                   QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)), photo, member, memberPhoto})
            .toLongLong();
    // Its numbers stay its own while it is in the bin.
    db::keepBinNumbers(c_, binKey, key, db::text(*person, QStringLiteral("Vergi_Numarasi")),
                       db::text(*person, QStringLiteral("E42")), db::text(*person, QStringLiteral("E26")));
    // The photo file goes after the commit; the note finishes it after a stop.
    if (!photoHost.isEmpty())
        person::notePhotoRemoval(c_, key);
}

void RecycleBin::afterDeletion(qint64 key, const QString& photoHost)
{
    if (!photoHost.isEmpty())
        files::remove(photoHost);
    try {
        person::finishPhotoMove(ctx_, c_, key);
    } catch (const db::DbError& e) {
        qWarning("recycle bin: the photo of %lld stays noted: %s", key, qPrintable(e.text()));
    }
}

QList<DeletedPerson> RecycleBin::list()
{
    QList<DeletedPerson> out;
    if (!c_.hasTable(kBin))
        return out;
    // Photos and JSON are left out of the query, so listing does not load them. Deletions within
    // the same second are ordered by Silinen_Key, the higher one first.
    for (const QSqlRecord& r :
         c_.rows(QStringLiteral("SELECT Silinen_Key, Musteri_Key, Ad_Soyad, Vergi_Numarasi, Silinme, Kullanici "
                                "FROM C_SILINEN ORDER BY Silinme DESC, Silinen_Key DESC"))) {
        DeletedPerson p;
        p.id = db::integer(r, QStringLiteral("Silinen_Key"));
        p.key = db::integer(r, QStringLiteral("Musteri_Key"));
        p.name = db::text(r, QStringLiteral("Ad_Soyad"));
        p.registryNumber = db::text(r, QStringLiteral("Vergi_Numarasi"));
        p.deletedAt = QDateTime::fromString(db::text(r, QStringLiteral("Silinme")), kTimeFormat);
        p.user = db::text(r, QStringLiteral("Kullanici"));
        out.append(p);
    }
    return out;
}

int RecycleBin::purge()
{
    if (c_.readOnly() || !c_.hasTable(kBin))
        return 0;
    // By calendar day: everything deleted before the first day still kept.
    const QString firstKept = ctx_.clock.today().addDays(-kKeepDays).toString(QStringLiteral("yyyy-MM-dd"));
    db::Transaction tx(c_);
    const int removed = c_.exec(QStringLiteral("DELETE FROM C_SILINEN WHERE Silinme < ?"), {firstKept});
    db::dropOrphanBinNumbers(c_);
    tx.commit();
    return removed;
}

bool RecycleBin::restore(qint64 id)
{
    if (c_.readOnly()) {
        ctx_.prompts.error(kReadOnly);
        return false;
    }
    std::optional<QSqlRecord> bin;
    try {
        bin = c_.first(QStringLiteral("SELECT * FROM C_SILINEN WHERE Silinen_Key = ?"), {id});
    } catch (const db::DbError& e) {
        ctx_.prompts.error(kRestoreFailed + e.text());
        return false;
    }
    if (!bin) {
        ctx_.prompts.plain(kNotInBin);
        return false;
    }
    const qint64 key = db::integer(*bin, QStringLiteral("Musteri_Key"));
    const QString name = db::text(*bin, QStringLiteral("Ad_Soyad"));
    if (!ctx_.prompts.confirm(Question{name.left(35) + kRestoreQuestionTail}))
        return false;

    const QJsonObject rows = QJsonDocument::fromJson(db::text(*bin, QStringLiteral("Satirlar")).toUtf8()).object();
    const QJsonArray personRows = rows.value(QStringLiteral("C_MUSTERI")).toArray();
    if (personRows.size() != 1 || !personRows.at(0).isObject()) {
        ctx_.prompts.error(kRestoreFailed + kUnreadable);
        return false;
    }
    const QJsonObject person = personRows.at(0).toObject();
    auto columnText = [&](const char* column) {
        return db::valueFromJson(person.value(QLatin1String(column))).toString();
    };
    const QString number = columnText("Vergi_Numarasi");
    const QString identity = columnText("E42");
    const QString licence = columnText("E26");
    const QByteArray photo = bin->value(QStringLiteral("Foto")).toByteArray();

    std::optional<person::MemberCopy> member;
    if (!bin->value(QStringLiteral("Uye")).isNull()) {
        member = person::MemberCopy{db::text(*bin, QStringLiteral("Uye")),
                                    bin->value(QStringLiteral("UyeFoto")).toByteArray()};
    }
    // The checks and the writes in one transaction, so another desk cannot
    // take the key or a number between them; what refuses is told once the
    // transaction has ended, so that no message holds the file's lock.
    QString refusal;
    bool noted = false;
    try {
        db::Transaction tx(c_);
        if (c_.count(QStringLiteral("SELECT count(*) FROM C_SILINEN WHERE Silinen_Key = ?"), {id}) == 0) {
            refusal = kNotInBin;
        } else if (const auto holder =
                       c_.first(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE Musteri_Key = ?"), {key})) {
            refusal = kKeyTaken.arg(key).arg(db::text(*holder, QStringLiteral("Ad_Soyad")));
        } else if (const auto n = db::registryHolder(c_, db::PersonNumber::Registry, number)) {
            refusal = kNumberTaken.arg(number, *n);
        } else if (const auto i = db::registryHolder(c_, db::PersonNumber::Identity, identity)) {
            refusal = kIdentityTaken.arg(identity, *i);
        } else if (const auto l = db::registryHolder(c_, db::PersonNumber::Licence, licence)) {
            refusal = kLicenceTaken.arg(licence, *l);
        }
        if (!refusal.isEmpty())
            throw Refused{};

        QVariantMap values = valuesFor(c_, QStringLiteral("C_MUSTERI"), person);
        values.insert(QStringLiteral("Musteri_Key"), key);
        db::insertRow(c_, QStringLiteral("C_MUSTERI"), values);
        qint64 highestDetail = 0;
        for (const QString& table : detailTables()) {
            const db::TableDef* def = db::schema::clubTable(table);
            const QString keyColumn = QLatin1String(def->primaryKey);
            for (const QJsonValue& r : rows.value(table).toArray()) {
                QVariantMap values = valuesFor(c_, table, r.toObject());
                values.insert(QStringLiteral("Musteri_Key"), key);
                // A detail key given to another row meanwhile (by an import
                // that brought its own keys): this row takes a new one.
                if (c_.count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, keyColumn),
                             {values.value(keyColumn)}) > 0)
                    values.insert(keyColumn, db::takeKey(c_, db::Counter::Detail));
                highestDetail = std::max(highestDetail, values.value(keyColumn).toLongLong());
                db::insertRow(c_, table, values);
            }
        }
        // The counters end above every key and number in use, the person's
        // own included (a bin row can come from a file whose counters were
        // behind).
        if (db::counterValue(c_, db::Counter::Person) < key)
            db::setCounter(c_, db::Counter::Person, key);
        if (db::counterValue(c_, db::Counter::Detail) < highestDetail)
            db::setCounter(c_, db::Counter::Detail, highestDetail);
        const QString trimmed = number.trimmed();
        if (!trimmed.isEmpty() && !trimmed.contains(QRegularExpression(QStringLiteral("[^0-9]")))) {
            const QString last = c_.scalar(QStringLiteral("SELECT SonSicil FROM C_SAYI")).toString();
            const auto counter = numbers::parseInteger(last);
            if ((counter || last.trimmed().isEmpty()) && counter.value_or(0) < trimmed.toLongLong())
                c_.exec(QStringLiteral("UPDATE C_SAYI SET SonSicil = ?"),
                        {numbers::zeroPadded(trimmed.toLongLong(), 7)});
        }
        c_.exec(QStringLiteral("DELETE FROM C_SILINEN WHERE Silinen_Key = ?"), {id});
        db::dropBinNumbers(c_, id);
        // The photo goes in place after the commit; the note finishes that
        // at the next opening when the program stops in between.
        if (!photo.isEmpty())
            person::notePhotoPut(c_, key, photo);
        if (member)
            noted = person::notePendingRestore(ctx_, c_, key, *member);
        tx.commit();
    } catch (const Refused&) {
        ctx_.prompts.warning(refusal);
        return false;
    } catch (const db::DbError& e) {
        ctx_.prompts.error(kRestoreFailed + e.text());
        return false;
    }
    if (afterCommit)
        afterCommit(key);
    if (!photo.isEmpty()) {
        try {
            if (!person::finishPhotoMove(ctx_, c_, key))
                qWarning("recycle bin: the photo of %lld could not be put in place; the next opening tries again", key);
        } catch (const db::DbError& e) {
            qWarning("recycle bin: the photo of %lld stays noted: %s", key, qPrintable(e.text()));
        }
    }
    if (member) {
        try {
            // A note that cannot be cleared now is carried out again at the
            // next opening, which finds the member back and does nothing.
            if (person::restoreMember(ctx_, key, *member) && noted)
                person::clearPending(c_, key);
        } catch (const db::DbError&) {
        }
    }
    ctx_.prompts.plain(kRestored);
    return true;
}

}  // namespace zep::list

#include "person/companion.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/db.h"
#include "data/filecheck.h"
#include "data/rowjson.h"
#include "data/rows.h"
#include "data/schema.h"
#include "data/trust.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlField>
#include <QtDebug>
#include <algorithm>
#include <memory>
#include <optional>

namespace zep::person {

namespace {

// The companion's logical path: fixed in region mode, else the "vio" data
// source's path, upper-cased as the data folder rule expects it.
QString companionPath(const Context& ctx)
{
    if (ctx.edition.regionMode)
        return asciiUpper(fixed::kCompanionDatabase);
    return asciiUpper(ctx.userSettings.odbcDbq(QStringLiteral("vio")));
}

// The companion's password stays an installation setting. The files are
// SQLite databases, which carry no file password, so it is read (a
// companion installation keeps it) but nothing is opened with it.
QString companionPassword(const Context& ctx)
{
    return ctx.installSettings.value(QStringLiteral("vio/password"));
}

// The companion's file on this machine; empty when there is none.
QString companionFile(const Context& ctx)
{
    // An empty result is the sign for "no companion here": openCompanion() then gives null, and
    // the functions that note a person's pending change write nothing and return false.
    const QString logical = companionPath(ctx);
    if (logical.isEmpty())
        return {};
    const QString host = ctx.host(logical);
    if (host.isEmpty() || !files::exists(host))
        return {};
    return host;
}

// The companion is a file another program writes too: the program writes to
// it only inside a write transaction of its own, on the state that lock
// keeps, once that state has passed the checks of a file from outside (whole,
// and nothing in its schema that would change what the program's writes do,
// such as a trigger). A state that passed and has not changed since is known
// by the note of its check (data/trust.h), and the program's own commit
// carries that note on, so the file is not read through before every member
// row. Throws DbError with the reason when it does not pass.
class CompanionWrite {
public:
    explicit CompanionWrite(const QString& host)
        : c_(db::Connection::open(host, db::OpenMode::ReadWrite)), tx_(*c_), carried_(db::beforeOwnCommit(*c_))
    {
        if (!carried_.passed) {
            const db::FileCheck check = db::checkCompanionFile(host);
            if (!check)
                throw db::DbError(check.message);
            carried_ = db::beforeOwnCommit(*c_);
        }
    }
    db::Connection& c() { return *c_; }
    void commit()
    {
        tx_.commit();
        db::carryOver(*c_, carried_);
    }

private:
    std::unique_ptr<db::Connection> c_;
    db::Transaction tx_;
    db::Carried carried_;
};

// A companion to read from, checked as above (a read needs no lock kept).
std::unique_ptr<db::Connection> openCompanionToRead(const Context& ctx)
{
    const QString host = companionFile(ctx);
    if (host.isEmpty())
        return nullptr;
    (void)companionPassword(ctx);
    const db::FileCheck check = db::checkCompanionFile(host);
    if (!check)
        throw db::DbError(check.message);
    return db::Connection::open(host, db::OpenMode::ReadOnly);
}

// The companion carries every table and column the program uses (one list,
// kept with the schema); a file without them is not a prepared companion.
bool prepared(db::Connection& c)
{
    // Names are compared in upper case because SQLite does not distinguish the case of column
    // names. Further tables or columns in the file do no harm; a single missing one makes the
    // whole file unprepared.
    for (const db::TableDef& t : db::schema::companionTables()) {
        const QString name = QLatin1String(t.name);
        if (!c.hasTable(name))
            return false;
        QStringList have = c.columns(name);
        for (QString& h : have)
            h = h.toUpper();
        for (const QString& col : t.columnNames())
            if (!have.contains(col.toUpper()))
                return false;
    }
    return true;
}

// "street district" of an address pair; empty when both parts are empty.
QString addressPart(const QString& street, const QString& district)
{
    // Two empty parts still leave the joining blank, and that lone blank is turned into an empty
    // text so that writeMember() can test the address with isEmpty().
    const QString joined = street + u' ' + district;
    return joined == QStringLiteral(" ") ? QString() : joined;
}

// The first filled column decides, in the order E51, E52, E50. A person with both E51 and E50 is
// therefore written as HAKEM. With none of the three filled, the text of E43 itself is used.
QString roleText(const QMap<QString, QString>& f)
{
    if (!f.value(QStringLiteral("E51")).isEmpty())
        return QStringLiteral("HAKEM");
    if (!f.value(QStringLiteral("E52")).isEmpty())
        return QStringLiteral("ANTRENÖR");
    if (!f.value(QStringLiteral("E50")).isEmpty())
        return QStringLiteral("SPORCU");
    return f.value(QStringLiteral("E43"));
}

void reportFailure(Context& ctx, const db::DbError& e)
{
    ctx.prompts.warning(QStringLiteral("Üyelik veritabanı güncellenemedi ...!\r") + e.text());
}

// The member row's stamp: the user, the date, hours and minutes.
QString userStamp(const Context& ctx)
{
    // The clock is read once, so the date and the time belong together even around midnight.
    const QDateTime now = ctx.clock.now();
    return ctx.session.userName + QStringLiteral(", ") + dates::format(now.date()) + QStringLiteral(", ") +
           now.time().toString(QStringLiteral("HH:mm")).left(5);
}

// These are the values of the Islem column. A note may be replayed by a later run of the program,
// so changing a text would orphan notes already stored; a value that is not one of the other three
// is replayed as a write.
const QString kWrite = QStringLiteral("AKTAR");
const QString kRemove = QStringLiteral("SIL");
const QString kResync = QStringLiteral("ESITLE");
const QString kRestore = QStringLiteral("GERIAL");

// The photo lies in the companion's data folder and is named by the member's key, not the
// person's: member 57 has F57.jpg.
QString memberPhoto(const Context& ctx, qint64 member)
{
    return ctx.host(joinLogical(dataFolder(companionPath(ctx)), QStringLiteral("F%1.jpg").arg(member)));
}

// A member's photo kept in the bin: as large as a photo can sensibly be.
constexpr qint64 kMaxMemberPhoto = 32 * 1024 * 1024;

// Throws DbError when the companion cannot be written.
void writeMember(Context& ctx, qint64 personKey, const QMap<QString, QString>& fields, const QString& user);
void putBackMember(Context& ctx, qint64 personKey, const MemberCopy& member);
void removeMember(Context& ctx, qint64 personKey);
void resyncMembers(Context& ctx, db::Connection& club);

}  // namespace

// True means that no error occurred, not that a row was written: without a companion, or with one
// that is not prepared, writeMember() returns quietly and the result is still true.
bool AktarmaVio(Context& ctx, qint64 personKey, const QMap<QString, QString>& fields)
{
    try {
        writeMember(ctx, personKey, fields, userStamp(ctx));
        return true;
    } catch (const db::DbError& e) {
        reportFailure(ctx, e);
        return false;
    }
}

// As with writing, true covers the cases in which there was no member to remove or it had to stay.
bool ViodanSil(Context& ctx, qint64 personKey)
{
    try {
        removeMember(ctx, personKey);
        return true;
    } catch (const db::DbError& e) {
        reportFailure(ctx, e);
        return false;
    }
}

std::optional<MemberCopy> memberToRemove(const Context& ctx, qint64 personKey)
{
    try {
        std::unique_ptr<db::Connection> c = openCompanionToRead(ctx);
        if (!c || !prepared(*c))
            return std::nullopt;
        // The same member, under the same conditions, as removeMember takes.
        const db::Rows members =
            c->rows(QStringLiteral("select * from C_MUSTERI where Sokak = ?"), {QString::number(personKey)});
        if (members.size() != 1)
            return std::nullopt;
        const qint64 member = db::integer(members.first(), QStringLiteral("Musteri_Key"));
        if (member <= 0 || c->count(QStringLiteral("select count(*) from C_SATIS where Musteri_Key = ?"), {member}) > 0)
            return std::nullopt;
        MemberCopy out;
        out.row = QString::fromUtf8(QJsonDocument(db::rowToJson(members.first())).toJson(QJsonDocument::Compact));
        const QString photo = memberPhoto(ctx, member);
        if (!photo.isEmpty() && QFileInfo(photo).isFile() && QFileInfo(photo).size() <= kMaxMemberPhoto) {
            QFile f(photo);
            if (f.open(QIODevice::ReadOnly))
                out.photo = f.read(kMaxMemberPhoto);
        }
        return out;
    } catch (const db::DbError&) {
        // The deletion goes on; the bin keeps the person without its member.
        return std::nullopt;
    }
}

bool notePendingRestore(const Context& ctx, db::Connection& club, qint64 personKey, const MemberCopy& member)
{
    if (companionFile(ctx).isEmpty())
        return false;
    const QJsonObject o{{QStringLiteral("row"), QJsonDocument::fromJson(member.row.toUtf8()).object()},
                        {QStringLiteral("photo"), QString::fromLatin1(member.photo.toBase64())}};
    club.exec(QStringLiteral("INSERT INTO C_VIO_BEKLEYEN (Musteri_Key, Islem, Alanlar, Kullanici) "
                             "VALUES (?, ?, ?, NULL) ON CONFLICT (Musteri_Key) DO UPDATE SET Islem = excluded.Islem, "
                             "Alanlar = excluded.Alanlar, Kullanici = excluded.Kullanici"),
              {personKey, kRestore, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))});
    return true;
}

namespace {

MemberCopy restoreNoted(const QString& text)
{
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    MemberCopy m;
    m.row = QString::fromUtf8(QJsonDocument(o.value(QStringLiteral("row")).toObject()).toJson(QJsonDocument::Compact));
    m.photo = QByteArray::fromBase64(o.value(QStringLiteral("photo")).toString().toLatin1());
    return m;
}

}  // namespace

std::optional<MemberCopy> notedRestore(db::Connection& club, qint64 personKey)
{
    if (!club.hasTable(QStringLiteral("C_VIO_BEKLEYEN")))
        return std::nullopt;
    const auto note =
        club.first(QStringLiteral("SELECT Alanlar FROM C_VIO_BEKLEYEN WHERE Musteri_Key = ? AND Islem = ?"),
                   {personKey, kRestore});
    if (!note)
        return std::nullopt;
    return restoreNoted(db::text(*note, QStringLiteral("Alanlar")));
}

bool restoreMember(Context& ctx, qint64 personKey, const MemberCopy& member)
{
    try {
        putBackMember(ctx, personKey, member);
        return true;
    } catch (const db::DbError& e) {
        reportFailure(ctx, e);
        return false;
    }
}

bool notePendingMember(Context& ctx, db::Connection& club, qint64 personKey, const QMap<QString, QString>& fields)
{
    if (companionFile(ctx).isEmpty())
        return false;
    QJsonObject o;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        o.insert(it.key(), it.value());
    club.exec(QStringLiteral("INSERT INTO C_VIO_BEKLEYEN (Musteri_Key, Islem, Alanlar, Kullanici) "
                             "VALUES (?, ?, ?, ?) ON CONFLICT (Musteri_Key) DO UPDATE SET Islem = excluded.Islem, "
                             "Alanlar = excluded.Alanlar, Kullanici = excluded.Kullanici"),
              {personKey, kWrite, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)), userStamp(ctx)});
    return true;
}

bool notePendingRemoval(const Context& ctx, db::Connection& club, qint64 personKey)
{
    if (companionFile(ctx).isEmpty())
        return false;
    club.exec(
        QStringLiteral("INSERT INTO C_VIO_BEKLEYEN (Musteri_Key, Islem, Alanlar, Kullanici) "
                       "VALUES (?, ?, NULL, NULL) ON CONFLICT (Musteri_Key) DO UPDATE SET Islem = excluded.Islem, "
                       "Alanlar = excluded.Alanlar, Kullanici = excluded.Kullanici"),
        {personKey, kRemove});
    return true;
}

void noteResync(db::Connection& club)
{
    club.exec(
        QStringLiteral("INSERT INTO C_VIO_BEKLEYEN (Musteri_Key, Islem, Alanlar, Kullanici) "
                       "VALUES (0, ?, NULL, NULL) ON CONFLICT (Musteri_Key) DO UPDATE SET Islem = excluded.Islem, "
                       "Alanlar = excluded.Alanlar, Kullanici = excluded.Kullanici"),
        {kResync});
}

// Deletes the note whatever its operation is, so it should follow only after the companion has
// taken the change.
void clearPending(db::Connection& club, qint64 personKey)
{
    club.exec(QStringLiteral("DELETE FROM C_VIO_BEKLEYEN WHERE Musteri_Key = ?"), {personKey});
}

int replayPendingCompanion(Context& ctx, db::Connection& club)
{
    const db::Rows notes = club.rows(
        QStringLiteral("SELECT Musteri_Key, Islem, Alanlar, Kullanici FROM C_VIO_BEKLEYEN ORDER BY Musteri_Key"));
    int left = 0;
    for (const QSqlRecord& read : notes) {
        const qint64 key = db::integer(read, QStringLiteral("Musteri_Key"));
        try {
            // On a server another desk may carry out or replace the note
            // meanwhile (a person brought back from the bin while this
            // opening read the note of its deletion): the note is read again
            // under its row's lock, carried out only as it stands then, and
            // cleared in the same transaction, so that a newer note waits for
            // this one and none is carried out stale.
            std::optional<db::Transaction> held;
            std::optional<QSqlRecord> current;
            if (club.onServer()) {
                held.emplace(club);
                current = club.first(QStringLiteral("SELECT Musteri_Key, Islem, Alanlar, Kullanici FROM "
                                                    "C_VIO_BEKLEYEN WHERE Musteri_Key = ? FOR UPDATE"),
                                     {key});
                if (!current)
                    continue;
            }
            const QSqlRecord& n = current ? *current : read;
            if (db::text(n, QStringLiteral("Islem")) == kResync) {
                resyncMembers(ctx, club);
            } else if (db::text(n, QStringLiteral("Islem")) == kRemove) {
                removeMember(ctx, key);
            } else if (db::text(n, QStringLiteral("Islem")) == kRestore) {
                putBackMember(ctx, key, restoreNoted(db::text(n, QStringLiteral("Alanlar"))));
            } else {
                QMap<QString, QString> fields;
                const QJsonObject o = QJsonDocument::fromJson(db::text(n, QStringLiteral("Alanlar")).toUtf8()).object();
                for (auto it = o.begin(); it != o.end(); ++it)
                    fields.insert(it.key(), it.value().toString());
                writeMember(ctx, key, fields, db::text(n, QStringLiteral("Kullanici")));
            }
            clearPending(club, key);
            if (held)
                held->commit();
        } catch (const db::DbError& e) {
            // Tried again at the next opening.
            qWarning() << "companion: pending write of" << key << "failed:" << e.text();
            ++left;
        }
    }
    return left;
}

namespace {

void writeMember(Context& ctx, qint64 personKey, const QMap<QString, QString>& fields, const QString& user)
{
    QMap<QString, QString> f = fields;
    for (auto it = f.begin(); it != f.end(); ++it)
        if (it.value().isNull())
            it.value() = QString::fromLatin1("");
    const QString host = companionFile(ctx);
    if (host.isEmpty())
        return;
    (void)companionPassword(ctx);
    CompanionWrite w(host);
    db::Connection* c = &w.c();
    {
        if (!prepared(*c))
            return;
        // A companion that was never set up is left alone.
        if (c->count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key > 1")) == 0 ||
            c->count(QStringLiteral("select count(*) from C_UYEKULLANICI where Durum_Key > 1")) == 0 ||
            c->count(QStringLiteral("select count(*) from C_UYELIKTURU")) == 0)
            return;

        const QString link = QString::number(personKey);
        const auto found =
            c->first(QStringLiteral("select Musteri_Key from C_MUSTERI where Sokak = ? order by Musteri_Key"), {link});
        qint64 memberKey = 0;
        if (found) {
            memberKey = db::integer(*found, QStringLiteral("Musteri_Key"));
        } else {
            memberKey = c->scalar(QStringLiteral("select sayi from C_SAYI")).toLongLong() + 1;
            if (c->exec(QStringLiteral("update C_SAYI set sayi = ?"), {memberKey}) == 0)
                c->exec(QStringLiteral("insert into C_SAYI (sayi) values (?)"), {memberKey});

            const auto kind = c->first(QStringLiteral("select Durum, Tip1, Tip2 from C_UYELIKTURU order by Durum_Key"));
            QString prefix = db::text(*kind, QStringLiteral("Tip1")) + db::text(*kind, QStringLiteral("Tip2"));
            if (!prefix.isEmpty())
                prefix += u'-';

            qint64 number = 1000;
            const auto holder = c->first(QStringLiteral("select Vergi_Numarasi from C_MUSTERI where Musteri_Key = 1"));
            if (holder) {
                // An unreadable holder value counts as empty: numbering starts again at 1001.
                const QString last = db::text(*holder, QStringLiteral("Vergi_Numarasi"));
                number = numbers::parseInteger(last).value_or(1000) + 1;
                c->exec(QStringLiteral("update C_MUSTERI set Vergi_Numarasi = ? where Musteri_Key = 1"),
                        {QString::number(number)});
            }
            const qint64 userKind = c->scalar(QStringLiteral("select Durum_Key from C_UYEKULLANICI where Durum_Key > 1 "
                                                             "order by Durum_Key"))
                                        .toLongLong();
            db::insertRow(*c, QStringLiteral("C_MUSTERI"),
                          {{QStringLiteral("Musteri_Key"), memberKey},
                           {QStringLiteral("Vergi_Numarasi"), prefix + QString::number(number)},
                           {QStringLiteral("No"), QString::number(number)},
                           {QStringLiteral("Kullanici"), userKind},
                           {QStringLiteral("Vergi_Dairesi"), db::text(*kind, QStringLiteral("Durum"))}});
        }

        const QString home = addressPart(f.value(QStringLiteral("Semt")), f.value(QStringLiteral("Cadde")));
        const QString work = addressPart(f.value(QStringLiteral("Mahalle")), f.value(QStringLiteral("No1")));
        QString semt = home.isEmpty() ? QString() : home + QStringLiteral(" (EV)");
        if (!home.isEmpty() && !work.isEmpty())
            semt += QStringLiteral(", ");
        if (!work.isEmpty())
            semt += work + QStringLiteral(" (İŞ)");

        const QString empty = QString::fromLatin1("");  // empty text, not NULL
        db::updateRow(
            *c, QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key"), memberKey,
            {{QStringLiteral("Ad_Soyad"), f.value(QStringLiteral("Ad_Soyad"))},
             {QStringLiteral("Telefonlar"), f.value(QStringLiteral("Telefonlar"))},
             {QStringLiteral("Adres"), f.value(QStringLiteral("Adres")) + u' ' + f.value(QStringLiteral("Sokak"))},
             {QStringLiteral("Semt"), semt},
             {QStringLiteral("Sokak"), link},
             {QStringLiteral("Cadde"), empty},
             {QStringLiteral("Ilce"), empty},
             {QStringLiteral("Il"), empty},
             {QStringLiteral("PostaKodu"), empty},
             {QStringLiteral("E16"), empty},
             {QStringLiteral("E14"), empty},
             {QStringLiteral("Mahalle"), empty},
             {QStringLiteral("M1"), db::null()},
             {QStringLiteral("M2"), db::null()},
             {QStringLiteral("R1"), empty},
             {QStringLiteral("R2"), empty},
             {QStringLiteral("R3"), empty},
             {QStringLiteral("E10"), roleText(f)},
             {QStringLiteral("E19"), f.value(QStringLiteral("E63"))},
             {QStringLiteral("E17"), f.value(QStringLiteral("E17"))},
             {QStringLiteral("E15"), f.value(QStringLiteral("E15"))},
             {QStringLiteral("E18"), f.value(QStringLiteral("E18"))},
             {QStringLiteral("M3"), db::dateValue(f.value(QStringLiteral("M3")))},
             {QStringLiteral("User"), user},
             {QStringLiteral("Tip"), 1},
             {QStringLiteral("A_S"), 1}});
        w.commit();
    }
}

void removeMember(Context& ctx, qint64 personKey)
{
    const QString host = companionFile(ctx);
    if (host.isEmpty())
        return;
    qint64 member = 0;
    {
        CompanionWrite w(host);
        db::Connection& c = w.c();
        if (!prepared(c))
            return;
        const db::Rows members =
            c.rows(QStringLiteral("select Musteri_Key from C_MUSTERI where Sokak = ?"), {QString::number(personKey)});
        if (members.size() != 1)
            return;
        member = db::integer(members.first(), QStringLiteral("Musteri_Key"));
        if (member <= 0)
            return;
        if (c.count(QStringLiteral("select count(*) from C_SATIS where Musteri_Key = ?"), {member}) > 0)
            return;
        c.exec(QStringLiteral("delete from C_MUSTERI where Musteri_Key = ?"), {member});
        w.commit();
    }
    const QString photoHost =
        ctx.host(joinLogical(dataFolder(companionPath(ctx)), QStringLiteral("F%1.jpg").arg(member)));
    if (!photoHost.isEmpty())
        files::remove(photoHost);
}

void putBackMember(Context& ctx, qint64 personKey, const MemberCopy& member)
{
    const QJsonObject row = QJsonDocument::fromJson(member.row.toUtf8()).object();
    if (row.isEmpty())
        return;
    const QString host = companionFile(ctx);
    if (host.isEmpty())
        return;
    const QString link = QString::number(personKey);
    qint64 memberKey = 0;
    {
        CompanionWrite w(host);
        db::Connection* c = &w.c();
        if (!prepared(*c))
            return;
        // Put back once: a replayed note finds the member there.
        if (c->count(QStringLiteral("select count(*) from C_MUSTERI where Sokak = ?"), {link}) > 0)
            return;
        // Only the columns the companion has; the link is the person's key.
        const QStringList have = c->columns(QStringLiteral("C_MUSTERI"));
        QVariantMap values;
        for (auto it = row.begin(); it != row.end(); ++it)
            for (const QString& col : have)
                if (col.compare(it.key(), Qt::CaseInsensitive) == 0)
                    values.insert(col, db::valueFromJson(it.value()));
        QString keyColumn = QStringLiteral("Musteri_Key");
        for (const QString& col : have)
            if (col.compare(keyColumn, Qt::CaseInsensitive) == 0)
                keyColumn = col;
        memberKey = values.value(keyColumn).toLongLong();
        if (memberKey <= 1 ||
            c->count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = ?"), {memberKey}) > 0) {
            memberKey = c->scalar(QStringLiteral("select sayi from C_SAYI")).toLongLong() + 1;
            memberKey = std::max(
                memberKey,
                c->scalar(QStringLiteral("select coalesce(max(Musteri_Key), 0) + 1 from C_MUSTERI")).toLongLong());
        }
        values.insert(keyColumn, memberKey);
        for (const QString& col : have)
            if (col.compare(QStringLiteral("Sokak"), Qt::CaseInsensitive) == 0)
                values.insert(col, link);
        db::insertRow(*c, QStringLiteral("C_MUSTERI"), values);
        // The member counter stays above every member key there is.
        c->exec(QStringLiteral("UPDATE C_SAYI SET sayi = max(sayi, ?)"), {memberKey});
        w.commit();
    }
    if (member.photo.isEmpty())
        return;
    const QString photo = memberPhoto(ctx, memberKey);
    if (photo.isEmpty())
        return;
    files::remove(photo);
    QFile f(photo);
    if (!f.open(QIODevice::WriteOnly) || f.write(member.photo) != member.photo.size())
        qWarning() << "companion: the photo of member" << memberKey << "could not be written back";
}

void resyncMembers(Context& ctx, db::Connection& club)
{
    QSet<QString> persons;
    for (const QSqlRecord& r : club.rows(QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI")))
        persons.insert(QString::number(db::integer(r, QStringLiteral("Musteri_Key"))));
    const QString host = companionFile(ctx);
    if (host.isEmpty())
        return;
    QList<qint64> removed;
    {
        CompanionWrite w(host);
        db::Connection* c = &w.c();
        if (!prepared(*c))
            return;
        // Only members the program linked (a key in Sokak); the companion
        // program's own members keep whatever their Sokak holds.
        for (const QSqlRecord& m :
             c->rows(QStringLiteral("SELECT Musteri_Key, Sokak FROM C_MUSTERI WHERE Musteri_Key > 1 AND Sokak <> '' "
                                    "AND Sokak NOT GLOB '*[^0-9]*' ORDER BY Musteri_Key"))) {
            const qint64 member = db::integer(m, QStringLiteral("Musteri_Key"));
            if (persons.contains(QString::number(db::text(m, QStringLiteral("Sokak")).toLongLong())))
                continue;
            // A member with sales rows stays, unlinked, so that no person
            // saved later is written over it.
            if (c->count(QStringLiteral("select count(*) from C_SATIS where Musteri_Key = ?"), {member}) > 0) {
                c->exec(QStringLiteral("UPDATE C_MUSTERI SET Sokak = '' WHERE Musteri_Key = ?"), {member});
            } else {
                c->exec(QStringLiteral("DELETE FROM C_MUSTERI WHERE Musteri_Key = ?"), {member});
                removed.append(member);
            }
        }
        // The member counter stays above every member key there is.
        c->exec(
            QStringLiteral("UPDATE C_SAYI SET sayi = max(sayi, (SELECT coalesce(max(Musteri_Key), 0) "
                           "FROM C_MUSTERI))"));
        w.commit();
    }
    for (qint64 member : removed) {
        const QString host =
            ctx.host(joinLogical(dataFolder(companionPath(ctx)), QStringLiteral("F%1.jpg").arg(member)));
        if (!host.isEmpty())
            files::remove(host);
    }
}

}  // namespace

}  // namespace zep::person

#include "web/records.h"

#include "core/context.h"
#include "core/files.h"
#include "data/db.h"
#include "data/external.h"
#include "data/keys.h"
#include "web/download.h"
#include "web/exchange.h"
#include "web/site.h"
#include "web/surface.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zep::web {

namespace {

// The columns the merge reads of a federation row; a file without them is refused.
const QStringList kReadColumns = {QStringLiteral("Adi"),  QStringLiteral("Soyadi"), QStringLiteral("Vergi_Numarasi"),
                                  QStringLiteral("E25"),  QStringLiteral("M1"),     QStringLiteral("User"),
                                  QStringLiteral("Terfi")};

// Trimmed at both ends as the club side's query trims (SQLite's trim: blanks).
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void prepare(QSqlQuery& q, const QString& statement)
{
    if (!q.prepare(statement))
        throw db::DbError(q.lastError().text());
}

void run(QSqlQuery& q)
{
    if (!q.exec())
        throw db::DbError(q.lastError().text());
}

// A date column copied as text: an empty one is no date.
QVariant dateText(const QVariant& v)
{
    const QString s = v.toString();
    return s.isEmpty() ? db::null() : QVariant(s);
}

// Errors of the records file are the file's fault; errors of the club
// database are ours. The two are kept apart for the message.
struct FileFault : db::DbError {
    using db::DbError::DbError;
};

}  // namespace

std::optional<RecordsTitle> readRecordsTitle(const QString& title)
{
    if (title.size() < 22 || !title.startsWith(QLatin1String("KODX")))
        return std::nullopt;
    return RecordsTitle{title.mid(4, 14), title.mid(18, 4), title.mid(22)};
}

std::optional<qint64> wholeNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return text.toLongLong();
}

MergeOutcome mergeRecords(const QString& clubHostPath, const QString& recordsHostPath, const QString& stamp,
                          const QString& clubKey)
{
    MergeOutcome out;
    db::ExternalFile fed =
        db::openExternal(recordsHostPath, true, {db::Requirement{QStringLiteral("C_MUSTERI"), kReadColumns}});
    if (!fed) {
        out.status = MergeOutcome::Refused;
        out.error = fed.error;
        return out;
    }
    try {
        auto club = db::Connection::open(clubHostPath, db::OpenMode::ReadWrite);
        db::Transaction tx(*club);

        const qint64 largestKey = club->scalar(QStringLiteral("SELECT max(Musteri_Key) FROM C_MUSTERI")).toLongLong();
        qint64 next = qMax(largestKey, db::counterValue(*club, db::Counter::Person));

        // The columns both tables have, in the club's spelling; the key and
        // the exam mark are the merge's own.
        const QStringList clubColumns = club->columns(QStringLiteral("C_MUSTERI"));
        QStringList shared;
        for (const QString& f : fed.connection->columns(QStringLiteral("C_MUSTERI"))) {
            if (f.compare(QLatin1String("Musteri_Key"), Qt::CaseInsensitive) == 0 ||
                f.compare(QLatin1String("Terfi"), Qt::CaseInsensitive) == 0)
                continue;
            for (const QString& c : clubColumns) {
                if (c.compare(f, Qt::CaseInsensitive) == 0 && !shared.contains(c)) {
                    shared.append(c);
                    break;
                }
            }
        }
        QStringList select;
        for (const QString& c : kReadColumns.mid(0, 6))
            select.append(quoted(c));
        for (const QString& c : shared)
            select.append(quoted(c));
        const int firstShared = 6;

        QSqlQuery rows(fed.connection->sql());
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("SELECT %1 FROM C_MUSTERI WHERE Terfi >= 2 ORDER BY rowid")
                           .arg(select.join(QStringLiteral(", ")))))
            throw FileFault(rows.lastError().text());

        QSqlQuery find(club->sql());
        find.setForwardOnly(true);
        prepare(find, QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI WHERE trim(Adi) = ? AND trim(Soyadi) = ? "
                                     "LIMIT 2"));
        QSqlQuery update(club->sql());
        prepare(update, QStringLiteral("UPDATE C_MUSTERI SET Vergi_Numarasi = ?, E25 = ?, E75 = ?, M1 = ?, "
                                       "\"User\" = ? WHERE Musteri_Key = ?"));
        QStringList insertColumns;
        QStringList marks;
        for (const QString& c : shared) {
            insertColumns.append(quoted(c));
            marks.append(QStringLiteral("?"));
        }
        insertColumns << QStringLiteral("Musteri_Key") << QStringLiteral("Terfi");
        marks << QStringLiteral("?") << QStringLiteral("?");
        QSqlQuery insert(club->sql());
        prepare(insert, QStringLiteral("INSERT INTO C_MUSTERI (%1) VALUES (%2)")
                            .arg(insertColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));

        while (rows.next()) {
            find.bindValue(0, trimBlanks(rows.value(0).toString()));
            find.bindValue(1, trimBlanks(rows.value(1).toString()));
            run(find);
            qint64 found = 0;
            int matches = 0;
            while (find.next()) {
                found = find.value(0).toLongLong();
                ++matches;
            }
            if (find.lastError().isValid())
                throw db::DbError(find.lastError().text());
            find.finish();
            if (matches == 1) {
                const QString belt = rows.value(3).toString();
                update.bindValue(0, rows.value(2).toString());
                update.bindValue(1, belt);
                update.bindValue(2, belt);
                update.bindValue(3, dateText(rows.value(4)));
                update.bindValue(4, rows.value(5).toString());
                update.bindValue(5, found);
                run(update);
                ++out.updated;
            } else if (matches == 0) {
                ++next;
                int i = 0;
                for (; i < shared.size(); ++i)
                    insert.bindValue(i, rows.value(firstShared + i));
                insert.bindValue(i, next);
                insert.bindValue(i + 1, db::null());
                run(insert);
                ++out.added;
            } else {
                out.sameName = true;
            }
        }
        // A damaged page of the file must not pass for the end of its rows.
        if (rows.lastError().isValid())
            throw FileFault(rows.lastError().text());
        rows.finish();
        fed.connection.reset();

        club->exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = ?, E3 = ? WHERE Durum_Key = 1"), {stamp, clubKey});
        db::setCounter(*club, db::Counter::Person, next);
        tx.commit();
        out.status = MergeOutcome::Merged;
    } catch (const FileFault& e) {
        out = MergeOutcome{};
        out.status = MergeOutcome::Refused;
        out.error = e.text();
    } catch (const db::DbError& e) {
        out = MergeOutcome{};
        out.status = MergeOutcome::Failed;
        out.error = e.text();
    }
    return out;
}

RecordsExchange::RecordsExchange(Context& context, Exchange& exchange, Surface& surface)
    : ctx_(context), ex_(exchange), surface_(surface)
{}

void RecordsExchange::pageArrived(const QString& title)
{
    if (ex_.updateRunning || ex_.recordsMergeStarted)
        return;
    const std::optional<RecordsTitle> t = readRecordsTitle(title);
    if (!t)
        return;
    const std::optional<qint64> size = wholeNumber(t->sizeText);
    if (!size) {
        ctx_.prompts.error(texts::kRecordsBadSize.arg(t->sizeText));
        return;
    }
    const QString file = ctx_.host(fixed::kRecordsFile);
    if (file.isEmpty())
        return;
    if (files::exists(file) && ex_.recordsStamp == t->stamp)
        return;  // this file has been merged already

    ex_.recordsMergeStarted = true;
    ex_.recordsStamp = t->stamp;
    const Surface::ButtonLook before = surface_.enterButton();
    surface_.setEnterButton(kWaitingLook);
    ctx_.prompts.plain(texts::kRecordsAnnounce);
    surface_.setAnimation(true);

    files::remove(file);
    const QString address =
        pageAddress(ctx_.federationSite(), QStringLiteral("/db/Fed") + t->clubKey + QStringLiteral(".ZIP"));
    const DownloadResult got = downloadToFile(address, file, {*size, ex_.timing.stallMs, ex_.timing.totalMs});
    if (got.ok)
        ctx_.prompts.plain(texts::kRecordsReceived);
    else
        files::remove(file);
    pause(ex_.timing.settleMs);

    if (!files::exists(file)) {
        ctx_.prompts.plain(texts::kRecordsMissing);
    } else if (files::size(file) != *size) {
        ctx_.prompts.plain(texts::kRecordsWrongSize);
        files::remove(file);
    } else {
        mergeDownloaded(*t);
    }

    surface_.setEnterButton(before);
    surface_.setAnimation(false);
}

void RecordsExchange::mergeDownloaded(const RecordsTitle& t)
{
    const QString file = ctx_.host(fixed::kRecordsFile);
    const MergeOutcome m = mergeRecords(ctx_.host(fixed::kClubDatabase), file, t.stamp, t.clubKey);
    if (m.status == MergeOutcome::Refused) {
        // Not the database it claims to be: as useless as a file of the wrong size.
        ctx_.prompts.plain(texts::kRecordsWrongSize);
        files::remove(file);
        return;
    }
    if (m.status == MergeOutcome::Failed) {
        ctx_.prompts.error(texts::kMergeFailed.arg(m.error));
        return;
    }
    ex_.federationClubKey = t.clubKey;
    ctx_.prompts.plain(m.sameName ? texts::kMergeDoneSameName : texts::kMergeDone);
    if (requestResults)
        requestResults();
}

}  // namespace zep::web

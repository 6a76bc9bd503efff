#include "web/records.h"

#include "core/context.h"
#include "core/files.h"
#include "data/clubs.h"
#include "data/db.h"
#include "data/external.h"
#include "data/keys.h"
#include "data/nameorder.h"
#include "web/download.h"
#include "web/exchange.h"
#include "web/site.h"
#include "web/surface.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <vector>

namespace zep::web {

namespace {

// The columns the merge reads of a federation row; a file without them is refused.
const QStringList kReadColumns = {QStringLiteral("Adi"),  QStringLiteral("Soyadi"), QStringLiteral("Vergi_Numarasi"),
                                  QStringLiteral("E25"),  QStringLiteral("M1"),     QStringLiteral("User"),
                                  QStringLiteral("Terfi")};

// Trimmed at both ends as the club side's query trims (SQLite's trim: blanks).
QByteArray trimBlanks(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.mid(b, e - b);
}

// A column read as text (UTF-8), as the old program's AsString read it: an
// empty column is empty text.
QByteArray columnText(sqlite3_stmt* st, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return t ? QByteArray(t, sqlite3_column_bytes(st, i)) : QByteArray();
}

QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Errors of the records file are the file's fault; errors of the club
// database are ours. The two are kept apart for the message.
struct FileFault : db::DbError {
    using db::DbError::DbError;
};

// The engine's handle of a connection of ours.
sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3* const*>(v.constData()))
        throw db::DbError(QStringLiteral("SQLite bağlantısı kullanılamıyor"));
    return *static_cast<sqlite3* const*>(v.constData());
}

// One prepared statement, finalised on the way out.
struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* db, const QString& sql, bool ofTheFile = false)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            st = nullptr;
            if (ofTheFile)
                throw FileFault(why);
            throw db::DbError(why);
        }
    }
    ~Statement() { close(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void close()
    {
        sqlite3_finalize(st);
        st = nullptr;
    }
    // After the last step: an error is thrown, the statement made ready for the next row.
    void done(int rc, sqlite3* db)
    {
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            throw db::DbError(why);
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// Why the records file was refused, in one or two lines without the host's
// path: the file check's own words where they are the program's, plain
// words where the engine's would be shown.
QString refusalReason(const db::ExternalFile& f)
{
    switch (f.problem) {
        case db::FileProblem::Missing:
        case db::FileProblem::Empty:
        case db::FileProblem::NotDatabase:
            return texts::kRefusedNotDatabase;
        case db::FileProblem::Damaged:
            return texts::kRefusedDamaged;
        case db::FileProblem::Foreign:
        case db::FileProblem::None:
            break;
    }
    // A missing table or column is one line of the program's; a foreign
    // object is named on the last line after the file's path.
    const QStringList lines = f.error.split(u'\r', Qt::SkipEmptyParts);
    return lines.isEmpty() ? f.error : lines.last();
}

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
        out.error = refusalReason(fed);
        return out;
    }
    try {
        auto club = db::Connection::open(clubHostPath, db::OpenMode::ReadWrite);
        // The whole merge is one transaction: a page cache that holds it keeps
        // SQLite from spilling half-made pages to the file while it runs, and
        // the statement journals of its many small statements stay in memory.
        club->exec(QStringLiteral("PRAGMA cache_size = -1048576"));
        club->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        db::Transaction tx(*club);

        const qint64 largestKey = club->scalar(QStringLiteral("SELECT max(Musteri_Key) FROM C_MUSTERI")).toLongLong();
        qint64 next = qMax(largestKey, db::counterValue(*club, db::Counter::Person));

        // A new person belongs to this club: the federation's Client_Key is
        // the office's key of the club, which names another club here or none.
        const std::optional<QSqlRecord> identity = db::clubIdentity(*club, QStringLiteral("Durum_Key"));
        const qint64 ownClub = identity ? db::integer(*identity, QStringLiteral("Durum_Key")) : db::kFederationLinkKey;

        // The columns both tables have, in the club's spelling; the key, the
        // exam mark and the club are the merge's own.
        const QStringList clubColumns = club->columns(QStringLiteral("C_MUSTERI"));
        const QStringList fedColumns = fed.connection->columns(QStringLiteral("C_MUSTERI"));
        QStringList shared;
        for (const QString& f : fedColumns) {
            if (f.compare(QLatin1String("Musteri_Key"), Qt::CaseInsensitive) == 0 ||
                f.compare(QLatin1String("Terfi"), Qt::CaseInsensitive) == 0 ||
                f.compare(QLatin1String("Client_Key"), Qt::CaseInsensitive) == 0)
                continue;
            for (const QString& c : clubColumns) {
                if (c.compare(f, Qt::CaseInsensitive) == 0 && !shared.contains(c)) {
                    shared.append(c);
                    break;
                }
            }
        }
        // The identity number tells apart persons of one name; a file
        // without the column has none.
        const bool fedHasTc = fedColumns.contains(QLatin1String("E42"), Qt::CaseInsensitive);
        QStringList whole;
        for (const QString& c : shared)
            whole.append(quoted(c));

        // SQLite's own statements stepped on the two connections' handles,
        // each value bound as it came (its type with it) and where it lies:
        // a merge of a whole registry stays close to what one set-based
        // statement would take. The plan reads only what decides it (names
        // and numbers); a row's other columns are read once, when it is
        // written. The file is read in one transaction: one state of it.
        sqlite3* fedDb = handleOf(fed.connection->sql());
        sqlite3* clubDb = handleOf(club->sql());
        if (sqlite3_exec(fedDb, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw FileFault(QString::fromUtf8(sqlite3_errmsg(fedDb)));
        Statement rows(fedDb,
                       QStringLiteral("SELECT rowid, Adi, Soyadi, %1 FROM C_MUSTERI WHERE Terfi >= 2 ORDER BY rowid")
                           .arg(fedHasTc ? QStringLiteral("E42") : QStringLiteral("NULL")),
                       true);
        Statement values(
            fedDb, QStringLiteral("SELECT Vergi_Numarasi, E25, M1, \"User\" FROM C_MUSTERI WHERE rowid = ?"), true);
        Statement wholeRow(
            fedDb, QStringLiteral("SELECT %1 FROM C_MUSTERI WHERE rowid = ?").arg(whole.join(QStringLiteral(", "))),
            true);
        Statement find(clubDb, QStringLiteral("SELECT Musteri_Key, trim(E42) FROM C_MUSTERI WHERE trim(Adi) = ? AND "
                                              "trim(Soyadi) = ? ORDER BY Musteri_Key"));
        // The writes are made set-based: the rows to add and the values of the
        // persons found are staged in tables of this private connection's
        // memory, then one INSERT and one UPDATE take them into the club's
        // table, as one statement would that read the file itself. One
        // statement for every row costs most of its time in opening its
        // cursors and journalling its pages again and again.
        QStringList stagedColumns{QStringLiteral("zep_key INTEGER PRIMARY KEY")};
        QStringList stagedNames, insertColumns, marks{QStringLiteral("?")};
        for (int i = 0; i < shared.size(); ++i) {
            stagedColumns.append(QStringLiteral("c%1").arg(i));
            stagedNames.append(QStringLiteral("c%1").arg(i));
            insertColumns.append(quoted(shared[i]));
            marks.append(QStringLiteral("?"));
        }
        club->exec(
            QStringLiteral("CREATE TEMP TABLE zep_merge_add (%1)").arg(stagedColumns.join(QStringLiteral(", "))));
        club->exec(QStringLiteral(
            "CREATE TEMP TABLE zep_merge_found (zep_key INTEGER PRIMARY KEY, sicil, belt, m1, \"user\")"));
        Statement stageAdd(
            clubDb, QStringLiteral("INSERT INTO temp.zep_merge_add VALUES (%1)").arg(marks.join(QStringLiteral(", "))));
        // The later row of a person wins, as one merge after the other would have it.
        Statement stageFound(clubDb,
                             QStringLiteral("INSERT OR REPLACE INTO temp.zep_merge_found VALUES (?, ?, ?, ?, ?)"));
        const int sharedCount = int(shared.size());

        // What each federation row does is settled first, in the file's
        // order, as if the rows were merged one by one: a row that finds no
        // person adds one, which a later row of that name then finds. A name
        // is a person's only where it is unique on both sides; where it
        // repeats, only the identity number tells the persons apart, and a
        // row it cannot place changes nothing, so that no person ever takes
        // the registry number and belt of another. Names do not change, so
        // the club's persons are looked up once per name. The writes follow
        // in two runs over the rows (the updates of the club's persons, then
        // the new persons with the updates that find them), each in the
        // file's order: the same result, with the reads and the writes of the
        // indexes kept apart.
        struct Person {
            qint64 key = 0;
            bool added = false;  // by this merge
        };
        struct Numbered {
            int count = 0;  // persons of that name with that identity number
            Person person;
        };
        struct Name {
            QByteArray text;     // Adi, a 0 byte and Soyadi, trimmed
            int inFile = 0;      // federation rows of that name
            int inClub = 0;      // persons of the club of that name before the merge
            int persons = 0;     // those and the persons this merge added
            int unnumbered = 0;  // of them without an identity number
            Person first;
        };
        std::vector<Name> names;
        QHash<QByteArray, int> nameIndex;
        // Keyed by the name's index and the trimmed identity number: a name
        // that many persons share is not walked for each of its rows.
        QHash<QByteArray, Numbered> byNumber;
        auto numberKey = [](int name, const QByteArray& tc) { return QByteArray::number(name) + '\0' + tc; };
        auto enter = [&](int name, const QByteArray& tc, const Person& p) {
            Name& n = names[size_t(name)];
            if (n.persons++ == 0)
                n.first = p;
            if (tc.isEmpty()) {
                ++n.unnumbered;
            } else {
                Numbered& m = byNumber[numberKey(name, tc)];
                if (m.count++ == 0)
                    m.person = p;
            }
        };
        struct Row {
            int name;
            QByteArray tc;
            qint64 fedRow;
        };
        std::vector<Row> fedRows;
        int rc;
        while ((rc = sqlite3_step(rows.st)) == SQLITE_ROW) {
            const QByteArray adi = trimBlanks(columnText(rows.st, 1));
            const QByteArray soyadi = trimBlanks(columnText(rows.st, 2));
            const QByteArray key = adi + '\0' + soyadi;
            auto it = nameIndex.constFind(key);
            if (it == nameIndex.cend()) {
                const int name = int(names.size());
                names.emplace_back();
                names.back().text = key;
                sqlite3_bind_text(find.st, 1, adi.constData(), int(adi.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(find.st, 2, soyadi.constData(), int(soyadi.size()), SQLITE_TRANSIENT);
                while ((rc = sqlite3_step(find.st)) == SQLITE_ROW)
                    enter(name, columnText(find.st, 1), Person{sqlite3_column_int64(find.st, 0), false});
                find.done(rc, clubDb);
                names.back().inClub = names.back().persons;
                it = nameIndex.insert(key, name);
            }
            ++names[size_t(*it)].inFile;
            fedRows.push_back({*it, trimBlanks(columnText(rows.st, 3)), sqlite3_column_int64(rows.st, 0)});
        }
        // A damaged page of the file must not pass for the end of its rows.
        if (rc != SQLITE_DONE)
            throw FileFault(QString::fromUtf8(sqlite3_errmsg(fedDb)));

        // Who holds each identity number: two persons never share one, so a
        // row whose number is another person's is not added. Read once, the
        // first time a row is to be added with a number.
        QHash<QByteArray, qint64> holders;
        bool holdersRead = false;
        auto readHolders = [&] {
            holdersRead = true;
            Statement numbers(clubDb, QStringLiteral("SELECT Musteri_Key, E42 FROM C_MUSTERI WHERE E42 IS NOT NULL"));
            int step;
            while ((step = sqlite3_step(numbers.st)) == SQLITE_ROW) {
                const QByteArray tc = trimBlanks(columnText(numbers.st, 1));
                if (!tc.isEmpty())
                    holders.insert(tc, sqlite3_column_int64(numbers.st, 0));
            }
            numbers.done(step, clubDb);
        };
        struct NotedRow {
            size_t row;
            qint64 holder;
        };
        std::vector<NotedRow> refused, beside;

        enum class Act : char { Skip, UpdateClub, Add, UpdateAdded };
        struct Step {
            Act act;
            qint64 key;
            qint64 fedRow;
        };
        std::vector<Step> plan;
        plan.reserve(fedRows.size());
        for (const Row& row : fedRows) {
            const Name& n = names[size_t(row.name)];
            const bool repeated = n.inFile > 1 || n.inClub > 1;
            std::optional<Person> match;
            bool place = true;  // false: the row cannot be told apart from a person of its name
            if (n.persons == 0) {
                // nobody of that name: a new person
            } else if (!row.tc.isEmpty()) {
                const Numbered same = byNumber.value(numberKey(row.name, row.tc));
                if (same.count == 1) {
                    match = same.person;
                } else if (same.count > 1) {
                    place = false;
                } else if (n.unnumbered > 0) {
                    // One of those without a number may be this person: only a name unique on both sides says so.
                    if (repeated)
                        place = false;
                    else
                        match = n.first;
                }
                // No one of that number and everyone numbered: another person, a new one.
            } else if (repeated) {
                place = false;
            } else {
                match = n.first;
            }

            if (!place) {
                plan.push_back({Act::Skip, 0, row.fedRow});
                ++out.skipped;
                out.sameName = true;
            } else if (match) {
                plan.push_back({match->added ? Act::UpdateAdded : Act::UpdateClub, match->key, row.fedRow});
                ++out.updated;
            } else {
                if (!row.tc.isEmpty()) {
                    if (!holdersRead)
                        readHolders();
                    const auto held = holders.constFind(row.tc);
                    if (held != holders.cend()) {
                        refused.push_back({plan.size(), *held});
                        plan.push_back({Act::Skip, 0, row.fedRow});
                        continue;
                    }
                    holders.insert(row.tc, next + 1);
                }
                if (n.inClub > 0)
                    beside.push_back({plan.size(), 0});
                plan.push_back({Act::Add, ++next, row.fedRow});
                enter(row.name, row.tc, Person{next, true});
                ++out.added;
            }
        }
        auto noted = [&](const NotedRow& r) {
            const QByteArray& name = names[size_t(fedRows[r.row].name)].text;
            MergeOutcome::Noted n;
            n.name = QString::fromUtf8(QByteArray(name).replace('\0', ' '));
            n.number = QString::fromUtf8(fedRows[r.row].tc);
            return n;
        };
        for (const NotedRow& r : beside)
            out.addedBeside.append(noted(r));
        QList<qint64> holderKeys;
        for (const NotedRow& r : refused) {
            out.refusedNumbers.append(noted(r));
            holderKeys.append(r.holder);
        }
        fedRows.clear();
        fedRows.shrink_to_fit();

        // A value of the file bound as it lies in the file's statement, which
        // is not stepped again before the write that reads it is done.
        auto bindAsIs = [](sqlite3_stmt* to, int at, sqlite3_stmt* from, int column) {
            switch (sqlite3_column_type(from, column)) {
                case SQLITE_INTEGER:
                    return sqlite3_bind_int64(to, at, sqlite3_column_int64(from, column));
                case SQLITE_FLOAT:
                    return sqlite3_bind_double(to, at, sqlite3_column_double(from, column));
                case SQLITE_TEXT:
                    return sqlite3_bind_text(to, at, reinterpret_cast<const char*>(sqlite3_column_text(from, column)),
                                             sqlite3_column_bytes(from, column), SQLITE_STATIC);
                case SQLITE_BLOB:
                    return sqlite3_bind_blob(to, at, sqlite3_column_blob(from, column),
                                             sqlite3_column_bytes(from, column), SQLITE_STATIC);
                default:
                    return sqlite3_bind_null(to, at);
            }
        };
        // The file's row of the plan; a row gone from it is a file that changed under the merge.
        auto seek = [&](Statement& st, qint64 fedRow) {
            sqlite3_bind_int64(st.st, 1, fedRow);
            const int found = sqlite3_step(st.st);
            if (found != SQLITE_ROW) {
                const QString why = QString::fromUtf8(sqlite3_errmsg(fedDb));
                sqlite3_reset(st.st);
                throw FileFault(why);
            }
        };
        // Text as the old program's AsString gave it: an empty column is empty text.
        auto bindText = [](sqlite3_stmt* to, int at, sqlite3_stmt* from, int column) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(from, column));
            return sqlite3_bind_text(to, at, t ? t : "", t ? sqlite3_column_bytes(from, column) : 0, SQLITE_STATIC);
        };
        auto stagePerson = [&](const Step& step) {
            seek(values, step.fedRow);
            sqlite3_bind_int64(stageFound.st, 1, step.key);
            bindText(stageFound.st, 2, values.st, 0);
            bindText(stageFound.st, 3, values.st, 1);
            // A date column copied as text: an empty one is no date.
            if (sqlite3_column_bytes(values.st, 2) == 0)
                sqlite3_bind_null(stageFound.st, 4);
            else
                bindText(stageFound.st, 4, values.st, 2);
            bindText(stageFound.st, 5, values.st, 3);
            const int done = sqlite3_step(stageFound.st);
            sqlite3_reset(values.st);
            stageFound.done(done, clubDb);
        };
        auto stageNew = [&](const Step& step) {
            seek(wholeRow, step.fedRow);
            sqlite3_bind_int64(stageAdd.st, 1, step.key);
            for (int i = 0; i < sharedCount; ++i)
                bindAsIs(stageAdd.st, i + 2, wholeRow.st, i);
            const int done = sqlite3_step(stageAdd.st);
            sqlite3_reset(wholeRow.st);
            stageAdd.done(done, clubDb);
        };
        for (const Step& step : plan) {
            if (step.act == Act::Add)
                stageNew(step);
            else if (step.act == Act::UpdateClub || step.act == Act::UpdateAdded)
                stagePerson(step);
        }
        stageAdd.close();
        stageFound.close();
        // The new persons in the order of their keys, then the values of
        // every person found, the new ones too (a later row found them).
        club->exec(QStringLiteral("INSERT INTO main.C_MUSTERI (%1, Musteri_Key, Terfi, Client_Key) SELECT %2, zep_key, "
                                  "NULL, ? FROM temp.zep_merge_add ORDER BY zep_key")
                       .arg(insertColumns.join(QStringLiteral(", ")), stagedNames.join(QStringLiteral(", "))),
                   {ownClub});
        club->exec(QStringLiteral(
            "UPDATE main.C_MUSTERI SET Vergi_Numarasi = f.sicil, E25 = f.belt, E75 = f.belt, M1 = f.m1, \"User\" = "
            "f.\"user\" FROM temp.zep_merge_found AS f WHERE main.C_MUSTERI.Musteri_Key = f.zep_key"));
        club->exec(QStringLiteral("DROP TABLE temp.zep_merge_add"));
        club->exec(QStringLiteral("DROP TABLE temp.zep_merge_found"));
        rows.close();
        values.close();
        wholeRow.close();
        sqlite3_exec(fedDb, "COMMIT", nullptr, nullptr, nullptr);
        fed.connection.reset();

        // The holders are named as the club knows them, also those this merge added.
        if (!holderKeys.isEmpty()) {
            Statement holder(clubDb, QStringLiteral("SELECT trim(Adi) || ' ' || trim(Soyadi) FROM C_MUSTERI WHERE "
                                                    "Musteri_Key = ?"));
            for (qsizetype i = 0; i < holderKeys.size(); ++i) {
                sqlite3_bind_int64(holder.st, 1, holderKeys[i]);
                const int step = sqlite3_step(holder.st);
                if (step == SQLITE_ROW)
                    out.refusedNumbers[i].holder = QString::fromUtf8(columnText(holder.st, 0));
                holder.done(step, clubDb);
            }
        }

        // Without the link row the merge could not be remembered and would be made again at every start.
        if (club->exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = ?, E3 = ? WHERE Durum_Key = ?"),
                       {stamp, clubKey, db::kFederationLinkKey}) != 1)
            throw db::DbError(texts::kNoFederationLink);
        db::setCounter(*club, db::Counter::Person, next);
        tx.commit();
        out.status = MergeOutcome::Merged;
    } catch (const FileFault&) {
        // The engine's own words are no help to the club: a page that cannot be read is a file cut short or damaged.
        out = MergeOutcome{};
        out.status = MergeOutcome::Refused;
        out.error = texts::kRefusedDamaged;
    } catch (const db::DbError& e) {
        out = MergeOutcome{};
        out.status = MergeOutcome::Failed;
        out.error = e.text();
    }
    return out;
}

QString mergeClosingText(const MergeOutcome& m)
{
    QString text = m.sameName ? texts::kMergeDoneSameName : texts::kMergeDone;
    auto note = [&text](const QString& head, QList<MergeOutcome::Noted> list, const QString& line, bool holder) {
        if (list.isEmpty())
            return;
        db::sortByName(list, [](const MergeOutcome::Noted& n) -> const QString& { return n.name; });
        text += u'\r' + head;
        for (qsizetype i = 0; i < list.size() && i < texts::kMergeNotedShown; ++i)
            text += u'\r' + (holder ? line.arg(list[i].name, list[i].number, list[i].holder)
                                    : line.arg(list[i].name, list[i].number));
        if (list.size() > texts::kMergeNotedShown)
            text += u'\r' + texts::kMergeMore.arg(list.size() - texts::kMergeNotedShown);
    };
    note(texts::kMergeRefusedNumbers, m.refusedNumbers, texts::kMergeRefusedLine, true);
    note(texts::kMergeAddedBeside, m.addedBeside, texts::kMergeAddedLine, false);
    return text;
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
    // A file announced above the program's bound is not asked for: it fails as a transfer would.
    DownloadResult got;
    if (*size <= ex_.caps.recordsFile)
        got = downloadToFile(address, file, {*size, ex_.timing.stallMs, ex_.timing.totalMs});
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
        // Not the database it claims to be: as useless as a file of the wrong
        // size, and the user is told which check it failed.
        ctx_.prompts.warning(texts::kRecordsRefused.arg(fixed::kRecordsFile, m.error));
        files::remove(file);
        return;
    }
    if (m.status == MergeOutcome::Failed) {
        ctx_.prompts.error(texts::kMergeFailed.arg(m.error));
        return;
    }
    ex_.federationClubKey = t.clubKey;
    ctx_.prompts.plain(mergeClosingText(m));
    if (requestResults)
        requestResults();
}

}  // namespace zep::web

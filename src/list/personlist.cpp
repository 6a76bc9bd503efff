#include "list/personlist.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "data/dialect.h"
#include "data/nameorder.h"
#include "list/engine.h"
#include "list/matches.h"
#include "list/nameindex.h"
#include "list/recyclebin.h"
#include "list/texts.h"
#include "person/companion.h"
#include "reports/personsheets.h"
#include "reports/spreadsheet.h"

#include <algorithm>

namespace zep::list {

namespace {
const QString kMarked = QStringLiteral("ş");
const QString kUnmarked = QStringLiteral("o");

// The person's detail rows, removed in this order before the person; the
// licence rows (F_LNC) are kept.
const char* const kDetailTables[] = {"F_SEM", "F_DER", "F_GOR", "F_KUSAK", "F_ANT", "F_HAKEM"};
}  // namespace

void ensureCache(db::Connection& c)
{
    if (c.onServer())
        return;  // the server's cache is the server's
    try {
        const qint64 v = c.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();
        const qint64 bytes = v < 0 ? -v * 1024 : v * c.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        if (bytes < kCacheKiB * 1024)
            c.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB));
    } catch (const db::DbError&) {
        // a smaller cache only makes the list slower
    }
}

PersonList::PersonList(Context& ctx, db::Connection& c, ListHooks hooks, QObject* parent)
    : QObject(parent), ctx_(ctx), c_(c), hooks_(std::move(hooks)), model_(c)
{
    // A page that cannot be read has closed the result: no current row is left.
    model_.setErrorHandler([this](const QString& text) {
        current_ = -1;
        markedKeys_.clear();
        emit resultChanged();
        ctx_.prompts.error(texts::kSearchFailed + text);
    });
    typing_.setSingleShot(true);
    typing_.setInterval(kTypingDelayMs);
    connect(&typing_, &QTimer::timeout, this, [this] {
        criteria_ = typed_;
        research(0);
    });
}

void PersonList::typed(const Criteria& criteria)
{
    typed_ = criteria;
    typing_.start();
}

void PersonList::runPendingSearch()
{
    if (!typing_.isActive())
        return;
    typing_.stop();
    criteria_ = typed_;
    research(0);
}

void PersonList::sortBy(int column)
{
    if (!sortable(column))
        return;
    if (sort_.column == column)
        sort_.descending = !sort_.descending;
    else
        sort_ = SortOrder{column, false};
    if (isOpen())
        research(0);
}

void PersonList::open()
{
    ensureCache(c_);
    notesApplied_ = {};  // the file may have been replaced since the list was last shown
    order_.clear();
    photoFolder_ = ctx_.dataFolder();
    typing_.stop();
    criteria_ = {};
    sort_ = {};
    allChecked_ = false;
    // In club mode the column holds the second title of the person, which a
    // reset would wipe out; the marks are a region-mode affair.
    // A file that cannot be written keeps the marks it has: the login has
    // told the user that nothing is saved, and the list reads it as it is.
    if (ctx_.edition.regionMode && !c_.readOnly()) {
        try {
            c_.exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = ? WHERE Klup_Yetkilisi IS DISTINCT FROM ?"),
                    {kUnmarked, kUnmarked});
        } catch (const db::DbError& e) {
            ctx_.prompts.error(texts::kMarkFailed + e.text());
        }
    }
    search();
}

void PersonList::search()
{
    typing_.stop();
    research(0);
}

bool PersonList::notesInStep()
{
    const FileStamp now = fileStamp(c_);
    if (now.valid() && now == notesApplied_)
        return true;
    if (!applyNameIndexNotes(c_)) {
        notesApplied_ = {};
        return false;
    }
    notesApplied_ = fileStamp(c_);
    return true;
}

PersonList::Plan PersonList::plan(bool forGrid)
{
    Plan p;
    if (hasIndex_ < 0)
        hasIndex_ = hasNameIndex(c_) ? 1 : 0;  // the schema does not change while the program runs
    // The file's trigram path; on a server the search's condition is served by
    // the server's own trigram index, whose planner chooses it.
    if (!c_.onServer() && useNameIndex_ && hasIndex_ == 1 && nameCanUseIndex(criteria_.name) && notesInStep()) {
        try {
            // One pass over the index gives the persons, and so the count.
            std::vector<qint64> matches = indexMatches(c_, criteria_.name);
            // The engine learns of another program's commits when a statement
            // starts reading; one seen only now may have left notes.
            if (fileStamp(c_) != notesApplied_) {
                if (!notesInStep())
                    throw db::DbError(QString());
                matches = indexMatches(c_, criteria_.name);
            }
            p.whole = searchCondition(criteria_, NamePath::Index, c_.engine());
            if (forGrid && pagePathFor(qint64(matches.size())) == NamePath::Index) {
                if (!criteria_.number.isEmpty())
                    matches = withNumber(c_, matches, criteria_.number);
                if (sort_.isDefault())
                    order_.sort(c_, matches, fileStamp(c_));
                else
                    sortByOrder(c_, matches, sort_);
                p.keys = QList<qint64>(matches.begin(), matches.end());
                p.byKeys = true;
                p.knownCount = p.keys.size();
                return p;
            }
            p.page = searchCondition(criteria_, NamePath::Scan, c_.engine());
            if (criteria_.number.isEmpty())
                p.knownCount = qint64(matches.size());  // the index is in step: its matches are the persons
            return p;
        } catch (const db::DbError&) {
            // an index that cannot be read: scan
        }
    }
    p.page = searchCondition(criteria_, NamePath::Scan, c_.engine());
    p.whole = p.page;
    return p;
}

qint64 PersonList::countOf(const Condition& cond)
{
    // Through the engine itself, like the pages: the count of a scan is most
    // of the first screen's cost, and what runs around it is the rest.
    EngineStatement st(c_, PersonResultModel::countStatement(cond.sql));
    st.bind(cond.params);
    return st.next() ? st.integer(0) : 0;
}

void PersonList::research(qint64 keepKey)
{
    const int previousRow = current_;
    // A re-search after a change keeps the rows read so far, so a grid scrolled
    // down stays where it was.
    const int loaded = keepKey != 0 ? model_.rowCount() : 0;
    markedKeys_.clear();
    current_ = -1;
    if (!criteriaFit(criteria_)) {
        model_.close();
        emit resultChanged();
        ctx_.prompts.error(texts::kCriterionTooLong);
        return;
    }
    try {
        Plan p = plan();
        model_.setOrder(sort_);
        if (p.byKeys) {
            model_.setKeys(p.keys, loaded);  // a few thousand at most; the marks are counted among them
        } else {
            const qint64 total = p.knownCount >= 0 ? p.knownCount : countOf(p.whole);
            model_.setQuery(p.page.sql, p.page.params, total, loaded);
        }
        // After the pages: a statement has read the file, so the engine knows
        // of every commit made since the last search.
        countMarked(p);
    } catch (const db::DbError& e) {
        model_.close();  // no result rather than the last one under new criteria
        emit resultChanged();
        ctx_.prompts.error(texts::kSearchFailed + e.text());
        return;
    }
    if (model_.rowCount() > 0) {
        current_ = 0;
        if (keepKey != 0) {
            const int row = model_.rowOfKey(keepKey);
            current_ = row >= 0 ? row : std::clamp(previousRow, 0, model_.rowCount() - 1);
        }
    }
    emit resultChanged();
}

void PersonList::countMarked(const Plan& p)
{
    // Mostly nobody is marked. The count of all marks, read along
    // IX_MUSTERI_SEC, holds while the file stands where it did, and a search
    // then pays no statement for it.
    const FileStamp now = fileStamp(c_);
    if (!now.valid() || now != marksStamp_) {
        EngineStatement st(c_, QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Klup_Yetkilisi = CAST(? AS TEXT)"));
        st.bind({kMarked});
        allMarked_ = st.next() ? st.integer(0) : 0;
        marksStamp_ = now;
    }
    if (allMarked_ == 0 || p.whole.sql.isEmpty()) {
        markedCount_ = allMarked_;
        return;
    }
    if (p.byKeys) {
        // The few persons found against the marked ones, without searching
        // the trigram index a second time.
        std::vector<qint64> found(p.keys.begin(), p.keys.end());
        std::sort(found.begin(), found.end());
        EngineStatement st(c_,
                           QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI WHERE Klup_Yetkilisi = CAST(? AS TEXT)"));
        st.bind({kMarked});
        qint64 n = 0;
        while (st.next())
            if (std::binary_search(found.begin(), found.end(), st.integer(0)))
                ++n;
        markedCount_ = n;
        return;
    }
    Condition marked;
    marked.sql = u'(' + p.whole.sql + QStringLiteral(") AND Klup_Yetkilisi = CAST(? AS TEXT)");
    marked.params = p.whole.params;
    marked.params << kMarked;
    markedCount_ = countOf(marked);
}

QString PersonList::markedText() const
{
    return isOpen() ? texts::kMarkedPrefix + QString::number(markedCount_) : QString();
}

void PersonList::close()
{
    typing_.stop();
    markedCount_ = 0;
    model_.close();
    current_ = -1;
    markedKeys_.clear();
    emit resultChanged();
}

QString PersonList::countText() const
{
    return isOpen() ? texts::kCountPrefix + QString::number(count()) : QString();
}

void PersonList::setCurrentRow(int row)
{
    if (row >= 0 && row < model_.rowCount())
        current_ = row;
}

void PersonList::openPerson(int row)
{
    if (row < 0 || row >= model_.rowCount())
        return;
    current_ = row;
    const qint64 key = model_.keyAt(row);
    if (hooks_.openPerson && hooks_.openPerson(key))
        research(key);
}

void PersonList::newPerson()
{
    const qint64 keep = currentKey();
    if (hooks_.openPerson && hooks_.openPerson(0)) {
        if (keep != 0)
            research(keep);
        else
            search();
    }
}

void PersonList::toggleMark(int row)
{
    if (!isOpen() || count() == 0 || row < 0 || row >= model_.rowCount())
        return;
    current_ = row;
    if (!marksWritable())
        return;
    const qint64 key = model_.keyAt(row);
    try {
        db::Transaction tx(c_);
        const db::Rows found =
            c_.rows(QStringLiteral("SELECT Klup_Yetkilisi FROM C_MUSTERI WHERE Musteri_Key = ?"), {key});
        if (found.size() == 1) {
            const QString mark = db::text(found.first(), QStringLiteral("Klup_Yetkilisi"));
            c_.exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = ? WHERE Musteri_Key = ?"),
                    {mark == kUnmarked ? kMarked : kUnmarked, key});
        }
        tx.commit();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(texts::kMarkFailed + e.text());
        return;
    }
    research(key);
}

bool PersonList::setAllMarks(bool checked)
{
    runPendingSearch();
    if (!isOpen() || count() == 0 || !marksWritable())
        return false;
    const Condition cond = searchCondition(criteria_, NamePath::Scan, c_.engine());
    db::Params params{checked ? kMarked : kUnmarked};
    params << cond.params;
    try {
        db::Transaction tx(c_);
        c_.exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = ?") +
                    (cond.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond.sql),
                params);
        tx.commit();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(texts::kMarkFailed + e.text());
        return false;
    }
    allChecked_ = checked;
    research(currentKey());
    return true;
}

bool PersonList::marksWritable()
{
    if (!c_.readOnly())
        return true;
    if (!readOnlyTold_)
        ctx_.prompts.plain(texts::kMarksReadOnly);
    readOnlyTold_ = true;
    return false;
}

QString PersonList::selectAllCaption() const
{
    return allChecked_ ? texts::kClearAll : texts::kSelectAll;
}

QString PersonList::UretKey_Hesapla()
{
    markedKeys_.clear();
    if (!isOpen())
        return markedKeys_;
    const Condition cond = plan(false).whole;
    QString sql = QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI WHERE ");
    if (!cond.sql.isEmpty())
        sql += u'(' + cond.sql + QStringLiteral(") AND ");
    sql += QStringLiteral("Klup_Yetkilisi = ? ORDER BY ") +
           db::dialect::orderTerm(c_.engine(), db::nameOrderKey(QStringLiteral("Ad_Soyad"))) +
           QStringLiteral(", Musteri_Key");
    db::Params params = cond.params;
    params << kMarked;
    try {
        QStringList keys;
        for (const QSqlRecord& r : c_.rows(sql, params))
            keys << QString::number(r.value(0).toLongLong());
        markedKeys_ = keys.join(u',');
    } catch (const db::DbError& e) {
        ctx_.prompts.error(texts::kSearchFailed + e.text());
    }
    return markedKeys_;
}

bool PersonList::checkLaunch(const QString& notOpenText)
{
    if (!isOpen()) {
        ctx_.prompts.plain(notOpenText);
        return false;
    }
    if (count() == 0 || current_ < 0) {
        ctx_.prompts.plain(texts::kNobodyListed);
        return false;
    }
    return true;
}

QString PersonList::today() const
{
    return dates::format(ctx_.clock.today());
}

void PersonList::KayitSil()
{
    if (!checkLaunch(texts::kSearchFirstDelete))
        return;
    const qint64 key = currentKey();
    const QString name = model_.textAt(current_, PersonResultModel::AdSoyad);
    if (!ctx_.prompts.confirm(Question{name.left(35) + texts::kDeleteQuestionTail}))
        return;
    if (photoFolder_.isEmpty())
        photoFolder_ = ctx_.dataFolder();
    const QString photo = ctx_.host(joinLogical(photoFolder_, QStringLiteral("R%1.jpg").arg(key)));
    bool noted = false;
    try {
        db::Transaction tx(c_);
        // Kept whole before it goes, so that the deletion can be undone.
        RecycleBin(ctx_, c_).keep(key, photo);
        for (const char* table : kDetailTables)
            c_.exec(QStringLiteral("DELETE FROM %1 WHERE Musteri_Key = ?").arg(QLatin1String(table)), {key});
        c_.exec(QStringLiteral("DELETE FROM C_MUSTERI WHERE Musteri_Key = ?"), {key});
        noted = person::notePendingRemoval(ctx_, c_, key);
        tx.commit();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(texts::kDeleteFailed + e.text());
        return;
    }
    try {
        // A note that cannot be cleared now is carried out again at the next
        // opening, which finds the member row gone and does nothing.
        if (person::ViodanSil(ctx_, key) && noted)
            person::clearPending(c_, key);
    } catch (const db::DbError&) {
    }
    if (!photo.isEmpty())
        files::remove(photo);
    research(key);
    ctx_.prompts.plain(texts::kDeleted);
}

void PersonList::registryReport()
{
    runPendingSearch();
    if (!checkLaunch(texts::kSearchFirst))
        return;
    UretKey_Hesapla();
    QString title = ctx_.prompts.titleEntry(TitleDialog::Registry);
    if (title.isEmpty())
        title = ctx_.edition.sportName + texts::kRegistryTitleTail;
    if (hooks_.registryReport)
        hooks_.registryReport(personSet(), title, today());
}

void PersonList::generalReport()
{
    runPendingSearch();
    if (!checkLaunch(texts::kSearchFirst))
        return;
    UretKey_Hesapla();
    QString title = ctx_.prompts.titleEntry(TitleDialog::GeneralList);
    if (ctx_.edition.clubMode())
        return;  // club installations print no general list
    if (title.isEmpty())
        title = ctx_.edition.sportName + texts::kGeneralTitleTail;
    if (hooks_.generalReport)
        hooks_.generalReport(personSet(), title, today());
}

void PersonList::exam()
{
    runPendingSearch();
    if (!checkLaunch(texts::kSearchFirstExam))
        return;
    if (UretKey_Hesapla().isEmpty()) {
        ctx_.prompts.plain(texts::kNobodyMarked);
        return;
    }
    const db::PersonSet candidates = personSet();
    if (hooks_.exam)
        hooks_.exam(candidates, candidates);
}

}  // namespace zep::list

namespace zep::list {

void PersonList::exportPersons()
{
    exportSheet(SheetKind::Persons);
}

void PersonList::exportGeneralList()
{
    exportSheet(SheetKind::GeneralList);
}

void PersonList::exportSheet(SheetKind kind)
{
    runPendingSearch();
    if (!checkLaunch(texts::kSearchFirst))
        return;
    const bool marked = !UretKey_Hesapla().isEmpty();
    db::PersonSet set = list::personSet(criteria_, QString(), c_.engine());
    if (marked) {
        Question q{texts::kExportWhich.arg(markedKeys_.count(u',') + 1).arg(count())};
        q.yesText = texts::kExportMarked;
        q.noText = texts::kExportAll;
        q.raisePixels = 8;  // two lines
        if (ctx_.prompts.confirm(q))
            set = personSet();
    }
    // In the order the grid shows.
    set.orderBy = orderByClause(sort_, c_.engine());
    FileRequest request;
    request.title = texts::kExportTitle;
    request.filter = texts::kExportFilter;
    request.defaultSuffix = QStringLiteral("xlsx");
    request.suggestedName = kind == SheetKind::Persons ? texts::kExportPersonsFile : texts::kExportGeneralFile;
    QString path = ctx_.prompts.saveFileName(request);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    reports::Sheet sheet;
    try {
        sheet = kind == SheetKind::Persons ? reports::personSheet(c_, set) : reports::generalListSheet(c_, set);
    } catch (const db::DbError& e) {
        ctx_.prompts.error(texts::kSearchFailed + e.text());
        return;
    }
    QString error;
    if (!reports::writeXlsx(sheet, path, &error)) {
        ctx_.prompts.error(texts::kExportFailed + error);
        return;
    }
    ctx_.prompts.plain(texts::kExported);
}

}  // namespace zep::list

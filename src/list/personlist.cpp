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
    if (criteria_.name.isEmpty()) {
        p.page = searchCondition(criteria_, NamePath::Scan, c_.engine());
        p.whole = p.page;
        return p;
    }
    if (hasIndex_ < 0)
        hasIndex_ = hasNameIndex(c_) ? 1 : 0;  // the schema does not change while the program runs
    std::vector<qint64> found;
    bool fromIndex = false;
    // The file's trigram path; on a server the walk below is served by the
    // server's own trigram index, which its planner chooses.
    if (!c_.onServer() && useNameIndex_ && hasIndex_ == 1 && nameCanUseIndex(criteria_.name) && notesInStep()) {
        try {
            // One pass over the index gives the persons, and so the count.
            found = indexMatches(c_, criteria_.name);
            // The engine learns of another program's commits when a statement
            // starts reading; one seen only now may have left notes.
            if (fileStamp(c_) != notesApplied_) {
                if (!notesInStep())
                    throw db::DbError(QString());
                found = indexMatches(c_, criteria_.name);
            }
            p.whole = searchCondition(criteria_, NamePath::Index, c_.engine());
            // Many persons of a registry number as well are found by walking
            // the names, which tests both at once.
            fromIndex = criteria_.number.isEmpty() || pagePathFor(qint64(found.size())) == NamePath::Index;
        } catch (const db::DbError&) {
            // an index that cannot be read: scan
        }
    }
    if (!fromIndex)
        p.whole = searchCondition(criteria_, NamePath::Scan, c_.engine());
    if (!forGrid)
        return p;

    std::vector<qint64> exact;
    std::vector<char> exactBeside;
    bool inNameOrder = false;
    if (fromIndex) {
        if (!criteria_.number.isEmpty())
            found = withNumber(c_, found, criteria_.number);
        if (sort_.isDefault() && exactMayDiffer(criteria_.name))
            exact = exactIndexMatches(c_, criteria_.name);
    } else {
        Walked w = walkNameOrder(c_, criteria_.name, criteria_.number);
        found = std::move(w.keys);
        exactBeside = std::move(w.exact);
        inNameOrder = true;
    }
    p.knownCount = qint64(found.size());
    p.hasFound = true;
    p.found = found;
    if (inNameOrder)
        std::sort(p.found.begin(), p.found.end());
    if (sort_.isDefault()) {
        if (inNameOrder)
            exactFirst(found, exactBeside);
        else if (found.size() > 1) {
            order_.sort(c_, found, fileStamp(c_));
            exactFirst(found, exact);
        }
    } else if (pagePathFor(qint64(found.size())) == NamePath::Index) {
        sortByOrder(c_, found, sort_);
    } else {
        p.page = searchCondition(criteria_, NamePath::Scan, c_.engine());
        return p;
    }
    p.keys = QList<qint64>(found.begin(), found.end());
    p.byKeys = true;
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
    hasFound_ = false;
    found_ = {};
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
        hasFound_ = p.hasFound;
        found_ = std::move(p.found);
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
    if (p.hasFound) {
        // The persons found against the marked ones, without searching the
        // names a second time.
        EngineStatement st(c_,
                           QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI WHERE Klup_Yetkilisi = CAST(? AS TEXT)"));
        st.bind({kMarked});
        qint64 n = 0;
        while (st.next())
            if (std::binary_search(p.found.begin(), p.found.end(), st.integer(0)))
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
    hasFound_ = false;
    found_ = {};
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
    // The persons a name found are those of the result, by key; the others
    // by the condition.
    Condition cond = searchCondition(criteria_, NamePath::Scan, c_.engine());
    if (hasFound_) {
        cond.sql = QStringLiteral("Musteri_Key IN (") + db::dialect::keyListQuery(c_.engine()) + u')';
        cond.params = {db::dialect::keyListValue(c_.engine(), QList<qint64>(found_.begin(), found_.end()))};
    }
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

void PersonList::registryReport()
{
    runPendingSearch();
    if (!checkLaunch(texts::kSearchFirst))
        return;
    UretKey_Hesapla();
    const std::optional<QString> typed = ctx_.prompts.titleEntry(TitleDialog::Registry);
    if (!typed)
        return;  // "İptal": nothing is printed
    QString title = *typed;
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
    const std::optional<QString> typed = ctx_.prompts.titleEntry(TitleDialog::GeneralList);
    // "İptal" prints nothing; club installations print no general list.
    if (!typed || ctx_.edition.clubMode())
        return;
    QString title = *typed;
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
    // In the order the grid shows: in the opening order the persons with the
    // name criterion's own letters first.
    set.orderBy = orderByClause(sort_, c_.engine());
    if (sort_.isDefault() && !criteria_.name.isEmpty() && exactMayDiffer(criteria_.name)) {
        const Condition exact = exactCondition(criteria_.name);
        set.orderBy = QStringLiteral("CASE WHEN %1 THEN 0 ELSE 1 END, ").arg(exact.sql) + set.orderBy;
        set.params << exact.params;  // after the condition's, as the statement reads them
    }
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
    // Reading the rows and writing them each take half of the progress.
    std::unique_ptr<Progress> progress = ctx_.prompts.progress(texts::kExporting);
    bool cancelled = false;
    reports::Sheet sheet;
    try {
        const reports::SheetProgress reading = [&](qint64 done, qint64 total) {
            return progress->step(done, 2 * total);
        };
        sheet = kind == SheetKind::Persons ? reports::personSheet(c_, set, reading, &cancelled)
                                           : reports::generalListSheet(c_, set, reading, &cancelled);
    } catch (const db::DbError& e) {
        progress.reset();
        ctx_.prompts.error(texts::kSearchFailed + e.text());
        return;
    }
    QString error;
    const bool written =
        !cancelled &&
        reports::writeXlsx(
            sheet, path, &error, [&](qint64 done, qint64 total) { return progress->step(total + done, 2 * total); },
            &cancelled);
    progress.reset();
    if (cancelled)
        return;
    if (!written) {
        ctx_.prompts.error(texts::kExportFailed + error);
        return;
    }
    ctx_.prompts.plain(texts::kExported);
}

}  // namespace zep::list

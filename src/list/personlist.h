#pragma once

#include "data/personset.h"
#include "list/matches.h"
#include "list/nameindex.h"
#include "list/resultmodel.h"
#include "list/search.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace zep {
struct Context;
}

namespace zep::list {

// The person list looks persons up by key all over the file (the sorted
// index path, the grid's pages); SQLite's default page cache of 2 MB is
// raised to a fixed size that holds the name order index and the pages of
// the first screens. It does not grow with the registry: a cache that held
// all of a large file would be filled by any walk over the table (the mark
// reset, a list read to the end) and keep that memory for the session, while
// the operating system caches the file anyway. Only ever raised.
constexpr qint64 kCacheKiB = 8 * 1024;
void ensureCache(db::Connection& c);

// What the person list opens, wired in by the program: the windows behind
// these belong to other subsystems.
struct ListHooks {
    // The person record form for a key (0: a new person), shown modally;
    // returns whether it saved anything.
    std::function<bool(qint64 key)> openPerson;
    // The registry document's preview for the persons, with its title and date.
    std::function<void(const db::PersonSet& set, const QString& title, const QString& date)> registryReport;
    // The general list's preview; the report restarts its row numbering.
    std::function<void(const db::PersonSet& set, const QString& title, const QString& date)> generalReport;
    // The exam screen: candidates (search conditions and the marked keys) and
    // the persons of the exam result list document.
    std::function<void(const db::PersonSet& candidates, const db::PersonSet& persons)> exam;
};

// The logic of the person list window TMusteriGiris1: search, marks, deletion
// and the launches of the reports and the exam screen.
class PersonList : public QObject {
    Q_OBJECT
public:
    PersonList(Context& ctx, db::Connection& c, ListHooks hooks = {}, QObject* parent = nullptr);

    void setHooks(ListHooks hooks) { hooks_ = std::move(hooks); }
    const ListHooks& hooks() const { return hooks_; }

    // The trigram index is used for names of three characters or more; off,
    // every name search scans (the benchmark compares the two).
    void setUseNameIndex(bool on) { useNameIndex_ = on; }

    const Criteria& criteria() const { return criteria_; }
    void setNameCriterion(const QString& text) { criteria_.name = text; }
    void setNumberCriterion(const QString& text) { criteria_.number = text; }

    // Search as you type: the criteria as they stand after a key. The search
    // runs once the typing has paused for the delay; every key before that
    // starts the wait again, so a fast typist's keys make one search, with the
    // last criteria. Everything runs on the one thread, so no search is ever
    // in flight beside another: keys typed while one runs wait in the event
    // queue and supersede its criteria. search() (Enter, "Kayıt Bul") runs at
    // once and drops a waiting one.
    void typed(const Criteria& criteria);
    static constexpr int kTypingDelayMs = 250;
    void setTypingDelay(int ms) { typing_.setInterval(ms); }
    int typingDelay() const { return typing_.interval(); }
    bool searchPending() const { return typing_.isActive(); }
    // Runs the waiting search now, if there is one (what the delay's end does).
    void runPendingSearch();

    // The grid's order: a click on a sortable column's header sorts by it, a
    // second click on the same column reverses it. The order holds over every
    // later search until the list is opened again.
    void sortBy(int column);
    const SortOrder& sortOrder() const { return sort_; }

    // The opening steps: photo folder, criteria emptied, select-all box
    // cleared, every mark cleared, all persons listed.
    void open();
    // "Kayıt Bul": replaces the result with the persons of the criteria.
    void search();
    // "Kapat": the result is closed and the count label emptied.
    void close();

    bool isOpen() const { return model_.isOpen(); }
    qint64 count() const { return model_.totalCount(); }
    // "Kayıt Sayısı : " and the count; empty while no result is open.
    QString countText() const;
    // The marked persons of the result, in a label of their own beside the
    // count: "İşaretli : " and their number; empty while no result is open.
    qint64 markedCount() const { return markedCount_; }
    QString markedText() const;
    PersonResultModel& model() { return model_; }
    const QString& photoFolder() const { return photoFolder_; }

    int currentRow() const { return current_; }
    void setCurrentRow(int row);
    qint64 currentKey() const { return model_.keyAt(current_); }

    // Double click on a row (not in the "Seç" column) and "Yeni Kayıt".
    void openPerson(int row);
    void newPerson();

    // A click on the "Seç" cell of a row.
    void toggleMark(int row);
    // The select-all box was clicked into the given state. False when nothing
    // was done (no result or nobody listed): the box keeps its last state.
    bool setAllMarks(bool checked);
    bool allMarksChecked() const { return allChecked_; }
    QString selectAllCaption() const;

    // Rebuilds the marked-key list from the current search and returns it.
    QString UretKey_Hesapla();
    const QString& markedKeys() const { return markedKeys_; }

    // The person set of the launches: the search and the marked keys.
    db::PersonSet personSet() const { return list::personSet(criteria_, markedKeys_, c_.engine()); }

    // "Kayıt Sil" on the current row.
    void KayitSil();
    // "İşaretlileri Sil": every marked person of the result, after one
    // question that gives their number, in one transaction, each into the
    // recycle bin.
    void deleteMarked();
    // "Sicil Raporu", "Genel Rapor" and the exam button.
    void registryReport();
    void generalReport();
    void exam();

    // "Excel'e Aktar": the persons of the result (or, when some are marked and
    // the user says so, the marked ones), in the grid's order, as a workbook
    // written where the user chooses. The general list's columns the same way.
    void exportPersons();
    void exportGeneralList();

signals:
    // The result, the count or the current row changed.
    void resultChanged();

private:
    // The conditions of the current criteria: one for the grid's pages, one
    // for counting and for reading the keys, and the count when the search
    // gave it; or the persons found in the grid's order (byKeys), which the
    // grid pages through by key. A name criterion finds its persons first
    // (found: their keys, ascending).
    struct Plan {
        Condition page;
        Condition whole;
        qint64 knownCount = -1;
        bool byKeys = false;
        QList<qint64> keys;
        bool hasFound = false;
        std::vector<qint64> found;
    };
    // forGrid: the grid's pages are wanted, not only the whole condition.
    Plan plan(bool forGrid = true);
    qint64 countOf(const Condition& cond);
    bool checkLaunch(const QString& notOpenText);
    // False on a file that cannot be written; the first time, the user is
    // told that marks are not kept there.
    bool marksWritable();
    void research(qint64 keepKey);
    // Deletes the persons (each kept in the recycle bin first) in one
    // transaction; false, with the user told and nothing changed, when it
    // fails. photos: the photo files to remove once the deletion stands.
    bool removePersons(const QList<qint64>& keys, QStringList& photos);
    // After a deletion: the companion's members removed, the photos deleted.
    void removed(const QList<qint64>& keys, const QStringList& photos);
    void countMarked(const Plan& p);
    enum class SheetKind { Persons, GeneralList };
    void exportSheet(SheetKind kind);
    QString today() const;

    Context& ctx_;
    db::Connection& c_;
    ListHooks hooks_;
    PersonResultModel model_;
    Criteria criteria_;
    QString markedKeys_;
    QString photoFolder_;
    int current_ = -1;
    bool allChecked_ = false;
    bool readOnlyTold_ = false;
    bool useNameIndex_ = true;
    int hasIndex_ = -1;  // unknown until the first search
    // Where the file stood when the index notes were last found applied; the
    // notes are looked at again only once it has moved.
    FileStamp notesApplied_;
    bool notesInStep();
    // The list's order of every person, for sorting the index's matches.
    ListOrder order_;
    SortOrder sort_;
    // The persons of the last search found by a name criterion, ascending
    // (hasFound_), for the select-all box.
    bool hasFound_ = false;
    std::vector<qint64> found_;
    qint64 markedCount_ = 0;
    qint64 allMarked_ = 0;
    FileStamp marksStamp_;
    QTimer typing_;
    Criteria typed_;
};

}  // namespace zep::list

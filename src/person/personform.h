#pragma once

#include "person/formstate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::person {

// One entry of a pick list: the key it is stored by in detail rows and the
// name copied into the person's field.
struct PickEntry {
    qint64 key = 0;
    QString name;
    QString extra;  // the club's region in the club list
};

// The logic of the person record form "Bilgi Giriş": loading a person or
// starting a new one, the edits and picks with their rules, the save, the
// photo, the report and closing. The window only shows what this holds and
// forwards what the user does; the exam import drives it the same way.
class PersonForm {
public:
    PersonForm(Context& ctx, db::Connection& c, FormView& view);

    FormState& state() { return s_; }
    const FormState& state() const { return s_; }
    Context& context() { return ctx_; }
    db::Connection& connection() { return c_; }

    // Set by the caller before the form is shown (0: a new person).
    void setPersonKey(qint64 key) { s_.personKey = key; }
    void setImportMode(bool on) { s_.importMode = on; }
    // Set by the exam import when its candidate loop starts: from then on the
    // form does not reload itself on becoming active (unless import mode is
    // on); the first such moment without import mode clears the mark.
    void setImportRunning(bool on) { importRunning_ = on; }
    bool importRunning() const { return importRunning_; }
    // "Aktar" is shown in a federation office installation only.
    bool importCommandShown() const;

    // The opening step, run each time the form becomes active; after the
    // registry document's preview it only clears the mark and does nothing.
    void activated();
    void load();

    // Pick lists.
    QList<PickEntry> regions();
    QList<PickEntry> clubs();
    QList<PickEntry> kinds(const QString& tip2);  // "S", "H", "A", "D"; without key 1
    QList<PickEntry> branches();
    QList<PickEntry> belts();
    QList<PickEntry> styles();
    static QStringList competeCounts();    // "YARIŞMAYACAK", "1", "2", "3"
    static QStringList sexes();            // "BAYAN", "ERKEK"
    static QStringList maritalStatuses();  // "BEKAR", "EVLİ"
    bool hasStyles();

    // A typed change of a field (the text is already upper-cased).
    void edit(const QString& column, const QString& text);
    void setCompeteCount(int index);
    void setNotActive(bool on);
    void setIndividual(bool on);
    // An entry picked for the field of a column. False when the pick was refused.
    bool pick(const QString& column, const PickEntry& entry, bool licenceTabShown = false);
    // A click on a caption that clears its field(s); false when it clears nothing.
    bool captionClicked(const QString& caption);
    // The birth date was left: under "052" the branch list narrows by age.
    QStringList birthDateLeft();

    // "Kaydet": the checks, then the save. True when the person was saved.
    bool save();
    // Closing: asks when there are unsaved changes. True when the form may close.
    bool mayClose();

    // The photo file "R" + key + ".jpg" in the data folder (host path).
    QString photoFile() const;
    bool photoShown() const { return photoShown_; }
    // "Ekle" and "Sil". True when the photo changed.
    bool addPhoto();
    bool deletePhoto();

    // "Rapor": asks the title and hands key, title and date to the hook.
    void report();
    std::function<void(qint64 key, const QString& title, const QString& date)> onRegistryReport;

    // "Geçmiş": the person's change history, shown through the hook (which
    // returns whether a change was taken back there; the person is then
    // loaded anew). A new person has none yet.
    void history();
    std::function<bool(qint64 key, const QString& name, bool formChanged)> onHistory;

    // Screen rules the window applies.
    QString captionOf(const QString& defaultCaption) const;  // 038 club-title captions
    bool captionMarked(const QString& caption) const;        // shown in colour while filled or ticked
    bool oldBeltEnabled() const { return oldBeltEnabled_; }
    QString photoLabel() const;  // "Resim No : " + key
    // Under "052" the branch names the birth-date rule offers after the
    // load; empty when the lists stay whole.
    const QStringList& offeredBranches() const { return offeredBranches_; }

private:
    void loadRows();
    void emptyFields();
    void readPerson();
    void regionLayout();
    void fullName();
    void markChanged();

    Context& ctx_;
    db::Connection& c_;
    FormView& view_;
    FormState s_;
    bool photoShown_ = false;
    bool importRunning_ = false;
    bool oldBeltEnabled_ = true;
    QStringList offeredBranches_;
};

// The columns whose fields hold dates (dd.mm.yyyy or the empty mask).
bool isDateField(const QString& column);

}  // namespace zep::person

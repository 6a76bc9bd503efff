/*
 * Replaces the person form's window, so the logic behind it can be tested without one. ClubPerson
 * prepares the program folder, the club database and a filled form state; RecordingView notes what
 * the logic asks of the window. Tests hand all of these to the code under test and then read
 * state, view and prompts back.
 */
#pragma once

#include "data/db.h"
#include "person/formstate.h"
#include "support/fixture.h"

#include <QStringList>

namespace zep::test {

// What the logic asked of the form's window.
class RecordingView : public person::FormView {
public:
    int fieldsChangedCount = 0;
    QStringList tabs, reloaded, focused;
    QMap<QString, QString> hints;

    void fieldsChanged() override { ++fieldsChangedCount; }
    void focusField(const QString& column) override { focused.append(column); }
    void showTab(const QString& caption) override { tabs.append(caption); }
    void reloadGrid(const QString& table) override { reloaded.append(table); }
    void setCaptionHint(const QString& caption, const QString& hint) override { hints.insert(caption, hint); }
};

// A club installation (club mode) with the demo reference rows and one saved
// person, shown on the form.
struct ClubPerson {
    ProgramFolder pf;
    // Points at the connection createClubDatabase returns by reference, so it must not be deleted
    // here.
    db::Connection* c = nullptr;
    person::FormState s;
    RecordingView view;

    explicit ClubPerson(bool saved = true)
    {
        pf.edition().regionMode = false;
        c = &pf.createClubDatabase();
        // With saved false no person row is written and personKey keeps its default, yet the
        // fields below are still filled and the form counts as loaded.
        if (saved)
            s.personKey = addPerson(*c, {{QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                         {QStringLiteral("Soyadi"), QStringLiteral("KAYA")},
                                         {QStringLiteral("Vergi_Dairesi"), QStringLiteral("ANKARA")}});
        s.set(QStringLiteral("Adi"), QStringLiteral("ALİ"));
        s.set(QStringLiteral("Soyadi"), QStringLiteral("KAYA"));
        s.set(QStringLiteral("Vergi_Dairesi"), QStringLiteral("ANKARA"));
        s.loaded = true;
    }

    Context& ctx() { return pf.context(); }
    ScriptedPrompts& prompts() { return pf.prompts(); }
    qint64 count(const QString& table)
    {
        // A table name cannot be a bound value, so it goes into the text; the table needs a
        // Musteri_Key column.
        return c->count(QStringLiteral("SELECT count(*) FROM %1 WHERE Musteri_Key = ?").arg(table), {s.personKey});
    }
};

}  // namespace zep::test

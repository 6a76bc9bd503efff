/*
 * Supplies the forms and the recording window that the tests of the person save work with. Both
 * example persons start from the same blank form and fill it until it passes the checks, one for
 * region mode and one for club mode. A test then lays its own values over that form with apply()
 * and passes it to the save together with a RecordingView, which it can ask afterwards where the
 * focus went.
 */
#pragma once

#include "core/dates.h"
#include "data/reference.h"
#include "person/formstate.h"
#include "person/save.h"

#include <QMap>
#include <QStringList>
#include <QVariantMap>

namespace zep::test {

// Records what the logic asks of the window.
class RecordingView : public person::FormView {
public:
    QStringList focused;
    QStringList reloaded;
    // Keyed by caption, so a second hint for the same caption replaces the first.
    QMap<QString, QString> hints;
    int changes = 0;

    void fieldsChanged() override { ++changes; }
    void focusField(const QString& column) override { focused.append(column); }
    void reloadGrid(const QString& table) override { reloaded.append(table); }
    void setCaptionHint(const QString& caption, const QString& hint) override { hints.insert(caption, hint); }
    // Empty when no focus was asked for, which is how a test recognises a stop that leaves the
    // focus alone.
    QString lastFocus() const { return focused.isEmpty() ? QString() : focused.last(); }
};

// Every field empty, dates as the empty mask.
inline person::FormState emptyPerson()
{
    person::FormState s;
    for (const QString& col : person::personTextColumns())
        s.set(col, QString());
    // M1 to M9 are dates: left blank they hold the mask, not an empty string.
    for (int i = 1; i <= 9; ++i)
        s.set(QStringLiteral("M%1").arg(i), dates::kEmptyMask);
    return s;
}

// A new athlete of the demo club that passes every check in region mode
// under "049" (six years old on 21.12.2026, so no licence is needed).
inline person::FormState regionPerson()
{
    person::FormState s = emptyPerson();
    const QVariantMap v = {
        {"Adi", "ALİ"},
        {"Soyadi", "YILMAZ"},
        {"E25", "SARI KUŞAK"},
        {"E75", "BEYAZ KUŞAK"},
        {"Vergi_Dairesi", "ANKARA"},
        {"E58", "ANKARA"},
        {"E16", "ZORVAN GENÇLİK SPOR KULÜBÜ"},
        {"E50", "SPORCU"},
        {"E53", "KATA"},
        {"E15", "ERKEK"},
        {"E38", "40"},
        {"Adres", "ATATÜRK CAD. 5"},
        {"Sokak", "ÇANKAYA/ANKARA"},
        {"E49", "ZORVAN GENÇLİK SPOR KULÜBÜ"},
        {"E48", "MEHMET DEMİR"},
        {"E62", "0532 123 45 67"},
        {"E23", "VELİ"},
        {"E22", "AYŞE"},
        {"E17", "ANKARA"},
        {"M3", "01.01.2020"},
        {"E39", "A RH+"},
        {"E18", "BEKAR"},
        {"E27", "ANKARA"},
        {"E28", "ÇANKAYA"},
        {"E29", "KIZILAY"},
        {"E31", "12"},
        {"E30", "34"},
        {"E32", "56"},
        {"E42", db::identityNumberFrom(QStringLiteral("123456789"))},
        {"M1", "21.12.2026"},
        {"M2", "21.12.2026"},
    };
    for (auto it = v.begin(); it != v.end(); ++it)
        s.set(it.key(), it.value().toString());
    return s;
}

// A new official in club mode: only the checks that every mode makes apply.
inline person::FormState clubPerson()
{
    // E43 alone gives this person a role. E50 stays empty, so the person is no athlete and needs
    // no branch, sex or birth date.
    person::FormState s = emptyPerson();
    s.set(QStringLiteral("Adi"), QStringLiteral("AHMET"));
    s.set(QStringLiteral("Vergi_Dairesi"), QStringLiteral("ANKARA"));
    s.set(QStringLiteral("E43"), QStringLiteral("BAŞKAN"));
    s.set(QStringLiteral("E16"), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
    s.set(QStringLiteral("M1"), QStringLiteral("21.12.2026"));
    s.set(QStringLiteral("M2"), QStringLiteral("21.12.2026"));
    return s;
}

// Columns that overrides does not name keep their value, so call this after the base form is
// built.
inline void apply(person::FormState& s, const QVariantMap& overrides)
{
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        s.set(it.key(), it.value().toString());
}

}  // namespace zep::test

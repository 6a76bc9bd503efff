#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zep {
struct Edition;
}

// What the person record form shows of each C_MUSTERI column, for the code
// that fills or names fields without the form: its caption, how many
// characters its edit takes, how it is entered and in which role it shows.
namespace zep::person {

enum class FieldKind {
    Text,    // typed, through the upper-case filter
    Date,    // dd.mm.yyyy mask
    Pick,    // chosen from a pick list of the database
    Choice,  // chosen from a fixed list ("BAYAN", "ERKEK")
    Tick,    // a tick box ("Faal Değil", "Ferdi Sporcu")
    Count,   // "Katılm Sayısı"
};

struct FieldInfo {
    QString column;
    QString caption;        // as club mode shows it
    QString regionCaption;  // as region mode shows it, when it differs
    FieldKind kind = FieldKind::Text;
    bool inRegion = true;  // shown (and typed) in region mode
    bool inClub = true;    // shown in club mode
    QStringList aliases;   // further headers a spreadsheet may give the column

    QString captionIn(const Edition& edition) const;
};

// Every field the form lets a person fill, in the form's order. Computed
// columns (Ad_Soyad, Stiller, User) and the save's own dates (M1, M2) are not
// among them.
const QList<FieldInfo>& formFields();
// The entry of a column (also of the computed ones, for their caption); null
// when the form has no such field.
const FieldInfo* fieldInfo(const QString& column);

// The number of characters the form's edit for the column accepts.
int entryLimit(const QString& column);

// The caption a history or a preview names the column by, as the role shows
// it; the column itself when the form has no caption for it.
QString fieldCaption(const QString& column, const Edition& edition);

}  // namespace zep::person

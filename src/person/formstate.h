#pragma once

#include <QMap>
#include <QString>

namespace zep::person {

// Details typed into the grade dialog for the current belt, coach grade or
// referee grade of a person not saved yet; the first save writes them.
struct PendingCertificate {
    QString number;
    QString diploma;
};

// The licence dialog's answer for a person not saved yet.
struct PendingLicence {
    QString licenceNumber;
    qint64 regionKey = 0;
    qint64 clubKey = 0;
    QString licenceDate;  // dd.mm.yyyy or empty
    QString visaDate;
    QString transferDate;
    QString category;
    QString note;

    bool complete() const { return clubKey > 0 && regionKey > 0 && !licenceNumber.isEmpty() && !licenceDate.isEmpty(); }
};

// What the person record form holds besides its controls, shared by the
// form's logic, its checks and save, the detail grids and the grade, licence
// and category reactions.
struct FormState {
    qint64 personKey = 0;  // 0: a new person

    bool importMode = false;
    bool loading = false;
    bool loaded = false;
    bool changed = false;
    bool saved = false;
    bool reportShown = false;
    bool styleChanged = false;
    bool gridFocus = false;
    bool styleAdding = false;     // "Stil Ekle" running
    bool newAchievement = false;  // an achievement row was created and not yet stored
    bool saveSucceeded = false;   // read by the exam import
    // The checks found the registry, identity and licence numbers unique
    // (region mode); the save looks at them again under their locks.
    bool numbersChecked = false;

    // The text of every field of the form, by the C_MUSTERI column it shows
    // ("Adi" -> "ALİ"); date fields hold dd.mm.yyyy or the empty mask.
    QMap<QString, QString> fields;
    // In club mode Klup_Yetkilisi is the second title, yet the person list
    // marks exam candidates in the same column: a stored "ş" is held here,
    // never shown as the title, and written back while the title stays empty.
    QString heldMark;
    // The person's row as the form read it (changedsince.h: rowStamp), empty
    // for a new person; a save goes on only while the row is still so.
    QString openedStamp;
    bool notActive = false;   // "Faal Değil"
    bool individual = false;  // "Ferdi Sporcu"
    int competeCount = 0;     // "Katılm Sayısı": 0 "YARIŞMAYACAK", 1, 2, 3

    // Keys of the entries last picked in the lists (0 when none was picked).
    qint64 pickedBeltKey = 0;
    qint64 pickedCoachKey = 0;
    qint64 pickedRefereeKey = 0;
    QString previousBelt;  // the belt shown before the current pick

    PendingCertificate beltCertificate;
    PendingCertificate coachCertificate;
    PendingCertificate refereeCertificate;
    PendingLicence licence;

    QString field(const QString& column) const { return fields.value(column); }
    void set(const QString& column, const QString& text) { fields.insert(column, text); }
};

// What the logic asks of the form's window; the widget implements it, tests
// record it. Every call may be ignored safely.
class FormView {
public:
    virtual ~FormView() = default;
    // One or more fields of FormState changed: show their new texts.
    virtual void fieldsChanged() {}
    virtual void focusField(const QString& column) {}
    // "Kişisel Bilgiler", "Kariyer Bilgileri", "Başarı ve Cezalar", "Sporcu Lisans".
    virtual void showTab(const QString& caption) {}
    // A detail table's rows changed: reread its grid ("F_KUSAK", ...).
    virtual void reloadGrid(const QString& table) {}
    // The hint of a caption ("Kuşak", "Antrenör", "Hakem").
    virtual void setCaptionHint(const QString& caption, const QString& hint) {}
};

}  // namespace zep::person

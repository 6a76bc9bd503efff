#pragma once

#include "import/lines.h"
#include "import/photos.h"

#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>

namespace zep {
struct Context;
namespace db {
class Connection;
}
namespace person {
class PersonForm;
}
}  // namespace zep

namespace zep::import {

class PhotoSource;
class HeldPrompts;

// The club the package comes from, as the office's registry knows it.
struct PackageClub {
    qint64 key = 0;  // Durum_Key of the office's club row
    QString name;    // Durum
};

// What the merge of one candidate did, for the transaction around it.
struct Merged {
    bool tried = false;  // the person record form was driven
    bool update = false;
    bool saved = false;
    qint64 personKey = 0;  // the person written
    QString registry;      // its registry number after the save
    QByteArray photo;      // the checked photo to give the person once committed
    // The person's own numbers the merge gave it (the registry number of a
    // new person, an identity or licence number from the package): checked
    // once more as the last step before the commit.
    QStringList ownNumbers;  // the columns
};

// Writes one candidate of an exam package into the registry by driving the
// person record form in import mode, so that its checks and its save apply to
// imported persons as to typed ones; then records the outcome in the result
// copy and gathers the candidate's coloured lines. It runs inside the
// candidate's transaction (the caller commits it when `saved`); the photo is
// the caller's to write once the transaction is committed.
class Merger {
public:
    // held: the prompts the form talks to in the candidate's transaction,
    // whose kept messages say why a save was refused.
    Merger(Context& ctx, db::Connection& office, person::PersonForm& form, PhotoSource& photos, const PackageClub& club,
           HeldPrompts* held = nullptr);

    // An update of the registry person found (its lookup row: Musteri_Key,
    // Tip, E16 and Client_Key at least).
    void KayitGuncelle(const QSqlRecord& candidate, const QSqlRecord& found, Lines& lines);
    // The candidate as a new person.
    void KayitYeniGir(const QSqlRecord& candidate, Lines& lines);

    // What the last merge did; cleared by take().
    Merged take();
    // After the candidate's transaction was committed (what the merge did).
    void committed(const Merged& merged);
    // After the candidate's transaction was rolled back (what the merge did):
    // the form shows no person that is not stored.
    void rolledBack(const Merged& merged);

    // The registry's photo folder.
    PhotoFolder& photoFolder();

private:
    void KayitIslemK(bool update, const QSqlRecord& candidate, qint64 targetKey, Lines& lines);
    // The package's columns into the form. Lines say what was kept of the
    // registry (values the package left empty, or that are not the person's
    // own) and what was cut to the form's lengths.
    void copyColumns(bool update, const QSqlRecord& candidate, qint64 targetKey, Lines& lines);
    // A person of another club than the package's is changed only when the
    // office says so (its line added otherwise).
    bool otherClubAllowed(const QSqlRecord& candidate, const QSqlRecord& found, Lines& lines);
    // Club mode: the counter the save numbers a new person from, raised to the
    // highest registry number held, so that the number given is above them all.
    void raiseRegistryCounter();

    Context& ctx_;
    db::Connection& office_;
    person::PersonForm& form_;
    PhotoSource& photos_;
    PackageClub club_;
    HeldPrompts* held_;
    Merged merged_;
    QString clubChangedFrom_;
    std::optional<qint64> heldMax_;           // the highest registry number held, once read
    std::optional<PhotoFolder> photoFolder_;  // the update moves the person from this club
};

// The candidate's columns that go into the person record form, in the
// order they go in; the new-only ones are left alone for an update, so the
// registry person keeps its own.
struct CopiedColumns {
    QStringList columns;
    bool newOnly = false;
};
const QList<CopiedColumns>& copiedColumns();

// A package's identity number that a registry may hold: empty, or one that
// passes the checksum, or a foreign passport number written in its place.
bool fitIdentityNumber(const QString& number, const QString& passport);

// The spellings a person's own number is looked for in (as given, in
// capitals, in small letters): the same number whatever its letter case.
QStringList numberSpellings(const QString& number);

// The status line of a merge.
reports::StatusLine resultLine(bool update, bool saved, const QString& name, const QString& registry);

}  // namespace zep::import

#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace zep {
struct Context;
namespace db {
class Connection;
}
namespace web {
class Exchange;
}
}  // namespace zep

namespace zep::login {

// The fields of the club identity window, in the order Enter moves through them.
enum class ClubField {
    Name,        // Durum, 40
    Person,      // Ad_Soyad, 40
    WorkPhone,   // Telefonlar, 40
    Mobile,      // E3, 50
    HomePhone,   // E4, 50
    Fax,         // Fax, 30
    Region,      // E1, 50, chosen from the province list
    Address,     // Cadde, 40
    District,    // Ilce, 20
    PostalCode,  // PostaKodu, 20
    City,        // Il, 20
    SaveButton,  // "Kaydet": not a field, a focus target
};
inline constexpr int kClubFieldCount = 11;

struct ClubFieldDef {
    ClubField field;
    const char* column;
    const char* label;
    int maxLength;
};
// Every field with its column, label and the number of characters it accepts.
const std::array<ClubFieldDef, kClubFieldCount>& clubFields();
// The field after this one when Enter is pressed; the city leads to "Kaydet".
ClubField nextClubField(ClubField f);

struct ClubValues {
    std::array<QString, kClubFieldCount> v;
    QString& operator[](ClubField f) { return v[size_t(f)]; }
    const QString& operator[](ClubField f) const { return v[size_t(f)]; }
};

// The logic of the club identity window "Kulüp Bilgileri Girişi": the club's
// name, region, contacts and address in the club identity record, checked in
// order and written in one transaction, with the club name copied into every
// person row.
class ClubIdentity {
public:
    enum class Mode { NewClub, EditExisting };

    ClubIdentity(Context& context, db::Connection& connection, web::Exchange& exchange);

    // Set by the caller before showing the window.
    void setMode(Mode m) { mode_ = m; }
    Mode mode() const { return mode_; }
    qint64 editedKey() const { return editedKey_; }

    struct Opening {
        ClubValues values;
        QStringList regions;      // Durum of C_UYELIKTURU by name
        bool nameAsLink = false;  // the club list has arrived: "Kulüp Adı" looks up club numbers
        bool nameNavy = false;    // editing an existing record
        ClubField focus = ClubField::Name;
    };
    // The opening step, each time the window is shown. Editing without a
    // record to edit opens for a new club.
    Opening open();

    // Clicking "Kulüp Adı": with a region chosen, a club number typed in the
    // club name field (up to 6 characters) is replaced by that club's name from
    // the club list. Returns the field to focus after a message, or SaveButton
    // when nothing is to move.
    ClubField lookupNumber(ClubValues& values);

    struct SaveResult {
        bool saved = false;
        ClubField focus = ClubField::Name;  // where a refused save puts the focus
    };
    // "Kaydet": every check in order; the first that fails shows its message.
    SaveResult save(const ClubValues& values);
    // The checks of "Kaydet" alone, in the same order, writing nothing
    // (saved: every check passed). For a window that asks the club's identity
    // with more of its own and writes them together.
    SaveResult check(const ClubValues& values);
    // Writes the record after check() passed, without the saved message, and
    // sets the saved mark. Throws DbError; the database is then as it was.
    void store(const ClubValues& values);

    // Set by the first successful save of the run and never cleared.
    bool savedMark() const { return saved_; }
    // "Kapat": true when the window may close; otherwise the refusal is shown.
    bool close();

private:
    bool checkDuplicates(const ClubValues& values);
    void write(const ClubValues& values);

    Context& ctx_;
    db::Connection& c_;
    web::Exchange& exchange_;
    Mode mode_ = Mode::NewClub;
    qint64 editedKey_ = 0;
    bool saved_ = false;
};

}  // namespace zep::login

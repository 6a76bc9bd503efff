#pragma once

#include "login/clubidentity.h"

#include <QString>
#include <QStringList>
#include <memory>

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

// The logic of the first-start window "Kulüp Veritabanı Kurulumu". An
// installed program that finds no club database offers to make one (the
// reference tables, the club identity record asked as the club identity
// window asks it, and a first user with the password the person chooses:
// there is no default password) or to put a backup archive in its place.
// Nothing of this when a club database is there.
//
// The new database is written under a name of its own beside the club
// database and takes the club database's name only when it is whole; a
// database that another start of the program put there meanwhile is never
// replaced.
class FirstStart {
public:
    FirstStart(Context& context, web::Exchange& exchange);
    ~FirstStart();
    FirstStart(const FirstStart&) = delete;
    FirstStart& operator=(const FirstStart&) = delete;

    // No club database in the program folder: the window has something to do.
    bool needed() const;
    // The club database's host path.
    QString databaseHost() const;

    // The opening: the new database made under its working name with the
    // program's schema and reference tables, so that the region list and the
    // club checks read the program's own tables. False, with the reason
    // shown, when it cannot be made.
    bool open();
    // The regions (provinces) in the alphabet's order, after open().
    const QStringList& regions() const { return regions_; }

    enum class UserField { Name, Password, Repeat };
    struct UserValues {
        QString name;
        QString password;
        QString repeat;
    };
    struct Result {
        bool done = false;   // the club database is in place (made here or by another start)
        bool onClub = true;  // a refusal's focus is a club field, else a user field
        ClubField club = ClubField::Name;
        UserField user = UserField::Name;
    };
    // "Oluştur": the club identity's checks in the club identity window's
    // order and messages, then the first user's; then the record and the user
    // (Key_No 1, the admin right) written and the file put in place.
    Result create(const ClubValues& club, const UserValues& user);

    // "Yedekten Geri Yükle": the person picks a backup (Vud.zip or
    // Backup.mdb), which is checked as the backup window's restore checks it,
    // confirmed with its club and number of persons, and put in place. True
    // when the club database is in place.
    bool restore();

    // The shortest password the first user may be given.
    static constexpr int kMinPassword = 6;

private:
    bool makeWorkingFile();
    void dropWorkingFile();
    bool putInPlace();

    Context& ctx_;
    web::Exchange& exchange_;
    QString working_;  // host path of the new database until it is in place
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<ClubIdentity> club_;
    QStringList regions_;
};

}  // namespace zep::login

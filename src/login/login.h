#pragma once

#include "data/db.h"

#include <QList>
#include <QString>
#include <memory>

namespace zep {
struct Context;
}

namespace zep::login {

// A program user as the login lists them.
struct User {
    qint64 keyNo = 0;
    QString name;
};

enum class LoginState { NotLoggedIn, LoggedIn, DatabaseMissing };

// The logic of the login window "Programa Giriş": it opens the one shared
// connection to the club database, brings an older database up to date,
// offers the users and fixes the login values of the run.
class Login {
public:
    explicit Login(Context& context);
    ~Login();

    enum class Opened {
        Ready,            // users listed
        DatabaseMissing,  // the program ends
        Unusable,         // the file could not be opened or upgraded: no users, only "Çıkış" leads on
        MigrationFailed,  // the province migration failed and was rolled back: no users
    };

    // The open step, once, when the window is shown: connect, upgrade (schema,
    // clear passwords), migrate the province names, read the users and whether
    // a club identity record exists. Messages go through the context's prompts.
    Opened open();
    // Whether the club database file is there (what open() reports missing).
    bool databasePresent() const;

    LoginState state() const { return state_; }
    // The club database could only be opened read-only: the user was told
    // that changes cannot be saved.
    bool readOnly() const { return readOnly_; }
    // In Key_No order.
    const QList<User>& users() const { return users_; }
    // No club identity record yet: the main window opens the club identity
    // window after the login. Cleared by "Çıkış".
    bool newClub() const { return newClub_; }

    // The shared connection, from the open step to the end of the run; null
    // when the database could not be opened.
    db::Connection* connection() const { return connection_.get(); }

    enum class Attempt { NoUser, WrongPassword, LoggedIn };
    // "Giriş" with the name chosen in the list and the typed password. Switches
    // region mode on unless the installation is a club's (role/clubMode); on a
    // correct password fixes the session (user name, admin for Key_No 1).
    Attempt enter(const QString& chosenName, const QString& typedPassword);

    // "Çıkış".
    void exit();

private:
    struct Row {
        qint64 keyNo;
        QString name;
        QString hash;
    };

    Context& ctx_;
    std::unique_ptr<db::Connection> connection_;
    LoginState state_ = LoginState::NotLoggedIn;
    QList<User> users_;
    QList<Row> rows_;
    bool newClub_ = false;
    bool readOnly_ = false;
};

}  // namespace zep::login

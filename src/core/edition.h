#pragma once

#include <QString>

namespace zep {

// The values the program runs with: the sport code and name of the edition
// and the role. Region mode is switched on by the login; club mode is reached
// through an installation setting. Passed in everywhere, never a global.
struct Edition {
    QString sportCode = QStringLiteral("049");
    QString sportName = QStringLiteral("ZORVAN");
    bool regionMode = false;

    bool is(const char* code) const { return sportCode == QLatin1String(code); }
    bool clubMode() const { return !regionMode; }

    // Age in years above which an athlete needs a licence number.
    int licenceAgeLimit() const
    {
        if (is("028") || is("052"))
            return 5;
        if (is("049"))
            return 7;
        return 9;
    }

    static Edition thisEdition() { return Edition{}; }
};

// What the login fixes for the run.
struct Session {
    QString userName;    // Ad of the chosen C_SIFRE row
    bool admin = false;  // the user's Key_No is 1
    bool loggedIn = false;
};

}  // namespace zep

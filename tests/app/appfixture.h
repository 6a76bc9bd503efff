#pragma once

#include "app/ui/tmain.h"
#include "app/windows.h"
#include "backup/ui/tyedekleme.h"
#include "core/ui/qtprompts.h"
#include "dashboard/ui/tgeneldurum.h"
#include "list/ui/tmusterigiris1.h"
#include "list/ui/tsilinenler.h"
#include "list/ui/tvizetakip.h"
#include "login/ui/tsifre.h"
#include "person/ui/tmusterigiris2.h"
#include "sheets/ui/texcelaktar.h"
#include "support/fixture.h"

#include <memory>

namespace zep::test {

// The program's windows after the login (in this edition's region mode, or
// in club mode), on a registry where one person's licence visa is behind (so
// the main window offers the visa watch).
struct LoggedIn {
    ProgramFolder pf;
    db::Connection& club;
    QtPrompts prompts;
    app::Windows w;
    std::unique_ptr<app::TMain> owner;

    explicit LoggedIn(bool clubMode = false) : club(database(pf, clubMode))
    {
        addPerson(club, {{"Ad_Soyad", "ALİ VELİ"}, {"E26", "06-1"}, {"E67", 2025}, {"Tip", 1}});
        w = app::createWindows(pf.context(), prompts, pf.programFile(QStringLiteral("BASKA.EXE")));
        owner.reset(w.main);
        w.main->quitProgram = [] {};
        w.main->loggedIn(club);
    }
    // Made by the login, so not in the list of windows made at the start.
    list::TMusteriGiris1* personList() { return w.main->findChild<list::TMusteriGiris1*>(); }
    person::TMusteriGiris2* personRecord() { return w.main->findChild<person::TMusteriGiris2*>(); }
    // A window by a short name: "login", "main", "list", "person", "backup",
    // "sheets", "dashboard", "bin", "visa" (null for another name).
    QWidget* window(const QString& name)
    {
        if (name == QLatin1String("login"))
            return w.login;
        if (name == QLatin1String("main"))
            return w.main;
        if (name == QLatin1String("list"))
            return personList();
        if (name == QLatin1String("person"))
            return personRecord();
        if (name == QLatin1String("backup"))
            return w.backup;
        if (name == QLatin1String("sheets"))
            return w.main->findChild<sheets::TExcelAktar*>();
        if (name == QLatin1String("dashboard"))
            return w.main->findChild<dashboard::TGenelDurum*>();
        if (name == QLatin1String("bin"))
            return w.main->findChild<list::TSilinenler*>();
        if (name == QLatin1String("visa"))
            return w.main->findChild<list::TVizeTakip*>();
        return nullptr;
    }

private:
    static db::Connection& database(ProgramFolder& pf, bool clubMode)
    {
        pf.edition().regionMode = !clubMode;
        return pf.createClubDatabase();
    }
};

}  // namespace zep::test

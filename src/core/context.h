#pragma once

#include "core/clock.h"
#include "core/edition.h"
#include "core/paths.h"
#include "core/prompts.h"
#include "core/settings.h"

namespace zep {

// What the logic of every window is given: the seams it talks through and the
// values of the run. The program builds one at start-up; tests build their own.
struct Context {
    Prompts& prompts;
    const Clock& clock;
    Edition& edition;
    Session& session;
    Volumes& volumes;
    Settings& userSettings;
    Settings& installSettings;

    QString host(const QString& logical) const { return toHost(logical, volumes); }

    // The database path that feeds the data folder rule: the fixed club
    // database in region mode, else the per-user setting "vud" upper-cased.
    QString databasePathForDataFolder() const;
    // The data folder of that path.
    QString dataFolder() const { return zep::dataFolder(databasePathForDataFolder()); }

    // The registry the program opens: the database on a server that ZEP.INI
    // names (`[registry] url=postgresql://host/zep`, a federation office with
    // several desks), else the club database file PLT.MDB, the embedded
    // default. A file's host path or the server's connection string.
    QString registry() const;
    bool registryOnServer() const;

    // The federation site of the edition: the installation setting
    // "site/<sport code>", https by default.
    QString federationSite() const;
};

}  // namespace zep

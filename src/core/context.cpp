/*
 * Works out paths and addresses from the edition and settings anew at each call, keeping no copy
 * here.
 */
#include "core/context.h"

#include "core/text.h"

namespace zep {

QString Context::databasePathForDataFolder() const
{
    if (edition.regionMode)
        return fixed::kClubDatabase;
    // dataFolder() compares the first letter with a capital C, so "c:\x" has to become "C:\X" to
    // count as drive C.
    return asciiUpper(userSettings.odbcDbq(QStringLiteral("vud")));
}

QString Context::registry() const
{
    const QString server = installSettings.value(QStringLiteral("registry/url")).trimmed();
    return server.isEmpty() ? host(fixed::kClubDatabase) : server;
}

bool Context::registryOnServer() const
{
    return !installSettings.value(QStringLiteral("registry/url")).trimmed().isEmpty();
}

QString Context::federationSite() const
{
    const QString key = QStringLiteral("site/") + edition.sportCode;
    return installSettings.value(key, QStringLiteral("https://www.zorvan.org.tr"));
}

}  // namespace zep

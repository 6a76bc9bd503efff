/*
 * Keeps text settings in an INI file through one QSettings object that all methods share. Keys are
 * paths with slashes, and the ODBC helpers are ordinary entries under "odbc/".
 */
#include "core/settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace zep {

Settings::Settings(const QString& hostIniPath) : s_(std::make_unique<QSettings>(hostIniPath, QSettings::IniFormat)) {}

// Defined where QSettings is a complete type, which the unique_ptr needs to delete it.
Settings::~Settings() = default;

QString Settings::value(const QString& key, const QString& fallback) const
{
    return s_->value(key, fallback).toString();
}

bool Settings::flag(const QString& key, bool fallback) const
{
    // A missing or blank entry gives the fallback; other text that is not 1, true or yes counts as
    // false, whatever the fallback.
    const QString v = s_->value(key).toString().trimmed().toLower();
    if (v.isEmpty())
        return fallback;
    return v == QStringLiteral("1") || v == QStringLiteral("true") || v == QStringLiteral("yes");
}

void Settings::setValue(const QString& key, const QString& value)
{
    s_->setValue(key, value);
}

void Settings::remove(const QString& key)
{
    s_->remove(key);
}

QStringList Settings::keys(const QString& group) const
{
    s_->beginGroup(group);
    const QStringList k = s_->childKeys();
    // Without this the group would stay in front of the keys of all later calls.
    s_->endGroup();
    return k;
}

void Settings::sync()
{
    s_->sync();
}

QString Settings::fileName() const
{
    return s_->fileName();
}

QString Settings::odbcDbq(const QString& dataSource) const
{
    return value(QStringLiteral("odbc/") + dataSource + QStringLiteral("/DBQ"));
}

void Settings::setOdbcDbq(const QString& dataSource, const QString& path)
{
    setValue(QStringLiteral("odbc/") + dataSource + QStringLiteral("/DBQ"), path);
}

QString Settings::defaultUserFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/zep/user.ini");
}

}  // namespace zep

#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace zep {

// A settings file (ini format). The program keeps two: the user's own (the
// per-user database paths "vud" and "vio", extra volumes) and the
// installation's, in the program folder (club mode, the companion database's
// password, the federation site's address).
class Settings {
public:
    explicit Settings(const QString& hostIniPath);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    QString value(const QString& key, const QString& fallback = {}) const;
    bool flag(const QString& key, bool fallback = false) const;
    void setValue(const QString& key, const QString& value);
    void remove(const QString& key);
    QStringList keys(const QString& group) const;
    void sync();
    QString fileName() const;

    // The database path registered for an ODBC data source on Windows ("vud",
    // "vio"): here the key "odbc/<name>/DBQ". Empty when not set.
    QString odbcDbq(const QString& dataSource) const;
    void setOdbcDbq(const QString& dataSource, const QString& path);

    // The default file of the user's settings.
    static QString defaultUserFile();

private:
    std::unique_ptr<QSettings> s_;
};

}  // namespace zep

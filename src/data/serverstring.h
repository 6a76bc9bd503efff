#pragma once

#include <QMap>
#include <QString>

// The connection string of a registry on a PostgreSQL server, as ZEP.INI
// (`[registry] url=`), `zepsite --db` and `zepadmin` take it: a URI
// ("postgresql://host:5432/zep?sslmode=verify-full") or libpq's keyword=value
// form ("service=zep"). Passwords never stand in it: libpq finds them in the
// user's ~/.pgpass (or the file PGPASSFILE names), in a service file, or the
// server needs none (peer authentication on its own machine).
namespace zep::db {

struct ServerString {
    QString error;                   // not empty: refused, with the reason for the person at the screen
    QMap<QString, QString> options;  // libpq's keywords with their values, as given
    explicit operator bool() const { return error.isEmpty(); }

    // libpq's keyword=value form of the options, each value quoted.
    QString conninfo() const;
    // The same with one option set to another value.
    QString conninfoWith(const QString& key, const QString& value) const;
    // How the registry is named in messages: "zep (sunucu db.example:5432)".
    QString describe() const;
};

// Parses and checks the text with libpq's own parser. Refused: a text libpq
// cannot parse, a password in it, a value the driver cannot pass on.
ServerString parseServerString(const QString& text);

}  // namespace zep::db

#pragma once

#include "site/answers.h"
#include "site/pages.h"

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

namespace zep::site {

// A query value by its key, case ignored (the federation's pages read keys so).
QString queryValue(const QUrlQuery& query, const QString& key);

// The answer of a page.
Answer pageAnswer(const Page& page, const QByteArray& extraHeaders = {});

// No answer names a place on the server: a path in a message (a database that could not be opened, a
// working file) is cut out before the page is made.
QString withoutServerPaths(const QString& text);

// The upload page's refusal: nothing was kept, and why.
Page uploadRefusal(int status, const QString& why);

// A club route without the club's secret.
Page unauthorizedPage();
// A club route after too many wrong secrets for it from one client.
Page lockedPage();
inline const QByteArray kChallenge = QByteArrayLiteral("WWW-Authenticate: Bearer realm=\"zep\"\r\n");

// A value from a request as the log shows it: no line breaks or other control characters, so a
// request cannot write log lines of its own.
QByteArray logged(QString s);

}  // namespace zep::site

#pragma once

#include <QString>

namespace zep::web {

// The name of the club's page on the federation site ("/db/" + name + ".asp"):
// capitals A to Z, digits and "_" only, made from the club name, the region and
// the access code. The site names the page by the same rule, so it is followed
// character by character: club name and region joined and upper-cased (a to z
// only), the access code's characters woven in after each of the last
// characters of the joined text, then every character replaced by its entry of
// the Windows-1254 table (blank "_", "." "X1", Ç "C1", Ğ "G1", Ö "O1", Ü "U1",
// İ "I1", Ş "S1", anything else "W1").
QString clubWebName(const QString& clubName, const QString& region, const QString& accessCode);

}  // namespace zep::web

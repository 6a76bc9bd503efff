#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

namespace zep::web {

// The federation site's pages the program asks for.
namespace pages {
inline const QString kUpdate = QStringLiteral("/destek/update.asp");
inline const QString kClubList = QStringLiteral("/db/klfile.asp");
inline const QString kClubKey = QStringLiteral("/Fed/FedKod.asp");
inline const QString kResults = QStringLiteral("/Fed/FedSonuclar.asp");
inline const QString kUpload = QStringLiteral("/destek/fupload.asp");
// "/db/" + club web name + ".asp"
QString records(const QString& clubWebName);
}  // namespace pages

using Query = QList<std::pair<QString, QString>>;

// The address of a page of the site (its base address, an edition setting)
// with the query in the given order. Keys and values are percent-encoded as
// UTF-8, so blanks, quotes, "&" and Turkish letters in a club name travel as
// data and can never add a key or change the path.
QString pageAddress(const QString& site, const QString& path, const Query& query = {});

}  // namespace zep::web

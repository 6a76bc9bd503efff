#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QNetworkRequest;
class QUrl;

namespace zep {
struct Context;
}

namespace zep::web {

// The installation setting (ZEP.INI) that keeps the club's secret for the
// federation site, as the office gave it.
inline const QString kSiteSecretSetting = QStringLiteral("site/secret");

// Whether a text has the form of a site secret (64 hexadecimal digits).
bool isSiteSecret(const QString& text);

// The club's credential at the federation site. While one lives, every
// request of the program to the site (pages, downloads, the upload) carries
// the club's secret in its Authorization header, but only over TLS or to a
// loopback address, and only to the site itself: never in the clear across a
// network, never to another host. When the site refuses the club's data for
// want of a valid secret, the person at the screen is told why, once a run.
class SiteCredential : public QObject {
    Q_OBJECT
public:
    explicit SiteCredential(const Context& context, QObject* parent = nullptr);
    ~SiteCredential() override;

    // Called after the refusal was told: the program opens the window that takes the secret.
    std::function<void()> ask;

    // Used by every request the program makes to the site.
    static void authorize(QNetworkRequest& request);
    // Every answer of the site goes by here with its HTTP status.
    static void answered(const QUrl& address, int status);

    // The text that tells why the site refused (status 401 or 429).
    QString refusalText(int status) const;

private:
    bool toSite(const QUrl& address) const;
    bool mayCarrySecret(const QUrl& address) const;

    const Context& ctx_;
    bool told_ = false;
};

}  // namespace zep::web

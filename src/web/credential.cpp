/*
 * Attaches a stored secret to requests bound for one configured site and tells the user once when
 * that site turns the program down. The constructor registers the object in gCurrent, which the
 * static authorize() and answered() consult, so their callers need no pointer to it. authorize()
 * reads the setting afresh for each request and adds the header after toSite() and
 * mayCarrySecret() have both agreed; answered() watches for status 401 and 429 and queues the
 * message that refusalText() words.
 */
#include "web/credential.h"

#include "core/context.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace zep::web {

namespace {

// The one credential of the run; requests made while none lives carry no secret.
QPointer<SiteCredential> gCurrent;

// An address without a port counts as 443 for https and 80 otherwise, so an https address with 443
// written out equals one without a port.
int portOf(const QUrl& u)
{
    return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

}  // namespace

bool isSiteSecret(const QString& text)
{
    if (text.size() != 64)
        return false;
    // Capitals fail here; authorize() and refusalText() lower the setting before they ask.
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

SiteCredential::SiteCredential(const Context& context, QObject* parent) : QObject(parent), ctx_(context)
{
    gCurrent = this;
}

SiteCredential::~SiteCredential()
{
    // A newer object may have taken the place since; its registration must stay.
    if (gCurrent == this)
        gCurrent = nullptr;
}

bool SiteCredential::toSite(const QUrl& address) const
{
    const QUrl site(ctx_.federationSite());
    return address.scheme().compare(site.scheme(), Qt::CaseInsensitive) == 0 &&
           address.host().compare(site.host(), Qt::CaseInsensitive) == 0 && portOf(address) == portOf(site);
}

bool SiteCredential::mayCarrySecret(const QUrl& address) const
{
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    const QString host = address.host();
    // Names are not resolved: for anything but an IP literal QHostAddress is null, which is no
    // loopback.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

void SiteCredential::authorize(QNetworkRequest& request)
{
    SiteCredential* c = gCurrent;
    if (!c || !c->toSite(request.url()) || !c->mayCarrySecret(request.url()))
        return;
    const QString secret = c->ctx_.installSettings.value(kSiteSecretSetting).trimmed().toLower();
    if (isSiteSecret(secret))
        request.setRawHeader("Authorization", "Bearer " + secret.toLatin1());
}

// The first cause that holds wins: too many attempts, no well-formed secret, an address that may
// not carry it. What remains is a secret the site rejected.
QString SiteCredential::refusalText(int status) const
{
    if (status == 429)
        return QStringLiteral(
            "Federasyon sitesi çok fazla hatalı denemeden sonra kulübünüzün bilgilerini bir süre "
            "vermiyor. Lütfen daha sonra tekrar deneyiniz.");
    const QUrl site(ctx_.federationSite());
    const QString secret = ctx_.installSettings.value(kSiteSecretSetting).trimmed().toLower();
    if (!isSiteSecret(secret))
        return QStringLiteral(
            "Federasyon sitesi kulübünüzün bilgilerini kulüp anahtarı olmadan vermiyor. Lütfen "
            "federasyondan aldığınız kulüp anahtarını giriniz.");
    if (!mayCarrySecret(site))
        return QStringLiteral(
                   "Kulüp anahtarı yalnızca güvenli (https) bir bağlantıyla gönderilir; federasyon "
                   "sitesinin adresi (%1) güvenli değil.")
            .arg(site.toString());
    return QStringLiteral(
        "Federasyon sitesi kulüp anahtarınızı kabul etmedi. Lütfen federasyondan aldığınız geçerli "
        "kulüp anahtarını giriniz.");
}

void SiteCredential::answered(const QUrl& address, int status)
{
    SiteCredential* c = gCurrent;
    if (!c || (status != 401 && status != 429) || c->told_ || !c->toSite(address))
        return;
    // Set before the message is queued, so refusals arriving in the meantime add no second one.
    c->told_ = true;
    // Told once the answer's own handling is over, never from inside it.
    QMetaObject::invokeMethod(
        c,
        [c, status] {
            c->ctx_.prompts.message(MessageKind::Error, c->refusalText(status));
            if (c->ask && status == 401)
                c->ask();
        },
        Qt::QueuedConnection);
}

}  // namespace zep::web

// The upload page: an exam package, checked from its head before a byte of its body is read, its body
// streamed to a working file, then checked whole and kept in the inbox.
#include "data/db.h"
#include "site/guard.h"
#include "site/multipart.h"
#include "site/replies.h"
#include "site/secrets.h"
#include "site/server.h"
#include "site/upload.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>

namespace zep::site {

bool SiteServer::takeUpload(ConnectionGuard* guard, const RequestHead& head)
{
    const QUrl url(QString::fromLatin1(head.target));
    if (head.method != "POST" ||
        url.path(QUrl::FullyDecoded).compare(QStringLiteral("/destek/fupload.asp"), Qt::CaseInsensitive) != 0)
        return false;
    // Everything the head can tell is checked before a byte of the body is read.
    const QUrlQuery query(url.query(QUrl::FullyEncoded).replace(u'+', QStringLiteral("%20")));
    UploadRequest u;
    u.kod = queryValue(query, QStringLiteral("kod"));
    u.clubName = queryValue(query, QStringLiteral("klp"));
    u.region = queryValue(query, QStringLiteral("blg"));
    u.period = queryValue(query, QStringLiteral("donem"));
    u.contentType = head.field("content-type");
    static const QRegularExpression period(QStringLiteral("^(0[1-9]|1[0-2])([0-9]{4})$"));
    if (u.kod != QLatin1String("1")) {
        guard->refuse(400, uploadRefusal(400, QStringLiteral("Gönderim türü tanınmadı.")).html());
        return true;
    }
    const auto pm = period.match(u.period);
    const QDate now = today();
    const QDate month = pm.hasMatch() ? QDate(pm.captured(2).toInt(), pm.captured(1).toInt(), 1) : QDate();
    const QDate thisMonth(now.year(), now.month(), 1);
    if (!month.isValid() || month < thisMonth.addYears(-1) || month > thisMonth.addYears(1)) {
        guard->refuse(400,
                      uploadRefusal(400, QStringLiteral("Dönem ay ve yıl olarak, son bir yıl içinde verilmemiş: ") +
                                             htmlEscape(u.period.left(20)))
                          .html());
        return true;
    }
    if (boundaryOf(u.contentType).isEmpty()) {
        guard->refuse(400, uploadRefusal(400, QStringLiteral("Gönderim multipart/form-data değil.")).html());
        return true;
    }
    if (head.length <= 0) {
        guard->refuse(400, uploadRefusal(400, QStringLiteral("Paket dosyası boş.")).html());
        return true;
    }
    Call call;
    call.secret = bearerSecret(head.field("authorization"));
    call.peer = clientOf(guard->peer(), head, options_.trustedProxies);
    const qint64 declared = head.length;
    QPointer<ConnectionGuard> g(guard);
    pool_.start([this, g, u, call, declared]() mutable {
        int status = 0;
        Page refusal;
        try {
            const auto snapshot = office_.snapshot();
            const auto club = snapshot->byNameAndRegion(u.clubName, u.region);
            // The clubs' names and regions are public (the club list): an unknown one is told as such.
            if (!club || club->federationKey().isEmpty()) {
                status = 404;
                refusal =
                    uploadRefusal(404, QStringLiteral("KULÜP ADI : ") + u.clubName + QStringLiteral(" / BÖLGE : ") +
                                           u.region + QStringLiteral(" Federasyonda kayıtlı değildir."));
            } else if (const Access a = access(call, ("kod:" + u.clubName + u'|' + u.region).toUtf8(), club, *snapshot);
                       a != Access::Granted) {
                status = a == Access::Locked ? 429 : 401;
                refusal =
                    uploadRefusal(status, a == Access::Locked ? QStringLiteral("Çok fazla hatalı deneme yapıldı.")
                                                              : QStringLiteral("Kulüp anahtarı geçersiz ya da eksik."));
            } else if (const QuotaCheck q = checkQuota(options_.quota, inboxFolder(options_.dataFolder),
                                                       club->federationKey(), 1, declared);
                       q.status) {
                // Known from the head: the body is not taken at all.
                status = q.status;
                refusal = uploadRefusal(q.status, q.why);
            }
        } catch (const db::DbError& e) {
            qWarning("zepsite: %s", qPrintable(e.text()));
            status = 503;
            refusal = uploadRefusal(503, QStringLiteral("Federasyon kayıtları şu anda okunamıyor. Lütfen daha sonra "
                                                        "tekrar deneyiniz."));
        }
        QMetaObject::invokeMethod(
            this,
            [this, g, u, status, refusal]() mutable {
                if (!g)
                    return;
                if (status != 0) {
                    g->refuse(status, refusal.html());
                    return;
                }
                receiveTaken(g, std::move(u));
            },
            Qt::QueuedConnection);
    });
    return true;
}

void SiteServer::receiveTaken(QPointer<ConnectionGuard> g, UploadRequest u)
{
    const QString bodyFile = QDir(work_).filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".body"));
    auto file = std::make_unique<QFile>(bodyFile);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        g->refuse(507, uploadRefusal(507, QStringLiteral("Gelen kutusu yazılamıyor.")).html());
        return;
    }
    const quint64 ticket = g->takenRequest();
    g->receiveBody(std::move(file), [this, g, u, bodyFile, ticket](bool whole) mutable {
        if (!whole) {
            // An upload that broke off (or could not be written) leaves nothing.
            QFile::remove(bodyFile);
            return;
        }
        pool_.start([this, g, u, bodyFile, ticket]() mutable {
            UploadReceipt receipt;
            {
                QFile body(bodyFile);
                uchar* bytes = body.open(QIODevice::ReadOnly) && body.size() > 0 ? body.map(0, body.size()) : nullptr;
                if (!bytes) {
                    receipt.status = 500;
                    receipt.title = QStringLiteral("HATA");
                    receipt.lines = {QStringLiteral("Gönderilen paket alınmadı."),
                                     QStringLiteral("Gelen kutusu yazılamıyor.")};
                } else {
                    u.body = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(body.size()));
                    receipt = receiveUpload(office_, inboxFolder(options_.dataFolder), u, work_, &options_.quota);
                    u.body = QByteArray();
                    body.unmap(bytes);
                }
            }
            QFile::remove(bodyFile);
            if (receipt.ok)
                qInfo("zepsite: paket alındı: %s",
                      qPrintable(QDir(options_.dataFolder).relativeFilePath(receipt.storedHost)));
            else
                qWarning("zepsite: paket alınmadı: %s", logged(receipt.lines.value(1)).constData());
            Page page;
            page.status = receipt.status;
            page.title = receipt.title;
            for (const QString& line : receipt.lines)
                page.lines.append(withoutServerPaths(line));
            Answer a = pageAnswer(page);
            answerLater(g, ticket, std::move(a));
        });
    });
}

}  // namespace zep::site

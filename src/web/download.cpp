#include "web/download.h"

#include "core/files.h"
#include "web/credential.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace zep::web {

namespace {

QByteArray agent()
{
    // As installed this is "ZEP.EXE"; a developer build gives its own name.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return name.isEmpty() ? QByteArrayLiteral("ZEP.EXE") : name.toUtf8();
}

constexpr qint64 kBufferBytes = 64 * 1024;

bool goodStatus(int status)
{
    return status >= 200 && status < 300;
}

}  // namespace

DownloadResult downloadToFile(const QString& address, const QString& hostDestination, const DownloadLimits& limits)
{
    DownloadResult result;
    const QUrl url(address);
    if (!url.isValid() || url.isRelative()) {
        result.error = QStringLiteral("invalid address");
        return result;
    }
    QFileInfo dest(hostDestination);
    QSaveFile out(hostDestination);
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = out.errorString();
        return result;
    }

    QNetworkAccessManager net;
    net.setCache(nullptr);
    net.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, agent());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache, no-store");
    request.setRawHeader("Pragma", "no-cache");
    request.setTransferTimeout(qMax(1, limits.stallMs));
    SiteCredential::authorize(request);

    QNetworkReply* reply = net.get(request);
    // What the network layer holds for us stays small: it reads on only as
    // fast as the blocks below are written out.
    reply->setReadBufferSize(kBufferBytes);
    QEventLoop loop;
    QString failure;
    qint64 written = 0;
    auto fail = [&](const QString& why) {
        if (failure.isEmpty())
            failure = why;
        reply->abort();
    };
    auto take = [&] {
        if (!failure.isEmpty())
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0 && !goodStatus(status)) {
            fail(QStringLiteral("HTTP %1").arg(status));
            return;
        }
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > limits.maxBytes) {
            result.overCap = true;
            fail(QStringLiteral("answer longer than %1 bytes").arg(limits.maxBytes));
            return;
        }
        // Never more than one byte past the cap is read: that byte is enough to know.
        while (reply->bytesAvailable() > 0) {
            const QByteArray block = reply->read(qMin<qint64>(kBufferBytes, limits.maxBytes - written + 1));
            if (block.isEmpty())
                break;
            if (written + block.size() > limits.maxBytes) {
                result.overCap = true;
                fail(QStringLiteral("answer longer than %1 bytes").arg(limits.maxBytes));
                return;
            }
            if (out.write(block) != block.size()) {
                fail(out.errorString());
                return;
            }
            written += block.size();
        }
    };
    // The head alone can refuse the answer: a status or a length over the cap ends it before any body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, take);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { fail(QStringLiteral("deadline passed")); });
    deadline.start(qMax(1, limits.totalMs));
    if (!reply->isFinished())
        loop.exec();
    // The loop also ends when the program is told to quit: an unfinished
    // transfer is no file.
    if (!reply->isFinished())
        fail(QStringLiteral("interrupted"));
    take();
    deadline.stop();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    SiteCredential::answered(url, result.status);
    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        failure = reply->errorString();
    if (failure.isEmpty() && !goodStatus(result.status))
        failure = QStringLiteral("HTTP %1").arg(result.status);
    reply->deleteLater();

    if (!failure.isEmpty()) {
        // QSaveFile removes its temporary file: no partial file is left.
        out.cancelWriting();
        out.commit();
        result.error = failure;
        result.bytes = written;
        return result;
    }
    // Whatever stood under the name is replaced; its read-only mark must not block that.
    if (dest.exists())
        files::clearReadOnly(hostDestination);
    if (!out.commit()) {
        result.error = out.errorString();
        return result;
    }
    result.ok = true;
    result.bytes = written;
    return result;
}

void pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace zep::web

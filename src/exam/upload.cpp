#include "exam/upload.h"

#include "exam/texts.h"
#include "web/download.h"
#include "web/pageview.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace zep::exam {

namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

// Runs the event loop until the view is at least interactive, or the bound
// passes. With wholeNavigation the wait lasts until the navigation's own
// completion notice has come, so that it cannot arrive later and end a wait
// display started after it.
bool waitReady(web::PageView& view, int timeoutMs, bool wholeNavigation = false)
{
    bool completed = false;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&view, &web::PageView::navigationComplete, &loop, [&completed, &loop] {
        completed = true;
        loop.quit();
    });
    QObject::connect(&view, &web::PageView::pageComplete, &loop, &QEventLoop::quit);
    auto done = [&] { return wholeNavigation ? completed : view.readyState() >= web::PageView::Interactive; };
    bound.start(timeoutMs);
    while (!done() && bound.isActive())
        loop.exec();
    return view.readyState() >= web::PageView::Interactive;
}

}  // namespace

QByteArray contentTypeFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toUpper();
    if (suffix == QLatin1String("JPG") || suffix == QLatin1String("JPEG"))
        return QByteArrayLiteral("Content-Type: image/pjpeg");
    if (suffix == QLatin1String("PNG"))
        return QByteArrayLiteral("Content-Type: image/x-png");
    if (suffix == QLatin1String("PDF"))
        return QByteArrayLiteral("Content-Type: application/pdf");
    return QByteArrayLiteral("Content-Type: text/html");
}

QByteArray multipartBody(const QStringList& names, const QStringList& values, const QList<UploadFile>& files)
{
    QByteArray body;
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        body += "--" + kBoundary + kCrlf;
        body += "Content-Disposition: form-data; name=\"" + names[i].toUtf8() + '"' + kCrlf;
        body += kCrlf;
        body += values[i].toUtf8() + kCrlf;
    }
    for (const UploadFile& f : files) {
        body += "--" + kBoundary + kCrlf;
        body += "Content-Disposition: form-data; name=\"" + f.fieldName.toUtf8() + "\"; filename=\"" + f.path.toUtf8() +
                '"' + kCrlf;
        if (f.path.isEmpty()) {
            body += "Content-Transfer-Encoding: binary" + kCrlf + kCrlf;
            continue;
        }
        body += contentTypeFor(f.path) + kCrlf + kCrlf;
        body += f.content;
        body += kCrlf;
    }
    body += "--" + kBoundary + "--" + kCrlf;
    body += '\0';
    return body;
}

QByteArray multipartHeaders()
{
    return "Content-Type: multipart/form-data; boundary=" + kBoundary + kCrlf;
}

UploadResult UploadFilesHttpPost(web::PageView& view, const QString& address, const QStringList& names,
                                 const QStringList& values, const QStringList& fileNames, const QStringList& fileValues,
                                 const UploadOptions& options)
{
    if (names.size() != values.size())
        return {false, text::kNamesValues};
    if (fileNames.size() != fileValues.size())
        return {false, text::kFileNamesValues};

    view.navigate(QStringLiteral("about:blank"), web::kUploadFlags);
    waitReady(view, options.timeoutMs, true);
    if (options.started)
        options.started();
    web::pause(options.pauseMs);

    // Every file is read whole before anything goes out: a file that cannot be
    // read fails here, and nothing half is posted.
    QList<UploadFile> parts;
    for (qsizetype i = 0; i < fileNames.size(); ++i) {
        UploadFile part{fileNames[i], fileValues[i], {}};
        if (!part.path.isEmpty()) {
            QFile f(options.hostOf ? options.hostOf(part.path) : part.path);
            if (!f.open(QIODevice::ReadOnly))
                return {false, text::kUnreadableArchive + part.path + QStringLiteral(" (") + f.errorString() + u')'};
            part.content = f.readAll();
            if (f.error() != QFileDevice::NoError)
                return {false, text::kUnreadableArchive + part.path + QStringLiteral(" (") + f.errorString() + u')'};
        }
        parts.append(part);
    }
    const QByteArray body = multipartBody(names, values, parts);
    view.navigate(address, web::kUploadFlags, body, multipartHeaders());
    waitReady(view, options.timeoutMs);
    return {true, {}};
}

}  // namespace zep::exam

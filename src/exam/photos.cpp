/*
 * Keeps one picture per person on disk, named after the person's key; adding, showing and deleting
 * all get the path from the same function, so the key alone finds the file and no list of photos
 * is held.
 */
#include "exam/photos.h"

#include "core/files.h"
#include "core/paths.h"
#include "data/examlimits.h"
#include "exam/texts.h"

#include <QFileInfo>
#include <QtDebug>

namespace zep::exam {

QString Photos::file(qint64 key) const
{
    // Key 42 gives R42.jpg, the same name pattern gatherEntries looks for, so the two must change
    // together.
    return ctx_.host(joinLogical(folder_, QStringLiteral("R%1.jpg").arg(key)));
}

bool Photos::exists(qint64 key) const
{
    return files::exists(file(key));
}

bool Photos::add(qint64 key)
{
    FileRequest request;
    request.title = text::kPhotoTitle;
    request.filter = text::kPhotoFilter;
    request.defaultSuffix = QStringLiteral("jpg");
    request.startFolder = ctx_.host(QStringLiteral("C:\\"));
    const QString picked = ctx_.prompts.openFileName(request);
    if (picked.isEmpty())
        return false;
    // A file of exactly kPhotoLimit bytes is already refused, before the old photo is touched.
    if (files::size(picked) >= db::kPhotoLimit) {
        ctx_.prompts.plain(text::kPhotoTooBig);
        return false;
    }
    ctx_.prompts.openWithSystem(picked);
    const QString target = file(key);
    if (!target.isEmpty()) {
        files::makeFolder(QFileInfo(target).absolutePath());
        // Copied through a temporary name: the person keeps the old photo if the copy fails.
        files::clearReadOnly(target);
        if (!files::copyOver(picked, target))
            qWarning() << "exam: photo not copied" << picked;
    }
    return true;
}

void Photos::show(qint64 key)
{
    if (!ctx_.prompts.openWithSystem(file(key)))
        ctx_.prompts.plain(text::kNoPhotoViewer);
}

// True means the user confirmed; the result of the file removal is not passed on.
bool Photos::remove(qint64 key)
{
    Question q{text::kPhotoDelete};
    q.noByDefault = true;  // a deletion is never one Enter away
    if (!ctx_.prompts.confirm(q))
        return false;
    files::remove(file(key));
    return true;
}

}  // namespace zep::exam

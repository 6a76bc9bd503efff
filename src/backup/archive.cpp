#include "backup/archive.h"

#include "core/files.h"

#include <zip.h>
#include <QFile>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zep::backup {

namespace {

// libzip takes file names as UTF-8 on Windows and as the local encoding elsewhere.
QByteArray fileName(const QString& hostPath)
{
#ifdef _WIN32
    return hostPath.toUtf8();
#else
    return QFile::encodeName(hostPath);
#endif
}

QString zipErrorText(zip_error_t* e)
{
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

// A removable drive may be pulled out right after the window says the backup
// is done: the archive's bytes must be on the medium before it gets its name.
bool flushToDisk(const QString& hostPath)
{
#ifndef _WIN32
    const int fd = ::open(QFile::encodeName(hostPath).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(hostPath);
    return true;
#endif
}

ArchiveResult failed(const QString& partial, const QString& text)
{
    files::remove(partial);
    return ArchiveResult{false, text};
}

}  // namespace

QString partialName(const QString& targetHostPath)
{
    return targetHostPath + QStringLiteral(".part");
}

ArchiveResult packFile(const QString& targetHostPath, const QString& entryName, const QString& sourceHostPath)
{
    const QString partial = partialName(targetHostPath);
    if (!files::remove(partial))
        return ArchiveResult{false, QStringLiteral("cannot remove ") + partial};
    if (!files::exists(sourceHostPath))
        return ArchiveResult{false, QStringLiteral("missing ") + sourceHostPath};

    int code = 0;
    zip_t* za = zip_open(fileName(partial).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString text = zipErrorText(&e);
        zip_error_fini(&e);
        return failed(partial, text);
    }
    zip_source_t* src = zip_source_file(za, fileName(sourceHostPath).constData(), 0, -1);
    if (!src || zip_file_add(za, entryName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        const QString text = zipErrorText(zip_get_error(za));
        if (src)
            zip_source_free(src);
        zip_discard(za);
        return failed(partial, text);
    }
    // zip_close writes everything (through a temporary file of its own that it
    // removes again when the write fails).
    if (zip_close(za) != 0) {
        const QString text = zipErrorText(zip_get_error(za));
        zip_discard(za);
        return failed(partial, text);
    }
    if (!flushToDisk(partial))
        return failed(partial, QStringLiteral("cannot flush ") + partial);

    // The new archive takes the place of an older one of the same name only
    // now that it is whole.
    files::clearReadOnly(targetHostPath);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                            std::filesystem::path(targetHostPath.toStdU16String()), ec);
    if (ec)
        return failed(partial, QString::fromStdString(ec.message()));
    return ArchiveResult{true, {}};
}

}  // namespace zep::backup

#include "import/photos.h"

#include "data/archive.h"
#include "data/examlimits.h"
#include "import/safefiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace zep::import {

namespace {

// A person's photo is a passport picture (the picker asks for 100x120
// pixels); far larger sizes only make a small file cost a lot of memory to
// decode.
constexpr int kMaxPhotoSide = 4000;

QString tooLarge()
{
    return QStringLiteral("fotoğraf dosyası 100 KB'dan büyük");
}

// Reads at most one byte past the limit of a plain file (never through a link).
QString readPlain(const QString& hostPath, QByteArray* bytes)
{
    const int fd = safefiles::openNoFollow(hostPath, O_RDONLY);
    if (fd < 0)
        return safefiles::systemText(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("düz bir dosya değil");
    }
    if (st.st_size >= db::kPhotoLimit) {
        ::close(fd);
        return tooLarge();
    }
    bytes->resize(int(db::kPhotoLimit));
    qint64 got = 0;
    while (got < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + got, size_t(bytes->size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            bytes->clear();
            return safefiles::systemText(e);
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes->resize(int(got));
    // A file that grew while it was read is no smaller than the limit.
    if (got >= db::kPhotoLimit) {
        bytes->clear();
        return tooLarge();
    }
    return {};
}

}  // namespace

QString photoProblem(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("fotoğraf dosyası boş");
    if (bytes.size() >= db::kPhotoLimit)
        return tooLarge();
    if (!bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("dosya bir JPEG fotoğrafı değil");
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("dosya bir JPEG fotoğrafı olarak okunamadı");
    if (size.width() > kMaxPhotoSide || size.height() > kMaxPhotoSide)
        return QStringLiteral("fotoğrafın boyutu çok büyük (%1x%2 nokta)").arg(size.width()).arg(size.height());
    // Decoded at an eighth of its size: the decoder then reads every part of
    // the file but does little of the work.
    reader.setScaledSize(QSize(qMax(1, size.width() / 8), qMax(1, size.height() / 8)));
    if (reader.read().isNull())
        return QStringLiteral("dosya bir JPEG fotoğrafı olarak okunamadı (bozuk)");
    return {};
}

PhotoSource::~PhotoSource() = default;

std::unique_ptr<PhotoSource> PhotoSource::inFolder(const QString& folderHost)
{
    std::unique_ptr<PhotoSource> s(new PhotoSource);
    // The package may come from a system that does not keep the case of
    // names, and an archiver that keeps folders leaves the photos in the
    // club's staging folder "Resim"; the package folder's own photos win.
    const QDir dir(folderHost);
    QList<QDir> places;
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!sub.isSymLink() && sub.fileName().compare(QStringLiteral("Resim"), Qt::CaseInsensitive) == 0)
            places.append(QDir(sub.absoluteFilePath()));
    places.append(dir);
    for (const QDir& place : places)
        for (const QFileInfo& f : place.entryInfoList(QDir::Files | QDir::System))
            // A link in the package would copy whatever it points at into
            // the photo folder.
            if (!f.isSymLink() && f.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
                s->files_.insert(f.fileName().toLower(), f.absoluteFilePath());
    return s;
}

std::unique_ptr<PhotoSource> PhotoSource::inArchive(std::unique_ptr<archive::Reader> reader)
{
    std::unique_ptr<PhotoSource> s(new PhotoSource);
    // The same places as in a folder: the top, then "Resim/"; the top wins.
    for (int pass = 0; pass < 2; ++pass)
        for (const archive::EntryInfo& e : reader->listing().entries) {
            QString name = e.name;
            name.replace(u'\\', u'/');
            const qsizetype cut = name.lastIndexOf(u'/');
            const QString folder = cut < 0 ? QString() : name.left(cut);
            const QString file = name.mid(cut + 1).toLower();
            const bool top = folder.isEmpty();
            const bool resim = folder.compare(QStringLiteral("Resim"), Qt::CaseInsensitive) == 0;
            if ((pass == 0 && resim) || (pass == 1 && top))
                if (file.endsWith(QStringLiteral(".jpg")))
                    s->files_.insert(file, e.name);
        }
    s->archive_ = std::move(reader);
    return s;
}

PackagePhoto PhotoSource::photo(qint64 packageKey)
{
    PackagePhoto p;
    const QString key = QStringLiteral("r%1.jpg").arg(packageKey);
    const auto it = files_.constFind(key);
    if (it == files_.constEnd())
        return p;
    p.name = QStringLiteral("R%1.jpg").arg(packageKey);
    QByteArray bytes;
    QString problem;
    if (archive_) {
        const archive::EntryInfo* entry = archive_->find(*it);
        bool more = false;
        if (!entry)
            problem = QStringLiteral("arşivde bulunamadı");
        else if (entry->size >= db::kPhotoLimit)
            problem = tooLarge();
        else if (!archive_->read(*entry, db::kPhotoLimit - 1, &bytes, &more, &problem))
            bytes.clear();
        else if (more)
            problem = tooLarge();
    } else {
        problem = readPlain(*it, &bytes);
    }
    if (problem.isEmpty())
        problem = photoProblem(bytes);
    if (problem.isEmpty())
        p.bytes = bytes;
    else
        p.problem = problem;
    return p;
}

PhotoFolder::PhotoFolder(const QString& hostFolder) : folder_(QDir::cleanPath(hostFolder))
{
    for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString folded = name.toCaseFolded();
        if (!names_.contains(folded))
            names_.insert(folded, name);
    }
}

QString PhotoFolder::file(qint64 key) const
{
    const QString name = QStringLiteral("R%1.jpg").arg(key);
    return folder_ + u'/' + names_.value(name.toCaseFolded(), name);
}

bool PhotoFolder::has(qint64 key) const
{
    return names_.contains(QStringLiteral("r%1.jpg").arg(key)) && QFileInfo(file(key)).isFile();
}

void PhotoFolder::written(qint64 key)
{
    const QString name = QStringLiteral("R%1.jpg").arg(key);
    if (!names_.contains(name.toCaseFolded()))
        names_.insert(name.toCaseFolded(), name);
}

}  // namespace zep::import

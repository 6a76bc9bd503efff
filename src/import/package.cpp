/*
 * Turns the chosen file into a private working copy of its database, a hash that identifies it and
 * a source for its photos. Package::open branches on the file's extension: a plain database is
 * copied and hashed in one pass, an archive must hold exactly one matching database, which is
 * extracted and then hashed. Both ways end in finishWorkingCopy, which alters the copy's header
 * only after the hash was taken. For an archive the output folder stays empty until makeFolder is
 * called. The working copy lasts until it is dropped or the Package is destroyed.
 */
#include "import/package.h"

#include "import/photos.h"
#include "import/safefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace zep::import {

namespace {

const QString kRefusedArchive = QStringLiteral("Seçilen arşiv dosyası aktarılamaz ...!\r");

// The working copy lives in the system's temporary folder, never beside
// the package: a kill leaves nothing of the club's there.
std::unique_ptr<QTemporaryFile> newWorkingFile()
{
    // The X's are replaced to give a unique name. The object deletes its file when destroyed, so
    // callers that return early leave no copy behind.
    auto f = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zep-paket-XXXXXX.mdb"));
    if (!f->open())
        return nullptr;
    return f;
}

// The header of a database file names its journal kind in bytes 18 and 19
// (2: write-ahead log). The private copy is made a rollback-journal file, so
// that opening it (and its copy, the result copy) makes no -wal and -shm
// files and no log kept beside the package is ever read.
bool clearWriteAheadMark(QFile& f)
{
    // False means only that the write failed. A file too short for the header, or without the
    // signature, is left as it is and counts as done.
    QByteArray head(20, '\0');
    if (!f.seek(0) || f.read(head.data(), head.size()) != head.size())
        return true;
    // The length of 16 is given so that the signature's closing zero byte is compared too.
    if (!head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return true;
    if (head.at(18) != 2 && head.at(19) != 2)
        return true;
    // Both bytes are set together, even when only one of them was 2.
    const char rollback[2] = {1, 1};
    return f.seek(18) && f.write(rollback, 2) == 2 && f.flush();
}

}  // namespace

// Defined here because the header only forward-declares the types its unique_ptr members delete.
Package::~Package()
{
    dropWorkingCopy();
}

// On failure the half-built Package is destroyed with its working copy, so the caller has nothing
// to clean up.
std::unique_ptr<Package> Package::open(const QString& chosenHost, const archive::Limits& limits, QString* message)
{
    std::unique_ptr<Package> p(new Package);
    const QFileInfo info(chosenHost);
    // Asked before isFile(), which follows a link and would accept one that points to a regular
    // file.
    if (info.isSymLink()) {
        *message = QStringLiteral(
            "Seçilen dosya bir bağlantı (kısayol) olduğundan aktarılamaz ...!\rLütfen paketin kendisini seçiniz.");
        return nullptr;
    }
    if (!info.isFile()) {
        *message = QStringLiteral("Seçilen dosya bulunamadı ...!\r") + chosenHost;
        return nullptr;
    }
    p->chosen_ = info.absoluteFilePath();

    // Only the extension decides: a file with any other ending is taken as the database itself,
    // under the same size limit as an archive entry.
    if (!chosenHost.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
        p->databaseName_ = info.fileName();
        p->folder_ = info.absolutePath();
        if (!p->copyDatabase(p->chosen_, limits.maxEntrySize, message))
            return nullptr;
        p->photos_ = PhotoSource::inFolder(p->folder_);
        return p;
    }

    p->fromArchive_ = true;
    QString error;
    std::unique_ptr<archive::Reader> reader = archive::Reader::open(p->chosen_, limits, &error);
    if (!reader) {
        *message = kRefusedArchive + error;
        return nullptr;
    }
    const archive::EntryInfo* database = nullptr;
    int databases = 0;
    // Only entries at the top level count: "BG200.mdb" does, "old/BG200.mdb" does not. Backslashes
    // are checked as well, since some archives use them as separators.
    for (const archive::EntryInfo& e : reader->listing().entries)
        if (!e.name.contains(u'/') && !e.name.contains(u'\\') &&
            e.name.startsWith(QStringLiteral("BG"), Qt::CaseInsensitive) &&
            e.name.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive)) {
            database = &e;
            ++databases;
        }
    // With two candidates there is no rule for choosing one, so two are refused just as none is.
    if (databases != 1) {
        *message = QStringLiteral("Arşivde aktarılacak tek bir veritabanı dosyası (BG*.mdb) bulunamadı ...!");
        return nullptr;
    }
    p->databaseName_ = database->name;
    if (!p->extractDatabase(*reader, *database, message))
        return nullptr;
    // The reader is handed over only after the extraction, which still needs it. From here on the
    // photo source owns it.
    p->photos_ = PhotoSource::inArchive(std::move(reader));
    return p;
}

// Hashes and writes the same buffer, so the identity describes exactly the bytes that were copied,
// even if the chosen file changes meanwhile. The members are set only once the whole file has been
// read.
bool Package::copyDatabase(const QString& sourceHost, qint64 maxBytes, QString* message)
{
    const int in = safefiles::openNoFollow(sourceHost, O_RDONLY);
    if (in < 0) {
        *message = QStringLiteral("Seçilen dosya okunamadı ...!\r") + safefiles::systemText(errno);
        return false;
    }
    // Asks the open descriptor rather than the path, which may name another file by now.
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        *message = QStringLiteral("Seçilen dosya düz bir dosya değil ...!");
        return false;
    }
    auto out = newWorkingFile();
    if (!out) {
        ::close(in);
        *message = QStringLiteral("Geçici klasöre çalışma kopyası yazılamadı ...!");
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // A read may return fewer bytes than asked for, or be interrupted by a signal; the loop
        // carries on until it returns 0.
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept before close(), which may overwrite errno.
            const int e = errno;
            ::close(in);
            *message = QStringLiteral("Seçilen dosya okunamadı ...!\r") + safefiles::systemText(e);
            return false;
        }
        if (n == 0)
            break;
        // A file of exactly maxBytes passes. The check comes before the write, so the working file
        // never grows beyond the limit.
        total += n;
        // Bounded by what is read, not by the size the file announced.
        if (total > maxBytes) {
            ::close(in);
            *message = QStringLiteral("Seçilen veritabanı dosyası bir imtihan paketi için çok büyük ...!");
            return false;
        }
        hash.addData(QByteArrayView(buffer.constData(), n));
        if (out->write(buffer.constData(), n) != n) {
            const int e = errno;
            ::close(in);
            *message = QStringLiteral("Geçici klasöre çalışma kopyası yazılamadı ...!\r") + safefiles::systemText(e);
            return false;
        }
    }
    ::close(in);
    // Taken before the journal bytes are changed, so the same database gets the same identity
    // whether it came alone or in an archive.
    identity_ = QString::fromLatin1(hash.result().toHex());
    working_ = out->fileName();
    workingFile_ = std::move(out);
    return finishWorkingCopy(message);
}

bool Package::extractDatabase(archive::Reader& reader, const archive::EntryInfo& entry, QString* message)
{
    auto out = newWorkingFile();
    if (!out) {
        *message = QStringLiteral("Geçici klasöre çalışma kopyası yazılamadı ...!");
        return false;
    }
    QString error;
    if (!reader.writeTo(entry, *out, &error)) {
        *message = kRefusedArchive + error;
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Writing left the position at the end; without the seek the hash would cover no bytes.
    if (!out->seek(0) || !hash.addData(out.get())) {
        *message = QStringLiteral("Geçici klasördeki çalışma kopyası okunamadı ...!");
        return false;
    }
    identity_ = QString::fromLatin1(hash.result().toHex());
    working_ = out->fileName();
    workingFile_ = std::move(out);
    return finishWorkingCopy(message);
}

// Flushes even when the header needed no change, so that whoever opens the copy by its path finds
// all its bytes.
bool Package::finishWorkingCopy(QString* message)
{
    if (!clearWriteAheadMark(*workingFile_) || !workingFile_->flush()) {
        *message = QStringLiteral("Geçici klasördeki çalışma kopyası yazılamadı ...!");
        return false;
    }
    return true;
}

// May be called again, as the destructor does after an early drop. workingCopy() still returns the
// old path afterwards, though the file is gone.
void Package::dropWorkingCopy()
{
    if (!workingFile_)
        return;
    workingFile_->close();
    workingFile_->remove();
    workingFile_.reset();
}

// Does nothing for a plain database, whose folder is already set, or on a second call, so one run
// keeps one folder.
bool Package::makeFolder(QString* message)
{
    if (!fromArchive_ || folderMade_)
        return true;
    // A folder of its own beside the archive for every run, so that nothing
    // of an earlier package mixes with this one and nothing outside it is
    // overwritten.
    const QFileInfo info(chosen_);
    // F200_2.zip gives a folder named "F200_2-" plus six random characters.
    QTemporaryDir dir(info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral("-XXXXXX"));
    if (!dir.isValid()) {
        *message = QStringLiteral("Arşiv dosyasının yanında sonuç klasörü oluşturulamadı ...!");
        return false;
    }
    // Otherwise the folder would be deleted as soon as this function returns.
    dir.setAutoRemove(false);
    folder_ = dir.path();
    folderMade_ = true;
    return true;
}

}  // namespace zep::import

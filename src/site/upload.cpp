/*
 * Takes one posted exam package through a chain of checks and, when they pass, gives it a lasting
 * name in the inbox. The query fields and the registry come first, then the multipart body, the
 * archive's listing and the database inside it, so costly work starts only after the cheap checks.
 * The bytes are first written to a working file, which is inspected and finally hard-linked into
 * the club's folder for the period. Every failure leaves through refused(), and the Scratch
 * objects then clear the working files. Uploads running side by side share no changing data here
 * and meet only in the file system.
 */
#include "site/upload.h"

#include "data/archive.h"
#include "data/clubs.h"
#include "data/db.h"
#include "data/external.h"
#include "site/multipart.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>

namespace zep::site {

namespace {

// `ok` stays false and `storedHost` empty, so a refusal never names a stored file. The statuses
// tell the cases apart: 400 for a malformed request, 404 for an unknown club, 422 for an
// unacceptable package, 409 when the names are used up, 500 for storage and 503 for the registry;
// a quota refusal brings its own.
UploadReceipt refused(int status, const QString& why)
{
    UploadReceipt r;
    r.status = status;
    r.title = QStringLiteral("HATA");
    r.lines = {QStringLiteral("Gönderilen paket alınmadı."), why};
    return r;
}

// Removes a working file when the upload ends, whatever way it ends.
struct Scratch {
    QString path;
    ~Scratch()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// NewOnly makes an existing file a failure instead of overwriting it. A failed write may leave
// part of the file behind; the caller's Scratch, made before the call, removes it.
bool writeWhole(const QString& hostPath, const char* data, qsizetype size)
{
    QFile f(hostPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    qsizetype done = 0;
    // write() may take fewer bytes than offered, so the loop goes on from `done`; a result of zero
    // or less ends it, as it would otherwise never finish.
    while (done < size) {
        const qint64 n = f.write(data + done, size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    // QFile buffers on its own: the bytes must reach the system before fsync, which knows nothing
    // of that buffer.
    if (!f.flush())
        return false;
    ::fsync(f.handle());
    return true;
}

// The uploaded file's own name: the last component of the path the form gives
// ("C:\CO\TRN_PROG\F200.zip"), which must be an exam package name.
QString packageName(const QByteArray& fileName)
{
    QString name = QString::fromUtf8(fileName);
    // Without a separator both searches give -1, so mid(0) keeps the whole name. In the path above
    // the last backslash is at 14, and mid(15) gives "F200.zip".
    const qsizetype cut = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    name = name.mid(cut + 1);
    static const QRegularExpression package(QStringLiteral("^F[0-9]{1,9}\\.zip$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return package.match(name).hasMatch() ? name : QString();
}

}  // namespace

UploadReceipt receiveUpload(const OfficeRegistry& office, const QString& inboxHost, const UploadRequest& request,
                            const QString& workHost, const UploadQuota* quota)
{
    // "032024" passes and "132024" does not. The text later becomes a folder name and is split
    // after two characters for the receipt.
    static const QRegularExpression period(QStringLiteral("^(0[1-9]|1[0-2])[0-9]{4}$"));
    if (request.kod != QLatin1String("1"))
        return refused(400, QStringLiteral("Gönderim türü tanınmadı."));
    if (!period.match(request.period).hasMatch())
        return refused(400, QStringLiteral("Dönem ay ve yıl olarak verilmemiş: ") + request.period);

    std::optional<Club> club;
    try {
        // A registry that cannot be read answers 503, not 404: the club may well be registered,
        // and the sender can try again.
        club = office.clubByNameAndRegion(request.clubName, request.region);
    } catch (const db::DbError&) {
        return refused(503, QStringLiteral("Federasyon kayıtları şu anda okunamıyor. Lütfen daha sonra tekrar "
                                           "deneyiniz."));
    }
    // A club without a key counts as unregistered. The key starts the relative folder path below;
    // an empty one would leave "/032024", which QDir takes as an absolute path outside the inbox.
    if (!club || club->federationKey().isEmpty())
        return refused(404, QStringLiteral("KULÜP ADI : ") + request.clubName + QStringLiteral(" / BÖLGE : ") +
                                request.region + QStringLiteral(" Federasyonda kayıtlı değildir."));

    const QByteArray boundary = boundaryOf(request.contentType);
    if (boundary.isEmpty())
        return refused(400, QStringLiteral("Gönderim multipart/form-data değil."));
    const FormData form = parseFormData(request.body, boundary);
    if (!form)
        return refused(400, QStringLiteral("Gönderim biçimi bozuk: ") + form.error);
    // The file must be the only part: an ordinary form field sent beside it is refused too.
    if (form.parts.size() != 1 || !form.parts.first().hasFileName)
        return refused(400, QStringLiteral("Gönderimde tek bir paket dosyası bulunmalıdır."));
    const FormPart& part = form.parts.first();
    const QString name = packageName(part.fileName);
    if (name.isEmpty())
        return refused(400,
                       QStringLiteral("Dosya adı bir imtihan paketi adı değil: ") + QString::fromUtf8(part.fileName));
    if (part.length <= 0)
        return refused(400, QStringLiteral("Paket dosyası boş."));

    const QString folder = QDir(inboxHost).filePath(club->federationKey() + QLatin1Char('/') + request.period);
    // This folder must lie on the same file system as the inbox, since link() cannot cross from
    // one to another.
    const QString work = workHost.isEmpty() ? QDir(inboxHost).filePath(QStringLiteral(".partial")) : workHost;
    if (!QDir().mkpath(work))
        return refused(500, QStringLiteral("Gelen kutusu yazılamıyor."));
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    Scratch archiveFile{QDir(work).filePath(id + QStringLiteral(".zip"))};
    if (!writeWhole(archiveFile.path, request.body.constData() + part.offset, part.length))
        return refused(500, QStringLiteral("Gelen kutusu yazılamıyor."));

    // At most 1000 entries, 256 MiB for one and 1 GiB together. The same limits go to the
    // inspection and to the extraction.
    archive::Limits limits;
    limits.maxEntries = 1000;
    limits.maxEntrySize = 256ll << 20;
    limits.maxTotalSize = 1024ll << 20;
    const archive::Listing listing = archive::inspect(archiveFile.path, limits);
    if (!listing)
        return refused(422, QStringLiteral("Paket dosyası kabul edilmedi: ") + listing.error);

    // Anchored at the start, so a database counts only at the top level of the archive, while a
    // photo may lie in a folder: "foto/R12.jpg" counts, "foto/BG5.mdb" does not. Entries matching
    // neither pattern are passed over.
    static const QRegularExpression database(QStringLiteral("^BG[0-9]+\\.mdb$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression photo(QStringLiteral("(^|/)R[0-9]+\\.jpg$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString databaseEntry;
    int photos = 0;
    for (const archive::EntryInfo& e : listing.entries) {
        if (database.match(e.name).hasMatch()) {
            if (!databaseEntry.isEmpty())
                return refused(422, QStringLiteral("Pakette birden çok veritabanı var."));
            databaseEntry = e.name;
        } else if (photo.match(e.name).hasMatch()) {
            ++photos;
        }
    }
    if (databaseEntry.isEmpty())
        return refused(422, QStringLiteral("Pakette imtihan veritabanı (BG....mdb) yok."));

    // Declared before the extraction, so that a half-written database is removed too. `package`
    // lives in the inner block below and is gone before this file is deleted.
    Scratch databaseFile{QDir(work).filePath(id + QStringLiteral(".mdb"))};
    const archive::Result extracted = archive::extractEntry(archiveFile.path, databaseEntry, databaseFile.path, limits);
    if (!extracted.ok)
        return refused(422, QStringLiteral("Paketteki veritabanı açılamadı: ") + extracted.error);

    int candidates = 0;
    QString examDate;
    {
        const db::ExternalFile package = db::openExternal(
            databaseFile.path, true,
            {{QStringLiteral("C_MUSTERI"), {QStringLiteral("Terfi"), QStringLiteral("Ad_Soyad"), QStringLiteral("M7")}},
             {QStringLiteral("C_UYELIKSURESI"), {QStringLiteral("Durum"), QStringLiteral("E1")}}});
        if (!package)
            return refused(422, QStringLiteral("Paketteki veritabanı kabul edilmedi: ") + package.error);
        try {
            // The package names its club in its club identity record, as the import reads it.
            const auto sender = db::clubIdentity(*package.connection, QStringLiteral("Durum, E1"));
            // Compared with the registry's own name and region, exactly as written; a missing
            // identity record is refused like a wrong one.
            if (!sender || db::text(*sender, QStringLiteral("Durum")) != club->name ||
                db::text(*sender, QStringLiteral("E1")) != club->region)
                return refused(422, QStringLiteral("Paketin kulübü gönderen kulüp değil."));
            // The marked rows are the candidates, and the one with the lowest Musteri_Key gives
            // the exam date of the receipt.
            const db::Rows marked = package.connection->rows(
                QStringLiteral("select M7 from C_MUSTERI where Terfi = 1 order by Musteri_Key"));
            candidates = int(marked.size());
            if (!marked.isEmpty())
                examDate = db::date(marked.first(), QStringLiteral("M7"));
        } catch (const db::DbError& e) {
            return refused(422, QStringLiteral("Paketteki veritabanı okunamadı: ") + e.text());
        }
    }
    if (candidates == 0)
        return refused(422, QStringLiteral("Pakette imtihan adayı yok."));

    if (!QDir().mkpath(folder))
        return refused(500, QStringLiteral("Gelen kutusu yazılamıyor."));
    // Held until the function returns, so the quota check and the link happen under one lock.
    // Released right after the check, it would let another upload take the same remaining space.
    std::optional<ClubInboxLock> held;
    if (quota) {
        held.emplace(inboxHost, club->federationKey());
        const QuotaCheck q = checkQuota(*quota, inboxHost, club->federationKey(), part.length, part.length);
        if (q.status)
            return refused(q.status, q.why);
    }
    // link() refuses an existing name, so two uploads at once can never take the same one.
    const QString stem = name.left(name.size() - 4);
    QString stored;
    // The names tried are F200.zip, F200_2.zip and so on to F200_99.zip; the ending keeps the case
    // it was sent in. Only a taken name moves on to the next, any other error stops at once.
    for (int n = 1; n <= 99 && stored.isEmpty(); ++n) {
        const QString candidate =
            QDir(folder).filePath(n == 1 ? name : stem + QLatin1Char('_') + QString::number(n) + name.right(4));
        // The link is a second name for the finished file: the package appears in the inbox whole,
        // and stays when Scratch removes the working name.
        if (::link(QFile::encodeName(archiveFile.path).constData(), QFile::encodeName(candidate).constData()) == 0)
            stored = candidate;
        else if (errno != EEXIST)
            return refused(500, QStringLiteral("Gelen kutusu yazılamıyor."));
    }
    if (stored.isEmpty())
        return refused(409, QStringLiteral("Bu dönem için çok fazla paket gönderilmiş."));

    UploadReceipt r;
    r.ok = true;
    r.status = 200;
    r.title = QStringLiteral("ALINDI");
    r.storedHost = stored;
    // The file name is the one really taken, perhaps F200_2.zip, and the period "032024" is shown
    // as "03.2024".
    r.lines = {
        QStringLiteral("İmtihan paketiniz federasyona ulaşmıştır."),
        QStringLiteral("Kulüp : ") + club->name,
        QStringLiteral("Bölge : ") + club->region,
        QStringLiteral("Dönem : ") + request.period.left(2) + QLatin1Char('.') + request.period.mid(2),
        QStringLiteral("Dosya : ") + QFileInfo(stored).fileName() + QStringLiteral(" (") +
            QString::number(part.length) + QStringLiteral(" bayt)"),
        QStringLiteral("Aday sayısı : ") + QString::number(candidates),
        QStringLiteral("İmtihan tarihi : ") + examDate,
        QStringLiteral("Fotoğraf sayısı : ") + QString::number(photos),
    };
    return r;
}

}  // namespace zep::site

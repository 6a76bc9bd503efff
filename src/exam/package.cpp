#include "exam/package.h"

#include "core/files.h"
#include "data/db.h"
#include "reports/rtf.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zep::exam {

namespace {

// The database copy that travels: taken from the committed state of the club
// database through a reader of its own (this runs off the user-interface
// thread), then stripped of the users' login data, whose short numeric
// passwords could be recovered from any hash; nothing at the federation reads
// that table. secure_delete zeroes the freed pages, so no hash stays in the file.
QString takeDatabaseCopy(const QString& clubHost, const QString& copyHost)
{
    const QString partial = copyHost + QStringLiteral(".part");
    try {
        files::remove(partial);
        {
            auto reader = db::Connection::open(clubHost, db::OpenMode::ReadOnly);
            reader->copyTo(partial);
        }
        {
            auto copy = db::Connection::open(partial, db::OpenMode::ReadWrite);
            copy->exec(QStringLiteral("PRAGMA secure_delete=ON"));
            copy->exec(QStringLiteral("DELETE FROM C_SIFRE"));
            // Deleted persons stay with the club, with their numbers and any
            // photo whose move was still noted, and so does the persons'
            // change history.
            for (const QString& table : {QStringLiteral("C_SILINEN"), QStringLiteral("C_SILINEN_NO"),
                                         QStringLiteral("C_FOTO_BEKLEYEN"), QStringLiteral("C_DEGISIKLIK")})
                if (copy->hasTable(table))
                    copy->exec(QStringLiteral("DELETE FROM %1").arg(table));
        }
    } catch (const db::DbError& e) {
        files::remove(partial);
        return e.text();
    }
    if (!files::remove(copyHost) || !files::rename(partial, copyHost)) {
        files::remove(partial);
        return QStringLiteral("the database copy could not be put in place");
    }
    return {};
}

// A photo staged for the package: a second name for the same file where the
// file system allows it (a photo replaced later gets a new file, so the staged
// one stays as it was), else a copy.
bool stage(const QString& source, const QString& staged)
{
    files::remove(staged);
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(staged).constData()) == 0)
        return true;
#endif
    return files::copyOver(source, staged);
}

}  // namespace

QString databaseCopyName(qint64 clubKey)
{
    return QStringLiteral("BG%1.mdb").arg(clubKey);
}

QString archiveName(qint64 clubKey)
{
    return QStringLiteral("F%1.zip").arg(clubKey);
}

QList<archive::Entry> gatherEntries(db::Connection& c, const std::function<QString(const QString&)>& inWorking,
                                    qint64 clubKey, const reports::RtfDocument* list)
{
    // The staging folder, emptied of the photos of earlier exams.
    const QString staging = inWorking(QStringLiteral("Resim"));
    files::makeFolder(staging);
    for (const QString& name : QDir(staging).entryList({QStringLiteral("*.jpg")}, QDir::Files))
        files::remove(QDir(staging).filePath(name));

    const QString copyName = databaseCopyName(clubKey);
    QList<archive::Entry> entries{{copyName, inWorking(copyName), archive::Method::Auto}};

    if (list) {
        const QString listHost = inWorking(QStringLiteral("Liste.rtf"));
        files::remove(listHost);
        if (list->save(listHost))
            entries.append({QStringLiteral("Liste.rtf"), listHost, archive::Method::Auto});
    }

    try {
        for (const QSqlRecord& r : c.rows(QStringLiteral("select Musteri_Key from C_MUSTERI where Terfi = 1 "
                                                         "order by Musteri_Key"))) {
            const QString name = QStringLiteral("R%1.jpg").arg(db::integer(r, QStringLiteral("Musteri_Key")));
            const QString source = inWorking(name);
            const QString staged = QDir(staging).filePath(name);
            if (files::exists(source) && stage(source, staged))
                entries.append({name, staged, archive::Method::Auto});
        }
    } catch (const db::DbError& e) {
        qWarning() << "exam: candidates' photos not read:" << e.text();
    }
    return entries;
}

bool probeTarget(const QString& probeHost)
{
    if (probeHost.isEmpty())
        return false;
    files::clearReadOnly(probeHost);
    QFile f(probeHost);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

PackageWriter::PackageWriter(QObject* parent)
    : QObject(parent),
      archiver_(
          [](const QString& target, const QList<archive::Entry>& entries) { return archive::pack(target, entries); }),
      bound_(new QTimer(this))
{
    bound_->setSingleShot(true);
    connect(bound_, &QTimer::timeout, this, [this] {
        if (worker_)
            emit boundPassed();
    });
}

PackageWriter::~PackageWriter()
{
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void PackageWriter::start(const PackageJob& job)
{
    wait();  // one write at a time
    archiveHost_ = job.archiveHost;
    const Archiver archiver = archiver_;
    QThread* worker = QThread::create([this, job, archiver] {
        const QString error = takeDatabaseCopy(job.clubHost, job.copyHost);
        result_ = error.isEmpty() ? archiver(job.archiveHost, job.entries) : archive::Result{false, error};
    });
    worker_ = worker;
    const quint64 write = ++writes_;
    connect(worker, &QThread::finished, this, [this, write] { workerEnded(write); });
    bound_->start(boundMs_);
    worker->start();
}

void PackageWriter::wait()
{
    if (worker_) {
        worker_->wait();
        workerEnded(writes_);
    }
}

void PackageWriter::workerEnded(quint64 write)
{
    if (!worker_ || write != writes_)
        return;  // ended by wait() already
    worker_->wait();
    worker_->deleteLater();
    worker_ = nullptr;
    bound_->stop();
    if (!result_.ok)
        qWarning() << "exam: archive not written:" << result_.error;
    emit ended(result_.ok && files::exists(archiveHost_));
}

}  // namespace zep::exam

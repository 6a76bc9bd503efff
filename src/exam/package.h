#pragma once

#include "data/archive.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QThread;
class QTimer;

namespace zep::db {
class Connection;
}
namespace zep::reports {
class RtfDocument;
}

// The exam package: the archive F<club key>.zip with the database copy
// BG<club key>.mdb, Liste.rtf in some editions and the candidates' photos.
namespace zep::exam {

QString databaseCopyName(qint64 clubKey);
QString archiveName(qint64 clubKey);

// What goes into the archive, gathered in the working folder: the staging
// folder emptied of earlier exams' photos, the list document saved when one is
// given, the photos of the persons marked as candidates staged. The database
// copy comes first; it is taken later, when the archive is written.
// inWorking gives the host path of a name in the working folder.
QList<archive::Entry> gatherEntries(db::Connection& c, const std::function<QString(const QString&)>& inWorking,
                                    qint64 clubKey, const reports::RtfDocument* list);

// Whether the target folder takes a file: the probe file is made (empty).
bool probeTarget(const QString& probeHost);

// The archiver, run off the user-interface thread: the built-in one unless a test hands in another.
using Archiver = std::function<archive::Result(const QString& targetHost, const QList<archive::Entry>& entries)>;

struct PackageJob {
    QString clubHost;     // the club database, read from its committed state
    QString copyHost;     // the database copy in the working folder
    QString archiveHost;  // the archive in the target folder
    QList<archive::Entry> entries;
};

// Writes one package at a time on a thread of its own, so the screen keeps
// painting: the database copy, then the archive. The write outlives the
// showing of the screen that started it; its end comes through the event loop.
class PackageWriter : public QObject {
    Q_OBJECT
public:
    explicit PackageWriter(QObject* parent = nullptr);
    // A write still running is waited for: it writes into this object.
    ~PackageWriter() override;

    void setArchiver(Archiver archiver) { archiver_ = std::move(archiver); }
    // How long the screen waits for the archive before it calls the write failed.
    void setBound(int ms) { boundMs_ = ms; }

    void start(const PackageJob& job);
    bool running() const { return worker_ != nullptr; }
    const QString& archiveHost() const { return archiveHost_; }
    // Blocks until a running write has ended and ended() has been emitted.
    void wait();

signals:
    // The bound has passed with the write still running.
    void boundPassed();
    // The write has ended: written when the archive is whole in its place.
    void ended(bool written);

private:
    void workerEnded(quint64 write);

    Archiver archiver_;
    int boundMs_ = 10 * 60 * 1000;
    QThread* worker_ = nullptr;
    quint64 writes_ = 0;  // tells a late notice of an ended write from the running one
    QTimer* bound_;
    archive::Result result_;  // written by the worker, read after it has ended
    QString archiveHost_;
};

}  // namespace zep::exam

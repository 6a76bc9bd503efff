/*
 * Makes one backup run of a database file and, if asked, of a folder of files, then thins out the
 * older archives. The database is copied into the target folder, the copy checked, packed and
 * deleted; after that the folder's files go into a second archive with the same stamp. A failure
 * in any of these steps returns early with its reason, so the thinning is reached only by a run
 * that wrote what it had to. File names alone carry the order of the archives, and no state is
 * held between runs.
 */
#include "backup/kept.h"

#include "backup/texts.h"
#include "core/files.h"
#include "data/archive.h"
#include "data/db.h"
#include "data/filecheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace zep::backup {

namespace {

// The files of the data folder that a backup carries, relative to it, in name order.
QStringList dataFiles(const QString& folder)
{
    QStringList out;
    const QDir root(QFileInfo(folder).absoluteFilePath());
    QDirIterator it(root.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = root.relativeFilePath(it.next());
        const QStringList parts = rel.split(u'/');
        // Only the first part of the path counts: "records/a.txt" is left out,
        // "uploads/records/a.txt" is kept.
        if (parts.first() == QLatin1String("records"))
            continue;
        // A dot at any level drops the file, so "uploads/.tmp/a.txt" is left out too.
        if (std::any_of(parts.begin(), parts.end(), [](const QString& p) { return p.startsWith(u'.'); }))
            continue;
        out.append(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Removes all but the newest `keep` archives whose names match; the stamp in
// the name orders them.
QStringList rotate(const QString& folder, const QRegularExpression& pattern, int keep)
{
    QStringList names;
    for (const QString& n : QDir(folder).entryList(QDir::Files))
        if (pattern.match(n).hasMatch())
            names.append(n);
    // The matched names differ only in a stamp of fixed width, so text order is time order and the
    // oldest comes first.
    std::sort(names.begin(), names.end());
    QStringList removed;
    // With five names and a keep of 3, the two oldest are taken. A name leaves the list even when
    // its file can't be removed, so the loop ends; that file is matched again by the next run.
    while (names.size() > keep) {
        const QString path = QDir(folder).filePath(names.takeFirst());
        if (files::remove(path))
            removed.append(path);
    }
    return removed;
}

}  // namespace

KeptBackup keepBackup(const QString& databaseHost, const QString& dataFolderHost, const QString& targetFolderHost,
                      int keep, const QDateTime& now)
{
    KeptBackup out;
    // A keep of 0 would let the rotation delete the archives this run has just written.
    if (keep < 1) {
        out.error = QStringLiteral("Saklanacak yedek sayısı en az 1 olmalı.");
        return out;
    }
    if (!QFileInfo(databaseHost).isFile()) {
        out.error = QStringLiteral("Veritabanı dosyası bulunamadı: ") + databaseHost;
        return out;
    }
    if (!dataFolderHost.isEmpty() && !QFileInfo(dataFolderHost).isDir()) {
        out.error = QStringLiteral("Veri klasörü bulunamadı: ") + dataFolderHost;
        return out;
    }
    if (!files::makeFolder(targetFolderHost)) {
        out.error = QStringLiteral("Yedek klasörü oluşturulamadı: ") + targetFolderHost;
        return out;
    }
    const QString name = QFileInfo(databaseHost).completeBaseName();
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir target(targetFolderHost);
    const QString registryArchive = target.filePath(name + u'-' + stamp + QStringLiteral(".zip"));
    const QString dataArchive = target.filePath(name + u'-' + stamp + QStringLiteral("-data.zip"));
    // The stamp counts whole seconds, so a second run within the same one is refused. This also
    // means that the registry archive removed after a data failure is this run's own.
    if (QFileInfo::exists(registryArchive) || QFileInfo::exists(dataArchive)) {
        out.error = QStringLiteral("Bu saatin yedeği zaten var: ") + registryArchive;
        return out;
    }

    // The copy is taken through the engine (VACUUM INTO), so a site writing
    // to the registry meanwhile neither blocks it for long nor tears it.
    const QString copy = target.filePath(QStringLiteral(".") + name + u'-' + stamp + QStringLiteral(".mdb"));
    try {
        auto c = db::Connection::open(databaseHost, db::OpenMode::ReadOnly);
        c->copyTo(copy);
    } catch (const db::DbError& e) {
        // The copy may be partly written when the engine throws.
        files::remove(copy);
        out.error = QStringLiteral("Veritabanının kopyası alınamadı: ") + e.text();
        return out;
    }
    const db::FileCheck check = db::checkDatabaseFile(copy, false);
    if (!check) {
        files::remove(copy);
        out.error = QStringLiteral("Veritabanının kopyası sağlam değil: ") + check.message;
        return out;
    }
    const archive::Result packed = archive::packFile(registryArchive, text::kCopy, copy, archive::Method::Fast);
    // Removed before the result is looked at, so neither outcome leaves the unpacked copy behind.
    files::remove(copy);
    if (!packed.ok) {
        out.error = QStringLiteral("Yedek arşivi yazılamadı: ") + packed.error;
        return out;
    }
    out.written.append(registryArchive);

    if (!dataFolderHost.isEmpty()) {
        QList<archive::Entry> entries;
        for (const QString& rel : dataFiles(dataFolderHost))
            entries.append(archive::Entry{rel, QDir(dataFolderHost).filePath(rel)});
        // An empty folder gives no archive (there is nothing to restore from it).
        const archive::Result data =
            entries.isEmpty() ? archive::Result{true, {}} : archive::pack(dataArchive, entries);
        if (!data.ok) {
            // The run counts as failed: its registry archive goes too, so the
            // kept ones are always pairs.
            files::remove(registryArchive);
            out.written.clear();
            out.error = QStringLiteral("Veri klasörünün yedeği yazılamadı: ") + data.error;
            return out;
        }
        if (!entries.isEmpty())
            out.written.append(dataArchive);
    }

    // The name is escaped because it may hold dots: "a.b.mdb" gives "a.b". The anchors keep the
    // two kinds apart, as "-data" before ".zip" fails the first pattern, and each kind is counted
    // by itself.
    const QString stampPattern = QRegularExpression::escape(name) + QStringLiteral("-\\d{8}-\\d{6}");
    out.removed = rotate(targetFolderHost, QRegularExpression(u'^' + stampPattern + QStringLiteral("\\.zip$")), keep);
    out.removed +=
        rotate(targetFolderHost, QRegularExpression(u'^' + stampPattern + QStringLiteral("-data\\.zip$")), keep);
    return out;
}

}  // namespace zep::backup

#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// What the exam import bench works on: a generated registry (copied afresh
// for every run), a club's package of candidates with their photos, and the
// run's folders.
namespace zep::bench::examimport {

inline const QString kClub = QStringLiteral("KARTAL SPOR KULÜBÜ");
inline const QString kRegion = QStringLiteral("İSTANBUL");
inline const QString kToday = QStringLiteral("21.12.2026");
inline const QString kUser = QStringLiteral("FEDERASYON");

struct Registry {
    QString file;                // the generated registry, copied for every run
    QList<QVariantMap> matched;  // persons a package promotes
};

// Generated persons, the package's club and a commission; `matched` persons
// hold a yellow belt and what the form's checks need.
Registry makeRegistry(const QString& folder, int persons, int matched);

// The club's package BG<key>.mdb in a folder with a JPEG photo of every
// candidate: half promoted persons of the registry (by registry number), half
// new white belts. Returns its path.
QString makePackage(const QString& folder, const Registry& registry, int candidates);

// A run's program folder: drive C with C:\CO\TRN_PROG\ holding a fresh copy
// of the registry as PLT.MDB, no photos and no run log. Returns the copy.
QString freshOffice(const QString& root, const Registry& registry);

// Every row of every ordinary table of two files that is not in both, over
// all tables (0: the files hold the same data). The first differences go to
// standard error.
qint64 differences(const QString& a, const QString& b, const QString& what);

// The photos of a folder (R*.jpg) with their bytes' hashes, sorted.
QStringList photoHashes(const QString& folder);

}  // namespace zep::bench::examimport

#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zep::bench::examimport {

struct Candidate {
    QHash<QString, QString> v;
    qint64 key = 0;
};

// The exam package as the floor takes it.
struct FloorPackage {
    QString id;                   // the hash of the package file as read
    QList<Candidate> candidates;  // in Turkish name order, then by key
    QString clubName, region;
};

// The package read from a private copy, its hash taken, checked whole, and
// copied to the result copy; nothing when any of that fails.
std::optional<FloorPackage> readPackage(const QString& packagePath, const QString& result);

}  // namespace zep::bench::examimport

#pragma once

#include "data/archive.h"
#include "data/examlimits.h"
#include "import/sport.h"

#include <QSqlRecord>
#include <QString>
#include <functional>
#include <optional>

namespace zep {
struct Context;
namespace db {
class Connection;
}
namespace person {
class PersonForm;
}
namespace reports {
class StatusReport;
}
}  // namespace zep

namespace zep::import {

// The most candidates one package may bring, the bound of the archive below;
// the club's exam screen refuses a larger exam before it writes one.
inline constexpr int kMaxPackageCandidates = db::kMaxPackageCandidates;

// The bounds of an exam package archive: a database copy, a list document
// and one photo (under 100 KB each) for every candidate.
archive::Limits packageLimits();

// The installation setting naming the inbox folder of the federation site
// (inbox/<club key>/<period>/F<key>.zip below its data folder): a folder of
// this machine or a drive path. The package picker starts there when it is set.
inline const QString kInboxFolderSetting = QStringLiteral("role/inboxFolder");

// The exam import at the federation office ("Aktar" of the person record
// form): the package file is chosen (the database copy BG<key>.mdb, or the
// archive F<key>.zip, whose run writes in a fresh folder beside it), checked,
// copied to the result copy fed.mdb, its club, payment and commission are
// checked, and every candidate is matched against the registry and written
// through the person record form, with a coloured line for each in the
// status list, which is saved as Rapor<club key>.rtf in the package folder.
// A package (and the folder of its result copy) is imported by one process
// at a time: another desk is refused with the name of the one that holds it.
class ImportRun {
public:
    ImportRun(Context& ctx, db::Connection& office, person::PersonForm& form, reports::StatusReport& status);

    // The candidate loop starts: show the status window, disable the form.
    std::function<void()> onLoopStart;
    // After each candidate: let the windows paint.
    std::function<void()> onProgress;
    // Inside each written candidate's transaction, before it commits (the
    // candidate's package key): a test stops a run there as a kill would.
    std::function<void(qint64)> beforeCommit;
    // Right after a candidate's commit, before its photo is written.
    std::function<void(qint64)> afterCommit;
    // Before each candidate's transaction begins.
    std::function<void(qint64)> beforeTransaction;

    archive::Limits limits = packageLimits();

    void run();

    // What the last run got to, for the windows around it.
    bool loopRan() const { return loopRan_; }
    QString packageFile() const { return packageFile_; }
    QString statusFile() const { return statusFile_; }
    QString stagingFolder() const { return staging_; }

    // The folder the file picker starts in: the site's inbox where the
    // installation names one.
    QString startFolder() const;

private:
    QString inboxFolder() const;
    void body();
    // The one office person with a commission member's registry number (the
    // columns are the program's own); otherwise its message, prefix first.
    std::optional<QSqlRecord> commissionPerson(const QString& prefix, const QString& number, const QString& columns);
    bool checkHead(const QString& number, const QString& region);
    bool checkMember(int n, const QString& number, const SportSettings& sport);

    Context& ctx_;
    db::Connection& office_;
    person::PersonForm& form_;
    reports::StatusReport& status_;
    bool loopRan_ = false;
    qint64 lastWritten_ = 0;  // the person the loop wrote last
    QString packageFile_;     // host path of the chosen file
    QString staging_;         // the folder an archive's run writes in
    QString statusFile_;
};

}  // namespace zep::import

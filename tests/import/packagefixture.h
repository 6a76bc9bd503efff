#pragma once

#include "data/db.h"

#include <QString>
#include <QVariantMap>
#include <memory>

namespace zep::test {

// Makes an exam package the way a club sends it: a club database whose
// candidates carry the exam mark (Terfi = 1) and the exam date (M7), whose
// federation link row holds the commission's registry numbers and whose club
// identity record names the club; its copy BG<club key>.mdb (taken with
// VACUUM INTO, users emptied), the candidates' photos R<key>.jpg, Liste.rtf
// under "028" and "038", and the archive F<club key>.zip holding them.
//
// It lays a package out as the exam screen writes it (tst_examtooffice runs
// the exam screen itself), and also builds the odd and hostile packages the
// exam screen never writes. Under "028" the commission is the head alone.
class ExamPackage {
public:
    ExamPackage(const QString& workFolder, const QString& sportCode);
    ~ExamPackage();

    db::Connection& club() { return *club_; }
    qint64 clubKey() const { return clubKey_; }
    QString clubName() const { return clubName_; }
    QString region() const { return region_; }
    QString examDate() const { return examDate_; }  // dd.mm.yyyy

    void setClub(const QString& name, const QString& region);
    void setCommission(const QString& head, const QString& member1, const QString& member2 = {},
                       const QString& member3 = {});
    void setExamDate(const QString& ddmmyyyy) { examDate_ = ddmmyyyy; }

    // A candidate that passes the person record checks; `columns` override
    // the defaults. The exam date is set unless M7 is given. Returns its key.
    qint64 addCandidate(const QString& first, const QString& last, const QString& oldBelt, const QString& newBelt,
                        const QVariantMap& columns = {}, bool photo = true);
    // A club member who is not in this exam.
    qint64 addMember(const QString& first, const QString& last);

    // The package database and the photos (and Liste.rtf) in a folder; the
    // host path of BG<key>.mdb.
    QString writeDatabase(const QString& folder);
    // The archive F<key>.zip in a folder, made of what writeDatabase writes.
    QString writeArchive(const QString& folder);

    // The bytes of a photo as the package carries it.
    static QByteArray photoBytes(qint64 key);

private:
    QString work_;
    QString sportCode_;
    std::unique_ptr<db::Connection> club_;
    qint64 clubKey_ = 0;
    QString clubName_;
    QString region_;
    QString examDate_ = QStringLiteral("15.12.2026");
    QList<qint64> photos_;
};

// A candidate's row of a package or result copy.
QVariantMap packageRow(const QString& dbHost, qint64 key, const QStringList& columns);

}  // namespace zep::test

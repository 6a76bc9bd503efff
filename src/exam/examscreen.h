#pragma once

#include "core/context.h"
#include "core/dates.h"
#include "data/archive.h"
#include "data/personset.h"
#include "reports/lists.h"
#include "reports/rtf.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QThread;
class QTimer;

namespace zep::db {
class Connection;
}
namespace zep::web {
class PageView;
}

namespace zep::exam {

enum class Mode { Disk, Web };
enum class Tone { Black, Red, Green };

// The fields of the exam screen a check can send the focus to.
enum class Field {
    None,
    ExamDate,
    ReceiptDate,
    HeadName,
    HeadRegistry,
    HeadDan,
    HeadCertificate,
    Representative,
    Member1Name,
    Member1Registry,
    Member1Dan,
    Member2Name,
    Member2Registry,
    Member2Dan,
    Member3Name,
    Member3Registry,
    Member3Dan,
    Grid,
};

struct Member {
    QString name;
    QString registry;
    QString dan;
};

// The exam details as typed on the screen. They stay as the user left them
// from one showing to the next.
struct ExamForm {
    QString examDate = dates::kEmptyMask;
    QString headName;
    QString headRegistry;
    QString headDan;
    QString headCertificate;
    QString representative;
    std::array<Member, 3> members;
    QString note;
    // Edition "028" shows these in place of the first member's rows.
    QString paymentMethod;  // "BANKA", "POSTA" or empty
    QString receiptDate = dates::kEmptyMask;
    QString receiptDescription;
};

// One row of the candidate grid.
struct Candidate {
    qint64 key = 0;
    QString registry;  // Vergi_Numarasi
    QString name;      // Ad_Soyad
    QString oldBelt;   // E75 when it is a belt of the list, else empty
    QString newBelt;   // E25 likewise
    QString licence;   // E26
    QString birth;     // M3, dd.mm.yyyy
    QString visaYear;  // E67
    QString coach;     // E48
    QString identity;  // E42
    QString passport;  // E24
    bool photo = false;
};

// The logic of the exam screen TBilgiAktar "İmtihan Listesi ve Aktarım
// Ekranı": the candidates the person list hands over, their belts and photos,
// the exam details, the checks of the exam sequence, the exam marks, and the
// package written to a drive or sent to the federation's upload page. The
// archive is written on a thread of its own, so the screen keeps painting.
class ExamScreen : public QObject {
    Q_OBJECT
public:
    using ClubConnection = std::function<db::Connection*()>;
    // Shows the exam result list modally; returns when the preview closes.
    using Preview = std::function<void(db::Connection&, const db::PersonSet& persons, const reports::ExamDetails&,
                                       const reports::ExamBands&)>;

    // Created once at start-up: the working folder is fixed now, before the login.
    ExamScreen(Context& ctx, ClubConnection club, QObject* parent = nullptr);
    ~ExamScreen() override;

    // What the person list hands over before it shows the screen.
    void setCandidates(const db::PersonSet& candidates, const db::PersonSet& persons);
    void setPreview(Preview preview) { preview_ = std::move(preview); }
    // The club list date of the federation's club list (dd.mm.yyyy), empty when not known.
    void setClubListDate(std::function<QString()> date) { clubListDate_ = std::move(date); }
    // The upload's pause before it posts, and the bound of every wait.
    void setUploadPause(int ms) { uploadPauseMs_ = ms; }
    // The archiver, run on the worker thread: the built-in one unless a test
    // hands in another.
    using Archiver = std::function<archive::Result(const QString& targetHost, const QList<archive::Entry>& entries)>;
    void setArchiver(Archiver archiver) { archiver_ = std::move(archiver); }
    void setWaitBound(int ms) { waitBoundMs_ = ms; }

    // The show steps, each time the screen is shown.
    void open();

    const QString& workingFolder() const { return workingFolder_; }
    const QString& photoFolder() const { return photoFolder_; }
    // Edition "028" replaces the member rows by the payment rows.
    bool paymentRows() const { return ctx_.edition.is("028"); }

    qint64 clubKey() const { return clubKey_; }
    const QString& clubName() const { return clubName_; }
    const QString& region() const { return region_; }

    const QStringList& belts() const { return belts_; }
    const QList<Candidate>& candidates() const { return candidates_; }
    QString countText() const;
    int currentRow() const { return currentRow_; }
    void setCurrentRow(int row);

    // A belt chosen in "Eski Kuşak" or "Yeni Kuşak", stored at once. False
    // when the value is not a belt of the list or it could not be stored.
    bool setBelt(int row, bool newBelt, const QString& belt);

    // Double click on "İmtihan Tarihi / Dönemi".
    void putToday();
    ExamForm& form() { return form_; }
    const ExamForm& form() const { return form_; }

    // The drive list as of the last showing; a null char for none.
    const QList<QChar>& drives() const { return drives_; }
    void chooseDrive(QChar letter);
    QChar drive() const { return drive_; }

    // " Listele / Aktar" and " Web'den Aktar".
    void listAndTransfer();
    void webTransfer();

    // The grid's popup menu on the current row, and the double click on a column.
    void addPhoto();
    void showPhoto();
    void deletePhoto();
    void gridDoubleClicked(bool photoColumn);
    // The host path of a person's photo file.
    QString photoFile(qint64 key) const;

    // "Kapat" and every other way of closing. False when this close is refused
    // once, so that the user reads the failure texts.
    bool requestClose();

    // The field the last check sent the focus to.
    Field focus() const { return focus_; }
    Mode mode() const { return mode_; }
    bool sent() const { return sent_; }
    bool packageStarted() const { return packageStarted_; }
    bool closeWarningPending() const { return closeWarningPending_; }
    const QString& status() const { return status_; }
    Tone statusTone() const { return statusTone_; }
    const QString& instruction() const { return instruction_; }
    Tone instructionTone() const { return instructionTone_; }
    bool listEnabled() const { return listEnabled_; }
    bool driveEnabled() const { return driveEnabled_; }
    bool animationRunning() const { return animationRunning_; }
    const QString& waitText() const { return waitText_; }
    // The archive of this showing's last attempt (host path), and whether it was written whole.
    const QString& archiveFile() const { return archiveHost_; }
    bool archiveWritten() const;
    // The list document as last prepared (every edition prepares it).
    const reports::RtfDocument& listDocument() const { return listDocument_; }
    // The upload address of the last submission.
    const QString& uploadAddress() const { return uploadAddress_; }

    web::PageView& pageView() { return *page_; }

    // Blocks until the archiver has ended and its result is applied.
    void waitForPackage();
    bool busy() const { return worker_ != nullptr; }

    // The archive's entries: the database copy, Liste.rtf in editions "028"
    // and "038", the staged photos.
    static QString databaseCopyName(qint64 clubKey);
    static QString archiveName(qint64 clubKey);

signals:
    void changed();
    void focusRequested(zep::exam::Field field);
    void candidatesReloaded();
    void packageFinished(bool written);

private:
    void run(Mode mode);
    bool checks();
    bool checkCandidates();
    bool fail(MessageKind kind, const QString& text, Field field);
    reports::ExamDetails examDetails() const;
    bool storeExam(db::Connection& c, const QDate& examDate);
    void writePackage(db::Connection& c);
    void archiverEnded();
    void waitBoundPassed();
    void conclude(bool written);
    void submit();
    void loadClub(db::Connection& c);
    void loadCandidates(db::Connection& c, qint64 keepKey);
    void reload(qint64 keepKey);
    QString inWorking(const QString& name) const;
    void setStatus(const QString& text, Tone tone);
    void setInstruction(const QString& text, Tone tone);
    void setAnimation(bool on);
    bool onFloppy() const { return drive_ == u'A'; }
    const Candidate* current() const;

    Context& ctx_;
    ClubConnection club_;
    QString workingFolder_;
    QString photoFolder_;
    db::PersonSet candidateSet_;
    db::PersonSet personSet_;
    Preview preview_;
    std::function<QString()> clubListDate_;
    Archiver archiver_ = [](const QString& target, const QList<archive::Entry>& entries) {
        return archive::pack(target, entries);
    };
    int uploadPauseMs_ = 6000;
    int waitBoundMs_ = 10 * 60 * 1000;

    qint64 clubKey_ = 0;
    QString clubName_;
    QString region_;
    QStringList belts_;
    QList<Candidate> candidates_;
    int currentRow_ = -1;
    ExamForm form_;
    QList<QChar> drives_;
    QChar drive_;

    Mode mode_ = Mode::Disk;
    Field focus_ = Field::None;
    bool sent_ = false;
    bool packageStarted_ = false;
    bool closeWarningPending_ = false;
    bool written_ = false;
    QString status_;
    Tone statusTone_ = Tone::Black;
    QString instruction_;
    Tone instructionTone_ = Tone::Black;
    bool listEnabled_ = true;
    bool driveEnabled_ = true;
    bool animationRunning_ = false;
    QString waitText_;
    reports::RtfDocument listDocument_;
    QString archiveHost_;
    QString uploadAddress_;

    web::PageView* page_;
    QThread* worker_ = nullptr;
    QTimer* bound_;
    archive::Result result_;  // written by the worker, read after it has ended
    int opening_ = 0;         // a late result does not touch a newer showing
    int workerOpening_ = 0;
    bool workerAbandoned_ = false;
};

}  // namespace zep::exam

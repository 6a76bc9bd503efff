#pragma once

#include "core/context.h"
#include "core/dates.h"
#include "data/examlimits.h"
#include "data/personset.h"
#include "exam/package.h"
#include "exam/photos.h"
#include "exam/upload.h"
#include "reports/lists.h"
#include "reports/rtf.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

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

// Where the exam sequence stands. This one value decides what the screen
// offers: which commands are open, whether the wait display runs, whether a
// close may go ahead.
enum class Stage {
    Ready,       // nothing under way: the commands are open
    Writing,     // the archive is being written (also when the screen was closed and shown again meanwhile)
    Written,     // disk mode: the archive is whole on the drive
    Failed,      // a "KAYIT YAPILAMADI" state
    Confirming,  // web mode: the archive is written, the question before the upload is open
    Sending,     // web mode: confirmed; the upload runs (empty page, pause, post)
    Sent,        // web mode: the federation's answer is in the page view (or nothing could be sent)
};

// The logic of the exam screen TBilgiAktar "İmtihan Listesi ve Aktarım
// Ekranı": the candidates the person list hands over, their belts and photos,
// the exam details, the checks of the exam sequence, the exam marks, and the
// package written to a drive (PackageWriter) or sent to the federation's
// upload page (Upload).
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
    // The upload's pause before it posts.
    void setUploadPause(int ms) { uploadPauseMs_ = ms; }
    // How long the upload waits for the federation's answer: a base, and the
    // time the package takes at the lowest rate a line is expected to carry.
    void setUploadBound(int ms, qint64 minBytesPerSecond = 32 * 1024)
    {
        uploadBoundMs_ = ms;
        uploadRate_ = minBytesPerSecond;
    }
    using Archiver = exam::Archiver;
    void setArchiver(Archiver archiver) { writer_->setArchiver(std::move(archiver)); }
    // How long the screen waits for the archive.
    void setWaitBound(int ms) { writer_->setBound(ms); }
    // The most candidates one package takes; a test lowers it.
    void setCandidateLimit(int n) { candidateLimit_ = n; }

    // The show steps, each time the screen is shown.
    void open();

    const QString& workingFolder() const { return workingFolder_; }
    const QString& photoFolder() const { return photos_.folder(); }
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
    QString photoFile(qint64 key) const { return photos_.file(key); }

    // "Kapat" and every other way of closing. False when this close does not
    // go ahead: once after a failed write, so that the user reads the failure
    // texts, and while the upload's post waits for its answer; the user is
    // told so, and closeDue follows when the answer (or the bound) has come.
    bool requestClose();
    // A close was asked for during the post and waits for its end.
    bool closePending() const { return closePending_; }

    Stage stage() const { return stage_; }
    // The field the last check sent the focus to.
    Field focus() const { return focus_; }
    Mode mode() const { return mode_; }
    // The sent mark: the upload was confirmed on this showing.
    bool sent() const { return stage_ == Stage::Sending || stage_ == Stage::Sent; }
    bool packageStarted() const { return packageStarted_; }
    bool closeWarningPending() const { return closeWarningPending_; }
    const QString& status() const { return status_; }
    Tone statusTone() const { return statusTone_; }
    const QString& instruction() const { return instruction_; }
    Tone instructionTone() const { return instructionTone_; }
    bool listEnabled() const { return stage_ == Stage::Ready || stage_ == Stage::Confirming; }
    bool driveEnabled() const;
    bool animationRunning() const;
    QString waitText() const;
    // The archive of this showing's last attempt (host path), and whether it was written whole.
    const QString& archiveFile() const { return archiveHost_; }
    bool archiveWritten() const;
    // The list document as last prepared (every edition prepares it).
    const reports::RtfDocument& listDocument() const { return listDocument_; }
    // The upload address of the last submission.
    const QString& uploadAddress() const { return uploadAddress_; }

    web::PageView& pageView() { return *page_; }

    // Blocks until the archive's write has ended and its end is applied.
    void waitForPackage();
    // A write or an upload runs: no new exam sequence starts.
    bool busy() const;

    static QString databaseCopyName(qint64 clubKey) { return exam::databaseCopyName(clubKey); }
    static QString archiveName(qint64 clubKey) { return exam::archiveName(clubKey); }

signals:
    void changed();
    void focusRequested(zep::exam::Field field);
    void candidatesReloaded();
    // The archive's write has ended (or its wait has passed the bound).
    void packageFinished(bool written);
    // The post a close waited for has ended: the screen is to close now.
    void closeDue();

private:
    // The package write under way, as it was started: it may outlive the
    // showing that started it.
    struct Run {
        Mode mode = Mode::Disk;
        QChar drive;
        // Web mode: go on to the upload once the archive is whole. A close of
        // the screen takes this back: nothing is sent from a screen that is gone.
        bool onward = false;
    };

    void run(Mode mode);
    bool checks();
    bool checkCandidates();
    bool fail(MessageKind kind, const QString& text, Field field);
    reports::ExamDetails examDetails() const;
    bool storeExam(db::Connection& c, const QDate& examDate);
    void writePackage(db::Connection& c);
    void writeEnded(bool written);
    void waitBoundPassed();
    void showEnd(bool written);
    void submit();
    void uploadEnded();
    void showUploadEnd();
    void loadClub(db::Connection& c);
    void loadCandidates(db::Connection& c, qint64 keepKey);
    void reload(qint64 keepKey);
    QString inWorking(const QString& name) const;
    void setStatus(const QString& text, Tone tone);
    void setInstruction(const QString& text, Tone tone);
    bool onFloppy() const { return drive_ == u'A'; }
    const Candidate* current() const;

    Context& ctx_;
    ClubConnection club_;
    QString workingFolder_;
    Photos photos_;
    db::PersonSet candidateSet_;
    db::PersonSet personSet_;
    Preview preview_;
    std::function<QString()> clubListDate_;
    int uploadPauseMs_ = 6000;
    int candidateLimit_ = db::kMaxPackageCandidates;
    int uploadBoundMs_ = 60 * 1000;
    qint64 uploadRate_ = 32 * 1024;

    qint64 clubKey_ = 0;
    QString clubName_;
    QString region_;
    QStringList belts_;
    QList<Candidate> candidates_;
    int currentRow_ = -1;
    ExamForm form_;
    QList<QChar> drives_;
    QChar drive_;

    Stage stage_ = Stage::Ready;
    Mode mode_ = Mode::Disk;
    Field focus_ = Field::None;
    bool shown_ = false;
    bool packageStarted_ = false;
    bool closeWarningPending_ = false;
    bool closePending_ = false;
    bool closeAsking_ = false;  // the message that the post is under way is open
    bool written_ = false;
    QString status_;
    Tone statusTone_ = Tone::Black;
    QString instruction_;
    Tone instructionTone_ = Tone::Black;
    reports::RtfDocument listDocument_;
    QString archiveHost_;
    QString uploadAddress_;
    Run run_;

    web::PageView* page_;
    PackageWriter* writer_;
    Upload* upload_;
};

}  // namespace zep::exam

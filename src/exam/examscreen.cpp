#include "exam/examscreen.h"

#include "core/files.h"
#include "data/clubs.h"
#include "data/db.h"
#include "exam/listdocument.h"
#include "exam/texts.h"
#include "web/pageview.h"
#include "web/site.h"

#include <QtDebug>

namespace zep::exam {

ExamScreen::ExamScreen(Context& ctx, ClubConnection club, QObject* parent)
    : QObject(parent),
      ctx_(ctx),
      club_(std::move(club)),
      workingFolder_(ctx.dataFolder()),
      photos_(ctx),
      page_(new web::PageView(this)),
      writer_(new PackageWriter(this)),
      upload_(new Upload(*page_, this))
{
    connect(writer_, &PackageWriter::ended, this, &ExamScreen::writeEnded);
    connect(writer_, &PackageWriter::boundPassed, this, &ExamScreen::waitBoundPassed);
    connect(upload_, &Upload::started, this, &ExamScreen::changed);
    connect(upload_, &Upload::ended, this, &ExamScreen::uploadEnded);
}

// The writer is a child: it waits for its worker when it goes.
ExamScreen::~ExamScreen() = default;

void ExamScreen::setCandidates(const db::PersonSet& candidates, const db::PersonSet& persons)
{
    candidateSet_ = candidates;
    personSet_ = persons;
}

QString ExamScreen::inWorking(const QString& name) const
{
    return ctx_.host(joinLogical(workingFolder_, name));
}

bool ExamScreen::busy() const
{
    return writer_->running() || upload_->running();
}

bool ExamScreen::driveEnabled() const
{
    return stage_ != Stage::Writing && stage_ != Stage::Written && stage_ != Stage::Failed;
}

bool ExamScreen::animationRunning() const
{
    return stage_ == Stage::Writing || (stage_ == Stage::Sending && upload_->waiting());
}

QString ExamScreen::waitText() const
{
    if (stage_ == Stage::Writing)
        return text::kPleaseWait;
    if (stage_ == Stage::Sending && upload_->waiting())
        return text::kSending;
    return {};
}

void ExamScreen::open()
{
    shown_ = true;
    photos_.setFolder(ctx_.dataFolder());
    // A post on its way keeps the view: its answer is to be seen.
    if (!upload_->running())
        page_->navigate(QStringLiteral("about:blank"), web::kUploadFlags);
    focus_ = Field::ExamDate;
    mode_ = Mode::Disk;
    closeWarningPending_ = true;
    closePending_ = false;
    setStatus(QString(), Tone::Black);
    setInstruction(text::kChooseDrive, Tone::Black);
    drives_ = ctx_.volumes.letters();
    drive_ = !drives_.isEmpty() && drives_.first() == u'A' ? QChar(u'A') : QChar();
    uploadAddress_.clear();
    if (writer_->running()) {
        // The write of the last run goes on: this showing shows it and its end.
        stage_ = Stage::Writing;
        packageStarted_ = true;
        written_ = false;
        drive_ = run_.drive;
    } else if (upload_->running()) {
        stage_ = Stage::Sending;  // its answer ends it
    } else {
        stage_ = Stage::Ready;
        packageStarted_ = false;
        written_ = false;
        archiveHost_.clear();
    }

    belts_.clear();
    candidates_.clear();
    currentRow_ = -1;
    clubKey_ = 0;
    clubName_.clear();
    region_.clear();
    if (db::Connection* c = club_ ? club_() : nullptr) {
        try {
            for (const QSqlRecord& r : c->rows(QStringLiteral("select Kusak_Adi from KUSAK order by Kusak_Key")))
                belts_.append(db::text(r, QStringLiteral("Kusak_Adi")));
            loadClub(*c);
            loadCandidates(*c, 0);
        } catch (const db::DbError& e) {
            ctx_.prompts.error(e.text());
        }
    }
    emit changed();
    emit focusRequested(Field::ExamDate);
}

void ExamScreen::loadClub(db::Connection& c)
{
    if (const auto r = db::clubIdentity(c, QStringLiteral("Durum_Key, Durum, E1"))) {
        clubKey_ = db::integer(*r, QStringLiteral("Durum_Key"));
        clubName_ = db::text(*r, QStringLiteral("Durum"));
        region_ = db::text(*r, QStringLiteral("E1"));
    }
}

void ExamScreen::loadCandidates(db::Connection& c, qint64 keepKey)
{
    const db::Rows rows =
        c.rows(candidateSet_.select(QStringLiteral("Musteri_Key, Vergi_Numarasi, Ad_Soyad, E75, E25, E26, M3, E67, "
                                                   "E48, Terfi, E42, E24")),
               candidateSet_.params);
    candidates_.clear();
    int keep = -1;
    for (const QSqlRecord& r : rows) {
        Candidate k;
        k.key = db::integer(r, QStringLiteral("Musteri_Key"));
        k.registry = db::text(r, QStringLiteral("Vergi_Numarasi"));
        k.name = db::text(r, QStringLiteral("Ad_Soyad"));
        const QString oldBelt = db::text(r, QStringLiteral("E75"));
        const QString newBelt = db::text(r, QStringLiteral("E25"));
        k.oldBelt = belts_.contains(oldBelt) ? oldBelt : QString();
        k.newBelt = belts_.contains(newBelt) ? newBelt : QString();
        k.licence = db::text(r, QStringLiteral("E26"));
        k.birth = db::date(r, QStringLiteral("M3"));
        k.visaYear = db::text(r, QStringLiteral("E67"));
        k.coach = db::text(r, QStringLiteral("E48"));
        k.identity = db::text(r, QStringLiteral("E42"));
        k.passport = db::text(r, QStringLiteral("E24"));
        k.photo = files::exists(photoFile(k.key));
        if (k.key == keepKey)
            keep = int(candidates_.size());
        candidates_.append(k);
    }
    currentRow_ = candidates_.isEmpty() ? -1 : (keep >= 0 ? keep : 0);
}

void ExamScreen::reload(qint64 keepKey)
{
    db::Connection* c = club_ ? club_() : nullptr;
    if (!c)
        return;
    try {
        loadCandidates(*c, keepKey);
    } catch (const db::DbError& e) {
        ctx_.prompts.error(e.text());
    }
    emit candidatesReloaded();
    emit changed();
}

QString ExamScreen::countText() const
{
    return text::kCountPrefix + QString::number(candidates_.size());
}

void ExamScreen::setCurrentRow(int row)
{
    if (row >= 0 && row < candidates_.size())
        currentRow_ = row;
}

const Candidate* ExamScreen::current() const
{
    return currentRow_ >= 0 && currentRow_ < candidates_.size() ? &candidates_[currentRow_] : nullptr;
}

bool ExamScreen::setBelt(int row, bool newBelt, const QString& belt)
{
    if (row < 0 || row >= candidates_.size() || !belts_.contains(belt))
        return false;
    db::Connection* c = club_ ? club_() : nullptr;
    if (!c)
        return false;
    Candidate& k = candidates_[row];
    try {
        c->exec(newBelt ? QStringLiteral("update C_MUSTERI set E25 = ? where Musteri_Key = ?")
                        : QStringLiteral("update C_MUSTERI set E75 = ? where Musteri_Key = ?"),
                {belt, k.key});
    } catch (const db::DbError& e) {
        ctx_.prompts.error(e.text());
        return false;
    }
    (newBelt ? k.newBelt : k.oldBelt) = belt;
    emit changed();
    return true;
}

void ExamScreen::putToday()
{
    form_.examDate = dates::format(ctx_.clock.today());
    emit changed();
}

void ExamScreen::chooseDrive(QChar letter)
{
    const QChar d = letter.toUpper();
    if (!d.isNull() && !drives_.contains(d))
        return;
    drive_ = d;
    emit changed();
}

bool ExamScreen::fail(MessageKind kind, const QString& text, Field field)
{
    ctx_.prompts.message(kind, text);
    if (field != Field::None) {
        focus_ = field;
        emit focusRequested(field);
    }
    emit changed();
    return false;
}

void ExamScreen::listAndTransfer()
{
    if (!listEnabled() || busy())
        return;
    run(Mode::Disk);
}

void ExamScreen::webTransfer()
{
    if (sent()) {
        ctx_.prompts.plain(text::kResend);
        return;
    }
    // While the archive is written, the screen is busy with this exam.
    if (busy())
        return;
    page_->navigate(QStringLiteral("about:blank"), web::kUploadFlags);
    run(Mode::Web);
}

reports::ExamDetails ExamScreen::examDetails() const
{
    reports::ExamDetails d;
    d.region = region_;
    d.place = clubName_;
    d.date = form_.examDate;
    for (int i = 0; i < 3; ++i)
        d.members[i] = {form_.members[i].name, form_.members[i].registry, form_.members[i].dan};
    d.head = {form_.headName, form_.headRegistry, form_.headDan};
    d.headCoachCertificate = form_.headCertificate;
    d.representative = form_.representative;
    d.note = form_.note;
    d.paymentMethod = form_.paymentMethod;
    d.receiptDate = dates::isEmpty(form_.receiptDate) ? QString() : form_.receiptDate;
    d.receiptDescription = form_.receiptDescription;
    return d;
}

void ExamScreen::run(Mode mode)
{
    mode_ = mode;
    db::Connection* c = club_ ? club_() : nullptr;
    if (!c)
        return;
    if (!checks()) {
        mode_ = Mode::Disk;
        return;
    }

    // 13. Back to the first row; the dates in their short form.
    currentRow_ = candidates_.isEmpty() ? -1 : 0;
    if (!dates::isEmpty(form_.receiptDate))
        form_.receiptDate = dates::normalize(form_.receiptDate);
    emit changed();

    // The package is named after the club: without a club identity record there is nothing to name it by.
    if (clubKey_ <= 0) {
        fail(MessageKind::Error, text::kNoClub, Field::None);
        mode_ = Mode::Disk;
        return;
    }

    // 14. The exam result list, previewed.
    const reports::ExamDetails details = examDetails();
    const reports::ExamBands bands = reports::ExamBands::forDetails(details, ctx_.edition);
    if (preview_)
        preview_(*c, personSet_, details, bands);

    // 15. The package's list document.
    QList<ListLine> lines;
    for (const Candidate& k : candidates_)
        lines.append({k.registry, k.name, k.oldBelt, k.newBelt, k.licence});
    listDocument_ = exam::listDocument(reports::ReportCaptions::forEdition(ctx_.edition), details, bands, lines);

    // 16. The drive question.
    if (mode == Mode::Disk) {
        Question q{text::kToDrive, text::kContinue, text::kCancel, 8};
        if (!ctx_.prompts.confirm(q))
            return;
    }

    // 17-18. The exam marks and the commission, all or nothing.
    if (!storeExam(*c, *dates::parse(form_.examDate))) {
        mode_ = Mode::Disk;
        return;
    }

    writePackage(*c);
}

bool ExamScreen::storeExam(db::Connection& c, const QDate& examDate)
{
    // A member without a registry number stores an empty text, not a null,
    // however the field came to be empty.
    auto number = [](const QString& s) { return s.isEmpty() ? QStringLiteral("") : s; };
    bool linkMissing = false;
    try {
        db::Transaction t(c);
        c.exec(
            QStringLiteral("update C_MUSTERI set Terfi = NULL, M7 = NULL "
                           "where Terfi is not null or M7 is not null"));
        QString sql = QStringLiteral("update C_MUSTERI set Terfi = 1, M7 = ?");
        if (!candidateSet_.condition.isEmpty())
            sql += QStringLiteral(" where ") + candidateSet_.condition;
        db::Params params{dates::toStored(examDate)};
        params += candidateSet_.params;
        c.exec(sql, params);
        const int linkRows = c.exec(
            QStringLiteral("update C_UYELIKSURESI set Sokak = ?, Cadde = ?, No1 = ?, Ilce = ? where Durum_Key = ?"),
            {number(form_.headRegistry), number(form_.members[0].registry), number(form_.members[1].registry),
             number(form_.members[2].registry), db::kFederationLinkKey});
        // Without the link row the package would carry no commission:
        // nothing of the exam is kept. The box shows once the transaction
        // has rolled back, so that it does not hold the file's lock.
        if (linkRows != 1)
            linkMissing = true;
        else
            t.commit();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(text::kStoreFailed + e.text());
        return false;
    }
    if (linkMissing) {
        ctx_.prompts.error(text::kNoLinkRow);
        return false;
    }
    return true;
}

void ExamScreen::writePackage(db::Connection& c)
{
    // 1-4. The staging folder, the list document in editions "028" and "038", the candidates' photos.
    const bool withList = ctx_.edition.is("028") || ctx_.edition.is("038");
    const QList<archive::Entry> entries = gatherEntries(
        c, [this](const QString& name) { return inWorking(name); }, clubKey_, withList ? &listDocument_ : nullptr);

    // 5. A drive to write to.
    if (mode_ == Mode::Disk && drive_.isNull()) {
        ctx_.prompts.plain(text::kNoDrive);
        return;
    }

    // 6. The archiver is built in: it cannot be missing.

    // 7. The target folder.
    QString target;
    if (mode_ == Mode::Web) {
        drive_ = u'C';
        target = fixed::kProgramFolder;
    } else {
        target = QString(drive_) + QStringLiteral(":\\");
    }
    const QString probe = ctx_.host(joinLogical(target, QStringLiteral("RecLog.dat")));

    // 8. A probe of the drive.
    if (!probeTarget(probe)) {
        stage_ = Stage::Failed;
        setStatus(text::kFailed, Tone::Red);
        setInstruction(onFloppy() ? text::kNotWritableA : text::kNotWritable, Tone::Red);
        mode_ = Mode::Disk;
        emit changed();
        return;
    }

    // 9.
    stage_ = Stage::Writing;
    packageStarted_ = true;
    written_ = false;
    run_ = {mode_, drive_, mode_ == Mode::Web};
    emit changed();

    // 10. The probe and the old database copy go. The old archive stays until
    // the new one is whole and takes its name, so a drive that fills up keeps it.
    const QString copyHost = inWorking(databaseCopyName(clubKey_));
    files::remove(probe);
    files::remove(copyHost);
    archiveHost_ = ctx_.host(joinLogical(target, archiveName(clubKey_)));

    // 11-13. The database copy and the archive, off the user-interface thread; the wait has a bound.
    writer_->start({c.path(), copyHost, archiveHost_, entries});
}

void ExamScreen::waitForPackage()
{
    writer_->wait();
}

void ExamScreen::writeEnded(bool written)
{
    // A late end after the bound counts too: a write that completed is never shown as failed.
    if (stage_ != Stage::Writing && !(stage_ == Stage::Failed && written))
        return;
    showEnd(written);
}

void ExamScreen::waitBoundPassed()
{
    if (stage_ == Stage::Writing)
        showEnd(false);
}

void ExamScreen::showEnd(bool written)
{
    written_ = written;
    // After the bound the write still runs, and a late archive may yet go on to the upload.
    const bool onward = run_.onward && shown_;
    if (!writer_->running() || written)
        run_.onward = false;

    // 14-15. Web mode goes on to the upload, on a screen that is still there.
    if (run_.mode == Mode::Web && written) {
        if (onward) {
            stage_ = Stage::Confirming;
            mode_ = Mode::Web;
            emit changed();
            emit packageFinished(true);
            submit();
        } else {
            // As after "İptal": the archive stays, nothing is sent.
            stage_ = Stage::Ready;
            mode_ = Mode::Disk;
            emit changed();
            emit packageFinished(true);
        }
        return;
    }

    // 16.
    if (written) {
        stage_ = Stage::Written;
        setStatus(onFloppy() ? text::kDoneStatusA : QString(), Tone::Green);
        setInstruction(onFloppy() ? text::kDoneA : text::kDone, Tone::Black);
    } else {
        stage_ = Stage::Failed;
        setStatus(text::kFailed, Tone::Red);
        setInstruction(onFloppy() ? text::kMissingA : text::kMissing, Tone::Black);
    }
    mode_ = Mode::Disk;
    emit changed();
    emit packageFinished(written);
}

void ExamScreen::addPhoto()
{
    const Candidate* k = current();
    if (!k)
        return;
    const qint64 key = k->key;
    if (photos_.add(key))
        reload(key);
}

void ExamScreen::showPhoto()
{
    const Candidate* k = current();
    if (k && k->photo)
        photos_.show(k->key);
}

void ExamScreen::deletePhoto()
{
    const Candidate* k = current();
    if (!k || !k->photo)
        return;
    const qint64 key = k->key;
    if (photos_.remove(key))
        reload(key);
}

void ExamScreen::gridDoubleClicked(bool photoColumn)
{
    if (photoColumn)
        showPhoto();
}

void ExamScreen::setStatus(const QString& text, Tone tone)
{
    status_ = text;
    statusTone_ = tone;
}

void ExamScreen::setInstruction(const QString& text, Tone tone)
{
    instruction_ = text;
    instructionTone_ = tone;
}

}  // namespace zep::exam

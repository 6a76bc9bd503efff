#include "exam/examscreen.h"

#include "core/files.h"
#include "core/text.h"
#include "data/clubs.h"
#include "data/db.h"
#include "exam/listdocument.h"
#include "exam/texts.h"
#include "exam/upload.h"
#include "person/tckimlik.h"
#include "web/pageview.h"
#include "web/site.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zep::exam {

namespace {

const QDate kLowest(1950, 1, 1);
const QDate kHighest(2050, 1, 1);
const QDate kPeriodRuleStart(2014, 9, 1);

bool isBlank(const QString& s)
{
    return s.isEmpty();
}

bool numeric(const QString& s)
{
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}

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

ExamScreen::ExamScreen(Context& ctx, ClubConnection club, QObject* parent)
    : QObject(parent),
      ctx_(ctx),
      club_(std::move(club)),
      workingFolder_(ctx.dataFolder()),
      page_(new web::PageView(this)),
      bound_(new QTimer(this))
{
    bound_->setSingleShot(true);
    connect(bound_, &QTimer::timeout, this, &ExamScreen::waitBoundPassed);
    // Every navigation that ends stops the wait display, but not the
    // archiver's: an empty page asked for before the package may end while
    // the archive is being written.
    connect(page_, &web::PageView::navigationComplete, this, [this](bool) {
        if (busy() || (!animationRunning_ && waitText_.isEmpty()))
            return;
        setAnimation(false);
        waitText_.clear();
        emit changed();
    });
}

ExamScreen::~ExamScreen()
{
    // The worker writes into this object's result: it must end first.
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

QString ExamScreen::databaseCopyName(qint64 clubKey)
{
    return QStringLiteral("BG%1.mdb").arg(clubKey);
}

QString ExamScreen::archiveName(qint64 clubKey)
{
    return QStringLiteral("F%1.zip").arg(clubKey);
}

void ExamScreen::setCandidates(const db::PersonSet& candidates, const db::PersonSet& persons)
{
    candidateSet_ = candidates;
    personSet_ = persons;
}

QString ExamScreen::inWorking(const QString& name) const
{
    return ctx_.host(joinLogical(workingFolder_, name));
}

QString ExamScreen::photoFile(qint64 key) const
{
    return ctx_.host(joinLogical(photoFolder_, QStringLiteral("R%1.jpg").arg(key)));
}

void ExamScreen::open()
{
    ++opening_;
    photoFolder_ = ctx_.dataFolder();
    page_->navigate(QStringLiteral("about:blank"), web::kUploadFlags);
    waitText_.clear();
    sent_ = false;
    focus_ = Field::ExamDate;
    mode_ = Mode::Disk;
    packageStarted_ = false;
    closeWarningPending_ = true;
    written_ = false;
    archiveHost_.clear();
    uploadAddress_.clear();
    setStatus(QString(), Tone::Black);
    setInstruction(text::kChooseDrive, Tone::Black);
    listEnabled_ = true;
    driveEnabled_ = true;
    animationRunning_ = false;
    drives_ = ctx_.volumes.letters();
    drive_ = !drives_.isEmpty() && drives_.first() == u'A' ? QChar(u'A') : QChar();

    belts_.clear();
    candidates_.clear();
    currentRow_ = -1;
    clubKey_ = 0;
    clubName_.clear();
    region_.clear();
    if (db::Connection* c = club_ ? club_() : nullptr) {
        try {
            for (const QSqlRecord& r : c->rows(QStringLiteral("select Kusak_Adi from KUSAK order by rowid")))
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
    // While the archiver writes, the screen is busy with this exam.
    if (!listEnabled_ || busy())
        return;
    run(Mode::Disk);
}

void ExamScreen::webTransfer()
{
    if (busy())
        return;
    if (sent_) {
        ctx_.prompts.plain(text::kResend);
        return;
    }
    page_->navigate(QStringLiteral("about:blank"), web::kUploadFlags);
    run(Mode::Web);
}

bool ExamScreen::checks()
{
    const Edition& ed = ctx_.edition;
    const QDate today = ctx_.clock.today();

    // 1. The system date against the date of the federation's club list.
    if (clubListDate_) {
        if (const auto listDate = dates::parse(clubListDate_()); listDate && *listDate != today)
            return fail(MessageKind::Error, text::kSystemDate, Field::None);
    }

    // 2-4. The exam date.
    const auto examDate = dates::parse(form_.examDate);
    if (!examDate)
        return fail(MessageKind::Error, text::kBadDate, Field::ExamDate);
    if (!dates::within(*examDate, kLowest, kHighest))
        return fail(MessageKind::Plain, text::kDateRange, Field::ExamDate);
    form_.examDate = dates::format(*examDate);

    // 5. The exam periods of edition "038".
    if (ed.is("038")) {
        const int y = today.year();
        struct Period {
            QDate from, to, examFrom, examTo;
            QString month;
        };
        const Period periods[] = {
            {QDate(y, 1, 1), QDate(y, 4, 30), QDate(y, 1, 1), QDate(y, 1, 31), text::kJanuary},
            {QDate(y, 5, 1), QDate(y, 8, 31), QDate(y, 5, 1), QDate(y, 5, 31), text::kMay},
            {QDate(y, 9, 1), QDate(y, 12, 31), QDate(y, 9, 1), QDate(y, 9, 30), text::kSeptember},
        };
        for (const Period& p : periods) {
            if (!dates::within(today, p.from, p.to) || dates::within(*examDate, p.examFrom, p.examTo))
                continue;
            const QString period = p.month + QString::number(y);
            if (today >= kPeriodRuleStart)
                return fail(MessageKind::Plain, text::kPeriodPrefix + period + text::kPeriodTail, Field::ExamDate);
            Question q{text::kPeriodAskPrefix + period + text::kPeriodAskTail};
            q.raisePixels = 12;
            if (!ctx_.prompts.confirm(q)) {
                focus_ = Field::ExamDate;
                emit focusRequested(Field::ExamDate);
                emit changed();
                return false;
            }
        }
    }

    // 6. The receipt date, when one was typed.
    if (!dates::isEmpty(form_.receiptDate)) {
        const auto receipt = dates::parse(form_.receiptDate);
        if (!receipt)
            return fail(MessageKind::Error, text::kBadReceiptDate, Field::ReceiptDate);
        if (!dates::within(*receipt, kLowest, kHighest))
            return fail(MessageKind::Plain, text::kReceiptRange, Field::ReceiptDate);
    }

    // 7-8. Required fields.
    struct Required {
        const QString& value;
        const QString& message;
        Field field;
    };
    const Required required[] = {
        {form_.headName, text::kNoHeadName, Field::HeadName},
        {form_.headRegistry, text::kNoHeadRegistry, Field::HeadRegistry},
        {form_.headDan, text::kNoHeadDan, Field::HeadDan},
        {form_.headCertificate, text::kNoHeadCertificate, Field::HeadCertificate},
        {form_.representative, text::kNoRepresentative, Field::Representative},
    };
    for (const Required& r : required)
        if (isBlank(r.value))
            return fail(MessageKind::Error, r.message, r.field);
    const auto& m = form_.members;
    if (ed.is("038")) {
        const Required members[] = {
            {m[0].name, text::kNoMember1Name, Field::Member1Name},
            {m[0].registry, text::kNoMember1Registry, Field::Member1Registry},
            {m[0].dan, text::kNoMember1Dan, Field::Member1Dan},
            {m[1].name, text::kNoMember2Name, Field::Member2Name},
            {m[1].registry, text::kNoMember2Registry, Field::Member2Registry},
            {m[1].dan, text::kNoMember2Dan, Field::Member2Dan},
        };
        for (const Required& r : members)
            if (isBlank(r.value))
                return fail(MessageKind::Error, r.message, r.field);
    }

    // 9. Member 3, all or nothing.
    const Member& third = m[2];
    if ((!isBlank(third.name) || !isBlank(third.dan)) && isBlank(third.registry))
        return fail(MessageKind::Error, text::kNoMember3Registry, Field::Member3Registry);
    if ((!isBlank(third.registry) || !isBlank(third.dan)) && isBlank(third.name))
        return fail(MessageKind::Error, text::kNoMember3Name, Field::Member3Name);
    if ((!isBlank(third.name) || !isBlank(third.registry)) && isBlank(third.dan))
        return fail(MessageKind::Error, text::kNoMember3Dan, Field::Member3Dan);

    // 10-11. Registry numbers: seven characters, and a number.
    if (form_.headRegistry.size() != 7)
        return fail(MessageKind::Plain, text::kHeadSevenDigits, Field::HeadRegistry);
    if (!numeric(form_.headRegistry))
        return fail(MessageKind::Plain, text::kHeadNumeric, Field::HeadRegistry);
    const Field memberFields[] = {Field::Member1Registry, Field::Member2Registry, Field::Member3Registry};
    for (int i = 0; i < 3; ++i) {
        const QString& reg = m[i].registry;
        if (reg.isEmpty())
            continue;
        if (reg.size() != 7)
            return fail(MessageKind::Plain, text::kMemberSevenDigits[i], memberFields[i]);
        if (!numeric(reg))
            return fail(MessageKind::Plain, text::kMemberNumeric[i], memberFields[i]);
    }

    // 12. The candidates.
    return checkCandidates();
}

bool ExamScreen::checkCandidates()
{
    const Edition& ed = ctx_.edition;
    const QDate today = ctx_.clock.today();
    for (int row = 0; row < candidates_.size(); ++row) {
        const Candidate& k = candidates_[row];
        auto stop = [&](MessageKind kind, const QString& tail, Field field) {
            currentRow_ = row;
            return fail(kind, k.name + tail, field);
        };
        const auto birth = dates::parse(k.birth);
        const int age = birth ? dates::ageByDayCount(*birth, today) : 0;
        const bool ageApplies = birth && age >= 10 && age <= 130;

        if (!k.photo)
            return stop(MessageKind::Plain, text::kNoPhoto, Field::Grid);
        if (k.coach.isEmpty())
            return stop(MessageKind::Plain, text::kNoCoach, Field::Grid);
        const bool passportHolder = k.passport.size() > 5 && asciiUpper(k.passport) == asciiUpper(k.identity);
        if (!passportHolder) {
            if (k.identity.size() != 11)
                return stop(MessageKind::Error, text::kIdentityLength, Field::Grid);
            if (!person::TCKimlikDogrula(k.identity))
                return stop(MessageKind::Plain, text::kIdentityInvalid, Field::Grid);
        }
        if (ed.is("038") && ageApplies && k.licence.isEmpty())
            return stop(MessageKind::Plain, text::kNoLicence, Field::Grid);
        if (!ed.is("038")) {
            // The first belt whose name begins with the new belt, and the one before it.
            qsizetype found = -1;
            for (qsizetype i = 0; i < belts_.size() && found < 0; ++i)
                if (belts_[i].startsWith(k.newBelt))
                    found = i;
            if (found <= 0)
                return stop(MessageKind::Error, text::kNewBeltPrefix + k.newBelt + text::kNewBeltTail, Field::None);
            if (belts_[found - 1] != k.oldBelt)
                return stop(MessageKind::Error, text::kBeltStep, Field::None);
        }
        if (ed.is("038") && ageApplies && k.visaYear.isEmpty())
            return stop(MessageKind::Plain, text::kNoVisaYear, Field::Grid);
    }
    return true;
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
        if (mode == Mode::Web)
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
        c.exec(QStringLiteral("update C_UYELIKSURESI set Sokak = ?, Cadde = ?, No1 = ?, Ilce = ? where Durum_Key = ?"),
               {form_.headRegistry, form_.members[0].registry, form_.members[1].registry, form_.members[2].registry,
                db::kFederationLinkKey});
        t.commit();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(text::kStoreFailed + e.text());
        return false;
    }
    return true;
}

void ExamScreen::writePackage(db::Connection& c)
{
    // 1. The staging folder, emptied of the photos of earlier exams.
    const QString staging = inWorking(QStringLiteral("Resim"));
    files::makeFolder(staging);
    for (const QString& name : QDir(staging).entryList({QStringLiteral("*.jpg")}, QDir::Files))
        files::remove(QDir(staging).filePath(name));

    // 2. The entries.
    const QString copyName = databaseCopyName(clubKey_);
    const QString copyHost = inWorking(copyName);
    QList<archive::Entry> entries{{copyName, copyHost, archive::Method::Auto}};

    // 3. The list document in editions "028" and "038".
    if (ctx_.edition.is("028") || ctx_.edition.is("038")) {
        const QString list = inWorking(QStringLiteral("Liste.rtf"));
        files::remove(list);
        if (listDocument_.save(list))
            entries.append({QStringLiteral("Liste.rtf"), list, archive::Method::Auto});
    }

    // 4. The candidates' photos, staged.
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
    bool probed = false;
    if (!probe.isEmpty()) {
        files::clearReadOnly(probe);
        QFile f(probe);
        probed = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (!probed) {
        setAnimation(false);
        setStatus(text::kFailed, Tone::Red);
        setInstruction(onFloppy() ? text::kNotWritableA : text::kNotWritable, Tone::Red);
        listEnabled_ = false;
        driveEnabled_ = false;
        emit changed();
        return;
    }

    // An archive of an earlier attempt may still be being written.
    waitForPackage();

    // 9.
    setAnimation(true);
    waitText_ = text::kPleaseWait;
    listEnabled_ = false;
    driveEnabled_ = false;
    packageStarted_ = true;
    written_ = false;
    emit changed();

    // 10. The probe and the old database copy go. The old archive stays until
    // the new one is whole and takes its name, so a drive that fills up keeps it.
    files::remove(probe);
    files::remove(copyHost);
    archiveHost_ = ctx_.host(joinLogical(target, archiveName(clubKey_)));

    // 11-12. The database copy and the archive, off the user-interface thread.
    const QString clubHost = c.path();
    const QString archive = archiveHost_;
    workerOpening_ = opening_;
    workerAbandoned_ = false;
    const Archiver archiver = archiver_;
    QThread* worker = QThread::create([this, clubHost, copyHost, archive, entries, archiver] {
        const QString error = takeDatabaseCopy(clubHost, copyHost);
        if (!error.isEmpty()) {
            result_ = {false, error};
            return;
        }
        result_ = archiver(archive, entries);
    });
    worker_ = worker;
    connect(worker, &QThread::finished, this, [this, worker] {
        if (worker_ == worker)
            archiverEnded();
    });
    // 13. The wait has a bound.
    bound_->start(waitBoundMs_);
    worker->start();
}

void ExamScreen::waitForPackage()
{
    if (worker_) {
        worker_->wait();
        archiverEnded();
    }
}

void ExamScreen::archiverEnded()
{
    if (!worker_)
        return;
    worker_->wait();
    worker_->deleteLater();
    worker_ = nullptr;
    bound_->stop();
    if (!result_.ok)
        qWarning() << "exam: archive not written:" << result_.error;
    if (workerAbandoned_ || workerOpening_ != opening_)
        return;  // the wait ended or the screen was shown again since
    conclude(result_.ok && files::exists(archiveHost_));
}

void ExamScreen::waitBoundPassed()
{
    if (!worker_ || workerAbandoned_)
        return;
    workerAbandoned_ = true;
    conclude(false);
}

void ExamScreen::conclude(bool written)
{
    written_ = written;
    // 14.
    listEnabled_ = true;
    driveEnabled_ = true;
    setAnimation(false);
    waitText_.clear();

    // 15. Web mode goes on to the upload.
    if (mode_ == Mode::Web && written) {
        emit changed();
        emit packageFinished(true);
        submit();
        return;
    }

    // 16.
    if (written) {
        setStatus(onFloppy() ? text::kDoneStatusA : QString(), Tone::Green);
        setInstruction(onFloppy() ? text::kDoneA : text::kDone, Tone::Black);
    } else {
        setStatus(text::kFailed, Tone::Red);
        setInstruction(onFloppy() ? text::kMissingA : text::kMissing, Tone::Black);
    }
    listEnabled_ = false;
    driveEnabled_ = false;
    mode_ = Mode::Disk;
    emit changed();
    emit packageFinished(written);
}

void ExamScreen::submit()
{
    Question q{text::kToWeb, text::kContinue, text::kCancel, 8};
    if (!ctx_.prompts.confirm(q)) {
        mode_ = Mode::Disk;
        emit changed();
        return;
    }
    sent_ = true;
    listEnabled_ = false;
    emit changed();

    const Edition& ed = ctx_.edition;
    if (!ed.is("049") && !ed.is("038") && !ed.is("028")) {
        ctx_.prompts.plain(text::kNoSite);
        return;
    }
    // The period: the exam date's month and year.
    const QString period = form_.examDate.mid(3, 2) + form_.examDate.mid(6, 4);
    uploadAddress_ = web::pageAddress(ctx_.federationSite(), web::pages::kUpload,
                                      {{QStringLiteral("kod"), QStringLiteral("1")},
                                       {QStringLiteral("klp"), clubName_},
                                       {QStringLiteral("blg"), region_},
                                       {QStringLiteral("donem"), period}});
    // The upload reads the archive just written; the federation's page reads
    // it from the field named after the standard club key.
    const QString file = joinLogical(fixed::kProgramFolder, archiveName(clubKey_));
    UploadOptions options;
    options.pauseMs = uploadPauseMs_;
    options.timeoutMs = waitBoundMs_;
    options.hostOf = [this](const QString& logical) { return ctx_.host(logical); };
    options.started = [this] {
        waitText_ = waitText_.isEmpty() ? text::kSending : waitText_ + u'\n' + text::kSending;
        setAnimation(true);
        emit changed();
    };
    const UploadResult r = UploadFilesHttpPost(*page_, uploadAddress_, {}, {}, {kUploadField}, {file}, options);
    if (!r.ok) {
        setAnimation(false);
        waitText_.clear();
        emit changed();
        ctx_.prompts.error(r.error);
    }
}

bool ExamScreen::archiveWritten() const
{
    return written_ && !archiveHost_.isEmpty() && files::exists(archiveHost_);
}

bool ExamScreen::requestClose()
{
    page_->navigate(QStringLiteral("about:blank"), web::kUploadFlags);
    if (packageStarted_ && !archiveWritten()) {
        setStatus(text::kFailed, Tone::Red);
        setInstruction(onFloppy() ? text::kMissingAtCloseA : text::kMissingAtClose, Tone::Black);
        listEnabled_ = false;
        driveEnabled_ = false;
        emit changed();
        if (closeWarningPending_) {
            closeWarningPending_ = false;
            return false;
        }
    }
    return true;
}

void ExamScreen::addPhoto()
{
    const Candidate* k = current();
    if (!k)
        return;
    const qint64 key = k->key;
    FileRequest request;
    request.title = text::kPhotoTitle;
    request.filter = text::kPhotoFilter;
    request.defaultSuffix = QStringLiteral("jpg");
    request.startFolder = ctx_.host(QStringLiteral("C:\\"));
    const QString picked = ctx_.prompts.openFileName(request);
    if (picked.isEmpty())
        return;
    if (files::size(picked) >= 100000) {
        ctx_.prompts.plain(text::kPhotoTooBig);
        return;
    }
    ctx_.prompts.openWithSystem(picked);
    const QString target = photoFile(key);
    if (!target.isEmpty()) {
        files::makeFolder(QFileInfo(target).absolutePath());
        // Copied through a temporary name: the person keeps the old photo if the copy fails.
        files::clearReadOnly(target);
        if (!files::copyOver(picked, target))
            qWarning() << "exam: photo not copied" << picked;
    }
    reload(key);
}

void ExamScreen::showPhoto()
{
    const Candidate* k = current();
    if (k && k->photo && !ctx_.prompts.openWithSystem(photoFile(k->key)))
        ctx_.prompts.plain(text::kNoPhotoViewer);
}

void ExamScreen::deletePhoto()
{
    const Candidate* k = current();
    if (!k || !k->photo)
        return;
    const qint64 key = k->key;
    if (!ctx_.prompts.ask(text::kPhotoDelete))
        return;
    files::remove(photoFile(key));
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

void ExamScreen::setAnimation(bool on)
{
    animationRunning_ = on;
}

}  // namespace zep::exam

// The exam screen's sending of its package to the federation's site: the
// post, its answer or its bound, and a close asked for while it is under way.
#include "exam/examscreen.h"

#include "core/files.h"
#include "exam/texts.h"
#include "web/pageview.h"
#include "web/site.h"

namespace zep::exam {

void ExamScreen::submit()
{
    Question q{text::kToWeb, text::kContinue, text::kCancel, 8};
    if (!ctx_.prompts.confirm(q)) {
        stage_ = Stage::Ready;
        mode_ = Mode::Disk;
        emit changed();
        return;
    }
    stage_ = Stage::Sending;
    emit changed();

    const Edition& ed = ctx_.edition;
    if (!ed.is("049") && !ed.is("038") && !ed.is("028")) {
        stage_ = Stage::Sent;
        emit changed();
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
    options.timeoutMs = uploadBoundMs_;
    options.minBytesPerSecond = uploadRate_;
    options.hostOf = [this](const QString& logical) { return ctx_.host(logical); };
    upload_->setOptions(options);
    upload_->start(uploadAddress_, {}, {}, {kUploadField}, {file});
}

void ExamScreen::uploadEnded()
{
    if (stage_ != Stage::Sending)
        return;
    showUploadEnd();
    // A close asked for during the post goes ahead now, after what the end
    // had to say; while its own message is still open it goes ahead there.
    if (closePending_ && !closeAsking_) {
        closePending_ = false;
        emit closeDue();
    }
}

void ExamScreen::showUploadEnd()
{
    const QString package = joinLogical(fixed::kProgramFolder, archiveName(clubKey_));
    switch (upload_->state()) {
        case Upload::State::Answered:
            stage_ = Stage::Sent;
            emit changed();
            return;
        case Upload::State::Cancelled:
            stage_ = Stage::Ready;
            mode_ = Mode::Disk;
            emit changed();
            return;
        default:
            break;
    }
    switch (upload_->failure()) {
        case Upload::Failure::NotReached:
            // Nothing went out whole: the screen is ready for another try, with the package where it was written.
            stage_ = Stage::Ready;
            mode_ = Mode::Disk;
            emit changed();
            ctx_.prompts.error(text::kNotReached + package + text::kNotReachedTail + u'\r' + upload_->error());
            return;
        case Upload::Failure::Unanswered:
            // The federation may hold the package: the sent mark stays, so
            // that a second press does not send it twice.
            stage_ = Stage::Sent;
            emit changed();
            ctx_.prompts.error(text::kMayHaveArrived + package + text::kMayHaveArrivedTail + u'\r' + upload_->error());
            return;
        default:
            break;
    }
    // A file that cannot be read is the system's error; the sent mark stays.
    stage_ = Stage::Sent;
    emit changed();
    ctx_.prompts.error(upload_->error());
}

bool ExamScreen::archiveWritten() const
{
    return written_ && !archiveHost_.isEmpty() && files::exists(archiveHost_);
}

bool ExamScreen::requestClose()
{
    if (closeAsking_)
        return false;
    // A post on its way: the screen stays until its answer or its bound, and says so.
    if (!upload_->cancel()) {
        closePending_ = true;
        const QString text = text::closeAfterAnswer((upload_->remainingMs() + 999) / 1000);
        setInstruction(text, Tone::Black);
        emit changed();
        closeAsking_ = true;
        ctx_.prompts.plain(text);
        closeAsking_ = false;
        // The end may have come while the message was open: then the close goes ahead here.
        if (upload_->running())
            return false;
        closePending_ = false;
    }
    page_->navigate(QStringLiteral("about:blank"), web::kUploadFlags);
    if (writer_->running()) {
        // The write goes on and ends whole; nothing is sent from a closed screen.
        run_.onward = false;
    } else if (packageStarted_ && !archiveWritten()) {
        setStatus(text::kFailed, Tone::Red);
        setInstruction(onFloppy() ? text::kMissingAtCloseA : text::kMissingAtClose, Tone::Black);
        stage_ = Stage::Failed;
        emit changed();
        if (closeWarningPending_) {
            closeWarningPending_ = false;
            return false;
        }
    }
    shown_ = false;
    return true;
}

}  // namespace zep::exam

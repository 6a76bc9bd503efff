/*
 * Stands in for the person at the screen: each call records what was asked and takes the next
 * answer from the queue of its kind. An empty queue fails the running test and yields a refusing
 * or empty answer, so the logic under test can go on. Long works get a progress object that writes
 * into a record shared with the prompts, from which messages learn how many works are still open.
 */
#include "support/scriptedprompts.h"

#include <QTest>

namespace zep::test {

namespace {
// qFail only records the failure and returns, so callers must still give an answer.
void unscripted(const QString& what)
{
    const QByteArray msg = (QStringLiteral("unscripted ") + what).toUtf8();
    QTest::qFail(msg.constData(), __FILE__, __LINE__);
}
}  // namespace

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const Shown& s : shown_)
        out.append(s.text);
    return out;
}

bool ScriptedPrompts::allAnswersUsed() const
{
    return confirms_.isEmpty() && files_.isEmpty() && grades_.isEmpty() && licences_.isEmpty() && titles_.isEmpty();
}

namespace {
// The record is held jointly with ScriptedPrompts: it can be read after the work has ended, and
// clear() during a work leaves nothing dangling.
class ScriptedProgress final : public Progress {
public:
    ScriptedProgress(std::shared_ptr<ScriptedPrompts::ProgressSeen> seen, int cancelAt)
        : seen_(std::move(seen)), cancelAt_(cancelAt)
    {}
    // Destroying the object is what ends a work.
    ~ScriptedProgress() override { seen_->open = false; }
    bool step(qint64 done, qint64 total) override
    {
        // Steps after the cancel are refused and not counted. With cancelAt_ 3, steps 1 and 2
        // return true, the third is recorded and returns false, and steps stays 3.
        if (seen_->cancelled)
            return false;
        ++seen_->steps;
        seen_->lastDone = done;
        seen_->lastTotal = total;
        if (cancelAt_ > 0 && seen_->steps >= cancelAt_)
            seen_->cancelled = true;
        return !seen_->cancelled;
    }

private:
    std::shared_ptr<ScriptedPrompts::ProgressSeen> seen_;
    int cancelAt_;
};
}  // namespace

std::unique_ptr<Progress> ScriptedPrompts::progress(const QString& text)
{
    auto seen = std::make_shared<ProgressSeen>();
    seen->text = text;
    progresses_.append(seen);
    // Taken and reset, so that the cancel applies to this work alone; 0 means none.
    const int at = cancelAt_;
    cancelAt_ = 0;
    return std::make_unique<ScriptedProgress>(seen, at);
}

// Returns copies, which do not follow the later steps of a work still open.
QList<ScriptedPrompts::ProgressSeen> ScriptedPrompts::progresses() const
{
    QList<ProgressSeen> out;
    for (const auto& p : progresses_)
        out.append(*p);
    return out;
}

// The onShown callback and the refusal to open files stay as they were set.
void ScriptedPrompts::clear()
{
    progresses_.clear();
    cancelAt_ = 0;
    shown_.clear();
    confirms_.clear();
    files_.clear();
    grades_.clear();
    licences_.clear();
    titles_.clear();
    gradeRequests_.clear();
    licenceRequests_.clear();
    titleRequests_.clear();
    fileRequests_.clear();
    opened_.clear();
}

void ScriptedPrompts::message(MessageKind kind, const QString& text)
{
    // ZEP_TEST_SHOW_PROMPTS=1 prints every message, to see why a test failed.
    static const bool show = qEnvironmentVariableIsSet("ZEP_TEST_SHOW_PROMPTS");
    if (show)
        qInfo("message (%d): %s", int(kind), qPrintable(text));
    shown_.append(Shown{false, kind, text, {}});
    // Filled in before the callback, which may look at it.
    shown_.last().progressesOpen = progressesOpen();
    if (onShown)
        onShown(shown_.last());
}

int ScriptedPrompts::progressesOpen() const
{
    int open = 0;
    for (const auto& p : progresses_)
        open += p->open ? 1 : 0;
    return open;
}

bool ScriptedPrompts::confirm(const Question& q)
{
    shown_.append(Shown{true, MessageKind::Plain, q.text, q});
    shown_.last().progressesOpen = progressesOpen();
    // Runs before the queue is looked at, so the callback may still script the answer to this very
    // question.
    if (onShown)
        onShown(shown_.last());
    if (confirms_.isEmpty()) {
        unscripted(QStringLiteral("question: ") + q.text);
        return false;
    }
    return confirms_.dequeue();
}

QString ScriptedPrompts::openFileName(const FileRequest& r)
{
    // Recorded first, so that a request nobody scripted is listed too.
    fileRequests_.append(r);
    if (files_.isEmpty()) {
        unscripted(QStringLiteral("file picker: ") + r.title);
        return {};
    }
    return files_.dequeue();
}

QString ScriptedPrompts::saveFileName(const FileRequest& r)
{
    // Open, save and folder requests share one queue and one list; answers are played in the order
    // of the calls, whatever their kind.
    return openFileName(r);
}

QString ScriptedPrompts::folderName(const FileRequest& r)
{
    return openFileName(r);
}

GradeAnswer ScriptedPrompts::gradeEntry(const GradeRequest& r)
{
    gradeRequests_.append(r);
    if (grades_.isEmpty()) {
        unscripted(QStringLiteral("grade dialog: ") + r.prompt);
        return {};
    }
    return grades_.dequeue();
}

LicenceAnswer ScriptedPrompts::licenceEntry(const LicenceRequest& r)
{
    licenceRequests_.append(r);
    if (licences_.isEmpty()) {
        unscripted(QStringLiteral("licence dialog"));
        return {};
    }
    return licences_.dequeue();
}

std::optional<QString> ScriptedPrompts::titleEntry(TitleDialog which)
{
    titleRequests_.append(which);
    if (titles_.isEmpty()) {
        unscripted(QStringLiteral("title dialog"));
        // No title, the same as a scripted cancel; only the recorded failure tells them apart.
        return {};
    }
    return titles_.dequeue();
}

}  // namespace zep::test

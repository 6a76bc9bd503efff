#pragma once

#include "core/prompts.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

#include <memory>

namespace zep::test {

// Records every text the logic shows and plays the answers a test gives, in
// order. A question, file picker or entry dialog nobody scripted fails the
// running test (and is answered "no" / cancelled).
class ScriptedPrompts final : public Prompts {
public:
    struct Shown {
        bool question = false;  // a confirmation rather than a message
        MessageKind kind = MessageKind::Plain;
        QString text;
        Question asked;  // for questions: buttons and raise
        // Long works whose progress was still open when the text came: a
        // progress window left standing would cover the message.
        int progressesOpen = 0;
    };

    // Called as each message or question is shown (a test looks at what
    // holds while the person would be reading it).
    std::function<void(const Shown&)> onShown;

    // Scripting.
    void answer(bool yes) { confirms_.enqueue(yes); }
    void answerFile(const QString& hostPath) { files_.enqueue(hostPath); }
    void answerGrade(const GradeAnswer& a) { grades_.enqueue(a); }
    void answerLicence(const LicenceAnswer& a) { licences_.enqueue(a); }
    void answerTitle(const QString& t) { titles_.enqueue(t); }
    // The next long work is stopped with "İptal" at its step number `step`
    // (from 1); later ones run to their end.
    void cancelProgressAt(int step) { cancelAt_ = step; }

    // A long work as it was shown: its text and its steps.
    struct ProgressSeen {
        QString text;
        int steps = 0;
        qint64 lastDone = 0;
        qint64 lastTotal = 0;
        bool cancelled = false;
        bool open = true;  // not yet ended by its caller
    };
    QList<ProgressSeen> progresses() const;

    // The title dialog is left with "İptal".
    void cancelTitle() { titles_.enqueue(std::nullopt); }

    // What was shown.
    const QList<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    QString lastText() const { return shown_.isEmpty() ? QString() : shown_.last().text; }
    MessageKind lastKind() const { return shown_.isEmpty() ? MessageKind::Plain : shown_.last().kind; }
    bool lastWasQuestion() const { return !shown_.isEmpty() && shown_.last().question; }
    QList<GradeRequest> gradeRequests() const { return gradeRequests_; }
    QList<LicenceRequest> licenceRequests() const { return licenceRequests_; }
    QList<TitleDialog> titleRequests() const { return titleRequests_; }
    QList<FileRequest> fileRequests() const { return fileRequests_; }
    QStringList opened() const { return opened_; }
    // True when every scripted answer was used.
    bool allAnswersUsed() const;
    void clear();

    void message(MessageKind kind, const QString& text) override;
    bool confirm(const Question& question) override;
    QString openFileName(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    // Played from the answers of answerFile().
    QString folderName(const FileRequest& request) override;
    // Records the file; false, as a system without a program for it, once
    // refuseOpening() was called.
    bool openWithSystem(const QString& hostPath) override
    {
        opened_.append(hostPath);
        return !refuseOpening_;
    }
    void refuseOpening(bool refuse = true) { refuseOpening_ = refuse; }
    GradeAnswer gradeEntry(const GradeRequest& request) override;
    LicenceAnswer licenceEntry(const LicenceRequest& request) override;
    std::optional<QString> titleEntry(TitleDialog which) override;
    std::unique_ptr<Progress> progress(const QString& text) override;

private:
    int progressesOpen() const;

    QList<Shown> shown_;
    QQueue<bool> confirms_;
    QQueue<QString> files_;
    QQueue<GradeAnswer> grades_;
    QQueue<LicenceAnswer> licences_;
    QQueue<std::optional<QString>> titles_;
    QList<GradeRequest> gradeRequests_;
    QList<LicenceRequest> licenceRequests_;
    QList<TitleDialog> titleRequests_;
    QList<FileRequest> fileRequests_;
    QStringList opened_;
    bool refuseOpening_ = false;
    int cancelAt_ = 0;
    QList<std::shared_ptr<ProgressSeen>> progresses_;
};

}  // namespace zep::test

#pragma once

#include "core/prompts.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace zep::import {

// A question that has to be put to the office while a candidate's
// transaction is open: the transaction is given up (nothing is written, no
// lock is held while the box shows), the question is asked, and the
// candidate is tried again with the answer.
struct NeedAnswer {
    Question question;
};

// The prompts the matching and the person record form talk to during an
// import. While a candidate's transaction is open they show nothing: a
// message is kept (to be shown, and put in the status list, once the
// transaction is over) and a question is answered from the answers already
// given for this candidate, or else raises NeedAnswer. At other times
// everything goes to the office's own prompts.
class HeldPrompts final : public Prompts {
public:
    explicit HeldPrompts(Prompts& outer) : outer_(outer) {}

    Prompts& outer() { return outer_; }

    // From here until release(), with the answers given so far.
    void hold(const QHash<QString, bool>* answers);
    void release();
    bool holding() const { return holding_; }
    // The messages kept since hold(), in order.
    const QList<QPair<MessageKind, QString>>& messages() const { return messages_; }
    // The same, taken out.
    QList<QPair<MessageKind, QString>> takeMessages();

    void message(MessageKind kind, const QString& text) override;
    bool confirm(const Question& q) override;
    QString openFileName(const FileRequest& r) override;
    QString saveFileName(const FileRequest& r) override;
    bool openWithSystem(const QString& hostPath) override;
    GradeAnswer gradeEntry(const GradeRequest& r) override;
    LicenceAnswer licenceEntry(const LicenceRequest& r) override;
    std::optional<QString> titleEntry(TitleDialog which) override;

private:
    Prompts& outer_;
    bool holding_ = false;
    const QHash<QString, bool>* answers_ = nullptr;
    QList<QPair<MessageKind, QString>> messages_;
};

}  // namespace zep::import

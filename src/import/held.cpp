/*
 * Routes each prompt by one flag, which hold() sets and release() clears. While it is set, no
 * override here reaches the outer prompts. Kept messages outlast release(), so they must be taken
 * before the next hold(), which empties the list.
 */
#include "import/held.h"

namespace zep::import {

void HeldPrompts::hold(const QHash<QString, bool>* answers)
{
    holding_ = true;
    // Borrowed, not copied: the hash must outlive the hold. With null, every confirm() throws
    // until release().
    answers_ = answers;
    messages_.clear();
}

void HeldPrompts::release()
{
    holding_ = false;
    answers_ = nullptr;
}

QList<QPair<MessageKind, QString>> HeldPrompts::takeMessages()
{
    QList<QPair<MessageKind, QString>> out;
    out.swap(messages_);
    return out;
}

void HeldPrompts::message(MessageKind kind, const QString& text)
{
    if (holding_)
        messages_.append({kind, text});
    else
        outer_.message(kind, text);
}

bool HeldPrompts::confirm(const Question& q)
{
    if (!holding_)
        return outer_.confirm(q);
    if (answers_) {
        // Matched on the whole question text, so a retry that words the question differently
        // throws again.
        const auto it = answers_->constFind(q.text);
        if (it != answers_->constEnd())
            return *it;
    }
    throw NeedAnswer{q};
}

// Nothing in a candidate's transaction picks files or fills dialogs; were
// it to, it gets what a cancelled dialog gives.
QString HeldPrompts::openFileName(const FileRequest& r)
{
    return holding_ ? QString() : outer_.openFileName(r);
}

QString HeldPrompts::saveFileName(const FileRequest& r)
{
    return holding_ ? QString() : outer_.saveFileName(r);
}

bool HeldPrompts::openWithSystem(const QString& hostPath)
{
    return holding_ ? false : outer_.openWithSystem(hostPath);
}

GradeAnswer HeldPrompts::gradeEntry(const GradeRequest& r)
{
    return holding_ ? GradeAnswer{} : outer_.gradeEntry(r);
}

LicenceAnswer HeldPrompts::licenceEntry(const LicenceRequest& r)
{
    return holding_ ? LicenceAnswer{} : outer_.licenceEntry(r);
}

std::optional<QString> HeldPrompts::titleEntry(TitleDialog which)
{
    // An engaged optional with an empty string, not nullopt: has_value() is true here.
    return holding_ ? std::optional<QString>(QString()) : outer_.titleEntry(which);
}

}  // namespace zep::import

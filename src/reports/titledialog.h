#pragma once

#include "core/prompts.h"

#include <QChar>
#include <QString>

namespace zep::reports {

// The logic of the report title dialogs TBaslik1 (general list: every typed
// key passes the Turkish upper-case filter) and TBaslik2 (registry document:
// typed as it is). The text stays from one use to the next; an empty text
// means the caller's default title.
class TitleEntry {
public:
    explicit TitleEntry(TitleDialog which) : which_(which) {}

    TitleDialog which() const { return which_; }
    bool upperCase() const { return which_ == TitleDialog::GeneralList; }
    // The character a typed key puts into the edit.
    QChar filterKey(QChar typed) const;

    const QString& text() const { return text_; }
    void setText(const QString& t) { text_ = t; }
    // Clicking the caption "Başlık".
    void clearText() { text_.clear(); }

private:
    TitleDialog which_;
    QString text_;
};

}  // namespace zep::reports

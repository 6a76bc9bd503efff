#pragma once

#include "core/prompts.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

class QWidget;

namespace zep {

// Long work shown in a progress window with "İptal" over the window it runs
// for. The window appears only when the work lasts; until then and after it,
// each step lets the event loop paint the windows and deliver a click (the
// windows under the progress window stay blocked, as under any modal one).
// A busy cursor is shown for the whole work.
class QtProgress final : public Progress {
public:
    QtProgress(QWidget* over, const QString& text);
    ~QtProgress() override;

    bool step(qint64 done, qint64 total) override;

    // The window, once it was made (after the work lasted a moment).
    QProgressDialog* dialog() const { return dialog_; }
    // How long the work runs before the window appears.
    static constexpr int kShowAfterMs = 400;

private:
    void pump();

    QPointer<QWidget> over_;
    QString text_;
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer started_;
    QElapsedTimer lastPump_;
    bool cancelled_ = false;
};

}  // namespace zep

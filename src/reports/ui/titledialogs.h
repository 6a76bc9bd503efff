#pragma once

#include "reports/titledialog.h"

#include <QDialog>
#include <QLabel>

class QLineEdit;
class QPushButton;

namespace zep::reports {

// A caption that reacts to a click ("Başlık" empties the edit).
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// "Rapor Başlığı Girişi": the caption "Başlık", one edit, "Tamam" and
// "İptal". The edit gets the focus on showing with the kept title selected, so
// that typing (or a first click and typing) replaces it; Enter accepts,
// "İptal" and Escape cancel and keep the title as it was.
class TitleDialogWindow : public QDialog {
    Q_OBJECT
public:
    TitleDialogWindow(TitleEntry& entry, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    ClickableLabel* caption() const { return caption_; }
    // The edit's text; kept in the entry for the next use once accepted.
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    TitleEntry& entry_;
    ClickableLabel* caption_;
    QLineEdit* edit_;
    QPushButton* ok_;
    QPushButton* cancel_;
    // The kept title stands selected as shown: a first click into it keeps
    // it selected rather than putting the cursor inside it.
    bool keepSelection_ = false;
};

// The general list's dialog: upper-case filter.
class TBaslik1 : public TitleDialogWindow {
    Q_OBJECT
public:
    explicit TBaslik1(QWidget* parent = nullptr);
    static TitleEntry& entry();
};

// The registry document's dialog: typed as it is.
class TBaslik2 : public TitleDialogWindow {
    Q_OBJECT
public:
    explicit TBaslik2(QWidget* parent = nullptr);
    static TitleEntry& entry();
};

}  // namespace zep::reports

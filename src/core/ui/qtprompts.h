#pragma once

#include "core/prompts.h"

#include <QDialog>
#include <QIdentityProxyModel>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace zep {

// The confirmation dialog "Uyarı": a warning picture, one message text and the
// buttons "Evet" (default) and "Hayır" (cancel).
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    // Shows the question modally; true only after the yes button. Labels and
    // the text position are restored afterwards.
    bool ask(const Question& q);

private:
    QLabel* text_;
    QPushButton* yes_;
    QPushButton* no_;
};

// Real dialogs. The modal entry dialogs belong to other subsystems; the
// program installs them here once their windows exist.
class QtPrompts final : public Prompts {
public:
    explicit QtPrompts(QWidget* parentWindow = nullptr);

    void setParentWindow(QWidget* w) { parent_ = w; }
    void setGradeDialog(std::function<GradeAnswer(const GradeRequest&)> f) { grade_ = std::move(f); }
    void setLicenceDialog(std::function<LicenceAnswer(const LicenceRequest&)> f) { licence_ = std::move(f); }
    void setTitleDialog(std::function<std::optional<QString>(TitleDialog)> f) { title_ = std::move(f); }
    // Where a file dialog opens when its caller names no folder and none was
    // chosen yet in this run: the program folder's drive (set once the volumes
    // are known), never the process's working folder.
    void setDefaultFolder(const QString& hostFolder) { defaultFolder_ = hostFolder; }

    void message(MessageKind kind, const QString& text) override;
    bool confirm(const Question& question) override;
    QString openFileName(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    QString folderName(const FileRequest& request) override;
    bool openWithSystem(const QString& hostPath) override;
    GradeAnswer gradeEntry(const GradeRequest& request) override;
    LicenceAnswer licenceEntry(const LicenceRequest& request) override;
    std::optional<QString> titleEntry(TitleDialog which) override;
    std::unique_ptr<Progress> progress(const QString& text) override;

private:
    QWidget* parent_;
    TForm5* confirm_ = nullptr;
    std::function<GradeAnswer(const GradeRequest&)> grade_;
    std::function<LicenceAnswer(const LicenceRequest&)> licence_;
    std::function<std::optional<QString>(TitleDialog)> title_;
    QString defaultFolder_;
    QString lastFolder_;
};

// The folder a file dialog opens in: the caller's, else the last one chosen in
// this run, else the default.
QString dialogStartFolder(const FileRequest& request, const QString& lastFolder, const QString& defaultFolder);

// Whether the desktop names a program for the file's type (on Linux and the
// like, through xdg-mime; without it, whether the desktop's opener exists).
bool desktopHasProgramFor(const QString& hostPath);

// "Fotoğraf (*.jpg)|*.jpg" -> "Fotoğraf (*.jpg) (*.jpg)" as Qt's file dialogs want it.
QString qtFileFilter(const QString& filter);

// The file dialog's list with its dates and sizes in Turkish (dd.mm.yyyy
// hh:mm, "1,2 MB"), whatever language the system itself is set to; over the
// dialog's own file system model.
class TurkishFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace zep

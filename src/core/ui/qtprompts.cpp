/*
 * Puts the program's messages, questions and file choices on the screen as modal Qt dialogs and
 * hands back plain values, an empty text standing for a cancelled file dialog. The windows made
 * here stand over the active modal window, or over the parent window when there is none. The three
 * file choices turn a request into a start folder and a Qt filter, run one shared dialog and
 * remember the chosen folder for the next one. Grade, licence and title entry go to functions
 * installed from outside. Opening a file asks the desktop's table of programs first on Linux and
 * the like.
 */
#include "core/ui/qtprompts.h"

#include "core/ui/qtprogress.h"
#include "core/ui/screenfit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace zep {

namespace {
// Messages of the description write a line break as "\r".
QString shown(const QString& text)
{
    QString t = text;
    // The pair goes first: the other way round "\r\n" would become two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}
}  // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("Uyarı"));
    setModal(true);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setWordWrap(true);
    text_->setMinimumWidth(360);
    yes_ = new QPushButton(QStringLiteral("Evet"), this);
    yes_->setObjectName(QStringLiteral("yes"));
    yes_->setDefault(true);
    no_ = new QPushButton(QStringLiteral("Hayır"), this);
    no_->setObjectName(QStringLiteral("no"));
    connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes_);
    buttons->addWidget(no_);
    buttons->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(buttons);
}

bool TForm5::ask(const Question& q)
{
    text_->setText(shown(q.text));
    yes_->setText(q.yesText);
    no_->setText(q.noText);
    const QMargins saved = text_->contentsMargins();
    text_->setContentsMargins(saved.left(), saved.top(), saved.right(), saved.bottom() + q.raisePixels);
    // Buttons in a QDialog are auto-default, so the focused one takes over Enter; the default mark
    // and the focus therefore go to the same button.
    yes_->setDefault(!q.noByDefault);
    no_->setDefault(q.noByDefault);
    (q.noByDefault ? no_ : yes_)->setFocus();
    const bool yes = exec() == QDialog::Accepted;
    // confirm() keeps this object for the next question, so nothing of this one may stay behind,
    // above all the wider margin, which would add up from call to call.
    yes_->setDefault(true);
    no_->setDefault(false);
    yes_->setText(QStringLiteral("Evet"));
    no_->setText(QStringLiteral("Hayır"));
    text_->setContentsMargins(saved);
    return yes;
}

QtPrompts::QtPrompts(QWidget* parentWindow) : parent_(parentWindow) {}

void QtPrompts::message(MessageKind kind, const QString& text)
{
    QWidget* p = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_;
    QMessageBox box(p);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(shown(text));
    switch (kind) {
        case MessageKind::Plain:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageKind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtPrompts::confirm(const Question& question)
{
    QWidget* p = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_;
    if (!confirm_)
        confirm_ = new TForm5(parent_);
    // The dialog moves over whichever window is modal now. setParent() with a parent alone would
    // clear the window flags and embed it as a plain child, so its flags are handed back.
    confirm_->setParent(p, confirm_->windowFlags());
    return confirm_->ask(question);
}

// Only the first bar splits the text. "Resim|*.jpg;*.png" gives the patterns "*.jpg *.png" and the
// result "Resim (*.jpg *.png)"; a filter without a bar is returned unchanged.
QString qtFileFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    QString patterns = filter.mid(bar + 1);
    // Qt separates the patterns in the brackets by spaces. The check below compares this changed
    // form, so a description ending in "(*.jpg;*.png)" still gets "(*.jpg *.png)" behind it.
    patterns.replace(u';', u' ');
    const QString described = filter.left(bar);
    // A description that already ends in its patterns keeps them once
    // ("Excel Dosyası (*.xlsx)"), one that names something else in brackets
    // gets them ("Fotoğraf (*.jpg, 100x120 pixel)" would be read as patterns).
    if (described.endsWith(QStringLiteral("(") + patterns + u')'))
        return described;
    return described + QStringLiteral(" (") + patterns + u')';
}

QString dialogStartFolder(const FileRequest& request, const QString& lastFolder, const QString& defaultFolder)
{
    if (!request.startFolder.isEmpty())
        return request.startFolder;
    return lastFolder.isEmpty() ? defaultFolder : lastFolder;
}

QVariant TurkishFileList::data(const QModelIndex& index, int role) const
{
    // Only the shown text of the size, kind and date columns is replaced. Names, other roles such
    // as icons, and the size cell of a folder come from the base class.
    if (role == Qt::DisplayRole && index.column() >= 1 && index.column() <= 3) {
        if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
            static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
            const QModelIndex source = mapToSource(index);
            if (index.column() == 3)
                return turkish.toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
            if (index.column() == 2) {
                // The kind, which Qt names in English ("Folder", "xlsx File");
                // the extension in Latin capitals ("INI", not "İNİ").
                const QFileInfo info = files->fileInfo(source);
                // The order decides: a drive's root is a folder too, and isDir() follows links, so
                // a link to a folder reads "Klasör" and "Kısayol" is left for links to anything
                // else.
                if (info.isRoot())
                    return QStringLiteral("Sürücü");
                if (info.isDir())
                    return QStringLiteral("Klasör");
                if (info.isSymLink())
                    return QStringLiteral("Kısayol");
                const QString suffix = info.suffix();
                return suffix.isEmpty() ? QStringLiteral("Dosya") : suffix.toUpper() + QStringLiteral(" Dosyası");
            }
            if (!files->isDir(source))
                return turkish.formattedDataSize(files->size(source));
        }
    }
    return QIdentityProxyModel::data(index, role);
}

namespace {
// A file dialog of the program's: Qt's own dialog shows its dates and sizes
// in Turkish (a dialog of the desktop goes by the desktop's language).
QString runFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                      QFileDialog::FileMode mode, bool save)
{
    // A start that names a file opens in its folder with the name chosen.
    const QFileInfo startInfo(start);
    // A path that is no existing folder counts as a file: "/veri/Liste.xlsx" opens "/veri" with
    // "Liste.xlsx" filled in. An empty start is passed on as it is.
    const bool named = !start.isEmpty() && !startInfo.isDir();
    QFileDialog dialog(parent, title, named ? startInfo.absolutePath() : start, filter);
    if (named)
        dialog.selectFile(startInfo.fileName());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    // Qt's widget dialog sets its own QFileSystemModel as the proxy's source, which is what the
    // cast in data() relies on. The dialog is the proxy's parent, so both go together.
    dialog.setProxyModel(new TurkishFileList(&dialog));
    // The kind and the date columns as wide as their Turkish texts (Qt's own
    // widths cut the date to "04.01.2...7 17:59").
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const int margins = 4 * details->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, details);
        const QFontMetrics fm = details->fontMetrics();
        const QPair<int, QString> widest[] = {{2, QStringLiteral("XLSX Dosyası")},
                                              {3, QStringLiteral("00.00.0000 00:00")}};
        for (const auto& [column, text] : widest)
            if (details->header()->sectionSize(column) < fm.horizontalAdvance(text) + margins)
                details->header()->resizeSection(column, fm.horizontalAdvance(text) + margins);
    }
    // Room for the four columns at once, within the screen.
    fitToScreen(&dialog, dialog.size().expandedTo(QSize(800, 480)));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}
}  // namespace

QString QtPrompts::openFileName(const FileRequest& r)
{
    QWidget* p = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_;
    const QString name = runFileDialog(p, r.title, dialogStartFolder(r, lastFolder_, defaultFolder_),
                                       qtFileFilter(r.filter), QFileDialog::ExistingFile, false);
    if (!name.isEmpty())
        lastFolder_ = QFileInfo(name).absolutePath();
    return name;
}

QString QtPrompts::saveFileName(const FileRequest& r)
{
    QWidget* p = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_;
    QString start = dialogStartFolder(r, lastFolder_, defaultFolder_);
    // The suggestion joins the folder so that runFileDialog() can split the two again: "/veri" and
    // "Liste.xlsx" become "/veri/Liste.xlsx".
    if (!r.suggestedName.isEmpty())
        start = start.isEmpty() ? r.suggestedName : start + u'/' + r.suggestedName;
    QString name = runFileDialog(p, r.title, start, qtFileFilter(r.filter), QFileDialog::AnyFile, true);
    if (!name.isEmpty() && !r.defaultSuffix.isEmpty() && !name.contains(u'.'))
        name += u'.' + r.defaultSuffix;
    if (!name.isEmpty())
        lastFolder_ = QFileInfo(name).absolutePath();
    return name;
}

bool QtPrompts::openWithSystem(const QString& hostPath)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop's opener is started apart from the program and counts as
    // success even when no program takes the file's type; ask the desktop's
    // own table of programs first.
    if (!desktopHasProgramFor(hostPath))
        return false;
#endif
    // fromLocalFile() escapes characters such as "#" or "%", which a URL built from the bare text
    // would read as its own syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(hostPath));
}

bool desktopHasProgramFor(const QString& hostPath)
{
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
    const QString type = QMimeDatabase().mimeTypeForFile(hostPath).name();
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
    // A table that cannot be read in time does not stop the file opening.
    if (!p.waitForFinished(5000)) {
        // Also reached at once when the tool could not be started, not only after the five
        // seconds. The second wait collects the killed process.
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    // A query that fails says nothing about the table either.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return true;
    // A normal run that prints only blanks means no program is registered; any other outcome of
    // the query lets the file be opened.
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

GradeAnswer QtPrompts::gradeEntry(const GradeRequest& request)
{
    return grade_ ? grade_(request) : GradeAnswer{};
}

LicenceAnswer QtPrompts::licenceEntry(const LicenceRequest& request)
{
    return licence_ ? licence_(request) : LicenceAnswer{};
}

std::unique_ptr<Progress> QtPrompts::progress(const QString& text)
{
    QWidget* over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_;
    // The wait cursor lasts as long as the returned object, so the caller keeps it for the whole
    // work and drops it at the end.
    return std::make_unique<QtProgress>(over, text);
}

std::optional<QString> QtPrompts::titleEntry(TitleDialog which)
{
    // With no dialog installed this is an optional that holds an empty text, not std::nullopt, so
    // has_value() is true for the caller.
    return title_ ? title_(which) : QString();
}

QString QtPrompts::folderName(const FileRequest& r)
{
    QWidget* p = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_;
    const QString name =
        runFileDialog(p, r.title, dialogStartFolder(r, lastFolder_, defaultFolder_), {}, QFileDialog::Directory, false);
    // The chosen folder itself is remembered; the file dialogs remember the folder the file lies
    // in.
    if (!name.isEmpty())
        lastFolder_ = name;
    return name;
}

}  // namespace zep

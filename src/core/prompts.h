#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zep {

enum class MessageKind {
    Plain,    // text and OK
    Error,    // error symbol
    Warning,  // warning symbol
};

// A yes/no question of the confirmation dialog "Uyarı". A caller may relabel
// the buttons for one question and raise the text for a message of several
// lines.
struct Question {
    QString text;
    QString yesText = QStringLiteral("Evet");
    QString noText = QStringLiteral("Hayır");
    int raisePixels = 0;
    // "Hayır" is the button Enter presses (a question whose "Evet" undoes
    // something, such as lowering a belt).
    bool noByDefault = false;
};

struct FileRequest {
    QString title;
    QString filter;         // "Fotoğraf (*.jpg, 100x120 pixel)|*.jpg": description|patterns
    QString defaultSuffix;  // "jpg"
    QString startFolder;    // host folder; empty for the last one used
    QString suggestedName;  // save dialogs
};

// The grade dialog "Giriş": what the caller sets before showing it.
struct GradeRequest {
    QString prompt;
    bool showBelt = false;  // style-adding mode: a belt is chosen in the dialog
    int firstBeltKey = 0;
    QString placeCaption = QStringLiteral("Verildiği Yer");
    bool placeReadOnly = false;
    QString place;
    bool showNumber = true;
    QString number;
    QString diploma;
    QString lastCaption = QStringLiteral("Vize Yılı");  // or "Stil"
    bool showLast = true;
    bool lastIsStyle = false;
    QString last;  // visa year or style
};

struct GradeAnswer {
    bool confirmed = false;
    QString belt;
    qint64 beltKey = 0;
    QString place;
    QString date;  // dd.mm.yyyy or empty
    QString number;
    QString diploma;
    QString last;
};

// The licence dialog "Sporcu Lisans Bilgileri".
struct LicenceRequest {
    QString licenceNumber;
    qint64 clubKey = 0;
    QString clubName;
    qint64 regionKey = 0;
    QString regionName;
};

struct LicenceAnswer {
    bool confirmed = false;
    QString licenceNumber;
    QString licenceDate;
    QString visaDate;
    QString transferDate;
    QString category;
    QString note;
    qint64 clubKey = 0;
    qint64 regionKey = 0;
};

// The two report title dialogs "Rapor Başlığı Girişi".
enum class TitleDialog {
    GeneralList,  // TBaslik1: upper-case filter
    Registry,     // TBaslik2: typed as it is
};

// A long piece of work the person watches and may stop ("İptal"): while it
// runs the windows keep painting and a click reaches the progress window.
class Progress {
public:
    virtual ~Progress() = default;
    // done of total steps (total 0: not known). False once the person asked
    // to stop; the work then ends, leaving nothing half-written.
    virtual bool step(qint64 done, qint64 total) = 0;
};

// Every place where a flow waits for the person at the screen. The Qt
// implementation shows real dialogs; tests play a script.
class Prompts {
public:
    virtual ~Prompts() = default;

    virtual void message(MessageKind kind, const QString& text) = 0;
    void plain(const QString& text) { message(MessageKind::Plain, text); }
    void error(const QString& text) { message(MessageKind::Error, text); }
    void warning(const QString& text) { message(MessageKind::Warning, text); }

    // True only after "Evet" (or the relabelled yes button).
    virtual bool confirm(const Question& question) = 0;
    bool ask(const QString& text) { return confirm(Question{text}); }

    // Host paths; empty when cancelled.
    virtual QString openFileName(const FileRequest& request) = 0;
    virtual QString saveFileName(const FileRequest& request) = 0;
    // A folder (host path; the request's title and start folder); empty when
    // cancelled. Only the backup's target asks for one.
    virtual QString folderName(const FileRequest& request)
    {
        Q_UNUSED(request);
        return {};
    }
    // Opens a file with the program the system associates with it; does not
    // wait. False when the system has no program for the file's type (the
    // caller tells the user).
    virtual bool openWithSystem(const QString& hostPath) = 0;

    virtual GradeAnswer gradeEntry(const GradeRequest& request) = 0;
    virtual LicenceAnswer licenceEntry(const LicenceRequest& request) = 0;
    // The typed title; empty means the caller's default title, none that
    // the dialog was cancelled ("İptal") and nothing is to be printed.
    virtual std::optional<QString> titleEntry(TitleDialog which) = 0;

    // Progress of long work, shown with the text; never null. Without a
    // screen the work simply runs to its end.
    virtual std::unique_ptr<Progress> progress(const QString& text);
};

// Progress nobody watches: every step goes on.
class SilentProgress final : public Progress {
public:
    bool step(qint64, qint64) override { return true; }
};

inline std::unique_ptr<Progress> Prompts::progress(const QString&)
{
    return std::make_unique<SilentProgress>();
}

}  // namespace zep

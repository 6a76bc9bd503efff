#pragma once

#include "core/prompts.h"
#include "reports/rtf.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace zep::reports {

// The colours of the status list lines.
enum class StatusColour {
    Navy,       // the heading lines of a run
    Black,      // a problem or notice about a candidate
    DarkGreen,  // a candidate written successfully
    Red,        // a candidate whose save failed
};
QColor statusColour(StatusColour c);

struct StatusLine {
    QString text;
    StatusColour colour = StatusColour::Black;
};

// The logic of the status window TImtRapor "Rapor": a progress bar, the
// coloured read-only status list and its buttons. The import fills it; the
// widget only shows it.
class StatusReport : public QObject {
    Q_OBJECT
public:
    explicit StatusReport(Prompts& prompts, QObject* parent = nullptr);

    // The import's side.
    void clear();
    void append(const QString& text, StatusColour colour);
    void setProgress(int percent);  // clamped to 0..100
    // Host path of the status list file ("Rapor" + club key + ".rtf").
    void setFileName(const QString& hostPath) { fileName_ = hostPath; }
    // While the import runs, "SMS Listesi" is hidden.
    void setImportRunning(bool running);

    const QList<StatusLine>& lines() const { return lines_; }
    int progress() const { return progress_; }
    QString fileName() const { return fileName_; }
    bool smsVisible() const { return smsVisible_; }

    // The status list as rich text: Arial, 10 pt, one paragraph a line in its colour.
    RtfDocument document() const;
    // Saves the list as RTF; false (and the reason) when the file cannot be written.
    bool save(const QString& hostPath, QString* error = nullptr) const;
    // How the list's bytes reach its file, when its owner writes in a folder
    // it did not make (the import: never through a link planted there).
    // Unset: saved as any document.
    std::function<bool(const QString& hostPath, const QByteArray& bytes, QString* error)> writeFile;

    // "Hatalı Listesi": saves to the file name and opens it with the system's
    // program. A file that cannot be written is reported and not opened; a
    // name that is a link (to a file anywhere) is refused, not written
    // through.
    void errorList();
    // "SMS Listesi": the status lines as plain text (UTF-8, one a line) in a
    // file the user names, then opened with the system's program.
    void smsList();
    // "Kapat" (and closing the window any other way): shows "SMS Listesi"
    // again and tells the owner, which enables its windows again.
    void close();

signals:
    void lineAppended(const zep::reports::StatusLine& line);
    void cleared();
    void progressChanged(int percent);
    void smsVisibleChanged(bool visible);
    void closed();

private:
    Prompts& prompts_;
    QList<StatusLine> lines_;
    int progress_ = 0;
    QString fileName_;
    bool smsVisible_ = true;
};

}  // namespace zep::reports

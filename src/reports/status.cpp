/*
 * Holds the status lines, progress and button state of the report window and announces changes by
 * signals, so a widget can follow them. The lines are the single source for both outputs:
 * errorList turns them into RTF through document and save, while smsList writes them as plain
 * text. Both end by opening the saved file with the system's program, and go through Prompts for
 * questions and messages.
 */
#include "reports/status.h"

#include "core/files.h"

#include <QFileInfo>
#include <QSaveFile>

namespace zep::reports {

namespace {
QString noProgram(const QString& saved)
{
    return QStringLiteral("Liste kaydedildi, fakat dosyayı açacak bir program bulunamadı ...!\r%1").arg(saved);
}
}  // namespace

QColor statusColour(StatusColour c)
{
    switch (c) {
        case StatusColour::Navy:
            return QColor(0, 0, 128);
        case StatusColour::DarkGreen:
            return QColor(0, 111, 0);
        case StatusColour::Red:
            return QColor(255, 0, 0);
        // Black leaves the switch for the final return, so a value outside the enum is black too.
        case StatusColour::Black:
            break;
    }
    return QColor(0, 0, 0);
}

// Only a reference to prompts is kept, so it must outlive this object.
StatusReport::StatusReport(Prompts& prompts, QObject* parent) : QObject(parent), prompts_(prompts) {}

// Only the lines go; progress and file name stay as they are.
void StatusReport::clear()
{
    lines_.clear();
    emit cleared();
}

void StatusReport::append(const QString& text, StatusColour colour)
{
    lines_.append(StatusLine{text, colour});
    // Sent after the line is stored, so a listener that reads lines() already finds it there.
    emit lineAppended(lines_.last());
}

void StatusReport::setProgress(int percent)
{
    // 120 becomes 100 and -5 becomes 0; listeners get the clamped value.
    progress_ = qBound(0, percent, 100);
    emit progressChanged(progress_);
}

void StatusReport::setImportRunning(bool running)
{
    smsVisible_ = !running;
    emit smsVisibleChanged(smsVisible_);
}

RtfDocument StatusReport::document() const
{
    RtfDocument doc;
    doc.setFont(QStringLiteral("Arial"));
    doc.setSize(10);
    for (const StatusLine& l : lines_) {
        // The colour applies to lines added after it, so it has to be set before addLine.
        doc.setColour(statusColour(l.colour));
        doc.addLine(l.text);
    }
    return doc;
}

bool StatusReport::save(const QString& hostPath, QString* error) const
{
    // When set, writeFile replaces the normal saving entirely and receives the finished RTF bytes.
    if (writeFile)
        return writeFile(hostPath, document().toRtf(), error);
    return document().save(hostPath, error);
}

void StatusReport::errorList()
{
    QString target = fileName_;
    if (target.isEmpty()) {
        // Nothing named the file (the window was opened without an import):
        // let the user name one rather than write somewhere unexpected.
        FileRequest req;
        req.title = QStringLiteral("Hatalı Listesi");
        req.filter = QStringLiteral("Zengin Metin|*.rtf");
        req.defaultSuffix = QStringLiteral("rtf");
        req.suggestedName = QStringLiteral("Rapor.rtf");
        target = prompts_.saveFileName(req);
        // An empty name means the user gave none, so nothing is written. A chosen name is not
        // stored in fileName_, so the next call asks again.
        if (target.isEmpty())
            return;
    }
    // Checked before save, for a name the user chose as well as for a preset one.
    if (QFileInfo(target).isSymLink()) {
        prompts_.plain(QStringLiteral("%1 bir bağlantı (kısayol) olduğundan Hatalı Listesi yazılamaz ...!\r"
                                      "Lütfen bağlantıyı kaldırınız.")
                           .arg(QFileInfo(target).fileName()));
        return;
    }
    QString why;
    if (!save(target, &why)) {
        prompts_.error(QStringLiteral("Hatalı Listesi dosyaya yazılamadı:\r%1\r%2").arg(target, why));
        return;
    }
    if (!prompts_.openWithSystem(target))
        prompts_.plain(noProgram(target));
}

void StatusReport::smsList()
{
    FileRequest req;
    req.title = QStringLiteral("SMS Listesi");
    req.filter = QStringLiteral("Metin|*.txt");
    req.defaultSuffix = QStringLiteral("txt");
    const QFileInfo rtf(fileName_);
    req.startFolder = fileName_.isEmpty() ? QString() : rtf.absolutePath();
    // A list file Rapor12.rtf suggests Rapor12_SMS.txt in the same folder; without a file name it
    // is Rapor_SMS.txt and no start folder is given.
    req.suggestedName =
        (fileName_.isEmpty() ? QStringLiteral("Rapor") : rtf.completeBaseName()) + QStringLiteral("_SMS.txt");
    const QString target = prompts_.saveFileName(req);
    if (target.isEmpty())
        return;
    QString text;
    for (const StatusLine& l : lines_)
        text += l.text + QStringLiteral("\r\n");
    // QSaveFile refuses to open over an existing file that is not writable, so this comes first.
    files::clearReadOnly(target);
    QSaveFile f(target);
    // The steps run in order and stop at the first failure; the target is replaced only by commit,
    // so a failed write leaves an older file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        prompts_.error(QStringLiteral("SMS Listesi dosyaya yazılamadı:\r%1\r%2").arg(target, f.errorString()));
        return;
    }
    if (!prompts_.openWithSystem(target))
        prompts_.plain(noProgram(target));
}

void StatusReport::close()
{
    // The button is shown again before closed is sent, so the owner finds the window's state
    // already reset.
    smsVisible_ = true;
    emit smsVisibleChanged(true);
    emit closed();
}

}  // namespace zep::reports

#pragma once

#include "reports/band.h"
#include "reports/export.h"
#include "reports/render.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace zep::test {

// Runs a reader program of the system (pdftotext, unrtf) on a file and gives
// its standard output; empty and a failed check when the program is missing.
inline QString runTool(const QString& program, const QStringList& args, bool* ok)
{
    *ok = false;
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    *ok = true;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The report printed to PDF and read back by pdftotext (poppler-utils).
// ZEP_KEEP_REPORTS=<folder> keeps the PDF there for a look at it.
inline QString pdfText(const reports::Report& report, bool* ok, const QString& keepAs = QString())
{
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const QString keep = qEnvironmentVariable("ZEP_KEEP_REPORTS");
    if (!keep.isEmpty() && !keepAs.isEmpty())
        pdf = QDir(keep).filePath(keepAs + QStringLiteral(".pdf"));
    *ok = false;
    if (!reports::writePdf(report, pdf))
        return {};
    return runTool(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}, ok);
}

// The lines of a text with their spacing squeezed to single blanks, as
// pdftotext -layout spreads columns out.
inline QStringList squeezedLines(const QString& text)
{
    QStringList out;
    for (const QString& l : text.split(u'\n')) {
        const QString s = l.simplified();
        if (!s.isEmpty())
            out.append(s);
    }
    return out;
}

}  // namespace zep::test

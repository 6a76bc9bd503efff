// A second desk of the office for the import tests: a process of its own
// that imports a package into the registry of a test's program folder, as
// the office's program does, answering every question "Evet". It can stop
// inside a candidate's transaction (or right after its commit) until it is
// told to go on, so that a test knows what it holds while the test's own
// import runs, or kills it there.
//
// Usage: tst_import_desk --root FOLDER --package FILE [--sport CODE]
//        [--pause-before-commit KEY] [--pause-after-commit KEY]
// FOLDER holds drives C, A and D and user.ini as the tests' program folder
// lays them out. On stdout: "paused KEY" at a pause (then a line on stdin
// lets it go on), every message it was shown as "message: TEXT", every
// status line as "line: TEXT", and "done" at the end.

#include "core/context.h"
#include "data/db.h"
#include "import/importrun.h"
#include "person/personform.h"
#include "reports/status.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

using namespace zep;

namespace {

void say(const QString& text)
{
    QString oneLine = text;
    oneLine.replace(u'\r', u'|').replace(u'\n', u'|');
    std::fputs(oneLine.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class DeskPrompts final : public Prompts {
public:
    QString package;
    void message(MessageKind, const QString& text) override { say(QStringLiteral("message: ") + text); }
    bool confirm(const Question& q) override
    {
        say(QStringLiteral("question: ") + q.text);
        return true;
    }
    QString openFileName(const FileRequest&) override { return package; }
    QString saveFileName(const FileRequest&) override { return {}; }
    bool openWithSystem(const QString&) override { return true; }
    GradeAnswer gradeEntry(const GradeRequest&) override { return {}; }
    LicenceAnswer licenceEntry(const LicenceRequest&) override { return {}; }
    std::optional<QString> titleEntry(TitleDialog) override { return QString(); }
};

void pause(qint64 key)
{
    say(QStringLiteral("paused %1").arg(key));
    std::string line;
    std::getline(std::cin, line);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto value = [&](const QString& name) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    const QString root = value(QStringLiteral("--root"));
    const QString packageFile = value(QStringLiteral("--package"));
    if (root.isEmpty() || packageFile.isEmpty()) {
        std::fprintf(stderr, "usage: tst_import_desk --root FOLDER --package FILE\n");
        return 2;
    }
    const qint64 before = value(QStringLiteral("--pause-before-commit")).toLongLong();
    const qint64 after = value(QStringLiteral("--pause-after-commit")).toLongLong();

    DeskPrompts prompts;
    prompts.package = packageFile;
    FixedClock clock(QDateTime(QDate(2026, 12, 21), QTime(10, 30)));
    Edition edition;
    edition.sportCode = value(QStringLiteral("--sport")).isEmpty() ? QStringLiteral("049") : value(QStringLiteral("--sport"));
    edition.regionMode = false;
    Session session;
    session.userName = QStringLiteral("İKİNCİ MASA");
    session.loggedIn = true;
    Volumes volumes;
    for (const char* d : {"A", "C", "D"})
        volumes.set(QLatin1Char(d[0]), root + u'/' + QLatin1String(d));
    Settings user(root + QStringLiteral("/user.ini"));
    Settings install(root + QStringLiteral("/C/CO/TRN_PROG/ZEP.INI"));
    Context ctx{prompts, clock, edition, session, volumes, user, install};

    try {
        auto office = db::Connection::open(root + QStringLiteral("/C/CO/TRN_PROG/PLT.MDB"));
        person::FormView view;
        person::PersonForm form(ctx, *office, view);
        reports::StatusReport status(prompts);
        import::ImportRun run(ctx, *office, form, status);
        run.beforeCommit = [before](qint64 key) {
            if (key == before)
                pause(key);
        };
        run.afterCommit = [after](qint64 key) {
            if (key == after)
                pause(key);
        };
        run.run();
        for (const reports::StatusLine& l : status.lines())
            say(QStringLiteral("line: ") + l.text);
    } catch (const db::DbError& e) {
        say(QStringLiteral("error: ") + e.text());
        return 1;
    }
    say(QStringLiteral("done"));
    return 0;
}

/*
 * Keeps a table of test classes by name and runs them one after another in a single process under
 * one QApplication. Registration has to happen before main walks the table.
 */
#include "support/testmain.h"

#include <QApplication>
#include <QTest>
#include <map>
#include <memory>
#include <string>

namespace zep::test {

namespace {
std::map<std::string, Factory>& registry()
{
    // Created on first use, so registration also works from static initialisers in other source
    // files, whatever their order.
    static std::map<std::string, Factory> r;
    return r;
}
}  // namespace

bool registerTest(const char* name, Factory make)
{
    // A second registration under the same name replaces the first.
    registry()[name] = std::move(make);
    return true;
}

}  // namespace zep::test

// Runs every registered class, or only the one named by --class NAME. Other
// arguments go to Qt Test.
int main(int argc, char** argv)
{
    // Must be set before QApplication, which picks its platform plugin when constructed. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("VUD"));
    std::string only;
    QStringList rest;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 0; i < args.size(); ++i) {
        // The program name at index 0 goes into rest, where qExec expects it. A final --class
        // without a name is passed on as well.
        if (args[i] == QLatin1String("--class") && i + 1 < args.size())
            only = args[++i].toStdString();
        else
            rest.append(args[i]);
    }
    int failed = 0;
    bool ran = false;
    for (auto& [name, make] : zep::test::registry()) {
        if (!only.empty() && name != only)
            continue;
        ran = true;
        std::unique_ptr<QObject> t(make());
        failed += QTest::qExec(t.get(), rest);
    }
    // Also reached when nothing is registered. Exit code 2 tells this apart from failed tests,
    // which give 1.
    if (!ran) {
        qCritical("no test class named %s", only.c_str());
        return 2;
    }
    return failed == 0 ? 0 : 1;
}

/*
 * Holds the registry of test classes and the main() that runs them. Static initialisers fill the
 * registry before main() starts; main() then makes each chosen class from its factory, runs it
 * with Qt Test and destroys it before the next. The exit code is 0 for success, 1 for failures and
 * 2 when no class was run or skipped.
 */
#include "support/testmain.h"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace zep::test {

namespace {
struct Registered {
    Factory make;
    bool needsServer = false;
};
std::map<std::string, Registered>& registry()
{
    // Made at first use: registrations come from other files' static initialisers, whose order is
    // not fixed, so a plain global might not exist yet.
    static std::map<std::string, Registered> r;
    return r;
}
}  // namespace

bool registerTest(const char* name, Factory make, bool needsServer)
{
    // A second class of the same name replaces the first.
    registry()[name] = Registered{std::move(make), needsServer};
    return true;
}

}  // namespace zep::test

// Runs every registered class, or only the one named by --class NAME; a
// class that needs the test database server only where one is named. Other
// arguments go to Qt Test.
int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A value already
    // set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("VUD"));
    std::string only;
    QStringList rest;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 0; i < args.size(); ++i) {
        // The program's name stays first in rest, as qExec expects. A trailing --class without a
        // name is passed on too.
        if (args[i] == QLatin1String("--class") && i + 1 < args.size())
            only = args[++i].toStdString();
        else
            rest.append(args[i]);
    }
    int failed = 0;
    bool ran = false;
    const bool withServer = qEnvironmentVariable("ZEP_TEST_ENGINE") == QLatin1String("server");
    for (auto& [name, registered] : zep::test::registry()) {
        if (!only.empty() && name != only)
            continue;
        // Set before the skip, so that a named class left out for want of a server is not reported
        // as unknown.
        ran = true;
        if (registered.needsServer && !withServer) {
            printf("SKIP   : %s needs the test database server (ZEP_TEST_ENGINE=server)\n", name.c_str());
            continue;
        }
        std::unique_ptr<QObject> t(registered.make());
        failed += QTest::qExec(t.get(), rest);
    }
    if (!ran) {
        qCritical("no test class named %s", only.c_str());
        return 2;
    }
    // The sum is not returned itself: exit codes are commonly cut to eight bits, where 256
    // failures would read as 0.
    return failed == 0 ? 0 : 1;
}

#include "app/startup.h"

#include "core/clock.h"
#include "core/context.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/ui/qtprompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QMainWindow>

namespace zep::app {

int run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zep"));
    QApplication::setApplicationDisplayName(QStringLiteral("VUD"));

    QCommandLineParser args;
    QCommandLineOption rootOption(QStringLiteral("root"), QStringLiteral("Host folder of drive C."),
                                  QStringLiteral("folder"));
    args.addOption(rootOption);
    args.process(app);

    Settings user(Settings::defaultUserFile());
    const QString cRoot = args.isSet(rootOption) ? args.value(rootOption) : Volumes::defaultCRoot();
    Volumes volumes = Volumes::discover(cRoot, user);
    Settings install(toHost(joinLogical(fixed::kProgramFolder, QStringLiteral("ZEP.INI")), volumes));
    SystemClock clock;
    Edition edition = Edition::thisEdition();
    Session session;
    QtPrompts prompts;
    Context context{prompts, clock, edition, session, volumes, user, install};
    Q_UNUSED(context);

    QMainWindow main;
    main.setObjectName(QStringLiteral("TMain"));
    main.setWindowTitle(QStringLiteral("VUD"));
    main.setCentralWidget(new QLabel(QStringLiteral("Zorvan Federasyonu"), &main));
    main.resize(900, 600);
    prompts.setParentWindow(&main);
    main.show();
    return QApplication::exec();
}

}  // namespace zep::app

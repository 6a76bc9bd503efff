#include "app/startup.h"

#include "app/commandline.h"
#include "app/formats.h"
#include "app/translations.h"
#include "app/ui/splash.h"
#include "app/ui/tmain.h"
#include "app/warmup.h"
#include "app/windows.h"
#include "core/clock.h"
#include "core/context.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startuptrace.h"
#include "core/ui/qtprompts.h"
#include "data/db.h"
#include "web/credential.h"
#include "web/ui/sitesecretdialog.h"

#include "core/ui/focusring.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QTimer>
#include <csignal>
#include <future>

namespace zep::app {

namespace {

// The last guard: a fault that no command caught must not end the program with
// the user's work on the screen. A transaction that was open has rolled back
// on the way out; the user is told and the program goes on.
class Application final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const db::DbError& e) {
            report(e.text());
        } catch (const std::exception& e) {
            report(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }

private:
    static void report(const QString& what)
    {
        QMessageBox::critical(QApplication::activeModalWidget(), QApplication::applicationDisplayName(),
                              QStringLiteral("Beklenmeyen bir hata oluştu. İşlem tamamlanamadı ...!\n") + what);
    }
};

}  // namespace

int run(int argc, char** argv)
{
    if (const std::optional<int> answered = answerWithoutDisplay(argc, argv))
        return *answered;
    startupMark("main");
    const WarmUp fonts(loadFontConfiguration);
    // The removable volumes are read meanwhile (every mounted file system is asked).
    std::future<QStringList> removable =
        std::async(std::launch::async, [] { return Volumes::systemRemovableMounts(); });
#ifdef SIGXFSZ
    // A file-size limit must fail the write (and show the backup's or the
    // package's message), not end the program with a half-written file.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    Application app(argc, argv);
    startupMark("application");
    const WarmUp bus(connectSessionBus);
    QApplication::setApplicationName(QStringLiteral("zep"));

    applyProgramFormats();
    // The federation site is reached through the proxy the system is set up with.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    loadQtTranslations(app);
    FocusRing::install(app);

    Splash splash;
    splash.showNow();
    startupMark("splash shown");

    QApplication::setApplicationDisplayName(QStringLiteral("VUD"));

    QCommandLineParser args;
    QCommandLineOption rootOption(QStringLiteral("root"), QStringLiteral("Host folder of drive C."),
                                  QStringLiteral("folder"));
    args.addOption(rootOption);
    // Answered before the application existed; known here so that they are not unknown options.
    args.addHelpOption();
    args.addVersionOption();
    args.process(app);

    Settings user(Settings::defaultUserFile());
    const QString cRoot = args.isSet(rootOption) ? args.value(rootOption) : Volumes::defaultCRoot();
    Volumes volumes = Volumes::discover(cRoot, user, removable.get());
    Settings install(toHost(joinLogical(fixed::kProgramFolder, QStringLiteral("ZEP.INI")), volumes));
    SystemClock clock;
    Edition edition = Edition::thisEdition();
    Session session;
    QtPrompts prompts;
    prompts.setDefaultFolder(volumes.root(u'C'));
    Context context{prompts, clock, edition, session, volumes, user, install};

    // The club's requests to the federation site carry its secret; a refused one brings up the window that takes it.
    web::SiteCredential siteCredential(context);
    Windows windows = createWindows(context, prompts, QCoreApplication::applicationFilePath());
    siteCredential.ask = [&] { web::SiteSecretDialog(install, windows.main).exec(); };
    startupMark("windows");

    splash.close();

    // The main window's show step (with the modal login) runs once the event
    // loop does, so that pages can arrive while the login is open.
    QTimer::singleShot(0, windows.main, &TMain::start);
    const int rc = QApplication::exec();
    delete windows.main;
    return rc;
}

}  // namespace zep::app

#include "app/windows.h"

#include "app/editioncaptions.h"
#include "app/ui/tmain.h"
#include "backup/ui/tyedekleme.h"
#include "core/context.h"
#include "core/ui/qtprompts.h"
#include "dashboard/ui/tgeneldurum.h"
#include "exam/ui/tbilgiaktar.h"
#include "import/ui/install.h"
#include "list/ui/tbilgi_giris.h"
#include "list/ui/tmusterigiris1.h"
#include "list/ui/tsilinenler.h"
#include "list/ui/tvizetakip.h"
#include "login/ui/tilkkurulum.h"
#include "login/ui/tklupgiris2.h"
#include "login/ui/tsifre.h"
#include "person/ui/details/install.h"
#include "person/ui/tmusterigiris2.h"
#include "reports/ui/imtrapor.h"
#include "reports/ui/reports.h"
#include "sheets/ui/texcelaktar.h"
#include "web/exchange.h"
#include "web/update.h"

#include <QApplication>
#include <QTimer>
#include <memory>
#include <optional>

namespace zep::app {

Windows createWindows(Context& context, QtPrompts& prompts, const QString& runningBinary)
{
    Windows w;

    w.main = new TMain(context);
    w.main->setAttribute(Qt::WA_DeleteOnClose, false);
    prompts.setParentWindow(w.main);
    w.main->creationStep(runningBinary);

    w.login = new login::TSifre(context, w.main);
    w.main->setLogin(w.login);
    // An installed program that finds no club database offers to make one or
    // to restore a backup; a program folder laid out by hand keeps the message.
    if (web::packagedProgram()) {
        TMain* owner = w.main;
        w.login->firstStart = [&context, owner] {
            login::TIlkKurulum window(context, owner->logic().exchange(), owner);
            return window.run();
        };
    }

    // TForm5 "Uyarı": QtPrompts makes and shows it (prompts.confirm).

    // What the windows made after the login need: the shared connection and
    // the edition captions the show step applies before the login.
    struct Shared {
        db::Connection* connection = nullptr;
        std::optional<EditionCaptions> captions;
    };
    auto shared = std::make_shared<Shared>();
    auto connection = [shared] { return shared->connection; };
    TMain* main = w.main;
    auto over = [main] { return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : main; };

    // TPrintMenu1S1, TPrintMenu41, TGenelBelge, TPrintMenu1S: built per preview.
    // TBaslik2 and TBaslik1, through the prompts.
    prompts.setTitleDialog([over](TitleDialog which) { return reports::showTitleDialog(which, over()); });

    // TBilgi_Giris and TBilgi_Giris_1, through the prompts.
    list::installEntryDialogs(prompts, context, connection);

    // TBilgiAktar: its working folder is worked out now, before the login.
    web::Exchange* exchange = &main->logic().exchange();
    w.examScreen = new exam::TBilgiAktar(context, connection, main);
    exam::TBilgiAktar* examWindow = w.examScreen;
    examWindow->logic().setClubListDate([exchange] { return exchange->clubListDate(); });

    // TYedekleme: its backup folder is worked out now, before the login.
    w.backup = new backup::TYedekleme(context, connection, main);
    backup::TYedekleme* backupWindow = w.backup;
    main->openBackup = [backupWindow] { backupWindow->exec(); };

    w.clubIdentity = new login::TKlupGiris2(context, main->logic().exchange(), main);
    main->setClubIdentity(w.clubIdentity);
    login::TKlupGiris2* clubWindow = w.clubIdentity;

    // The person record form and the person list work on the shared
    // connection, which the login opens.
    auto windows = std::make_shared<Windows>(w);
    main->logic().applyEditionCaptions = [shared, windows](const EditionCaptions& c) {
        shared->captions = c;
        if (windows->personList)
            windows->personList->setExamCaption(c.examButton);
    };
    main->loggedIn = [&context, shared, windows, main, clubWindow, exchange, examWindow](db::Connection& c) {
        if (shared->connection)
            return;
        shared->connection = &c;

        auto* form = new person::TMusteriGiris2(context, c, main);
        person::ui::installDetailGrids(context, c, *form);
        form->onNewClub = [clubWindow] { clubWindow->openForNewClub(); };
        form->onRegistryReport = [&context, &c, form](qint64 key, const QString& title, const QString& date) {
            reports::previewPersonRegistry(context, c, key, title, date,
                                           u' ' + form->logic().captionOf(QStringLiteral("Mesleği")),
                                           u' ' + form->logic().captionOf(QStringLiteral("Sağlık Bilgileri")), form);
        };
        windows->personRecord = form;
        windows->statusWindow = import::ui::installImport(context, c, *form);

        auto* list = new list::TMusteriGiris1(context, c, main);
        list::ListHooks hooks;
        hooks.openPerson = [form](qint64 key) {
            form->setPersonKey(key);
            form->setImportMode(false);
            form->exec();
            return form->saved();
        };
        hooks.registryReport = [&context, &c, list](const db::PersonSet& set, const QString& title,
                                                    const QString& date) {
            reports::previewRegistryDocument(
                context, c, set, title, date,
                context.edition.regionMode ? reports::RegistryLayout::Second : reports::RegistryLayout::First,
                QString(), QString(), list);
        };
        hooks.generalReport = [&context, &c, list](const db::PersonSet& set, const QString& title,
                                                   const QString& date) {
            reports::previewGeneralList(context, c, set, title, date, list);
        };
        hooks.exam = [examWindow](const db::PersonSet& candidates, const db::PersonSet& persons) {
            examWindow->openFor(candidates, persons);
        };
        list->setHooks(hooks);
        if (shared->captions)
            list->setExamCaption(shared->captions->examButton);
        list->setExamEnabled(exchange->examButtonEnabled());
        QObject::connect(exchange, &web::Exchange::examButtonChanged, list, &list::TMusteriGiris1::setExamEnabled);
        windows->personList = list;
        main->openPersonList = [list] { list->exec(); };

        auto* visas = new list::TVizeTakip(context, c, main);
        visas->preview = [&context, visas](const reports::Report& r) { reports::previewReport(context, r, visas); };
        visas->openPerson = [form](qint64 key) {
            form->setPersonKey(key);
            form->setImportMode(false);
            form->exec();
        };
        windows->visaWatch = visas;
        auto showLapses = [&context, &c, main] {
            try {
                main->setVisaLapses(list::VisaWatch(context.edition, context.clock.today()).count(c));
            } catch (const db::DbError&) {
                main->setVisaLapses(0);  // the window itself says what went wrong when opened
            }
        };
        main->openVisaWatch = [visas, showLapses] {
            visas->exec();
            showLapses();
        };
        // Counted once the main window has painted: the count reads every person.
        QTimer::singleShot(0, main, showLapses);

        auto* bin = new list::TSilinenler(context, c, main);
        windows->recycleBin = bin;
        main->setOpenRecycleBin([bin] { bin->exec(); });
        auto* sheet = new sheets::TExcelAktar(context, c, main);
        windows->spreadsheetImport = sheet;
        main->setOpenImport([sheet, showLapses] {
            sheet->exec();
            showLapses();  // persons came in or went
        });
        auto* dashboard = new dashboard::TGenelDurum(context, c, main);
        windows->dashboard = dashboard;
        main->setOpenDashboard([dashboard] { dashboard->exec(); });

        // A bin whose window is never opened is emptied of last year's
        // deletions all the same.
        try {
            list::RecycleBin(context, c).purge();
        } catch (const db::DbError&) {
            // the window says what went wrong when it is opened
        }
    };

    return w;
}

}  // namespace zep::app

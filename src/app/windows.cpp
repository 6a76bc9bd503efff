#include "app/windows.h"

#include "app/ui/tmain.h"
#include "core/context.h"
#include "core/ui/qtprompts.h"
#include "login/ui/tklupgiris2.h"
#include "login/ui/tsifre.h"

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

    // TForm5 "Uyarı": QtPrompts makes and shows it (prompts.confirm).

    // Windows of the other subsystems join here, each in its place:
    //   w.registrySecondLayout = TPrintMenu1S1
    //   w.personRecord         = TMusteriGiris2
    //   w.examScreen           = TBilgiAktar
    //   w.gradeDialog          = TBilgi_Giris      (prompts.setGradeDialog)
    //   w.registryTitleDialog  = TBaslik2          (prompts.setTitleDialog)
    //   w.generalList          = TPrintMenu41
    //   w.listTitleDialog      = TBaslik1          (prompts.setTitleDialog)
    //   w.backup               = TYedekleme        (w.main->openBackup)
    //   w.examResultList       = TGenelBelge
    //   w.statusWindow         = TImtRapor
    //   w.registryFirstLayout  = TPrintMenu1S
    //   w.personList           = TMusteriGiris1    (w.main->openPersonList)

    w.clubIdentity = new login::TKlupGiris2(context, w.main->logic().exchange(), w.main);
    w.main->setClubIdentity(w.clubIdentity);

    //   w.licenceDialog        = TBilgi_Giris_1    (prompts.setLicenceDialog)

    return w;
}

}  // namespace zep::app

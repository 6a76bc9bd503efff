#pragma once

#include <QPointer>
#include <QWidget>

namespace zep {
struct Context;
class QtPrompts;
namespace login {
class TSifre;
class TKlupGiris2;
}  // namespace login
}  // namespace zep

namespace zep::app {

class TMain;

// Every window of the program, created once at start-up in this order (the
// order of their creation steps, all before the login) and living to the end
// of the run. Windows of subsystems still being built stay null until they
// are added in createWindows().
struct Windows {
    TMain* main = nullptr;                       // TMain
    login::TSifre* login = nullptr;              // TSifre "Programa Giriş"
    QWidget* confirm = nullptr;                  // TForm5 "Uyarı" (QtPrompts shows it)
    QWidget* registrySecondLayout = nullptr;     // TPrintMenu1S1
    QWidget* personRecord = nullptr;             // TMusteriGiris2 "Bilgi Giriş"
    QWidget* examScreen = nullptr;               // TBilgiAktar
    QWidget* gradeDialog = nullptr;              // TBilgi_Giris "Giriş"
    QWidget* registryTitleDialog = nullptr;      // TBaslik2 "Rapor Başlığı Girişi"
    QWidget* generalList = nullptr;              // TPrintMenu41
    QWidget* listTitleDialog = nullptr;          // TBaslik1 "Rapor Başlığı Girişi"
    QWidget* backup = nullptr;                   // TYedekleme
    QWidget* examResultList = nullptr;           // TGenelBelge
    QWidget* statusWindow = nullptr;             // TImtRapor "Rapor"
    QWidget* registryFirstLayout = nullptr;      // TPrintMenu1S
    QWidget* personList = nullptr;               // TMusteriGiris1 "Sporcu Listesi"
    login::TKlupGiris2* clubIdentity = nullptr;  // TKlupGiris2 "Kulüp Bilgileri Girişi"
    QWidget* licenceDialog = nullptr;            // TBilgi_Giris_1 "Sporcu Lisans Bilgileri"
};

// Creates the windows in order and connects them with the main window's
// hooks. The main window's creation step runs here, first; it is given the
// running binary's path for the folder check.
Windows createWindows(Context& context, QtPrompts& prompts, const QString& runningBinary);

}  // namespace zep::app

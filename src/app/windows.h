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

namespace zep::backup {
class TYedekleme;
}
namespace zep::exam {
class TBilgiAktar;
}
namespace zep::list {
class TMusteriGiris1;
}
namespace zep::person {
class TMusteriGiris2;
}

namespace zep::app {

class TMain;

// Every window of the program, created once in this order and living to the
// end of the run. Windows that work on the shared connection (the person
// record form and the person list) are created right after the login, when
// that connection exists; their creation derives no data folder, so nothing
// depends on their being made earlier. The reports build their documents and
// previews when asked; the entry and title dialogs are shown through the
// prompts. Windows of subsystems still being built stay null.
struct Windows {
    TMain* main = nullptr;                           // TMain
    login::TSifre* login = nullptr;                  // TSifre "Programa Giriş"
    QWidget* confirm = nullptr;                      // TForm5 "Uyarı" (QtPrompts shows it)
    QWidget* registrySecondLayout = nullptr;         // TPrintMenu1S1
    person::TMusteriGiris2* personRecord = nullptr;  // TMusteriGiris2 "Bilgi Giriş"
    exam::TBilgiAktar* examScreen = nullptr;         // TBilgiAktar
    QWidget* gradeDialog = nullptr;                  // TBilgi_Giris "Giriş"
    QWidget* registryTitleDialog = nullptr;          // TBaslik2 "Rapor Başlığı Girişi"
    QWidget* generalList = nullptr;                  // TPrintMenu41
    QWidget* listTitleDialog = nullptr;              // TBaslik1 "Rapor Başlığı Girişi"
    backup::TYedekleme* backup = nullptr;            // TYedekleme
    QWidget* examResultList = nullptr;               // TGenelBelge
    QWidget* statusWindow = nullptr;                 // TImtRapor "Rapor"
    QWidget* registryFirstLayout = nullptr;          // TPrintMenu1S
    list::TMusteriGiris1* personList = nullptr;      // TMusteriGiris1 "Sporcu Listesi"
    login::TKlupGiris2* clubIdentity = nullptr;      // TKlupGiris2 "Kulüp Bilgileri Girişi"
    QWidget* licenceDialog = nullptr;                // TBilgi_Giris_1 "Sporcu Lisans Bilgileri"
    QWidget* visaWatch = nullptr;                    // TVizeTakip "Vize ve Lisans Takibi" (after the login)
    QWidget* recycleBin = nullptr;                   // TSilinenler "Silinen Kayıtlar" (after the login)
    QWidget* spreadsheetImport = nullptr;            // TExcelAktar "Excel'den Aktar" (after the login)
    QWidget* dashboard = nullptr;                    // TGenelDurum "Genel Durum" (after the login)
};

// Creates the windows in order and connects them with the main window's
// hooks. The main window's creation step runs here, first; it is given the
// running binary's path for the folder check.
Windows createWindows(Context& context, QtPrompts& prompts, const QString& runningBinary);

}  // namespace zep::app

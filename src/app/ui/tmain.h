#pragma once

#include "app/mainlogic.h"
#include "login/ui/tklupgiris2.h"
#include "login/ui/tsifre.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QWindow;

namespace zep {
struct Context;
namespace db {
class Connection;
}
namespace login {
class TSifre;
class TKlupGiris2;
class ClickLabel;
}  // namespace login
namespace web {
class PageBrowser;
}
class BusyAnimation;
}  // namespace zep

namespace zep::app {

// The main window: a launcher with the menu panel on the left, the exit
// button on the tool bar, the date, the federation's name, the version, a
// status line for hints, the club name notice and the results view. It is
// created first and closed last; closing it ends the program.
class TMain : public QMainWindow, public web::Surface {
    Q_OBJECT
public:
    explicit TMain(Context& context, QWidget* parent = nullptr);
    ~TMain() override;

    MainLogic& logic() { return logic_; }

    void setLogin(login::TSifre* w) { login_ = w; }
    void setClubIdentity(login::TKlupGiris2* w);

    // The menu panel's two entries; the program sets them once the person list
    // and the backup window exist. Each shows its window modally.
    std::function<void()> openPersonList;
    std::function<void()> openBackup;
    // The visa watch (licences and visas that ran out), set after the login.
    std::function<void()> openVisaWatch;
    // How many persons need a visa, shown under the menu entries once the
    // registry is open (none: the line is hidden).
    void setVisaLapses(qint64 count);
    // The menu panel's visa entry and the count under it (made with the panel).
    QPushButton* visaEntry() const { return visaEntry_; }
    QPushButton* visaNotice() const { return visaNotice_; }
    // The recycle bin of deleted persons, set after the login; its entry
    // shows once it is set (made with the panel).
    void setOpenRecycleBin(std::function<void()> open);
    QPushButton* binEntry() const { return binEntry_; }
    // "Excel'den Aktar" (persons from a spreadsheet) and "Genel Durum" (the
    // dashboard), set after the login; each entry shows once it is set.
    void setOpenImport(std::function<void()> open);
    void setOpenDashboard(std::function<void()> open);
    QPushButton* importEntry() const { return importEntry_; }
    QPushButton* dashboardEntry() const { return dashboardEntry_; }
    // Runs once after a successful login, before the main window shows: the
    // windows that work on the shared connection get it here.
    std::function<void(db::Connection&)> loggedIn;

    // Creation step: folder check and first page requests (the logic), then
    // the results view put behind the menu panel, the club identity label
    // placed and the animation file loaded.
    void creationStep(const QString& runningBinary);

    // The show step with the modal login, then the window shown and brought
    // to the foreground, whose first foreground step follows. Called once the
    // event loop runs. When the login ends the program the window never shows.
    void start();

    // How ending the program leaves the event loop; tests replace it.
    std::function<void()> quitProgram = [] { QCoreApplication::quit(); };

    // Ends the program: shrunk to 1 by 1 pixel so that it never shows, closed.
    void endProgram() override;
    bool ended() const { return ended_; }

    // Driven by the results and club list exchanges.
    void showNotice(bool shown, const QString& text);
    void bringResultsForward() override;
    bool resultsInFront() const;

    // What the federation exchanges change while they download: the login
    // window's "Giriş" button and the copy animation.
    ButtonLook enterButton() const override;
    void setEnterButton(const ButtonLook& look) override;
    void setAnimation(bool running) override;
    // The place of the results view in the window (behind the menu panel until
    // brought forward) and the page browser in it, made when the first page
    // arrives or the view comes forward.
    QWidget* resultsView() const { return results_; }
    web::PageBrowser* resultsPage();
    BusyAnimation* animation() const { return animation_; }

    // The club identity label's double-click and the notice's link.
    void openClubIdentityToEdit();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildWindow();
    void decorate();
    void layoutArea();
    void foregroundStep();
    void showClubInfo();
    void showVisaLapses();

    Context& ctx_;
    MainLogic logic_;
    QPointer<login::TSifre> login_;
    QPointer<login::TKlupGiris2> clubIdentity_;

    QWidget* area_ = nullptr;
    QFrame* menuPanel_ = nullptr;
    QPushButton* personEntry_ = nullptr;
    QPushButton* backupEntry_ = nullptr;
    QPushButton* visaEntry_ = nullptr;
    QPushButton* visaNotice_ = nullptr;
    QPushButton* binEntry_ = nullptr;
    std::function<void()> openRecycleBin_;
    QPushButton* importEntry_ = nullptr;
    QPushButton* dashboardEntry_ = nullptr;
    std::function<void()> openImport_;
    std::function<void()> openDashboard_;
    std::optional<qint64> visaLapses_;
    QWidget* results_ = nullptr;
    web::PageBrowser* resultsPage_ = nullptr;
    login::ClickLabel* clubLabel_ = nullptr;
    QLabel* dateBox_ = nullptr;
    QLabel* federation_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* clubInfo_ = nullptr;
    QLabel* user_ = nullptr;
    QFrame* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* noticeLink_ = nullptr;
    BusyAnimation* animation_ = nullptr;
    QAction* exit_ = nullptr;

    struct EnterLimits {
        int minimum;
        int maximum;
        int width;
    };
    mutable std::optional<EnterLimits> enterLimits_;
    bool ended_ = false;
    bool foregroundPending_ = false;
    bool hintsRouted_ = false;
    bool resultsInFront_ = false;
    bool sized_ = false;
    QPointer<QWindow> focusNow_;
    QPointer<QWindow> focusBefore_;
};

}  // namespace zep::app

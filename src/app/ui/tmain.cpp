/*
 * Builds the launcher window in two stages and takes the program from the modal login to the shown
 * window. buildWindow() makes what must exist before the login, and decorate() adds the tool bar,
 * menu entries and labels later, so pointers to those stay null until it has run. creationStep()
 * comes before start(), which runs the login, hands the connection on, fills the window and shows
 * it, or calls endProgram(). The logic object reaches the window through its Surface methods, to
 * move the results view, change the login button and run the animation. After the login, focus
 * changes between the program's windows decide when foregroundStep() runs.
 */
#include "app/ui/tmain.h"

#include "app/ui/splash.h"
#include "core/context.h"
#include "core/startuptrace.h"
#include "core/ui/busyanimation.h"
#include "core/ui/firstshow.h"
#include "core/ui/screenfit.h"
#include "login/ui/tklupgiris2.h"
#include "login/ui/tsifre.h"
#include "login/ui/widgets.h"
#include "web/ui/pagebrowser.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace zep::app {

namespace {

// Shared by the backdrop and layoutArea(): whatever belongs beside the menu panel is measured from
// this x, so both must use the same value.
constexpr int kPanelWidth = 340;

// The window's backdrop: a quiet gradient with the emblem as a watermark.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xf4, 0xf7, 0xfb));
        g.setColorAt(1, QColor(0xd9, 0xe3, 0xf0));
        p.fillRect(rect(), g);
        // Two fifths of the smaller side of the space beside the panel. For an area of 1024 by 600
        // that is min(684, 600) * 2 / 5 = 240, drawn at x = 340 + (684 - 240) / 2 = 562 and y =
        // 180 + 30 = 210.
        const int size = qMin(width() - kPanelWidth, height()) * 2 / 5;
        // An area narrower than the panel gives a negative size, which must not reach the emblem's
        // drawing; at 40 pixels or less the watermark is left out too.
        if (size > 40) {
            p.setOpacity(0.16);
            const QPixmap emblem = zep::login::federationEmblem(size);
            p.drawPixmap(kPanelWidth + (width() - kPanelWidth - size) / 2, (height() - size) / 2 + 30, emblem);
        }
    }
};

// The buttons carry a transparent 2 pixel border at rest, so the gold focus border takes its place
// without shifting icon or caption.
const char* kPanelStyle =
    "QFrame#menuPanel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #123a73, stop:1 #0a2348);"
    " border-right: 2px solid #f2c94c; }"
    "QPushButton { color: white; background: transparent; border: 2px solid transparent; border-radius: 3px;"
    " text-align: left; font-size: 14px; font-weight: bold; padding: 8px 0px; }"
    "QPushButton:hover { background: rgba(255, 255, 255, 40); }"
    "QPushButton:pressed { background: rgba(242, 201, 76, 90); }"
    // The focus on the navy panel: a gold band, 7:1 against the panel.
    "QPushButton:focus { border: 2px solid #f2c94c; }"
    "QLabel#menuHeading { color: #f2c94c; font-size: 13px; font-weight: bold; padding: 4px; }";

}  // namespace

// The context is kept by reference and must outlive the window. The logic gets its surface only
// after buildWindow(), because calls through it use the results view and the animation made there.
TMain::TMain(Context& context, QWidget* parent) : QMainWindow(parent), ctx_(context), logic_(context)
{
    setObjectName(QStringLiteral("TMain"));
    setWindowTitle(QStringLiteral("VUD"));
    setContextMenuPolicy(Qt::NoContextMenu);
    buildWindow();
    logic_.setSurface(this);
    connect(&logic_.exchange(), &web::Exchange::noticeChanged, this, &TMain::showNotice);
    // Keeps a history of two windows for event(): after the focus goes from A to this window,
    // focusBefore_ is A and focusNow_ is this one. A repeated signal for the same window is
    // dropped, or it would push A out of the history. When no window of the program has the focus,
    // w is null and is recorded like any other value. Both are QPointers, so a deleted window
    // reads as null.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
        if (w == focusNow_)
            return;
        focusBefore_ = focusNow_;
        focusNow_ = w;
    });
    resize(1024, 680);
}

TMain::~TMain()
{
    // logic_ is a member and outlives this body, so it must lose its pointer to the window before
    // the window is taken apart. The application's filter goes for the same reason, if
    // foregroundStep() ever installed it.
    logic_.setSurface(nullptr);
    if (hintsRouted_)
        qApp->removeEventFilter(this);
}

// Makes the widgets that can be needed before the window shows: the results view, the notice and
// the animation are reached by the logic's signals and Surface calls. They are siblings in area_,
// where a later child lies above an earlier one, so the order of creation is also the stacking
// order until stackUnder() or raise() changes it.
void TMain::buildWindow()
{
    area_ = new Backdrop(this);
    area_->setObjectName(QStringLiteral("area"));
    setCentralWidget(area_);

    menuPanel_ = new QFrame(area_);
    menuPanel_->setObjectName(QStringLiteral("menuPanel"));
    menuPanel_->setAutoFillBackground(true);
    // The browser itself waits for the first page: a text browser costs more to
    // make than everything else of the window before the login.
    results_ = new QWidget(area_);
    results_->setObjectName(QStringLiteral("resultsView"));
    auto* resultsLayout = new QVBoxLayout(results_);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    // The first complete page makes the browser. For later pages resultsPage() returns at once,
    // and the browser's own connection loads them.
    connect(&logic_.resultsView(), &web::PageView::pageComplete, results_, [this] { resultsPage(); });

    clubLabel_ = new login::ClickLabel(QStringLiteral("     "), area_);
    clubLabel_->setObjectName(QStringLiteral("clubIdentityLabel"));
    connect(clubLabel_, &login::ClickLabel::doubleClicked, this, &TMain::openClubIdentityToEdit);

    notice_ = new QFrame(area_);
    notice_->setObjectName(QStringLiteral("clubNameNotice"));
    // The selector names the frame because QLabel is a QFrame too: a plain QFrame rule would also
    // draw the red border round the text inside.
    notice_->setStyleSheet(
        QStringLiteral("QFrame#clubNameNotice { background: #fff4f4; border: 2px solid #c0392b;"
                       " border-radius: 6px; }"));
    noticeText_ = new QLabel(notice_);
    noticeText_->setObjectName(QStringLiteral("noticeText"));
    noticeText_->setWordWrap(true);
    noticeText_->setStyleSheet(QStringLiteral("color: #a30f14; font-weight: bold; font-size: 13px;"));
    noticeLink_ = new QPushButton(QStringLiteral("Kulüp adını değişitmek için Tıklayınız"), notice_);
    noticeLink_->setObjectName(QStringLiteral("noticeLink"));
    noticeLink_->setFlat(true);
    noticeLink_->setCursor(Qt::PointingHandCursor);
    noticeLink_->setStyleSheet(
        QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none;"
                       " text-align: left; font-weight: bold; }"));
    connect(noticeLink_, &QPushButton::clicked, this, &TMain::openClubIdentityToEdit);
    auto* noticeLayout = new QVBoxLayout(notice_);
    noticeLayout->addWidget(noticeText_);
    noticeLayout->addWidget(noticeLink_, 0, Qt::AlignLeft);
    notice_->hide();

    animation_ = new BusyAnimation(area_);
    animation_->hide();

    // The tool bar, the menu entries, the labels and the status line are seen
    // only after the login: they are made when the window first shows.
    fillOnFirstShow(this, [this] { decorate(); });

    // Before the creation step the results view already sits behind the panel.
    results_->stackUnder(menuPanel_);
}

// Runs from the hook set in buildWindow(), at the first show or earlier through fillNow().
// Functions and counts set before then were only stored, so this method reads them while it makes
// the entries; values set later go through the setters, which find the buttons present.
void TMain::decorate()
{
    auto* bar = addToolBar(QStringLiteral("Araçlar"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(22, 22));
    bar->toggleViewAction()->setVisible(false);
    exit_ = bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Çıkış"));
    exit_->setObjectName(QStringLiteral("exit"));
    exit_->setStatusTip(QStringLiteral("Programdan Çıkış"));
    exit_->setToolTip(QStringLiteral("Programdan Çıkış"));
    connect(exit_, &QAction::triggered, this, &QWidget::close);
    // Reached by Tab like every other control of the window.
    if (QWidget* exitButton = bar->widgetForAction(exit_)) {
        exitButton->setFocusPolicy(Qt::TabFocus);
        exitButton->setObjectName(QStringLiteral("exitButton"));
    }

    menuPanel_->setStyleSheet(QString::fromLatin1(kPanelStyle));
    auto* heading = new QLabel(QStringLiteral("  İŞLEMLER"), menuPanel_);
    heading->setObjectName(QStringLiteral("menuHeading"));
    personEntry_ = new QPushButton(QStringLiteral("  Sporcu Kaydı ve Sicil İşlemleri               "), menuPanel_);
    personEntry_->setObjectName(QStringLiteral("personEntry"));
    personEntry_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    personEntry_->setStatusTip(QStringLiteral("Sporcu, antrenör ve hakem kayıtları"));
    personEntry_->setCursor(Qt::PointingHandCursor);
    backupEntry_ = new QPushButton(QStringLiteral("  Bilgilerin Yedeklenmesi"), menuPanel_);
    backupEntry_->setObjectName(QStringLiteral("backupEntry"));
    backupEntry_->setIcon(style()->standardIcon(QStyle::SP_DriveFDIcon));
    backupEntry_->setStatusTip(QStringLiteral("Veritabanının yedeğini alır"));
    backupEntry_->setCursor(Qt::PointingHandCursor);
    visaEntry_ = new QPushButton(QStringLiteral("  Vize ve Lisans Takibi"), menuPanel_);
    visaEntry_->setObjectName(QStringLiteral("visaEntry"));
    visaEntry_->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    visaEntry_->setStatusTip(
        QStringLiteral("Lisans vizesi bu sezon için alınmamış, antrenörlük veya hakemlik vizesi "
                       "geride kalmış kişiler"));
    visaEntry_->setCursor(Qt::PointingHandCursor);
    // Unlike the entries below, this one waits for a count and not for its function:
    // showVisaLapses() reveals it, even for a count of zero.
    visaEntry_->setVisible(false);
    visaNotice_ = new QPushButton(menuPanel_);
    visaNotice_->setObjectName(QStringLiteral("visaNotice"));
    visaNotice_->setStyleSheet(QStringLiteral("QPushButton { color: #f2c94c; font-weight: bold; }"));
    visaNotice_->setCursor(Qt::PointingHandCursor);
    visaNotice_->setVisible(false);
    binEntry_ = new QPushButton(QStringLiteral("  Silinen Kayıtlar"), menuPanel_);
    binEntry_->setObjectName(QStringLiteral("binEntry"));
    binEntry_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    binEntry_->setStatusTip(QStringLiteral("Son bir yılda silinen kişiler; silinen bir kişi geri alınabilir"));
    binEntry_->setCursor(Qt::PointingHandCursor);
    // True when a function was already set; otherwise setOpenRecycleBin() shows the entry later.
    // The import and dashboard entries work the same way.
    binEntry_->setVisible(bool(openRecycleBin_));
    importEntry_ = new QPushButton(QStringLiteral("  Excel'den Aktar"), menuPanel_);
    importEntry_->setObjectName(QStringLiteral("importEntry"));
    importEntry_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    importEntry_->setStatusTip(QStringLiteral("Kişileri bir Excel ya da CSV dosyasından aktarır"));
    importEntry_->setCursor(Qt::PointingHandCursor);
    importEntry_->setVisible(bool(openImport_));
    dashboardEntry_ = new QPushButton(QStringLiteral("  Genel Durum"), menuPanel_);
    dashboardEntry_->setObjectName(QStringLiteral("dashboardEntry"));
    dashboardEntry_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    dashboardEntry_->setStatusTip(QStringLiteral("Kişi sayıları, kuşaklar, yaş grupları, eksik lisans ve vizeler"));
    dashboardEntry_->setCursor(Qt::PointingHandCursor);
    dashboardEntry_->setVisible(bool(openDashboard_));
    auto* panelLayout = new QVBoxLayout(menuPanel_);
    panelLayout->setContentsMargins(10, 18, 10, 10);
    panelLayout->setSpacing(6);
    panelLayout->addWidget(heading);
    panelLayout->addWidget(personEntry_);
    panelLayout->addWidget(backupEntry_);
    panelLayout->addWidget(visaEntry_);
    panelLayout->addWidget(binEntry_);
    panelLayout->addWidget(importEntry_);
    panelLayout->addWidget(dashboardEntry_);
    // Under the entries, so that its coming moves none of them.
    panelLayout->addWidget(visaNotice_);
    panelLayout->addStretch();
    // The panel's buttons show their focus in the panel's own colours.
    for (QPushButton* b : menuPanel_->findChildren<QPushButton*>())
        b->setProperty("zepOwnFocus", true);
    // The function is looked up at each click, not when connecting, so it may be set or replaced
    // after the panel is made. While it is empty a click does nothing.
    connect(personEntry_, &QPushButton::clicked, this, [this] {
        if (openPersonList)
            openPersonList();
    });
    connect(backupEntry_, &QPushButton::clicked, this, [this] {
        if (openBackup)
            openBackup();
    });
    auto visaWatch = [this] {
        if (openVisaWatch)
            openVisaWatch();
    };
    connect(visaEntry_, &QPushButton::clicked, this, visaWatch);
    connect(visaNotice_, &QPushButton::clicked, this, visaWatch);
    showVisaLapses();
    connect(binEntry_, &QPushButton::clicked, this, [this] {
        if (openRecycleBin_)
            openRecycleBin_();
    });
    connect(importEntry_, &QPushButton::clicked, this, [this] {
        if (openImport_)
            openImport_();
    });
    connect(dashboardEntry_, &QPushButton::clicked, this, [this] {
        if (openDashboard_)
            openDashboard_();
    });

    // Alt accelerators, their letters underlined in the captions (which read
    // as they are); the tooltip tells the key.
    const auto accelerator = [](QAbstractButton* b, const QString& marked, const QString& tip) {
        // setText() derives the shortcut from the letter after the ampersand, so it must come
        // before shortcut() is read. "&Sporcu" gives Alt+S, and the tooltip then ends in
        // "(Alt+S)".
        b->setText(marked);
        b->setToolTip(tip + QStringLiteral(" (") + b->shortcut().toString(QKeySequence::NativeText) + u')');
    };
    accelerator(personEntry_, QStringLiteral("  &Sporcu Kaydı ve Sicil İşlemleri               "),
                QStringLiteral("Sporcu Kaydı ve Sicil İşlemleri"));
    accelerator(backupEntry_, QStringLiteral("  &Bilgilerin Yedeklenmesi"), QStringLiteral("Bilgilerin Yedeklenmesi"));
    accelerator(visaEntry_, QStringLiteral("  &Vize ve Lisans Takibi"), QStringLiteral("Vize ve Lisans Takibi"));
    accelerator(binEntry_, QStringLiteral("  Silinen &Kayıtlar"), QStringLiteral("Silinen Kayıtlar"));
    accelerator(importEntry_, QStringLiteral("  &Excel'den Aktar"), QStringLiteral("Excel'den Aktar"));
    accelerator(dashboardEntry_, QStringLiteral("  &Genel Durum"), QStringLiteral("Genel Durum"));
    // An action on the tool bar gets no shortcut from its caption here, so it is set by hand. The
    // letter must differ from those of the entries (S, B, V, K, E, G): a key shared by two
    // controls becomes ambiguous and triggers neither.
    exit_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    exit_->setToolTip(QStringLiteral("Programdan Çıkış (") + exit_->shortcut().toString(QKeySequence::NativeText) +
                      u')');

    dateBox_ = new QLabel(area_);
    dateBox_->setObjectName(QStringLiteral("dateBox"));
    dateBox_->setFrameShape(QFrame::StyledPanel);
    dateBox_->setAlignment(Qt::AlignCenter);
    dateBox_->setStyleSheet(
        QStringLiteral("QLabel { background: white; border: 1px solid #9fb3cc; border-radius: 4px;"
                       " padding: 4px 10px; font-size: 14px; font-weight: bold; color: #123a73; }"));

    federation_ = new QLabel(QStringLiteral("Zorvan Federasyonu"), area_);
    federation_->setObjectName(QStringLiteral("federationLabel"));
    federation_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    federation_->setStyleSheet(QStringLiteral("font-size: 30px; font-weight: bold; color: #a30f14;"));
    title_ = new QLabel(kProgramTitle, area_);
    title_->setObjectName(QStringLiteral("titleLabel"));
    title_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    title_->setStyleSheet(QStringLiteral("font-size: 18px; color: #123a73;"));

    clubInfo_ = new QLabel(area_);
    clubInfo_->setObjectName(QStringLiteral("clubInfo"));
    clubInfo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    clubInfo_->setStyleSheet(QStringLiteral("font-size: 13px; color: #40566f;"));

    // Behind the notice and the animation, as they were made before.
    for (QWidget* label : {static_cast<QWidget*>(dateBox_), static_cast<QWidget*>(federation_),
                           static_cast<QWidget*>(title_), static_cast<QWidget*>(clubInfo_)})
        label->stackUnder(notice_);

    version_ = new QLabel(QStringLiteral("V.2.0"), this);
    version_->setObjectName(QStringLiteral("versionLabel"));
    version_->setStyleSheet(QStringLiteral("color: #123a73; font-weight: bold; padding: 0 8px;"));
    statusBar()->setObjectName(QStringLiteral("statusLine"));
    user_ = new QLabel(this);
    user_->setObjectName(QStringLiteral("userLabel"));
    user_->setStyleSheet(QStringLiteral("color: #40566f; padding: 0 8px;"));
    // Permanent widgets stay visible while a hint is shown; ordinary status bar widgets would be
    // hidden by each message.
    statusBar()->addPermanentWidget(user_);
    statusBar()->addPermanentWidget(version_);
    statusBar()->setSizeGripEnabled(false);
}

// Null is accepted and leaves the window without a club identity window; the users of
// clubIdentity_ check for that. The callback holds a bare this, so it must not be called once the
// main window is gone.
void TMain::setClubIdentity(login::TKlupGiris2* w)
{
    clubIdentity_ = w;
    if (w)
        w->cancelProgram = [this] { endProgram(); };
}

// Places the children of area_ by hand, as no layout manages them. With a height of 601 the
// results view starts at 240 and is 601 - 240 = 361 high; subtracting the same rounded value,
// rather than taking three fifths, makes it end exactly at the bottom edge.
void TMain::layoutArea()
{
    const int w = area_->width();
    const int h = area_->height();
    menuPanel_->setGeometry(0, 0, kPanelWidth, h);
    // The lower part of the panel: what the results view covers when it comes forward.
    results_->setGeometry(0, h * 2 / 5, kPanelWidth, h - h * 2 / 5);
    clubLabel_->setGeometry(kPanelWidth + 4, 4, 48, 22);
    animation_->setGeometry(kPanelWidth + (w - kPanelWidth - 260) / 2, 8, 260, 48);
    // At most 560 wide, with 20 pixels free on each side in a narrow window. For a width of 1024,
    // min(560, 644) = 560 and x = 340 + (684 - 560) / 2 = 402.
    const int noticeWidth = qMin(560, w - kPanelWidth - 40);
    notice_->setGeometry(kPanelWidth + (w - kPanelWidth - noticeWidth) / 2, h - 130, noticeWidth, 110);
    // Until decorate() has run the labels below are null. Resizes can come before that, so start()
    // calls this method again after filling the window.
    if (fillPending(this))
        return;
    const int right = w - 24;
    // The box is fitted to its text first, since its left edge is worked out from its width to
    // keep the right edge 24 pixels from the border.
    dateBox_->adjustSize();
    dateBox_->move(right - dateBox_->width(), 16);
    federation_->setGeometry(kPanelWidth + 20, 60, right - kPanelWidth - 20, 44);
    title_->setGeometry(kPanelWidth + 20, 104, right - kPanelWidth - 20, 28);
    clubInfo_->setGeometry(kPanelWidth + 20, 134, right - kPanelWidth - 20, 24);
}

void TMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    layoutArea();
}

void TMain::creationStep(const QString& runningBinary)
{
    // On false the window is left as it stands: nothing is restacked and no animation is loaded.
    if (!logic_.creationStep(runningBinary))
        return;
    // Puts the view back behind the panel in case the logic's step brought it forward. The flag
    // has to change with the stacking, since resultsInFront() reports only the flag.
    results_->stackUnder(menuPanel_);
    resultsInFront_ = false;
    clubLabel_->move(menuPanel_->width() + 4, clubLabel_->y());
    loadAnimationFile(*animation_, ctx_.host(fixed::kAnimationFile));
}

// Must run inside the event loop and after setLogin(). Each path that does not reach a logged-in
// user with an open connection ends in endProgram() before show(), so the main window does not
// appear.
void TMain::start()
{
    startupMark("event loop");
    if (!login_) {
        endProgram();
        return;
    }
    web::Exchange& ex = logic_.exchange();
    if (ex.wrongFolder) {
        // The login window still runs, to show this state, but its result is ignored: the program
        // ends whatever the user does there.
        login_->setWrongFolder();
        login_->run();
        endProgram();
        return;
    }
    logic_.beforeLogin();
    startupMark("show step");
    // Queued: the open step ends before a held page's box opens over the window.
    connect(login_.data(), &login::TSifre::openStepDone, &logic_, &MainLogic::loginWindowReady,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // run() returns only when the login is over. The connection is tested as well as the state
    // because the lines below dereference it.
    if (login_->run() != login::LoginState::LoggedIn || !login_->logic().connection()) {
        endProgram();
        return;
    }
    startupMark("logged in");
    // Copied to the exchange because foregroundStep() reads it there, after the window has shown.
    ex.newClub = login_->logic().newClub();
    if (clubIdentity_)
        clubIdentity_->attach(*login_->logic().connection());
    if (loggedIn)
        loggedIn(*login_->logic().connection());
    // The window has not been shown yet, so dateBox_ and user_ may still be null; this runs the
    // waiting decorate() now.
    fillNow(this);
    dateBox_->setText(logic_.afterLogin());
    user_->setText(QStringLiteral("Kullanıcı : ") + ctx_.session.userName);
    showClubInfo();
    // Needed once more: earlier passes stopped before the labels, and the date box has to be
    // fitted to the text it has just been given.
    layoutArea();

    // Set before show(), since the activation that uses it up can follow at once. It makes the
    // first foreground step run whatever window had the focus before.
    foregroundPending_ = true;
    show();
    raise();
    activateWindow();
}

bool TMain::event(QEvent* e)
{
    if (e->type() == QEvent::Show && !sized_ && !ended_) {
        // As large as it is made, as far as the screen allows at its scale,
        // and centred on it.
        sized_ = true;
        // Done at the first show only, so a size or place the user chose survives later shows. An
        // ended window is skipped, or it would grow back from its 1 by 1 pixel.
        fitToScreen(this, QSize(1024, 680));
    }
    // Only when nothing in the window has the focus, so coming back from another window does not
    // move it. personEntry_ is null until decorate() has run.
    if (e->type() == QEvent::WindowActivate && !ended_ && personEntry_ && !focusWidget())
        // The first entry has the focus (and shows it) when the window opens.
        personEntry_->setFocus(Qt::ActiveWindowFocusReason);
    if (e->type() == QEvent::WindowActivate && !ended_) {
        // The foreground step runs when the focus comes to this window from a
        // window of the program that was not modal (and the first time after
        // the login); a modal window or message box closing over it does not run it.
        const QWindow* before = focusBefore_;
        // Popups, tooltips and splash screens have other window types, so a closing menu does not
        // count as a return from a window. A null history, such as after a window that was
        // deleted, does not count either.
        const bool fromNonModal = before && before != windowHandle() && before->modality() == Qt::NonModal &&
                                  (before->type() == Qt::Window || before->type() == Qt::Dialog);
        if (foregroundPending_ || fromNonModal) {
            foregroundPending_ = false;
            // Put off to the next turn of the event loop, so that the club identity window is not
            // opened while the activation event is still being handled. With this as the receiver,
            // the call is dropped if the window is destroyed first.
            QTimer::singleShot(0, this, &TMain::foregroundStep);
        }
    }
    return QMainWindow::event(e);
}

// Can run many times, once for each return from a non-modal window. The filter is installed on the
// first run only, while the new club's window is opened on each run for as long as newClub stays
// true, as the flag is not cleared here.
void TMain::foregroundStep()
{
    if (logic_.exchange().wrongFolder || ended_)
        return;
    if (!hintsRouted_) {
        qApp->installEventFilter(this);
        hintsRouted_ = true;
    }
    if (logic_.exchange().newClub && clubIdentity_) {
        clubIdentity_->openForNewClub();
        showClubInfo();
    }
}

void TMain::showClubInfo()
{
    // The label belongs to the late part of the window, and openClubIdentityToEdit() can lead here
    // before the first show.
    fillNow(this);
    clubInfo_->setText(logic_.identityLine());
}

// Installed on the application, so status tips from its other windows appear on this status line
// too. When the mouse leaves a widget, Qt sends an empty tip, which clears the message. The event
// is passed on, not consumed.
bool TMain::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::StatusTip && hintsRouted_)
        statusBar()->showMessage(static_cast<QStatusTipEvent*>(e)->tip());
    return QMainWindow::eventFilter(watched, e);
}

void TMain::endProgram()
{
    // Set first, because the resize and the close send events, and event() and foregroundStep()
    // must already see that the program has ended.
    ended_ = true;
    resize(1, 1);
    close();
    if (quitProgram)
        quitProgram();
}

void TMain::showNotice(bool shown, const QString& text)
{
    noticeText_->setText(text);
    notice_->setVisible(shown);
    if (shown)
        notice_->raise();
}

// Makes the browser on first use and returns the same one afterwards. When bringResultsForward()
// is what makes it and no page has loaded yet, it starts empty and fills with the next page.
web::PageBrowser* TMain::resultsPage()
{
    if (!resultsPage_) {
        web::PageView& view = logic_.resultsView();
        resultsPage_ = new web::PageBrowser(view, results_);
        resultsPage_->setObjectName(QStringLiteral("resultsPage"));
        results_->layout()->addWidget(resultsPage_);
        // Made while the page's own signal runs: the browser's connection to it
        // takes the next page, this one is given here.
        if (view.loaded())
            resultsPage_->setHtml(view.html());
    }
    return resultsPage_;
}

// The view then covers the lower three fifths of the menu panel. In this class only creationStep()
// puts it back.
void TMain::bringResultsForward()
{
    resultsPage();
    results_->raise();
    resultsInFront_ = true;
}

// Pairs with setEnterButton(): reading the look also stores the width limits that a later call
// gives back. Read it before changing the button, since a reading taken while the width is fixed
// would store the fixed limits instead.
web::Surface::ButtonLook TMain::enterButton() const
{
    if (!login_)
        return {};
    const QPushButton* b = login_->enterButton();
    // Its limits are kept too: giving the width back gives the layout back its say.
    enterLimits_ = {b->minimumWidth(), b->maximumWidth(), b->width()};
    return {b->width(), b->text()};
}

void TMain::setEnterButton(const ButtonLook& look)
{
    // A look without a usable width is ignored as a whole, caption included.
    if (!login_ || look.width <= 0)
        return;
    QPushButton* b = login_->enterButton();
    // Going back to the stored width restores the limits instead of fixing them. A button with
    // limits 80 to 400 and width 120, set to 200, is pinned there; set to 120 again, it gets 80 to
    // 400 back and can follow its layout. setFixedWidth(120) would leave it pinned.
    if (enterLimits_ && look.width == enterLimits_->width) {
        b->setMinimumWidth(enterLimits_->minimum);
        b->setMaximumWidth(enterLimits_->maximum);
        b->resize(look.width, b->height());
    } else {
        b->setFixedWidth(look.width);
    }
    b->setText(look.caption);
}

void TMain::setAnimation(bool running)
{
    if (running) {
        animation_->show();
        animation_->raise();
        animation_->start();
    } else {
        animation_->stop();
        animation_->hide();
    }
}

bool TMain::resultsInFront() const
{
    return resultsInFront_;
}

void TMain::setVisaLapses(qint64 count)
{
    visaLapses_ = count;
    showVisaLapses();
}

// The menu panel is made when the window first shows; a count that came
// before waits for it.
void TMain::showVisaLapses()
{
    // The count is optional so that "not known yet" differs from zero: without a count nothing
    // changes, while zero shows the entry and keeps the notice line hidden. A count of 3 shows
    // both, the line reading "3 kişinin vizesi eksik".
    if (!visaEntry_ || !visaLapses_)
        return;
    visaEntry_->setVisible(true);
    visaNotice_->setText(QStringLiteral("  %1 kişinin vizesi eksik").arg(*visaLapses_));
    visaNotice_->setVisible(*visaLapses_ > 0);
}

// Before the panel exists the function is only stored, and decorate() sets the visibility from it.
// An empty function hides the entry again.
void TMain::setOpenRecycleBin(std::function<void()> open)
{
    openRecycleBin_ = std::move(open);
    if (binEntry_)
        binEntry_->setVisible(bool(openRecycleBin_));
}

void TMain::setOpenImport(std::function<void()> open)
{
    openImport_ = std::move(open);
    if (importEntry_)
        importEntry_->setVisible(bool(openImport_));
}

void TMain::setOpenDashboard(std::function<void()> open)
{
    openDashboard_ = std::move(open);
    if (dashboardEntry_)
        dashboardEntry_->setVisible(bool(openDashboard_));
}

void TMain::openClubIdentityToEdit()
{
    // The double-click and the notice's link can come before the club window is set or has its
    // logic; they then do nothing. The identity line is read again afterwards, since the edit may
    // have changed it.
    if (clubIdentity_ && clubIdentity_->logic()) {
        clubIdentity_->openToEdit();
        showClubInfo();
    }
}

}  // namespace zep::app

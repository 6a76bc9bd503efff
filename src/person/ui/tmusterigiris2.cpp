/*
 * Builds the person record form and keeps its controls in step with the state held by PersonForm.
 * User input goes from a control through the handlers set in wire() to logic_, and refresh()
 * copies the state back into the controls; the nested View carries the logic's own requests to the
 * window. Both directions share refreshing_, which keeps signals raised by a refresh from being
 * taken for user input. The constructor runs build() and wire() once, while each show event
 * activates the logic, fills the pick lists, applies the mode, refreshes and loads the photo, in
 * that order.
 */
#include "person/ui/tmusterigiris2.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/ui/screenfit.h"
#include "core/ui/taborder.h"
#include "data/db.h"
#include "person/ui/achievementstab.h"
#include "person/ui/careertab.h"
#include "person/ui/headerleft.h"
#include "person/ui/headerright.h"
#include "person/ui/keyfilters.h"
#include "person/ui/licencetab.h"
#include "person/ui/personaltab.h"
#include "person/ui/photobox.h"
#include "person/ui/tgecmis.h"
#include "person/ui/visagroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zep::person {

namespace {

// Object names of the detail grids' containers, looked up through gridPlace() when the focus
// moves. A grid missing from this list would not set gridFocus, and the navigation filter would
// treat its keys like those of any field.
const char* const kGrids[] = {"gridBelts",        "gridCoach",    "gridReferee", "gridSeminars",
                              "gridAchievements", "gridGymCoach", "gridLicences"};

// The captions of the fields the save requires in region mode under 028 and 049.
const char* const kRequired[] = {"Adi", "Soyadi", "E26", "E75", "E25", "E15", "Adres", "E62", "E23", "E22", "E17", "M3",
                                 "E39", "E18",    "E27", "E28", "E29", "E31", "E30",   "E32", "E42", "E48", "E49"};

}  // namespace

// What the logic asks of the window.
class TMusteriGiris2::View : public FormView {
public:
    // Runs inside the window's initialiser list, before the widgets exist, so it may store the
    // reference but not use it.
    explicit View(TMusteriGiris2& w) : w_(w) {}
    void fieldsChanged() override
    {
        // A notice that arrives during a refresh or during activated() is dropped; the running
        // refresh, or the one at the end of showEvent(), shows the state anyway.
        if (!w_.refreshing_)
            w_.refresh();
    }
    void focusField(const QString& column) override { w_.focusColumn(column); }
    void showTab(const QString& caption) override
    {
        // Tabs are matched by their visible text, so the captions given in build() must equal
        // those the logic asks for. An unknown caption leaves the current tab as it is.
        for (int i = 0; i < w_.tabs_->count(); ++i)
            if (w_.tabs_->tabText(i) == caption)
                w_.tabs_->setCurrentIndex(i);
    }
    void reloadGrid(const QString& table) override
    {
        if (w_.onReloadGrid)
            w_.onReloadGrid(table, w_.logic_->state().personKey);
    }
    void setCaptionHint(const QString& caption, const QString& hint) override
    {
        for (ui::ClickLabel* l : w_.fields_.captions())
            if (l->defaultCaption() == caption)
                l->setToolTip(hint);
    }

private:
    TMusteriGiris2& w_;
};

// The members are initialised in the order of their declaration: view_ before logic_, which takes
// a reference to it, and upper_ before fields_. Keep that order in the header; it also lets logic_
// be destroyed before view_. build() must precede wire(), which looks up the buttons by name.
TMusteriGiris2::TMusteriGiris2(Context& ctx, db::Connection& c, QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      c_(c),
      view_(std::make_unique<View>(*this)),
      logic_(std::make_unique<PersonForm>(ctx, c, *view_)),
      upper_(new ui::UpperCaseFilter(this)),
      fields_(upper_)
{
    setObjectName(QStringLiteral("TMusteriGiris2"));
    setWindowTitle(QStringLiteral("Bilgi Giriş"));
    navigation_ = new ui::NavigationFilter(this, [this] { return logic_->state().gridFocus; });
    build();
    wire();
}

// Defined here and not in the header because destroying view_ needs the complete type View.
TMusteriGiris2::~TMusteriGiris2()
{
    // The focus moves while the child widgets are torn down, after the members
    // (the logic among them) are gone: the application-wide focus handlers
    // must not outlive this destructor's body.
    for (const QMetaObject::Connection& f : focusHandlers_)
        disconnect(f);
}

FormView& TMusteriGiris2::view()
{
    return *view_;
}

QWidget* TMusteriGiris2::gridPlace(const QString& name) const
{
    return findChild<QWidget*>(name);
}

// Creates all widgets and puts them into the scrolled content. The group and tab widgets create
// their own children, so each lookup by object name has to come after the widget that holds the
// child.
void TMusteriGiris2::build()
{
    // The whole form scrolls when the screen is lower than the form, and keeps
    // the field with the focus in view as Enter moves on.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("formScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_);
    // Widgets created with the window as parent move under this one when their layout joins root.
    // The focus handler below relies on that when it asks whether content is an ancestor.
    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("formContent"));
    auto* root = new QVBoxLayout(content);
    auto* header = new QHBoxLayout;
    header->addWidget(new ui::HeaderLeft(fields_, this), 3);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(new ui::HeaderRight(fields_, this));
    header->addLayout(rightColumn, 2);
    auto* side = new QVBoxLayout;
    side->addWidget(new ui::PhotoBox(fields_, this));
    side->addWidget(new ui::VisaGroup(fields_, this));
    auto* buttons = new QGridLayout;
    const QStringList names = {QStringLiteral("Kaydet"), QStringLiteral("Rapor"), QStringLiteral("Geçmiş"),
                               QStringLiteral("Kapat"), QStringLiteral("Aktar")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QPushButton(names[i], this);
        // The later lookups build the name with QLatin1String, which cannot carry "ş", hence an
        // object name in plain letters.
        b->setObjectName(names[i] == QStringLiteral("Geçmiş") ? QStringLiteral("Gecmis") : names[i]);
        // Push buttons in a dialog are auto-default, and Enter in a field could then click one
        // instead of moving on.
        b->setAutoDefault(false);
        // Two buttons to a row: "Rapor" (1) goes to row 0, column 1, and "Aktar" (4) to row 2,
        // column 0.
        buttons->addWidget(b, i / 2, i % 2);
    }
    findChild<QPushButton*>(QStringLiteral("Aktar"))->hide();
    // Alt accelerators, underlined in the captions (the caption read is the
    // same); a hidden or disabled button's key does nothing. Deleting the
    // photo has no key: no slip of a finger from Alt+K deletes anything.
    const auto accelerator = [this](const char* name, const QString& marked, const QString& tip) {
        // The marked text must be set before shortcut() is read, since setText() derives the key
        // from the "&". "&Rapor" thus yields the tip "Sicil Raporu (Alt+R)", while a button
        // without a key gets the bare tip.
        auto* b = findChild<QPushButton*>(QLatin1String(name));
        if (!marked.isEmpty())
            b->setText(marked);
        b->setToolTip(b->shortcut().isEmpty()
                          ? tip
                          : tip + QStringLiteral(" (") + b->shortcut().toString(QKeySequence::NativeText) + u')');
    };
    accelerator("Kaydet", QStringLiteral("&Kaydet"), QStringLiteral("Bilgileri Kaydet"));
    accelerator("Rapor", QStringLiteral("&Rapor"), QStringLiteral("Sicil Raporu"));
    accelerator("Gecmis", QStringLiteral("&Geçmiş"), QStringLiteral("Değişiklik Geçmişi"));
    accelerator("Aktar", QStringLiteral("&Aktar"), QStringLiteral("Aktar"));
    accelerator("Kapat", QStringLiteral("Ka&pat"), QStringLiteral("Kapat"));
    accelerator("Ekle", QStringLiteral("&Ekle"), QStringLiteral("Fotoğraf Ekle"));
    accelerator("Sil", QString(), QStringLiteral("Fotoğrafı Sil"));
    findChild<QPushButton*>(QStringLiteral("Ekle"))->setAccessibleName(QStringLiteral("Fotoğraf Ekle"));
    findChild<QPushButton*>(QStringLiteral("Sil"))->setAccessibleName(QStringLiteral("Fotoğrafı Sil"));
    side->addLayout(buttons);
    side->addStretch();
    header->addLayout(side, 2);
    root->addLayout(header);

    // The hidden dates of the last save and the registration.
    QWidget* saveDates = fields_.row(QStringLiteral("Tarihler"),
                                     {{"M1", ui::FieldSet::Kind::Date}, {"M2", ui::FieldSet::Kind::Date}}, this);
    saveDates->hide();
    root->addWidget(saveDates);

    // Region mode: the licence visa year on a row of its own.
    visaRow_ = new QWidget(this);
    // Holds just a caption for now; applyMode() moves the editor of E67 in behind it and shows the
    // row.
    visaRow_->setObjectName(QStringLiteral("row_visaYear"));
    auto* vl = new QHBoxLayout(visaRow_);
    vl->setContentsMargins(0, 0, 0, 0);
    auto* visaCaption = new QLabel(QStringLiteral("Lisans Vize Yılı"), visaRow_);
    visaCaption->setObjectName(QStringLiteral("cap_visaYear"));
    visaCaption->setMinimumWidth(110);
    vl->addWidget(visaCaption);
    visaRow_->hide();

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(new ui::PersonalTab(fields_, tabs_), QStringLiteral("Kişisel Bilgiler"));
    tabs_->addTab(new ui::CareerTab(fields_, tabs_), QStringLiteral("Kariyer Bilgileri"));
    tabs_->addTab(new ui::AchievementsTab(fields_, tabs_), QStringLiteral("Başarı ve Cezalar"));
    tabs_->addTab(new ui::LicenceTab(fields_, tabs_), QStringLiteral("Sporcu Lisans"));
    root->addWidget(tabs_, 1);
    scroll_->setWidget(content);
    // now is null when the application loses the focus, and may lie in another window; both cases
    // are passed over. The connection is kept in focusHandlers_ for the destructor.
    focusHandlers_ << connect(qApp, &QApplication::focusChanged, this, [this, content](QWidget*, QWidget* now) {
        if (now && content->isAncestorOf(now))
            scroll_->ensureWidgetVisible(now, 8, 8);
    });

    // These controls are made by the group and tab widgets and found by object name. Renaming one
    // there leaves a null pointer here, which wire() and refresh() use unchecked.
    notActive_ = findChild<QCheckBox*>(QStringLiteral("Tip"));
    individual_ = findChild<QCheckBox*>(QStringLiteral("Ferdi"));
    count_ = findChild<QComboBox*>(QStringLiteral("Kullanici"));
    addStyle_ = findChild<QPushButton*>(QStringLiteral("StilEkle"));
    styleSummary_ = findChild<QLabel*>(QStringLiteral("StilBilgileri"));
    clubName_ = findChild<QLabel*>(QStringLiteral("clubName"));
    photo_ = findChild<QLabel*>(QStringLiteral("photo"));
    photoNumber_ = findChild<QLabel*>(QStringLiteral("photoNumber"));

    for (QLineEdit* e : fields_.edits())
        e->installEventFilter(navigation_);
    if (QLineEdit* weight = fields_.edit(QStringLiteral("E38")))
        weight->installEventFilter(new ui::StandInZeroFilter(weight));
    // These three are not line edits, so the loop over fields_.edits() does not reach them.
    for (QWidget* w : QList<QWidget*>{notActive_, individual_, count_})
        w->installEventFilter(navigation_);
}

// Connects the controls to the logic. The usual pattern is to ignore signals raised by a refresh,
// hand the input to logic_ and then redraw, because one input may change other fields as well.
void TMusteriGiris2::wire()
{
    fields_.onEdited = [this](const QString& column, const QString& text) {
        if (refreshing_)
            return;
        logic_->edit(column, text);
        refresh();
    };
    fields_.onPicked = [this](const QString& column, const PickEntry& entry) {
        try {
            // The last argument tells the logic whether the pick was made while the licence tab
            // was in front, judged by the page's object name.
            logic_->pick(column, entry, tabs_->currentWidget() && tabs_->currentWidget()->objectName() == "tabLicence");
        } catch (const db::DbError& e) {
            ctx_.prompts.error(QStringLiteral("Bilgiler okunamadı ...!\r") + e.text());
        }
        // Runs after a failed read too, so that the controls show whatever state the logic was
        // left with.
        refresh();
    };
    fields_.onCaptionClicked = [this](const QString& caption) {
        if (logic_->captionClicked(caption))
            refresh();
    };
    connect(count_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The index itself is the stored count, and refresh() sets it back the same way. A combo
        // box without a selection reports -1, which must not reach the logic.
        if (!refreshing_ && i >= 0)
            logic_->setCompeteCount(i);
    });
    connect(notActive_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_)
            return;
        logic_->setNotActive(on);
        // No field text is redrawn here, just the caption colours, which show the marks the logic
        // keeps.
        applyCaptionColours();
    });
    connect(individual_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_)
            return;
        logic_->setIndividual(on);
        applyCaptionColours();
    });
    // Leaving the birth date narrows the branch lists under 052.
    if (QLineEdit* birth = fields_.edit(QStringLiteral("M3")))
        connect(birth, &QLineEdit::editingFinished, this, [this] {
            // The logic must take note of the date first: fillBranchLists() reads the offered
            // branches from it.
            logic_->birthDateLeft();
            fillBranchLists();
        });

    auto button = [this](const char* name) { return findChild<QPushButton*>(QLatin1String(name)); };
    connect(button("Kaydet"), &QPushButton::clicked, this, [this] {
        logic_->save();
        refresh();
    });
    connect(button("Kapat"), &QPushButton::clicked, this, &TMusteriGiris2::reject);
    connect(button("Rapor"), &QPushButton::clicked, this, [this] {
        // The form is disabled while the program's hook runs, so the person cannot be edited or
        // the report started a second time meanwhile. Without a hook nothing happens.
        logic_->onRegistryReport = [this](qint64 key, const QString& title, const QString& date) {
            if (!onRegistryReport)
                return;
            setEnabled(false);
            onRegistryReport(key, title, date);
            setEnabled(true);
        };
        logic_->report();
        logic_->state().reportShown = false;
    });
    logic_->onHistory = [this](qint64 key, const QString& name, bool changed) {
        // showFor() returns after the window has closed, so a local object is enough. Its result
        // tells the logic whether a change was taken back.
        TGecmis window(ctx_, c_, this);
        return window.showFor(key, name, changed);
    };
    connect(button("Gecmis"), &QPushButton::clicked, this, [this] {
        logic_->history();
        refresh();
    });
    connect(button("Aktar"), &QPushButton::clicked, this, [this] {
        if (onImport)
            onImport();
    });
    connect(button("Ekle"), &QPushButton::clicked, this, [this] {
        if (logic_->addPhoto())
            showPhoto();
    });
    connect(button("Sil"), &QPushButton::clicked, this, [this] {
        if (logic_->deletePhoto())
            showPhoto();
    });
    connect(button("YeniKlup"), &QPushButton::clicked, this, [this] {
        if (onNewClub)
            onNewClub();
        // The list is reread whether or not a club was added, since the hook returns nothing. The
        // grid is left out for a new person, whose key is still 0.
        fields_.setEntries(QStringLiteral("E16"), logic_->clubs());
        // The achievements grid offers the clubs too.
        if (onReloadGrid && logic_->state().personKey != 0)
            onReloadGrid(QStringLiteral("F_DER"), logic_->state().personKey);
    });
    connect(addStyle_, &QPushButton::clicked, this, [this] {
        if (onAddStyle)
            onAddStyle();
    });
    // A grid with the focus keeps Enter and the arrow keys for itself.
    focusHandlers_ << connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Either the container itself or a widget inside it may have the focus. With now null the
        // flag becomes false. The navigation filter reads gridFocus through the function given to
        // it in the constructor.
        bool inGrid = false;
        for (const char* name : kGrids)
            if (QWidget* g = gridPlace(QLatin1String(name)); g && now && (g == now || g->isAncestorOf(now)))
                inGrid = true;
        logic_->state().gridFocus = inGrid;
    });
}

// Fills the lists one after another. A DbError is left to showEvent(), and the lists behind the
// failing one then keep the entries they had.
void TMusteriGiris2::fillPickLists()
{
    fields_.setEntries(QStringLiteral("Klup_Yetkilisi"), logic_->kinds(QStringLiteral("D")));
    fields_.setEntries(QStringLiteral("Vergi_Dairesi"), logic_->regions());
    fields_.setEntries(QStringLiteral("E43"), logic_->kinds(QStringLiteral("D")));
    fields_.setEntries(QStringLiteral("E52"), logic_->kinds(QStringLiteral("A")));
    fields_.setEntries(QStringLiteral("E51"), logic_->kinds(QStringLiteral("H")));
    fields_.setEntries(QStringLiteral("E50"), logic_->kinds(QStringLiteral("S")));
    fields_.setEntries(QStringLiteral("E25"), logic_->belts());
    fields_.setEntries(QStringLiteral("E75"), logic_->belts());
    fillBranchLists();
    // These are fixed texts without a record behind them, so their key is 0.
    QList<PickEntry> sexes, marital;
    for (const QString& s : PersonForm::sexes())
        sexes.append({0, s, {}});
    for (const QString& s : PersonForm::maritalStatuses())
        marital.append({0, s, {}});
    fields_.setEntries(QStringLiteral("E15"), sexes);
    fields_.setEntries(QStringLiteral("E18"), marital);
    fields_.setEntries(QStringLiteral("E16"), logic_->clubs());
    if (ctx_.edition.clubMode()) {
        const bool styles = logic_->hasStyles();
        fields_.setEntries(QStringLiteral("Stil"), styles ? logic_->styles() : QList<PickEntry>{});
        fields_.pickButton(QStringLiteral("Stil"))->setVisible(styles);
        fields_.edit(QStringLiteral("Stil"))->setVisible(styles);
        addStyle_->setVisible(styles);
    }
}

// Gives the three branch fields the same list: all branches, or just the offered ones when the
// logic names some. An empty offer therefore means no restriction.
void TMusteriGiris2::fillBranchLists()
{
    const QList<PickEntry> all = logic_->branches();
    QList<PickEntry> offered = all;
    if (!logic_->offeredBranches().isEmpty()) {
        QMap<QString, qint64> keys;
        for (const PickEntry& e : all)
            keys.insert(e.name, e.key);
        offered.clear();
        // Keeps the order of the offer and finds the key by name. With branch "A" under key 3 and
        // an offer of "A" and "B", the result is "A" with 3 and "B" with 0, the default for a name
        // not found.
        for (const QString& name : logic_->offeredBranches())
            offered.append({keys.value(name), name, {}});
    }
    for (const char* col : {"E53", "E54", "E55"})
        fields_.setEntries(QLatin1String(col), offered);
}

// Fits the form to region mode or the other modes. It runs at each showing: the visibility calls
// may be repeated freely, but the moving of rows is guarded by modeApplied_.
void TMusteriGiris2::applyMode()
{
    findChild<QPushButton*>(QStringLiteral("Aktar"))->setVisible(logic_->importCommandShown());
    const bool region = ctx_.edition.regionMode;
    // The newest visa years are years, except under 052 where the save writes
    // the grade and number summaries into them.
    for (const char* col : {"E68", "E69"})
        fields_.edit(QLatin1String(col))->setMaxLength(ctx_.edition.is("052") ? 255 : 4);
    // Hides a whole row, caption included, whereas editVisible hides one field with its pick
    // button. Both pass over columns that have no such widget.
    auto rowVisible = [this](const char* column, bool on) {
        if (QWidget* r = fields_.rowOf(QLatin1String(column)))
            r->setVisible(on);
    };
    auto editVisible = [this](const char* column, bool on) {
        if (QLineEdit* e = fields_.edit(QLatin1String(column)))
            e->setVisible(on);
        if (QToolButton* b = fields_.pickButton(QLatin1String(column)))
            b->setVisible(on);
    };

    for (const char* col :
         {"Vergi_Dairesi", "E43", "Klup_Yetkilisi", "E52", "E51", "E74", "DosyaNo", "E50", "E53", "E54", "E55"})
        rowVisible(col, !region);
    rowVisible("E75", region);
    for (const char* col : {"E58", "M7", "Stil"})
        editVisible(col, !region);
    findChild<QWidget*>(QStringLiteral("row_Kullanici"))->setVisible(!region);
    findChild<QWidget*>(QStringLiteral("visaGroup"))->setVisible(!region);
    styleSummary_->setVisible(!region);
    notActive_->setVisible(!region);
    fields_.rowOf(QStringLiteral("E16"))->setVisible(!region);
    findChild<QWidget*>(QStringLiteral("YeniKlup"))->setVisible(!region);
    clubName_->setVisible(region);
    // The indexes follow the addTab() order in build(). A hidden tab keeps its index, so the first
    // page stays 0 in either mode.
    tabs_->setTabVisible(1, !region);
    tabs_->setTabVisible(2, !region);
    tabs_->setTabVisible(3, !region);
    findChild<QWidget*>(QStringLiteral("gridGymCoachBox"))->setVisible(!region);
    rowVisible("E49", region);
    rowVisible("E48", region);
    fields_.edit(QStringLiteral("Vergi_Numarasi"))->setReadOnly(!region);

    // Region mode moves the numbers, weight, sex and belts into the left column.
    auto* left = findChild<QWidget*>(QStringLiteral("headerLeft"));
    auto* leftLayout = qobject_cast<QVBoxLayout*>(left->layout());
    QLineEdit* visa = fields_.edit(QStringLiteral("E67"));
    if (region && !modeApplied_) {
        // The rows go in from position 2 on: Vergi_Numarasi at 2, E26 at 3, the visa row at 4,
        // then E38, E15, E75 and E25 at 5 to 8. insertWidget() takes a widget out of its former
        // layout, so nothing has to be removed first.
        int at = 2;
        for (const char* col : {"Vergi_Numarasi", "E26"})
            leftLayout->insertWidget(at++, fields_.rowOf(QLatin1String(col)));
        visaRow_->layout()->addWidget(visa);
        visaRow_->show();
        leftLayout->insertWidget(at++, visaRow_);
        for (const char* col : {"E38", "E15", "E75", "E25"})
            leftLayout->insertWidget(at++, fields_.rowOf(QLatin1String(col)));
        fields_.setCaption(QStringLiteral("Vergi_Numarasi"), QStringLiteral("Sicil No"));
        fields_.setCaption(QStringLiteral("E26"), QStringLiteral("Lisans No"));
        fields_.setCaption(QStringLiteral("E25"), QStringLiteral("Yeni Kuşağı"));
    }
    modeApplied_ = true;
    fields_.edit(QStringLiteral("E75"))->setEnabled(logic_->oldBeltEnabled());
    fields_.pickButton(QStringLiteral("E75"))->setEnabled(logic_->oldBeltEnabled());
}

// Colours each caption by the first rule that fits: required, then marked by the logic, then
// plain. Plain is set explicitly, because a caption may still carry the colour of an earlier
// state.
void TMusteriGiris2::applyCaptionColours()
{
    const bool region = ctx_.edition.regionMode;
    const bool required = region && (ctx_.edition.is("028") || ctx_.edition.is("049"));
    QSet<QString> requiredColumns;
    if (required)
        for (const char* col : kRequired)
            requiredColumns.insert(QLatin1String(col));
    auto colour = [](QWidget* w, const QColor& c) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, c);
        w->setPalette(p);
    };
    const QColor plain = palette().color(QPalette::WindowText);
    for (auto it = fields_.edits().begin(); it != fields_.edits().end(); ++it) {
        ui::ClickLabel* l = fields_.caption(it.key());
        // In a row with two editors both keys can lead to the same caption. Without this check the
        // second editor would overwrite the colour chosen for the first.
        if (!l || fields_.rowOf(it.key())->findChildren<QLineEdit*>().first() != it.value())
            continue;  // the caption belongs to the row's first field
        if (requiredColumns.contains(it.key()))
            colour(l, ui::requiredCaptionColour());
        else if (logic_->captionMarked(l->defaultCaption()))
            colour(l, Qt::blue);
        else
            colour(l, plain);
    }
    // This caption is a label of its own, not one of those kept by fields_, so the loop above
    // misses it. Its year is required under 049 but not under 028.
    if (auto* visaCaption = findChild<QLabel*>(QStringLiteral("cap_visaYear")))
        colour(visaCaption, required && ctx_.edition.is("049") ? ui::requiredCaptionColour() : plain);
    colour(notActive_, logic_->captionMarked(QStringLiteral("Faal Değil")) ? QColor(Qt::red) : plain);
    colour(individual_, logic_->captionMarked(QStringLiteral("Ferdi Sporcu")) ? QColor(Qt::blue) : plain);
    // 038 club-title captions.
    for (const char* col : {"E70", "E72"}) {
        // Asks with the default caption instead of the text shown, so that repeated calls do not
        // build on an earlier result.
        ui::ClickLabel* l = fields_.caption(QLatin1String(col));
        fields_.setCaption(QLatin1String(col), logic_->captionOf(l->defaultCaption()));
    }
}

void TMusteriGiris2::showPhoto()
{
    QPixmap pixmap;
    // The file is loaded just when the logic wants a photo shown. If loading fails, the label is
    // emptied and hidden, so no earlier photo remains, while the number is set in either case.
    const bool shown = logic_->photoShown() && pixmap.load(logic_->photoFile());
    photo_->setPixmap(shown ? pixmap : QPixmap());
    photo_->setVisible(shown);
    photoNumber_->setText(logic_->photoLabel());
}

// Looks for a field of that column first and then for a widget with that object name, which covers
// check boxes and the like. An unknown name does nothing.
void TMusteriGiris2::focusColumn(const QString& column)
{
    QWidget* target = fields_.edit(column);
    if (!target)
        target = findChild<QWidget*>(column);
    if (!target)
        return;
    // Climbs from the target towards the window; indexOf() gives -1 for rows and groups and the
    // tab number for the page. The page must be in front before setFocus(), as a widget on a
    // hidden page cannot take the focus.
    for (QWidget* p = target->parentWidget(); p && p != this; p = p->parentWidget()) {
        const int tab = tabs_->indexOf(p);
        if (tab >= 0)
            tabs_->setCurrentIndex(tab);
    }
    target->setFocus(Qt::OtherFocusReason);
}

void TMusteriGiris2::refresh()
{
    // The setters below emit their change signals whenever a value differs, and the handlers test
    // this flag. Do not return before it is cleared at the end, or later input would be ignored.
    refreshing_ = true;
    const FormState& s = logic_->state();
    fields_.show(s);
    count_->setCurrentIndex(s.competeCount);
    notActive_->setChecked(s.notActive);
    individual_->setChecked(s.individual);
    styleSummary_->setText(s.field(QStringLiteral("Stiller")));
    clubName_->setText(s.field(QStringLiteral("E16")));
    photoNumber_->setText(logic_->photoLabel());
    applyCaptionColours();
    fields_.edit(QStringLiteral("E75"))->setEnabled(logic_->oldBeltEnabled());
    fields_.pickButton(QStringLiteral("E75"))->setEnabled(logic_->oldBeltEnabled());
    refreshing_ = false;
}

void TMusteriGiris2::showEvent(QShowEvent* event)
{
    if (!sized_) {
        // The form's own size, as far as the screen allows.
        sized_ = true;
        // A scroll area limits its own size hint, so the content's hint is used. The bar's width
        // is added so that a vertical bar does not force a horizontal one: content of 900 with a
        // bar of 17 asks for 917.
        fitToScreen(this, scroll_->widget()->sizeHint() + QSize(scroll_->verticalScrollBar()->sizeHint().width(), 0));
    }
    QDialog::showEvent(event);
    // The lists and the mode are not ready yet, so redraws requested by activated() are held back;
    // refresh() below makes up for them.
    refreshing_ = true;
    logic_->activated();
    refreshing_ = false;
    try {
        // A failed read is reported and the form opens all the same, with the lists filled so far.
        fillPickLists();
    } catch (const db::DbError& e) {
        ctx_.prompts.error(QStringLiteral("Seçim listeleri okunamadı ...!\r") + e.text());
    }
    applyMode();
    if (!tabsOrdered_) {
        // After the rows of the role found their column, and with the detail
        // grids in their places: Tab and Enter go as the form reads.
        tabsOrdered_ = true;
        orderTabsByLayout(this);
    }
    refresh();
    showPhoto();
    // Comes last, when the rows have their final place and visibility. In import mode the focus is
    // left where it is.
    if (!logic_->state().importMode)
        focusColumn(QStringLiteral("Adi"));
}

// Escape and the window's close event both end up here in a QDialog, so one question covers every
// such way out. Returning without the base call keeps the window open.
void TMusteriGiris2::reject()
{
    if (!logic_->mayClose())
        return;
    QDialog::reject();
}

}  // namespace zep::person

/*
 * Drives the person form against a new club database in each test, partly through the real window
 * and partly through the form logic with a recording view in place of one. Widgets are reached by
 * object name, and the edits are named after the database column they show, so one column name
 * serves the widget, the form state and the stored row. Text goes in as key events and picks as
 * triggered menu actions, so the form's own filters and rules run as they do for a user. Answers
 * to questions, file choices and title requests are queued before the step that asks for them,
 * because that step returns only once it has its answer. The results are then read back from three
 * places: the state, the recorded prompts and the table.
 */
#include "data/db.h"
#include "data/reference.h"
#include "person/personform.h"
#include "person/ui/tmusterigiris2.h"
#include "personfixture.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace zep;

namespace {

// Finds an edit by its object name, the column name. A wrong name ends the whole run through
// qFatal instead of failing one test, so callers use the result without a null check.
QLineEdit* edit(QWidget& w, const char* column)
{
    auto* e = w.findChild<QLineEdit*>(QLatin1String(column));
    if (!e)
        qFatal("no edit %s", column);
    return e;
}

// Types the text key by key as a keyboard does (Qt Test's own key clicks know
// only ASCII, and Turkish letters must pass the key filter too).
void type(QWidget& w, const char* column, const QString& text)
{
    QLineEdit* e = edit(w, column);
    e->setFocus();
    // Selecting everything makes the first key replace what the field held, such as a preset. An
    // empty text sends no key at all and so leaves the old value standing.
    e->selectAll();
    for (QChar ch : text) {
        // For ASCII letters the key code is that of the capital, as in Qt's key enum: 'a' gives
        // 65, Qt::Key_A. A letter such as 'ş' has no ASCII code, so the key is 0 and only the
        // event's text carries it.
        const int key = ch.unicode() < 128 ? QChar(ch).toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        // sendEvent delivers at once, so the filter has run and the field has its new text before
        // the next character is built. It also leaves ownership here, which events on the stack
        // need.
        QApplication::sendEvent(e, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(e, &release);
    }
}

// Chooses a pick list entry by its exact text without opening the menu. The result is false both
// for a column that has no menu and for an entry that is not in it; with equal texts the first one
// wins.
bool pick(QWidget& w, const char* column, const QString& entry)
{
    auto* menu = w.findChild<QMenu*>(QStringLiteral("menu_") + QLatin1String(column));
    if (!menu)
        return false;
    for (QAction* a : menu->actions())
        if (a->text() == entry) {
            // Triggering runs the connected handlers before it returns, so the caller can check
            // the field straight away.
            a->trigger();
            return true;
        }
    return false;
}

// Presses a button by its object name, which must exist in the window. Whatever the button does,
// prompts included, is finished on return, so answers have to be queued before the call.
void click(QWidget& w, const char* button)
{
    QTest::mouseClick(w.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
}

}  // namespace

// Each test builds its own folder, database and form, so no test relies on rows or settings left
// by another and the order of the slots does not matter.
class FormTest : public QObject {
    Q_OBJECT
private slots:
    // A new person in region mode, typed and picked as a user does, saved with "Kaydet".
    void newPersonInRegionMode()
    {
        // The folder hands out the context and the database connection by reference, so it is
        // declared first and outlives the window that uses both.
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.setPersonKey(0);
        w.show();
        // A widget reports focus only in an active window. Without this wait the focus checks
        // below could fail on a slow desktop.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Bilgi Giriş"));

        // The region layout: the club's region and name, hidden club-mode fields and tabs.
        QCOMPARE(w.logic().state().field("Vergi_Dairesi"), QStringLiteral("ANKARA"));
        QCOMPARE(w.findChild<QLabel*>("clubName")->text(), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        QCOMPARE(edit(w, "E49")->text(), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        // Visibility is asked relative to the window: would the field show if the window does.
        // That tests the layout's own hiding rather than the state of the screen.
        QVERIFY(!edit(w, "E43")->isVisibleTo(&w));
        QVERIFY(!w.findChild<QWidget*>("visaGroup")->isVisibleTo(&w));
        QVERIFY(edit(w, "E75")->isVisibleTo(&w));
        auto* tabs = w.findChild<QTabWidget*>("tabs");
        // Hidden tabs keep their index, so 1 to 3 name the same pages whether they are shown or
        // not.
        QVERIFY(!tabs->isTabVisible(1) && !tabs->isTabVisible(2) && !tabs->isTabVisible(3));
        QCOMPARE(w.findChild<QLabel*>("cap_E25")->text(), QStringLiteral("Yeni Kuşağı"));
        QCOMPARE(w.findChild<QLabel*>("cap_Adi")->palette().color(QPalette::WindowText), QColor(0xA5, 0x28, 0x12));
        QVERIFY(edit(w, "Adi")->hasFocus());

        // The upper-case filter: a small dotted i becomes İ, a dotless ı a plain I.
        type(w, "Adi", QStringLiteral("ali"));
        // The 'i' arrives with the key code of a capital I, yet İ has to come out. The filter must
        // therefore go by the typed text and Turkish rules; plain upper-casing would give "ALI".
        QCOMPARE(edit(w, "Adi")->text(), QStringLiteral("ALİ"));
        type(w, "Soyadi", QStringLiteral("yılmaz"));
        QCOMPARE(edit(w, "Soyadi")->text(), QStringLiteral("YILMAZ"));
        // Nothing was typed into Ad_Soyad: the form joins it from the two names while they are
        // being entered.
        QCOMPARE(w.logic().state().field("Ad_Soyad"), QStringLiteral("ALİ YILMAZ"));

        // Enter moves on from the surname and is swallowed.
        edit(w, "Soyadi")->setFocus();
        QTest::keyClick(edit(w, "Soyadi"), Qt::Key_Return);
        QVERIFY(!edit(w, "Soyadi")->hasFocus());
        QCOMPARE(edit(w, "Soyadi")->text(), QStringLiteral("YILMAZ"));

        QVERIFY(pick(w, "E75", QStringLiteral("BEYAZ KUŞAK")));
        QVERIFY(pick(w, "E25", QStringLiteral("SARI KUŞAK")));
        QCOMPARE(edit(w, "E25")->text(), QStringLiteral("SARI KUŞAK"));
        // Typing is shut off here, so the menu is the one way in for the user. That is why belts
        // are picked in this test and not put in the typed list below.
        QVERIFY(edit(w, "E25")->isReadOnly());
        QVERIFY(pick(w, "E15", QStringLiteral("ERKEK")));
        QVERIFY(pick(w, "E18", QStringLiteral("BEKAR")));
        // Raw input, as a user would enter it: small letters, a phone number without blanks, a
        // date without dots. What the form makes of it is checked afterwards, partly in the state
        // and partly in the saved row.
        const QList<QPair<const char*, QString>> typed = {
            {"E38", "40"},
            {"Adres", "atatürk cad. 5"},
            {"Sokak", "çankaya/ankara"},
            {"E48", "mehmet demir"},
            {"E62", "05321234567"},
            {"E23", "veli"},
            {"E22", "ayşe"},
            {"E17", "ankara"},
            {"M3", "01012020"},
            {"E39", "a rh+"},
            {"E27", "ankara"},
            {"E28", "çankaya"},
            {"E29", "kızılay"},
            {"E31", "12"},
            {"E30", "34"},
            {"E32", "56"},
            {"E42", db::identityNumberFrom("123456789")},
        };
        for (const auto& [column, text] : typed)
            type(w, column, text);
        // Only the eight digits 01012020 were typed; the dots belong to the field.
        QCOMPARE(w.logic().state().field("M3"), QStringLiteral("01.01.2020"));
        QVERIFY(w.logic().state().changed);

        click(w, "Kaydet");
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Bilgiler Kaydedildi ...!"));
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Plain);
        QVERIFY(w.saved());
        QVERIFY(w.findChild<QPushButton*>("Kapat")->hasFocus());
        // The new database holds no persons, so the first row found is the one just saved.
        const auto row = c.first(QStringLiteral("select * from C_MUSTERI"));
        QVERIFY(row);
        QCOMPARE(db::text(*row, "Ad_Soyad"), QStringLiteral("ALİ YILMAZ"));
        QCOMPARE(db::text(*row, "Sokak"), QStringLiteral("ÇANKAYA/ANKARA"));
        QCOMPARE(db::text(*row, "E62"), QStringLiteral("0532 123 45 67"));
        // The save groups the digits, 05321234567 becoming 0532 123 45 67, and puts the result
        // back on the screen as well as into the row, so both show the same number.
        QCOMPARE(edit(w, "E62")->text(), QStringLiteral("0532 123 45 67"));
        QCOMPARE(db::text(*row, "E16"), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        // A person saved for the first time gets the list mark "o", the value that the club mode
        // data below calls "not marked".
        QCOMPARE(db::text(*row, "Klup_Yetkilisi"), QStringLiteral("o"));

        // Nothing changed since the save: closing asks nothing.
        pf.prompts().clear();
        // Must follow the save directly: a change made in between would bring up the question and
        // no answer is queued for it.
        click(w, "Kapat");
        QVERIFY(!w.isVisible());
        QVERIFY(pf.prompts().shown().isEmpty());
    }

    // One typed letter is enough to count as a change. Answering no keeps the window open and the
    // change alive, so the second attempt asks again; answering yes closes it with nothing saved.
    void closingWithChangesAsks()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        type(w, "Adi", QStringLiteral("x"));
        pf.prompts().answer(false);
        click(w, "Kapat");
        QCOMPARE(pf.prompts().lastText(),
                 QStringLiteral("DEĞİŞİKLİKLERİ KAYDETMEDİNİZ. ÇIKMAK İSTEDİĞİNİZDEN EMİNMİSİNİZ ...?"));
        // Enter on the question keeps the changes.
        QVERIFY(pf.prompts().shown().last().asked.noByDefault);
        QVERIFY(w.isVisible());
        pf.prompts().answer(true);
        click(w, "Kapat");
        QVERIFY(!w.isVisible());
        QVERIFY(!w.saved());
    }

    // In club mode the column is the second title: the list's marks never
    // show as one; "o" goes at the next save, "ş" stays while no title is given.
    void clubModeTitleIsNoMark_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");  // the title typed before the save; empty: none
        QTest::addColumn<QString>("saved");
        QTest::newRow("not marked") << "o"
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("marked") << "ş"
                                << ""
                                << ""
                                << "ş";
        QTest::newRow("marked, a title typed") << "ş"
                                               << ""
                                               << "HOCA"
                                               << "HOCA";
        QTest::newRow("a title") << "HOCA"
                                 << "HOCA"
                                 << ""
                                 << "HOCA";
        // The marks are compared with case: a small "o" is a mark and vanishes, a capital "O" is a
        // real title and is kept.
        QTest::newRow("a title of one letter") << "O"
                                               << "O"
                                               << ""
                                               << "O";
    }
    // Takes a person through load, completion and save, and compares both the row and the state.
    // For "ş" with nothing typed, the state shows "" after the load, the row still holds "ş" after
    // the save, and the state goes on showing "".
    void clubModeTitleIsNoMark()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        test::ProgramFolder pf;
        // The folder starts in region mode, so club mode has to be switched on here, before the
        // form is built and loaded.
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        const qint64 key = test::addPerson(c, {{"Adi", "AHMET"},
                                               {"Vergi_Dairesi", "ANKARA"},
                                               {"E43", "BAŞKAN"},
                                               {"E16", "ZORVAN GENÇLİK SPOR KULÜBÜ"},
                                               {"Vergi_Numarasi", "0000007"},
                                               {"Klup_Yetkilisi", stored}});
        test::RecordingView view;
        person::PersonForm form(pf.context(), c, view);
        form.setPersonKey(key);
        form.load();
        QCOMPARE(form.state().field("Klup_Yetkilisi"), shown);
        QVERIFY(!form.state().changed);

        const person::FormState full = test::clubPerson();
        // Completes the person so that the save's checks pass, without overwriting what was
        // loaded. The date test is needed because an empty date is not an empty string: it keeps
        // its dots, as in "  .  .    ".
        for (auto it = full.fields.begin(); it != full.fields.end(); ++it)
            if (form.state().field(it.key()).isEmpty() || dates::isEmpty(form.state().field(it.key())))
                form.state().set(it.key(), it.value());
        // The stored person has no surname, so finding this one in the row proves that the save
        // really wrote, even in the cases where the title stays the same.
        form.state().set("Soyadi", "KAYA");
        if (!typed.isEmpty())
            form.state().set("Klup_Yetkilisi", typed);
        // A refused save explains itself through prompts, so their texts become the failure
        // message.
        QVERIFY2(form.save(), qPrintable(pf.prompts().texts().join(u'|')));
        const auto row =
            c.first(QStringLiteral("select Soyadi, Klup_Yetkilisi from C_MUSTERI where Musteri_Key = ?"), {key});
        QCOMPARE(db::text(*row, "Soyadi"), QStringLiteral("KAYA"));
        QCOMPARE(db::text(*row, "Klup_Yetkilisi"), saved);
        // The mark kept in the row must not slip into the state through the save, or it would
        // appear on screen as a title.
        QCOMPARE(form.state().field("Klup_Yetkilisi"), typed.isEmpty() ? shown : typed);
    }

    // A saved person in club mode: fields filled from the row, captions that
    // clear, the photo and the report with its default title.
    void savedPersonInClubMode()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        // The date is stored as year-month-day. Day and month differ on purpose, so that swapping
        // them would show up as 03.04.2020 instead of 04.03.2020.
        const qint64 key = test::addPerson(c, {{"Adi", "AHMET"},
                                               {"Soyadi", "KAYA"},
                                               {"E43", "BAŞKAN"},
                                               {"E52", "ANTRENÖR"},
                                               {"E56", "İZMİR"},
                                               {"M5", "2020-03-04"},
                                               {"Tip", 0},
                                               {"Kullanici", 2},
                                               {"Vergi_Numarasi", "0000007"}});
        person::TMusteriGiris2 w(pf.context(), c);
        w.setPersonKey(key);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(edit(w, "Adi")->text(), QStringLiteral("AHMET"));
        QCOMPARE(edit(w, "M5")->displayText(), QStringLiteral("04.03.2020"));
        QVERIFY(edit(w, "Vergi_Numarasi")->isReadOnly());
        // The stored value 0 shows as a ticked box, so the column cannot be read as a plain yes/no
        // flag.
        QVERIFY(w.findChild<QCheckBox*>("Tip")->isChecked());
        QCOMPARE(w.findChild<QLabel*>("cap_E43")->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // Filling the widgets from the row must not count as editing; otherwise merely opening and
        // closing a person would ask about unsaved changes.
        QVERIFY(!w.logic().state().changed);
        // The places of the detail grids, and the photo label.
        for (const char* name : {"gridBelts", "gridCoach", "gridReferee", "gridSeminars", "gridAchievements",
                                 "gridGymCoach", "gridLicences"})
            QVERIFY2(w.gridPlace(QLatin1String(name)), name);
        QVERIFY(w.addStyleButton());
        QCOMPARE(w.findChild<QLabel*>("photoNumber")->text(), QStringLiteral("Resim No : %1").arg(key));
        QCOMPARE(w.findChild<QCheckBox*>("Tip")->palette().color(QPalette::WindowText), QColor(Qt::red));

        // "Antrenör" clears the grade with its place and date.
        QTest::mouseClick(w.findChild<QLabel*>("cap_E52"), Qt::LeftButton);
        QCOMPARE(edit(w, "E52")->text(), QString());
        QCOMPARE(edit(w, "E56")->text(), QString());
        QCOMPARE(w.logic().state().field("M5"), QStringLiteral("  .  .    "));
        QVERIFY(w.logic().state().changed);

        // The photo: refused when too large, copied in place otherwise.
        const QString big = pf.drive('D') + QStringLiteral("/big.jpg");
        const QString small = pf.drive('D') + QStringLiteral("/small.jpg");
        {
            // The inner block closes both files when it ends, which writes out their buffered
            // bytes. Only then do the sizes on disk match what the form is about to measure.
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The limit is counted in decimal and is itself refused: 100000 bytes is too large and
            // 99999 passes. A limit of 100 * 1024 = 102400 would let both through.
            f.write(QByteArray(100000, 'x'));
            QFile g(small);
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write(QByteArray(99999, 'x'));
        }
        pf.prompts().answerFile(big);
        click(w, "Ekle");
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Fotoğraf boyutu 100 KB'dan büyük olmamalıdır...!"));
        QCOMPARE(pf.prompts().fileRequests().last().title, QStringLiteral("Lütfen Fotoğraf Seçiniz."));
        pf.prompts().answerFile(small);
        click(w, "Ekle");
        // A photo is filed in the program folder under the person's key, R1.jpg for key 1, so it
        // can exist only for a person who has one.
        const QString photo = pf.programFile(QStringLiteral("R%1.jpg").arg(key));
        // The size tells which file arrived: the small one was copied whole, and the refused one
        // left nothing behind.
        QCOMPARE(QFile(photo).size(), 99999);
        pf.prompts().answer(true);
        click(w, "Sil");
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Fotoğraf Silinecektir. Eminmisiniz ...?"));
        QVERIFY(pf.prompts().shown().last().asked.noByDefault);
        QVERIFY(!QFile::exists(photo));

        // The report: the empty title gives the default one.
        qint64 reportedKey = 0;
        QString reportedTitle, reportedDate;
        // Takes the place of printing and notes what would have been printed. As no person has key
        // 0, a key still at 0 means that the callback did not run.
        w.onRegistryReport = [&](qint64 k, const QString& t, const QString& d) {
            reportedKey = k;
            reportedTitle = t;
            reportedDate = d;
        };
        pf.prompts().cancelTitle();
        click(w, "Rapor");
        QCOMPARE(reportedKey, 0);  // "İptal": nothing is printed
        pf.prompts().answerTitle(QString());
        click(w, "Rapor");
        QCOMPARE(reportedKey, key);
        // An empty title is an answer, unlike the cancelled request above: the report goes ahead
        // under the default heading.
        QCOMPARE(reportedTitle, QStringLiteral("ZORVAN SİCİL BİLGİLERİ"));
        // The program's "today" is a fixed day in these tests, not the computer's date, so the
        // expected text does not age.
        QCOMPARE(reportedDate, QStringLiteral("21.12.2026"));
        QCOMPARE(pf.prompts().titleRequests().last(), TitleDialog::Registry);
        // Clearing the grade through its caption left unsaved changes, so leaving the window asks,
        // and this answer lets it close.
        pf.prompts().answer(true);
        w.reject();
    }

    // Logic without a window: the report and the photo need a saved person.
    void unsavedPersonReportAndPhoto()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::RecordingView view;
        person::PersonForm form(pf.context(), c, view);
        // No key has been set, so this load prepares the form for a new person.
        form.load();
        bool called = false;
        form.onRegistryReport = [&](qint64, const QString&, const QString&) { called = true; };
        form.report();
        QCOMPARE(pf.prompts().lastText(),
                 QStringLiteral("Yazıcı Dökümü Alabilmek için Bilgileri Kaydetmeniz Gerekmektedir ...!"));
        QVERIFY(!called);
        // The refusal comes before any file is asked for, so no file answer has to be queued.
        QVERIFY(!form.addPhoto());
        QCOMPARE(pf.prompts().lastText(),
                 QStringLiteral("Fotoğraf Eklemek için Önce Bilgileri Kaydetmeniz Gerekmektedir ...!"));
        // A new person starts with today's dates and the presets of the region layout.
        QCOMPARE(form.state().field("M1"), QStringLiteral("21.12.2026"));
        QCOMPARE(form.state().field("M2"), QStringLiteral("21.12.2026"));
        // The birth date is left empty while the other two start with today: it has to come from
        // the user.
        QCOMPARE(form.state().field("M3"), QStringLiteral("  .  .    "));
        QCOMPARE(form.state().field("E50"), QStringLiteral("SPORCU"));
        QCOMPARE(form.state().field("E53"), QStringLiteral("BAYANLAR +61 KG"));
        QCOMPARE(form.state().field("E58"), QStringLiteral("ANKARA"));
        // Presets are the form's own work and do not count as changes, so an untouched new form
        // can be closed without a question.
        QVERIFY(form.state().loaded && !form.state().changed);

        // The region title of the report.
        const qint64 key = test::addPerson(c, {{"Adi", "ALİ"}});
        form.setPersonKey(key);
        form.load();
        pf.prompts().answerTitle(QString());
        form.report();
        QVERIFY(called);
        QVERIFY(form.state().reportShown);
        // Coming back from the preview does not reload the form.
        form.edit("Adi", "VELİ");
        // The report sets reportShown, and the first activation uses it up instead of reloading.
        // The second finds it cleared and reads the row again, so the unsaved "VELİ" gives way to
        // the stored "ALİ".
        form.activated();
        QCOMPARE(form.state().field("Adi"), QStringLiteral("VELİ"));
        form.activated();
        QCOMPARE(form.state().field("Adi"), QStringLiteral("ALİ"));
    }

    // Region mode shows the club's region and name even when the stored
    // values differ, and the next save stores the club's values. The club is
    // the club identity record whatever its name: one that sorts before the
    // federation link row's "FEDERASYON" too.
    void regionLoadTakesClubValues_data()
    {
        QTest::addColumn<QString>("club");
        QTest::addColumn<QString>("region");
        QTest::newRow("after FEDERASYON") << "ZORVAN GENÇLİK SPOR KULÜBÜ"
                                          << "ANKARA";
        QTest::newRow("before FEDERASYON") << "AKSARAY SPOR KULÜBÜ"
                                           << "AKSARAY";
    }
    void regionLoadTakesClubValues()
    {
        QFETCH(QString, club);
        QFETCH(QString, region);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        // The key is kept because the saved person must point to this club; the check on
        // Client_Key below would catch the second club being taken instead.
        const qint64 clubKey = db::addClub(c, club, region);
        // A club added later (of another region) is not the club either.
        db::addClub(c, QStringLiteral("ZZZ ŞUBE"), QStringLiteral("İZMİR"));
        // Region, club and gym differ from the club's own values, so a field that was read from
        // the row instead of the club record is noticed. E50 is empty to show that its preset is
        // also given to a saved person.
        const qint64 key = test::addPerson(c, {{"Adi", "ALİ"},
                                               {"Vergi_Dairesi", "İZMİR"},
                                               {"E58", "İZMİR"},
                                               {"E16", "ESKİ KULÜP"},
                                               {"E49", "ESKİ SALON"},
                                               {"E50", ""},
                                               {"Klup_Yetkilisi", "ş"}});
        test::RecordingView view;
        person::PersonForm form(pf.context(), c, view);
        form.setPersonKey(key);
        form.load();
        QCOMPARE(form.state().field("Vergi_Dairesi"), region);
        QCOMPARE(form.state().field("E58"), region);
        QCOMPARE(form.state().field("E16"), club);
        QCOMPARE(form.state().field("E49"), QStringLiteral("ESKİ SALON"));  // only a new person gets the club as gym
        QCOMPARE(form.state().field("E50"), QStringLiteral("SPORCU"));
        // The club's values replaced stored ones during the load, yet that is no change by the
        // user. The row keeps its old values until somebody saves.
        QVERIFY(!form.state().changed);
        QCOMPARE(view.focused, QStringList{QStringLiteral("Adi")});

        test::apply(form.state(), {{"Soyadi", "KAYA"}});
        person::FormState full = test::regionPerson();
        // Fills only the gaps, as in the club mode test, so the values the load took from the club
        // reach the save untouched.
        for (auto it = full.fields.begin(); it != full.fields.end(); ++it)
            if (form.state().field(it.key()).isEmpty() || dates::isEmpty(form.state().field(it.key())))
                form.state().set(it.key(), it.value());
        form.state().set("E58", region);
        QVERIFY2(form.save(), qPrintable(pf.prompts().texts().join(u'|')));
        const auto row = c.first(QStringLiteral("select Vergi_Dairesi, E16, Client_Key, Klup_Yetkilisi from C_MUSTERI "
                                                "where Musteri_Key = ?"),
                                 {key});
        QCOMPARE(db::text(*row, "Vergi_Dairesi"), region);
        QCOMPARE(db::text(*row, "E16"), club);
        QCOMPARE(db::integer(*row, "Client_Key"), clubKey);
        QCOMPARE(db::text(*row, "Klup_Yetkilisi"), QStringLiteral("ş"));  // the mark stays

        // A new person gets the club as club, gym and region.
        form.setPersonKey(0);
        // Key 0 stands for a new person, and the same form object is reused, so this load must
        // clear out the person before. The gym shows it: "ESKİ SALON" is gone and the club's name
        // is there.
        form.load();
        QCOMPARE(form.state().field("E16"), club);
        QCOMPARE(form.state().field("E49"), club);
        QCOMPARE(form.state().field("Vergi_Dairesi"), region);
    }

    // The pick lists read "in Durum order" come in Turkish order, and the
    // region layout's preset branch is the first in that order.
    void pickListsInTurkishOrder()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // A name for every letter of the alphabet, and C/Ç, I/İ pairs inside a name.
        const QStringList order = {
            "AÇIK",  "BEKLEME", "CİMNASTİK", "ÇİFT",  "DÖVÜŞ", "EKİP",  "FORM",    "GÖSTERİ", "ĞA",   "HAFİF",
            "IŞIK",  "İKİLİ",   "JÜNİOR",    "KATA",  "LİG",   "MİNİK", "NORMAL",  "OKUL",    "ÖZEL", "PUAN",
            "RAKİP", "SERBEST", "ŞAMPİYON",  "TAKIM", "UZUN",  "ÜÇLÜ",  "VETERAN", "YILDIZ",  "ZİRVE"};
        // The rows that come with the database would turn up among the names below, so both tables
        // are emptied first.
        c.exec(QStringLiteral("delete from C_BRANS"));
        c.exec(QStringLiteral("delete from C_UYELIKTURU"));
        for (int i = 0; i < order.size(); ++i) {
            // The names go in backwards: with 29 of them, ZİRVE gets key 1 and AÇIK key 29.
            // Neither the order of insertion nor the order of the keys can then pass for the
            // alphabetical one.
            const QString name = order.at(order.size() - 1 - i);
            c.exec(QStringLiteral("insert into C_BRANS (Durum_Key, Durum) values (?, ?)"), {i + 1, name});
            c.exec(QStringLiteral("insert into C_UYELIKTURU (Durum_Key, Durum) values (?, ?)"), {i + 1, name});
        }
        test::RecordingView view;
        person::PersonForm form(pf.context(), c, view);
        auto names = [](const QList<person::PickEntry>& l) {
            QStringList out;
            for (const person::PickEntry& e : l)
                out << e.name;
            return out;
        };
        QCOMPARE(names(form.branches()), order);
        QCOMPARE(names(form.regions()), order);
        // Loaded only after the tables were refilled, so that the preset is drawn from the new
        // branches; with the original rows it is another branch.
        form.load();
        QCOMPARE(form.state().field("E53"), QStringLiteral("AÇIK"));
    }

    // Under 028 a saved person whose old belt is no dan may not change it: the
    // field and its pick button are both disabled after the save.
    void oldBeltLockedAfterSave028()
    {
        test::ProgramFolder pf;
        pf.edition().sportCode = "028";
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.setPersonKey(0);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* button = w.findChild<QToolButton*>("pick_E75");
        // Both are usable for a new person, which shows that it is the save that locks them and
        // not the sport code alone.
        QVERIFY(edit(w, "E75")->isEnabled() && button->isEnabled());
        person::FormState full = test::regionPerson();
        // The values go straight into the state, past key filters and pick rules, since only the
        // save and its effect on the widgets matter here.
        for (auto it = full.fields.begin(); it != full.fields.end(); ++it)
            w.logic().state().set(it.key(), it.value());
        // Has to come after the loop, which would otherwise put the full person's own birth date
        // back.
        w.logic().state().set("M3", "01.01.2024");  // too young to need a licence number
        click(w, "Kaydet");
        QVERIFY2(w.saved(), qPrintable(pf.prompts().texts().join(u'|')));
        QVERIFY(!edit(w, "E75")->isEnabled());
        QVERIFY(!button->isEnabled());
        pf.prompts().answer(true);
        w.reject();
    }

    // The newest visa years take a year outside 052; under 052 they hold the
    // grade summaries the save writes.
    void visaYearLength_data()
    {
        QTest::addColumn<QString>("sportCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("049") << "049"
                             << "20245"
                             << "2024";
        QTest::newRow("052") << "052"
                             << "İL HAKEMİ(12)"
                             << "İL HAKEMİ(12)";
    }
    void visaYearLength()
    {
        QFETCH(QString, sportCode);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        pf.edition().sportCode = sportCode;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.setPersonKey(0);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        for (const char* column : {"E68", "E69"}) {
            // Under 049 the fifth digit finds no room and is dropped, 20245 becoming 2024. Under
            // 052 the same two fields must take a text of 14 characters whole.
            type(w, column, typed);
            QCOMPARE(edit(w, column)->text(), kept);
        }
        // The wider limit is confined to E68 and E69: this year field takes four characters under
        // both codes.
        QCOMPARE(edit(w, "E77")->maxLength(), 4);
        pf.prompts().answer(true);
        w.reject();
    }

    // A stopped save leaves the "0" it put into an athlete's empty weight;
    // what the user then types into the field is the weight, wherever the
    // cursor stood, and a decimal comma still follows the zero.
    void typingOverTheWeightsZero_data()
    {
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("weight");
        QTest::newRow("after the zero") << "end"
                                        << "65"
                                        << "65";
        QTest::newRow("before the zero") << "start"
                                         << "65"
                                         << "65";
        QTest::newRow("clicked into") << "click"
                                      << "72,5"
                                      << "72,5";
        QTest::newRow("decimal comma") << "end"
                                       << ",5"
                                       << "0,5";
    }
    void typingOverTheWeightsZero()
    {
        QFETCH(QString, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, weight);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.setPersonKey(0);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        type(w, "Adi", QStringLiteral("ali"));
        QVERIFY(pick(w, "E75", QStringLiteral("BEYAZ KUŞAK")));
        QVERIFY(pick(w, "E25", QStringLiteral("SARI KUŞAK")));
        QVERIFY(pick(w, "E15", QStringLiteral("ERKEK")));
        // The thirtieth of February does not exist, so the save is certain to stop, and to stop
        // after it has filled in the weight.
        type(w, "M3", QStringLiteral("30022010"));
        QCOMPARE(edit(w, "E38")->text(), QString());

        click(w, "Kaydet");
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Doğum Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!"));
        QVERIFY(!w.saved());
        QLineEdit* e = edit(w, "E38");
        // The zero outlives the refusal. Before the save the field was empty, so the user never
        // typed this digit.
        QCOMPARE(e->text(), QStringLiteral("0"));

        if (cursor == QLatin1String("click")) {
            // Clicks close to the right edge, past the single digit, as a user aiming at the field
            // would. The cursor is then placed by the click itself, not by the test.
            QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 4, e->height() / 2));
        } else {
            e->setFocus();
            // Set after the focus, so that taking the focus cannot move the cursor again.
            e->setCursorPosition(cursor == QLatin1String("start") ? 0 : 1);
        }
        QTRY_VERIFY(e->hasFocus());
        // With the zero selected, any key would replace it and the test would pass without the
        // form doing anything.
        QVERIFY(!e->hasSelectedText());
        for (QChar ch : keys)
            QTest::keyClick(e, ch.toLatin1());
        // A digit pushes the zero out, so "65" becomes neither "065" nor "650". A comma as the
        // first key keeps it and gives "0,5", while in "72,5" the zero is already gone when the
        // comma arrives.
        QCOMPARE(e->text(), weight);
        QCOMPARE(w.logic().state().field("E38"), weight);
        pf.prompts().answer(true);  // leave without saving
        w.reject();
        // The queued yes must have been used up, which proves that leaving with the typed weight
        // really asked.
        QVERIFY(pf.prompts().allAnswersUsed());
    }

    void arrowKeysMoveBetweenFields()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::TMusteriGiris2 w(pf.context(), c);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        edit(w, "Soyadi")->setFocus();
        QTest::keyClick(edit(w, "Soyadi"), Qt::Key_Up);
        QVERIFY(edit(w, "Adi")->hasFocus());
        QTest::keyClick(edit(w, "Adi"), Qt::Key_Down);
        QVERIFY(edit(w, "Soyadi")->hasFocus());
        // A grid's own keys are left to it.
        w.logic().state().gridFocus = true;
        // The flag is set by hand in place of a focused grid. The same key that moved the focus
        // above must now leave it where it is.
        QTest::keyClick(edit(w, "Soyadi"), Qt::Key_Up);
        QVERIFY(edit(w, "Soyadi")->hasFocus());
    }

    // Picks with rules: 028 refuses an old belt that is not white or a dan;
    // 052 guards the branch picks with the birth date.
    void picksWithRules()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        c.exec(QStringLiteral("insert into KUSAK (Kusak_Key, Kusak_Adi) values (5, 'BEYAZ')"));
        test::RecordingView view;
        // One form goes through three sport codes. The code is changed after the form was built,
        // so its rules must look at the current code and not at one remembered from the start.
        person::PersonForm form(pf.context(), c, view);
        pf.edition().sportCode = "028";
        form.load();
        // A refused pick returns false and leaves the field as it was, so the caller needs no
        // undoing.
        QVERIFY(!form.pick("E75", {30, "YEŞİL KUŞAK", {}}));
        QVERIFY(pf.prompts().lastText().startsWith(
            QStringLiteral("Yeni sporcu kaydında Eski Kuşağın BEYAZ seçilmesi gerekmektedir.\r")));
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Warning);
        QCOMPARE(form.state().field("E75"), QString());
        QVERIFY(form.pick("E75", {5, "BEYAZ", {}}));
        QVERIFY(form.pick("E75", {80, "1.DAN", {}}));
        QCOMPARE(form.state().field("E75"), QStringLiteral("1.DAN"));

        pf.edition().sportCode = "052";
        pf.edition().regionMode = false;
        pf.prompts().clear();
        form.load();
        // Under 052 this pick has two conditions, tested in turn: first the person must be an
        // athlete, then the birth date must be valid. Each refusal has its own message, so the
        // texts show which one stopped it.
        QVERIFY(!form.pick("E54", {1, "KATA", {}}));
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Lütfen Kişinin Sporculuk Bilgisi Seçiniz ...!"));
        QVERIFY(form.pick("E50", {2, "SPORCU", {}}));
        QCOMPARE(form.state().field("E53"), QStringLiteral("BAYANLAR +61 KG"));  // the first branch by name
        QVERIFY(!form.pick("E54", {11, "YILDIZLAR KUMITE", {}}));
        QCOMPARE(pf.prompts().lastText(),
                 QStringLiteral("Boş veya Hatalı Doğum Tarihi Girdiniz. Lütfen Düzeltiniz....!"));
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QCOMPARE(form.state().field("E54"), QString());
        form.edit("M3", "5.6.2015");
        QVERIFY(form.pick("E54", {11, "YILDIZLAR KUMITE", {}}));
        // The date was entered as 5.6.2015 and has been brought to two-digit day and month by the
        // time the pick succeeds.
        QCOMPARE(form.state().field("M3"), QStringLiteral("05.06.2015"));
        QCOMPARE(form.state().field("E54"), QStringLiteral("YILDIZLAR KUMITE"));
        QCOMPARE(view.lastFocus(), QStringLiteral("E54"));

        // 038 club-title captions.
        pf.edition().sportCode = "038";
        form.pick("E43", {0, "KULÜP", {}});
        // Captions are looked up by their default text, even while another one is shown: asking
        // for "Mesleği" answers "Tescil Tarihi" here, and "Mesleği" again once the title's caption
        // has been clicked.
        QCOMPARE(form.captionOf("Mesleği"), QStringLiteral("Tescil Tarihi"));
        QCOMPARE(form.captionOf("Sağlık Bilgileri"), QStringLiteral("Branş Ekleme"));
        form.captionClicked("Unvan");
        QCOMPARE(form.captionOf("Mesleği"), QStringLiteral("Mesleği"));
    }
};
ZEP_TEST_BOTH(FormTest)

#include "tst_form.moc"

/*
 * Tests the entry dialogs for grades and licences on two levels. The logic classes are used
 * without a window: open() takes the request, the fields are set directly, accept() checks them,
 * and answer() gives the result. The windows are driven by keys and button clicks, which covers
 * focus, letter case and closing. A refused accept leaves the answer unconfirmed, records its
 * message in the scripted prompts and names the field to return to. The last level up is
 * QtPrompts, where the installed dialogs run modally and hand their answers back to the caller.
 */
#include "core/ui/qtprompts.h"
#include "list/gradedialog.h"
#include "list/licencedialog.h"
#include "list/ui/tbilgi_giris.h"
#include "list/ui/tbilgi_giris_1.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "support/typing.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zep;
using list::GradeDialog;
using list::LicenceDialog;

namespace {
// Shown as an error, for text that is not a calendar date.
const QString kDateWrong = QStringLiteral("Tarihi Hatalı Girdiniz. Lütfen Düzeltiniz ...!");
// Shown as a plain message, for a real date outside 01.01.1950 to 01.01.2050. Both limits
// themselves are allowed.
const QString kDateRange = QStringLiteral("Tarihi çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!");
const QString kVisaWrong = QStringLiteral("Vize Yılını hatalı girdiniz ...!");

// Sets the prompt and leaves the rest at the defaults. The tests rely on those defaults: the
// number field is shown, the belt is not, and the last field is a visa year.
GradeRequest visaRequest()
{
    GradeRequest r;
    r.prompt = QStringLiteral("ANTRENÖR Lisansının Verildiği Yer, Tarih, Karar Numarası ve Vize Yılını Giriniz.");
    return r;
}
}  // namespace

// Rules of the grade dialog's logic, checked without a window. Dates and visa years may be blank,
// but what is typed must be well formed.
class GradeDialogChecks : public QObject {
    Q_OBJECT
private slots:
    // The kind column is compared for refused rows only, so the accepted ones carry a 0 that has
    // no meaning.
    void dates_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("answerDate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        QTest::newRow("empty") << QString() << true << QString() << QString() << 0;
        // The untouched mask counts as no date and comes back as an empty string, not as blanks
        // and points.
        QTest::newRow("empty mask") << QStringLiteral("  .  .    ") << true << QString() << QString() << 0;
        QTest::newRow("highest") << QStringLiteral("01.01.2050") << true << QStringLiteral("01.01.2050") << QString()
                                 << 0;
        // One day beyond the limit, to show that 01.01.2050 is the last date allowed. The pair
        // around 1950 does the same for the lower end.
        QTest::newRow("day after highest")
            << QStringLiteral("02.01.2050") << false << QString() << kDateRange << int(MessageKind::Plain);
        QTest::newRow("lowest") << QStringLiteral("01.01.1950") << true << QStringLiteral("01.01.1950") << QString()
                                << 0;
        QTest::newRow("day before lowest")
            << QStringLiteral("31.12.1949") << false << QString() << kDateRange << int(MessageKind::Plain);
        // The calendar check comes before the range check: the year 2020 is within the limits, but
        // the day does not exist.
        QTest::newRow("no such day") << QStringLiteral("30.02.2020") << false << QString() << kDateWrong
                                     << int(MessageKind::Error);
        // A partly filled mask is wrong, not empty; treating it as empty would silently drop what
        // was typed.
        QTest::newRow("half typed") << QStringLiteral("12.0 .    ") << false << QString() << kDateWrong
                                    << int(MessageKind::Error);
        // One-digit days and months are accepted, and the answer holds the padded form.
        QTest::newRow("short form rewritten")
            << QStringLiteral("1.2.2020") << true << QStringLiteral("01.02.2020") << QString() << 0;
    }
    void dates()
    {
        QFETCH(QString, date);
        QFETCH(bool, accepted);
        QFETCH(QString, answerDate);
        QFETCH(QString, message);
        QFETCH(int, kind);
        test::ProgramFolder pf;
        GradeDialog d(pf.prompts(), pf.createClubDatabase());
        // open() has to come before the fields are set, because it empties the date.
        d.open(visaRequest());
        d.date = date;
        QCOMPARE(d.accept(), accepted);
        QCOMPARE(d.answer().confirmed, accepted);
        if (accepted) {
            QVERIFY(pf.prompts().shown().isEmpty());
            QCOMPARE(d.answer().date, answerDate);
        } else {
            QCOMPARE(pf.prompts().texts(), QStringList{message});
            // The kind travels through the table as an int, so the enum value is converted before
            // the comparison.
            QCOMPARE(int(pf.prompts().lastKind()), kind);
            QCOMPARE(d.focus(), GradeDialog::Field::Date);
        }
    }

    // A visa year is empty, four digits, or nine characters whose first four and last four are
    // digits. The fifth character is the joint: a hyphen or a blank passes, a slash does not.
    void visaYear_data()
    {
        QTest::addColumn<QString>("visa");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("four digits") << QStringLiteral("2024") << true;
        QTest::newRow("season") << QStringLiteral("2011-2012") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("two digits") << QStringLiteral("24") << false;
        QTest::newRow("five digits") << QStringLiteral("20245") << false;
        QTest::newRow("slash") << QStringLiteral("2011/2012") << false;
        QTest::newRow("letters") << QStringLiteral("20A4") << false;
        // Read as 2011, a joint of 2, and 2012, so nine digits in a row pass as well.
        QTest::newRow("nine digits no joint") << QStringLiteral("201122012") << true;
        QTest::newRow("nine with letter") << QStringLiteral("2011-20X2") << false;
        // Read as typed, never trimmed; only the joint may be a blank.
        QTest::newRow("four with blank") << QStringLiteral("202 ") << false;
        QTest::newRow("four with leading blank") << QStringLiteral(" 202") << false;
        QTest::newRow("blank joint") << QStringLiteral("2011 2012") << true;
        QTest::newRow("nine with blank at the end") << QStringLiteral("2011-201 ") << false;
        QTest::newRow("nine with leading blank") << QStringLiteral(" 011-2012") << false;
    }
    void visaYear()
    {
        QFETCH(QString, visa);
        QFETCH(bool, accepted);
        test::ProgramFolder pf;
        GradeDialog d(pf.prompts(), pf.createClubDatabase());
        d.open(visaRequest());
        d.last = visa;
        QCOMPARE(d.accept(), accepted);
        if (accepted) {
            // The text is returned exactly as typed, including a blank joint.
            QCOMPARE(d.answer().last, visa);
        } else {
            QCOMPARE(pf.prompts().texts(), QStringList{kVisaWrong});
            QCOMPARE(d.focus(), GradeDialog::Field::Last);
        }
    }

    // The style field is not a visa year: any text passes.
    void styleIsNoVisaYear()
    {
        test::ProgramFolder pf;
        GradeDialog d(pf.prompts(), pf.createClubDatabase());
        GradeRequest r;
        r.lastCaption = QStringLiteral("Stil");
        r.lastIsStyle = true;
        d.open(r);
        // As a visa year this would fail, being two letters; lastIsStyle switches that check off.
        d.last = QStringLiteral("WT");
        QVERIFY(d.accept());
    }

    // Unlike the licence dialog, this one does not stop at the first mistake: date and visa year
    // are both checked and both reported, date first.
    void wrongDateAndVisaYearBothShown()
    {
        test::ProgramFolder pf;
        GradeDialog d(pf.prompts(), pf.createClubDatabase());
        d.open(visaRequest());
        d.date = QStringLiteral("31.04.2020");
        d.last = QStringLiteral("20");
        QVERIFY(!d.accept());
        QCOMPARE(pf.prompts().texts(), (QStringList{kDateWrong, kVisaWrong}));
        QCOMPARE(pf.prompts().shown()[0].kind, MessageKind::Error);
        QCOMPARE(pf.prompts().shown()[1].kind, MessageKind::Plain);
        // The focus goes to the first field in error.
        QCOMPARE(d.focus(), GradeDialog::Field::Date);
        QVERIFY(!d.answer().confirmed);

        // Empties the recorded messages, so that the list below holds those of the second attempt
        // alone.
        pf.prompts().clear();
        // Now the date is real but one day too late. The visa year is still 20, so its message has
        // to come again beside the range message.
        d.date = QStringLiteral("02.01.2050");
        QVERIFY(!d.accept());
        QCOMPARE(pf.prompts().texts(), (QStringList{kDateRange, kVisaWrong}));
    }

    // With belt and style on show both must be chosen, and they are asked for one after the other.
    // A blank style is refused, whereas a blank visa year is allowed.
    void beltAndStyleChoice()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        c.exec(QStringLiteral("INSERT INTO STIL (Stil_Key, Stil) VALUES (1, 'ITF'), (2, 'WT')"));
        GradeDialog d(pf.prompts(), c);
        GradeRequest r;
        r.showBelt = true;
        // The list starts at this key, which is 1.DAN. That leaves 10 belts, the lower ones being
        // cut off.
        r.firstBeltKey = 75;
        r.lastCaption = QStringLiteral("Stil");
        r.lastIsStyle = true;
        d.open(r);
        QCOMPARE(d.firstField(), GradeDialog::Field::Belt);
        QCOMPARE(d.belts().first().name, QStringLiteral("1.DAN"));
        QCOMPARE(d.belts().size(), 10);
        QCOMPARE(d.styles(), (QStringList{QStringLiteral("ITF"), QStringLiteral("WT")}));

        QVERIFY(!d.accept());
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Lütfen Kuşak Seçiniz ...!"));
        QCOMPARE(d.focus(), GradeDialog::Field::Belt);
        // The argument is a position in the shortened list, counted from 0: 0 is 1.DAN, 1 is
        // 2.DAN, 2 is 3.DAN. The answer translates it to the belt's key, 100.
        d.pickBelt(2);
        QVERIFY(!d.accept());
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Lütfen Stil Seçiniz ...!"));
        d.last = QStringLiteral("WT");
        QVERIFY(d.accept());
        QCOMPARE(d.answer().belt, QStringLiteral("3.DAN"));
        QCOMPARE(d.answer().beltKey, 100);
        QCOMPARE(d.answer().last, QStringLiteral("WT"));
    }

    // Opening empties the belt and date of a previous use and takes the
    // caller's place, number and visa year.
    void openingStartsOver()
    {
        test::ProgramFolder pf;
        GradeDialog d(pf.prompts(), pf.createClubDatabase());
        d.open(visaRequest());
        d.date = QStringLiteral("01.01.2020");
        // The first use is confirmed on purpose; if open() did not reset the answer, the second
        // use would look confirmed before anyone pressed OK.
        QVERIFY(d.accept());
        GradeRequest r = visaRequest();
        r.number = QStringLiteral("16");
        r.last = QStringLiteral("2023");
        d.open(r);
        QVERIFY(d.date.isEmpty());
        QVERIFY(!d.answer().confirmed);
        QCOMPARE(d.number, QStringLiteral("16"));
        QCOMPARE(d.last, QStringLiteral("2023"));
    }
};

// Rules of the licence dialog's logic. Number and licence date are required, while visa and
// transfer dates may stay blank.
class LicenceDialogChecks : public QObject {
    Q_OBJECT
private slots:
    // The checks run in the order number, licence date, visa date, transfer date. In each row the
    // fields before the failing one are valid, so the message can only come from the field under
    // test.
    void checks_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("licence");
        QTest::addColumn<QString>("visa");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("focus");
        const int err = int(MessageKind::Error);
        const int plain = int(MessageKind::Plain);
        const QString ok = QStringLiteral("15.03.2009");
        const QString empty = QStringLiteral("  .  .    ");
        QTest::newRow("no number") << QString() << ok << empty << empty
                                   << QStringLiteral("Lisans Numarası Girmediniz ...!") << err
                                   << int(LicenceDialog::Field::LicenceNumber);
        // A leading blank is reported as a wrong number, not a missing one, and with the plain
        // kind.
        QTest::newRow("number after blank")
            << QStringLiteral(" 123") << ok << empty << empty << QStringLiteral("Hatalı Lisans Numarası Girdiniz ...")
            << plain << int(LicenceDialog::Field::LicenceNumber);
        // The bare mask is refused here, although the same text passes for the visa and transfer
        // dates.
        QTest::newRow("no licence date") << QStringLiteral("123") << empty << empty << empty
                                         << QStringLiteral("Boş veya Hatalı Lisans Tarihi. Lütfen Düzeltiniz ...!")
                                         << err << int(LicenceDialog::Field::LicenceDate);
        // 2023 is not a leap year, so 29 February does not exist.
        QTest::newRow("wrong licence date") << QStringLiteral("123") << QStringLiteral("29.02.2023") << empty << empty
                                            << QStringLiteral("Boş veya Hatalı Lisans Tarihi. Lütfen Düzeltiniz ...!")
                                            << err << int(LicenceDialog::Field::LicenceDate);
        // The same limits apply as in the grade dialog, but each date has a message that names its
        // field.
        QTest::newRow("licence date too late")
            << QStringLiteral("123") << QStringLiteral("02.01.2050") << empty << empty
            << QStringLiteral("Lisans Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!") << plain
            << int(LicenceDialog::Field::LicenceDate);
        QTest::newRow("wrong visa date") << QStringLiteral("123") << ok << QStringLiteral("31.09.2010") << empty
                                         << QStringLiteral("Vize Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!")
                                         << err << int(LicenceDialog::Field::VisaDate);
        QTest::newRow("visa date too early")
            << QStringLiteral("123") << ok << QStringLiteral("31.12.1949") << empty
            << QStringLiteral("Vize Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!") << plain
            << int(LicenceDialog::Field::VisaDate);
        // Day 00 does not exist, so this is a wrong date and not one out of range.
        QTest::newRow("wrong transfer date")
            << QStringLiteral("123") << ok << empty << QStringLiteral("00.01.2010")
            << QStringLiteral("Transfer Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!") << err
            << int(LicenceDialog::Field::TransferDate);
        QTest::newRow("transfer date too late")
            << QStringLiteral("123") << ok << empty << QStringLiteral("01.06.2051")
            << QStringLiteral("Transfer Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!") << plain
            << int(LicenceDialog::Field::TransferDate);
    }
    void checks()
    {
        QFETCH(QString, number);
        QFETCH(QString, licence);
        QFETCH(QString, visa);
        QFETCH(QString, transfer);
        QFETCH(QString, message);
        QFETCH(int, kind);
        QFETCH(int, focus);
        test::ScriptedPrompts p;
        // The logic needs the prompts alone; unlike the grade dialog it takes no connection,
        // because it offers no belts or styles.
        LicenceDialog d(p);
        // Opened before the fields are set, since opening would empty the dates again.
        d.open(LicenceRequest{});
        d.licenceNumber = number;
        d.licenceDate = licence;
        d.visaDate = visa;
        d.transferDate = transfer;
        QVERIFY(!d.accept());
        QVERIFY(!d.answer().confirmed);
        // Only the first failing check speaks.
        QCOMPARE(p.texts(), QStringList{message});
        QCOMPARE(int(p.lastKind()), kind);
        QCOMPARE(int(d.focus()), focus);
    }

    // A complete pass: open with a request, fill in the rest, accept, read the answer. No message
    // may appear on the way.
    void confirmedAnswer()
    {
        test::ScriptedPrompts p;
        LicenceDialog d(p);
        LicenceRequest r;
        r.licenceNumber = QStringLiteral("06-1234");
        r.clubKey = 2;
        r.clubName = QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ");
        r.regionKey = 6;
        r.regionName = QStringLiteral("ANKARA");
        d.open(r);
        // Opening keeps the caller's number and empties the rest.
        QCOMPARE(d.licenceNumber, QStringLiteral("06-1234"));
        QVERIFY(d.category.isEmpty() && d.licenceDate.isEmpty());
        d.licenceDate = QStringLiteral("15.03.2009");
        d.visaDate = QStringLiteral("  .  .    ");
        d.category = QStringLiteral("büyükler");
        d.note = QStringLiteral("nakil ile");
        QVERIFY(d.accept());
        QVERIFY(p.shown().isEmpty());
        const LicenceAnswer& a = d.answer();
        QVERIFY(a.confirmed);
        QCOMPARE(a.licenceNumber, QStringLiteral("06-1234"));
        QCOMPARE(a.licenceDate, QStringLiteral("15.03.2009"));
        QVERIFY(a.visaDate.isEmpty());
        // The transfer date was not set after opening and must come back empty, just like the visa
        // date that holds a bare mask.
        QVERIFY(a.transferDate.isEmpty());
        // No case conversion in this dialog.
        QCOMPARE(a.category, QStringLiteral("büyükler"));
        // Club and region keys are not typed in the dialog; they pass from the request into the
        // answer unchanged, so the caller can store them.
        QCOMPARE(a.clubKey, 2);
        QCOMPARE(a.regionKey, 6);
    }
};

// The windows of both dialogs with real key presses and clicks, and their connection to the
// program's prompts.
class EntryDialogWidgets : public QObject {
    Q_OBJECT
private slots:
    void gradeDialogUpperCaseAndEnterOrder()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        list::TBilgi_Giris dlg(pf.context(), c);
        GradeRequest r = visaRequest();
        dlg.start(r);
        dlg.show();
        // Key presses and focusWidget() need an active window; asking earlier could find no
        // focused widget at all.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Giriş"));
        // There is no close button in the title bar, so the window has to be left through its own
        // controls.
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
        auto* place = dlg.findChild<QLineEdit*>(QStringLiteral("placeEdit"));
        QCOMPARE(QApplication::focusWidget(), place);
        test::typeText(place, QStringLiteral("ıi ankara"));
        // Upper case follows Turkish rules: dotless ı becomes I, and dotted i becomes İ. The usual
        // conversion would turn both into I.
        QCOMPARE(place->text(), QStringLiteral("Iİ ANKARA"));

        // Enter moves on: place -> date -> number -> diploma -> visa year -> Tamam.
        const char* order[] = {"dateEdit", "numberEdit", "diplomaEdit", "lastEdit"};
        // The key goes to whichever widget has the focus, so each step starts where the previous
        // one ended, and a wrong jump fails at the field where it happens.
        for (const char* name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(name));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("okButton"));

        // Without the number field the date leads to the visa year.
        r.showNumber = false;
        dlg.start(r);
        dlg.findChild<QLineEdit*>(QStringLiteral("dateEdit"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("lastEdit"));
    }

    void gradeDialogStaysOpenOnRefusal()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        list::TBilgi_Giris dlg(pf.context(), c);
        dlg.start(visaRequest());
        dlg.show();
        auto* date = dlg.findChild<QLineEdit*>(QStringLiteral("dateEdit"));
        // The mask shows ten characters even when the field is empty, blanks with two points
        // between them.
        QCOMPARE(date->displayText(), QStringLiteral("  .  .    "));
        // Only the digits are set; the input mask puts in the points, so this stands for
        // 02.01.2050, one day too late.
        date->setText(QStringLiteral("02012050"));
        dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QCOMPARE(pf.prompts().lastText(), kDateRange);
        // A refused OK must leave the window open with the entries in place, so that the user can
        // correct them.
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.answer().confirmed);

        // The highest date allowed. With it and a valid season the same OK button closes the
        // window.
        date->setText(QStringLiteral("01012050"));
        dlg.findChild<QLineEdit*>(QStringLiteral("lastEdit"))->setText(QStringLiteral("2011-2012"));
        dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.answer().date, QStringLiteral("01.01.2050"));
        QCOMPARE(dlg.answer().last, QStringLiteral("2011-2012"));
    }

    // In style mode the last field is read-only and a pick list appears, so a style is chosen and
    // not typed.
    void gradeDialogStyleModeHidesVisaYear()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        c.exec(QStringLiteral("INSERT INTO STIL (Stil_Key, Stil) VALUES (1, 'ITF'), (2, 'WT')"));
        list::TBilgi_Giris dlg(pf.context(), c);
        GradeRequest r;
        r.showBelt = true;
        r.lastCaption = QStringLiteral("Stil");
        r.lastIsStyle = true;
        dlg.start(r);
        dlg.show();
        auto* last = dlg.findChild<QLineEdit*>(QStringLiteral("lastEdit"));
        QVERIFY(last->isReadOnly());
        auto* styles = dlg.findChild<QComboBox*>(QStringLiteral("stylePick"));
        QVERIFY(styles->isVisible());
        // An empty entry and the two styles inserted above.
        QCOMPARE(styles->count(), 3);
        auto* belts = dlg.findChild<QComboBox*>(QStringLiteral("beltPick"));
        QCOMPARE(belts->count(), 18);  // an empty entry and the 17 belts from key 0 up
    }

    // The program's prompts show the dialogs and hand their answers back.
    void installedInPrompts()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QtPrompts prompts;
        // The dialogs receive a function that returns the connection, not the connection itself,
        // so they can be installed before a database is open.
        list::installEntryDialogs(prompts, pf.context(), [&c] { return &c; });
        // Has to be called before the dialog opens, because gradeEntry() and licenceEntry() return
        // only after the window is closed. The zero timer fires inside the modal event loop, where
        // the dialog is already the active modal widget. The text is captured by value, as the
        // call has returned by then.
        auto pressOk = [](const char* dialog, const char* field, const QString& text) {
            QTimer::singleShot(0, [dialog, field, text] {
                QWidget* d = QApplication::activeModalWidget();
                QVERIFY(d);
                // The object name tells the two dialogs apart, so a request that opened the wrong
                // one is noticed.
                QCOMPARE(d->objectName(), QLatin1String(dialog));
                d->findChild<QLineEdit*>(QLatin1String(field))->setText(text);
                d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            });
        };
        pressOk("TBilgi_Giris", "placeEdit", QStringLiteral("ANKARA"));
        const GradeAnswer g = prompts.gradeEntry(visaRequest());
        QVERIFY(g.confirmed);
        QCOMPARE(g.place, QStringLiteral("ANKARA"));

        LicenceRequest r;
        r.licenceNumber = QStringLiteral("9");
        r.clubKey = 2;
        // The number comes with the request, so the licence date is the one required field left to
        // type.
        pressOk("TBilgi_Giris_1", "licenceDateEdit", QStringLiteral("15032009"));
        const LicenceAnswer l = prompts.licenceEntry(r);
        QVERIFY(l.confirmed);
        QCOMPARE(l.licenceDate, QStringLiteral("15.03.2009"));
        // Shows that the key also survives the whole way through the prompts and the window.
        QCOMPARE(l.clubKey, 2);

        // Before the login there is no connection: cancelled, nothing shown.
        QtPrompts early;
        list::installEntryDialogs(early, pf.context(), [] { return static_cast<db::Connection*>(nullptr); });
        // No timer is queued here. If a window opened in spite of the missing connection, the call
        // would wait with nobody to close it.
        QVERIFY(!early.gradeEntry(visaRequest()).confirmed);
    }

    // Counterpart to the upper-case test of the grade dialog: here the letters stay as typed,
    // because a licence number may contain lower case.
    void licenceDialogKeepsCase()
    {
        test::ProgramFolder pf;
        list::TBilgi_Giris_1 dlg(pf.context());
        LicenceRequest r;
        r.clubName = QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ");
        r.regionName = QStringLiteral("ANKARA");
        dlg.start(r);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Sporcu Lisans Bilgileri"));
        // Club and region are set by the caller, and the window shows the club's name in a label,
        // not in an input field.
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("clubName"))->text(), r.clubName);
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("prompt"))->text(),
                 QStringLiteral("Lisans veya Transfer işlemi yapmak istiyorsanız. Lütfen aşağıdaki bilgileri "
                                "dikkatlice doldurup \"Tamam\" düğmesine basınız."));
        auto* number = dlg.findChild<QLineEdit*>(QStringLiteral("licenceNumberEdit"));
        QCOMPARE(QApplication::focusWidget(), number);
        test::typeText(number, QStringLiteral("ıi-12"));
        QCOMPARE(number->text(), QStringLiteral("ıi-12"));
        // Enter leads from the number to the licence date, the second required field.
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("licenceDateEdit"));

        // Tamam with an empty licence date: the message, the focus on the date, still open.
        dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Boş veya Hatalı Lisans Tarihi. Lütfen Düzeltiniz ...!"));
        QVERIFY(dlg.isVisible());
        // The focus is back on the field in error after the click on the button, so the user can
        // type the date at once.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("licenceDateEdit"));
    }
};

ZEP_TEST_BOTH(GradeDialogChecks)
ZEP_TEST_BOTH(LicenceDialogChecks)
ZEP_TEST_BOTH(EntryDialogWidgets)
#include "tst_entry.moc"

/*
 * Drives the reaction functions for a changed grade, belt, club or birth date, with scripted
 * prompts in place of real dialogs. A test fills the form state of a ClubPerson, queues the answer
 * the dialog is to return, and calls a reaction with context, connection, form state and view. It
 * then reads back the form fields, the database rows, the recorded prompts and the recorded view
 * calls. The answer has to be queued before the call, because the reaction asks for it while it
 * runs. Fixtures are built inside the test slots, so no rows or answers pass from one test to the
 * next.
 */
#include "core/dates.h"
#include "data/keys.h"
#include "detailfixture.h"
#include "person/details/messages.h"
#include "person/reactions.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;
namespace reactions = person::reactions;

namespace {

// Builds the answer of a dialog closed with OK. The meaning of last depends on the request: a visa
// year for coach and referee grades, a style for belts. An empty date stands for a date left
// blank. The diploma is not a parameter, so tests that need it set it on the returned answer.
GradeAnswer confirmed(const QString& place, const QString& date, const QString& last = {}, const QString& number = {})
{
    GradeAnswer a;
    a.confirmed = true;
    a.place = place;
    a.date = date;
    a.last = last;
    a.number = number;
    return a;
}

// Takes the coach's visa years newest first: E69 is the latest, then E79, then E80. The referee
// has separate fields, E68 and E77, which this helper does not touch.
void setVisaYears(person::FormState& s, const QString& a, const QString& b, const QString& c)
{
    s.set(QStringLiteral("E69"), a);
    s.set(QStringLiteral("E79"), b);
    s.set(QStringLiteral("E80"), c);
}

// Reads the fields in the same order as setVisaYears, so a shift can be compared as one list.
QStringList visaYears(const person::FormState& s)
{
    return {s.field(QStringLiteral("E69")), s.field(QStringLiteral("E79")), s.field(QStringLiteral("E80"))};
}

// A saved 028 person whose belt moves from one dan to another.
struct DanStep : test::ClubPerson {
    DanStep(const QString& from, const QString& fromDate, const QString& to)
    {
        // The dan questions and the proposed certificate numbers are tested under this sport code,
        // so it has to be in place before the reaction is called.
        pf.edition().sportCode = QStringLiteral("028");
        // The belt the reaction puts back into E25 when the step is refused.
        s.previousBelt = from;
        // Before the reaction runs, M7 still holds the date of the previous belt. The gap between
        // two dans is measured from here to the date typed in the dialog.
        s.set(QStringLiteral("M7"), fromDate);
        s.set(QStringLiteral("E25"), to);
        // The key is looked up by the belt's name, so that E25 and pickedBeltKey describe the same
        // belt, as they would after a pick in the form.
        s.pickedBeltKey =
            c->scalar(QStringLiteral("SELECT Kusak_Key FROM KUSAK WHERE Kusak_Adi = ?"), {to}).toLongLong();
    }
};

}  // namespace

// Coach and referee grades: a confirmed dialog fills the form's place, date and visa years and,
// for a saved person, adds a row to F_ANT or F_HAKEM. The other cases cover what holds a row back:
// an unsaved person, a cancelled dialog, a grade already held and a failing insert.
class GradeReactions : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the slot of the same name without _data and then calls that slot
    // once per row. All rows start from 2023, 2022, 2021. A new year 2024 goes in front and pushes
    // the others down, so 2021 drops out.
    void coachVisaYearsShift_data()
    {
        QTest::addColumn<QString>("visa");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("new year") << QStringLiteral("2024")
                                  << QStringList{QStringLiteral("2024"), QStringLiteral("2023"),
                                                 QStringLiteral("2022")};
        // Giving the latest year again must not shift, or 2023 would stand twice and 2021 would be
        // lost.
        QTest::newRow("same year") << QStringLiteral("2023")
                                   << QStringList{QStringLiteral("2023"), QStringLiteral("2022"),
                                                  QStringLiteral("2021")};
        // A blank visa year leaves the three fields as they were.
        QTest::newRow("no year") << QString()
                                 << QStringList{QStringLiteral("2023"), QStringLiteral("2022"), QStringLiteral("2021")};
    }
    void coachVisaYearsShift()
    {
        // QFETCH finds a column by the variable's name and type, so both must match the addColumn
        // calls of the data slot.
        QFETCH(QString, visa);
        QFETCH(QStringList, after);
        test::ClubPerson p;
        p.s.set(QStringLiteral("E52"), QStringLiteral("ANTRENÖR"));
        // The reaction stores this key as Durum_Key; the text in E52 goes into the dialog's
        // prompt.
        p.s.pickedCoachKey = 11;
        setVisaYears(p.s, QStringLiteral("2023"), QStringLiteral("2022"), QStringLiteral("2021"));
        p.prompts().answerGrade(confirmed(QStringLiteral("ANKARA"), QStringLiteral("01.02.2024"), visa));
        reactions::coachGradeChanged(p.ctx(), *p.c, p.s, p.view);

        // With value(0) a dialog that was not opened gives a default request, and the comparisons
        // below fail instead of an index running out of range.
        const GradeRequest r = p.prompts().gradeRequests().value(0);
        QCOMPARE(r.prompt,
                 QStringLiteral("ANTRENÖR Lisansının Verildiği Yer, Tarih, Karar Numarası ve Vize Yılını Giriniz."));
        QCOMPARE(r.lastCaption, QStringLiteral("Vize Yılı"));
        QVERIFY(r.showNumber);
        QCOMPARE(visaYears(p.s), after);
        QCOMPARE(p.s.field(QStringLiteral("E56")), QStringLiteral("ANKARA"));
        QCOMPARE(p.s.field(QStringLiteral("M5")), QStringLiteral("01.02.2024"));
        // Storing a row also brings up the career tab; for an unsaved person the list of tabs
        // stays empty.
        QCOMPARE(p.view.tabs, QStringList{QStringLiteral("Kariyer Bilgileri")});
        // One row, stored at once.
        QCOMPARE(p.count(QStringLiteral("F_ANT")), 1);
        // The row can be dereferenced without a check because the count above has already shown
        // that there is one.
        const auto row = p.c->first(QStringLiteral("SELECT Durum_Key, Yer, Tarih FROM F_ANT"));
        QCOMPARE(db::integer(*row, QStringLiteral("Durum_Key")), 11);
        QCOMPARE(db::text(*row, QStringLiteral("Yer")), QStringLiteral("ANKARA"));
        // db::date returns the stored date in the dd.mm.yyyy form used by the fields, so it can be
        // compared with what was typed.
        QCOMPARE(db::date(*row, QStringLiteral("Tarih")), QStringLiteral("01.02.2024"));
        QCOMPARE(p.view.reloaded, QStringList{QStringLiteral("F_ANT")});
    }

    // The same shift on the referee's fields: 2021 given over 2020 puts 2021 in E68 and moves 2020
    // to E77.
    void refereeVisaYearsShift()
    {
        test::ClubPerson p;
        p.s.set(QStringLiteral("E51"), QStringLiteral("İL HAKEMİ"));
        p.s.pickedRefereeKey = 21;
        p.s.set(QStringLiteral("E68"), QStringLiteral("2020"));
        // The date is left empty on purpose. The checks below need a blank one.
        p.prompts().answerGrade(confirmed(QStringLiteral("BURSA"), QString(), QStringLiteral("2021")));
        reactions::refereeGradeChanged(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.s.field(QStringLiteral("E68")), QStringLiteral("2021"));
        QCOMPARE(p.s.field(QStringLiteral("E77")), QStringLiteral("2020"));
        // A blank date has two forms: the form field shows the empty mask, while the row holds
        // NULL. Storing the mask text would leave something that is not a date in Tarih.
        QCOMPARE(p.s.field(QStringLiteral("M6")), dates::kEmptyMask);
        QCOMPARE(p.count(QStringLiteral("F_HAKEM")), 1);
        QVERIFY(p.c->scalar(QStringLiteral("SELECT Tarih FROM F_HAKEM")).isNull());
    }

    // An unsaved person has no record that a detail row could belong to. The certificate number
    // and diploma therefore wait in coachCertificate, and nothing is written yet.
    void newPersonKeepsDetailsPending()
    {
        // Passing false gives the unsaved person; the default used in most tests is a saved one.
        test::ClubPerson p(false);
        p.s.set(QStringLiteral("E52"), QStringLiteral("ANTRENÖR"));
        p.s.pickedCoachKey = 11;
        GradeAnswer a = confirmed(QStringLiteral("ANKARA"), QString(), QStringLiteral("2024"), QStringLiteral("K-12"));
        a.diploma = QStringLiteral("01.01.2024 / 55");
        p.prompts().answerGrade(a);
        reactions::coachGradeChanged(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.s.coachCertificate.number, QStringLiteral("K-12"));
        QCOMPARE(p.s.coachCertificate.diploma, QStringLiteral("01.01.2024 / 55"));
        // Counts the whole table with no filter on the person, so a row written under a wrong or
        // empty key would show up too.
        QCOMPARE(p.c->count(QStringLiteral("SELECT count(*) FROM F_ANT")), 0);
        QVERIFY(p.view.tabs.isEmpty());
        // No detail key may be drawn for a row that is not written.
        QCOMPARE(db::counterValue(*p.c, db::Counter::Detail), 0);
    }

    // Cancelling stops the visa years and the row but leaves the picked grade in E52. A cancelled
    // partner dialog under 052 behaves differently and puts the old value back.
    void cancelledDialogWritesNothing()
    {
        test::ClubPerson p;
        p.s.set(QStringLiteral("E52"), QStringLiteral("ANTRENÖR"));
        p.s.pickedCoachKey = 11;
        setVisaYears(p.s, QStringLiteral("2023"), QString(), QString());
        // A default GradeAnswer has confirmed false, which is how a cancelled dialog reports
        // itself.
        p.prompts().answerGrade(GradeAnswer{});
        reactions::coachGradeChanged(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.count(QStringLiteral("F_ANT")), 0);
        QCOMPARE(p.s.field(QStringLiteral("E52")), QStringLiteral("ANTRENÖR"));
        QCOMPARE(p.s.field(QStringLiteral("E69")), QStringLiteral("2023"));
    }

    // Two separate reasons to stay silent: the form is being filled by the program, or the grade
    // has been emptied. No answer is queued for either call.
    void nothingWhileLoadingOrEmpty()
    {
        test::ClubPerson p;
        p.s.loading = true;
        p.s.set(QStringLiteral("E52"), QStringLiteral("ANTRENÖR"));
        reactions::coachGradeChanged(p.ctx(), *p.c, p.s, p.view);
        // The flag is cleared first, so the second call is stopped by the empty grade alone and
        // not by loading again.
        p.s.loading = false;
        p.s.set(QStringLiteral("E52"), QString());
        reactions::coachGradeChanged(p.ctx(), *p.c, p.s, p.view);
        // An unscripted dialog would have failed the test.
        QVERIFY(p.prompts().gradeRequests().isEmpty());
    }

    // A grade already held is not stored a second time.
    void heldCoachGradeNotWrittenTwice()
    {
        test::ClubPerson p;
        // Durum_Key 11 equals the pickedCoachKey set below; that match is what makes the new grade
        // a duplicate.
        p.c->exec(QStringLiteral("INSERT INTO F_ANT (Ant_Key, Musteri_Key, Durum_Key) VALUES (90, ?, 11)"),
                  {p.s.personKey});
        p.s.set(QStringLiteral("E52"), QStringLiteral("ANTRENÖR"));
        p.s.pickedCoachKey = 11;
        setVisaYears(p.s, QStringLiteral("2023"), QString(), QString());
        p.prompts().answerGrade(confirmed(QString(), QString(), QStringLiteral("2024")));
        reactions::coachGradeChanged(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.count(QStringLiteral("F_ANT")), 1);
        QCOMPARE(p.prompts().lastText(), person::details::kDuplicateCoach);
        // Only the second row is refused. The form still takes the new visa year, 2024.
        QCOMPARE(p.s.field(QStringLiteral("E69")), QStringLiteral("2024"));
    }

    // Follows the proposed certificate number through two grades. The first proposal comes from
    // the counter, 15 + 1 = 16, and typing 16 moves the counter to 16. The second comes from the
    // person's own rows. There 18 is typed where the counter would need 17, so the counter stays
    // at 16.
    void certificateNumber028()
    {
        test::ClubPerson p;
        p.pf.edition().sportCode = QStringLiteral("028");
        db::setCounter(*p.c, db::Counter::RefereeCertificate, 15);
        p.s.set(QStringLiteral("E51"), QStringLiteral("İL HAKEMİ"));
        p.s.pickedRefereeKey = 21;
        // The number typed is the counter plus one: the counter moves on.
        p.prompts().answerGrade(confirmed(QString(), QString(), QString(), QStringLiteral("16")));
        reactions::refereeGradeChanged(p.ctx(), *p.c, p.s, p.view);
        // The request carries the proposal before anything is typed, so this checks the number
        // offered and not the one answered.
        QCOMPARE(p.prompts().gradeRequests().value(0).number, QStringLiteral("16"));
        QCOMPARE(db::counterValue(*p.c, db::Counter::RefereeCertificate), 16);
        // The hint is filed under the name of the grade kind; belts use their own entry.
        QCOMPARE(p.view.hints.value(QStringLiteral("Hakem")), QStringLiteral("16"));

        // The next proposal is the person's largest readable number; 18 is not
        // the counter plus one and leaves the counter.
        p.c->exec(
            QStringLiteral("INSERT INTO F_HAKEM (Hak_Key, Musteri_Key, Durum_Key, KarNo) VALUES (99, ?, 20, 'X')"),
            {p.s.personKey});
        p.prompts().answerGrade(confirmed(QString(), QString(), QString(), QStringLiteral("18")));
        reactions::refereeGradeChanged(p.ctx(), *p.c, p.s, p.view);
        // Offering 16 and not 17 shows that the person's own number comes before the counter here.
        QCOMPARE(p.prompts().gradeRequests().value(1).number, QStringLiteral("16"));
        QCOMPARE(db::counterValue(*p.c, db::Counter::RefereeCertificate), 16);
        // The three rows are the two stored by the reactions and the one inserted by hand between
        // them.
        QCOMPARE(p.count(QStringLiteral("F_HAKEM")), 3);  // under 028 a referee grade may repeat
    }

    // A failing insert must undo the whole step: an error is shown, no row remains and the view is
    // not told to reload.
    void databaseErrorLeavesNothing()
    {
        test::ClubPerson p;
        p.s.set(QStringLiteral("E52"), QStringLiteral("ANTRENÖR"));
        p.s.pickedCoachKey = 11;
        // Makes inserts into F_ANT fail inside the database, so the error arises in the middle of
        // the reaction's write and not in a check before it.
        test::refuse(*p.c, QStringLiteral("refuse"), QStringLiteral("BEFORE INSERT ON F_ANT"), QStringLiteral("x"));
        // Read before the reaction, because the key for the new row is drawn from this counter.
        const qint64 counter = db::counterValue(*p.c, db::Counter::Detail);
        p.prompts().answerGrade(confirmed(QStringLiteral("ANKARA"), QString()));
        reactions::coachGradeChanged(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.prompts().lastKind(), MessageKind::Error);
        // A file gives the key back; the server's sequence keeps it spent.
        if (!p.c->onServer())
            QCOMPARE(db::counterValue(*p.c, db::Counter::Detail), counter);
        QCOMPARE(p.count(QStringLiteral("F_ANT")), 0);
        QVERIFY(p.view.reloaded.isEmpty());
    }
};

// Belts use the same dialog as grades, with a style in place of the visa year. Sport code 028 adds
// questions about dan steps and dates, and 052 uses the belt field for a partner. Region mode,
// import mode and loading keep the dialog closed.
class BeltReactions : public QObject {
    Q_OBJECT
private slots:
    void savedPersonGetsBeltRow()
    {
        test::ClubPerson p;
        // The style field is shown only when STIL has rows, so one is needed before the dialog can
        // offer and return a style.
        p.c->exec(QStringLiteral("INSERT INTO STIL (Stil_Key, Stil) VALUES (1, 'ITF')"));
        p.s.set(QStringLiteral("E25"), QStringLiteral("SARI KUŞAK"));
        p.s.set(QStringLiteral("Stil"), QStringLiteral("ITF"));
        p.s.pickedBeltKey = 20;
        // Here the third value is the style, not a visa year.
        GradeAnswer a = confirmed(QStringLiteral("ANKARA"), QStringLiteral("05.05.2024"), QStringLiteral("ITF"),
                                  QStringLiteral("12"));
        a.diploma = QStringLiteral("D-1");
        p.prompts().answerGrade(a);
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        const GradeRequest r = p.prompts().gradeRequests().value(0);
        QCOMPARE(r.prompt, QStringLiteral("Lütfen seçmiş olduğunuz Kuşakla ilgili aşağıdaki bilgileri giriniz."));
        // Outside 028 the belt list has no lower limit; the dan tests below get 75 instead.
        QCOMPARE(r.firstBeltKey, 0);
        QVERIFY(!r.showBelt);
        // The style already in the form is offered as the dialog's starting value.
        QCOMPARE(r.last, QStringLiteral("ITF"));
        QVERIFY(r.lastIsStyle);
        QCOMPARE(p.s.field(QStringLiteral("E58")), QStringLiteral("ANKARA"));
        QCOMPARE(p.s.field(QStringLiteral("M7")), QStringLiteral("05.05.2024"));
        QCOMPARE(p.s.beltCertificate.number, QStringLiteral("12"));
        const auto row = p.c->first(QStringLiteral("SELECT * FROM F_KUSAK"));
        // Checked before the dereferences below, since an empty table would give no row.
        QVERIFY(row);
        // The stored belt is the picked key 20, not the name shown in E25.
        QCOMPARE(db::integer(*row, QStringLiteral("Kusak_Key")), 20);
        QCOMPARE(db::text(*row, QStringLiteral("KarNo")), QStringLiteral("12"));
        // One text column takes the diploma's number and date together, just as the dialog returns
        // them.
        QCOMPARE(db::text(*row, QStringLiteral("Dip_No_Tar")), QStringLiteral("D-1"));
        QCOMPARE(db::text(*row, QStringLiteral("Stil")), QStringLiteral("ITF"));
        QCOMPARE(p.view.reloaded, QStringList{QStringLiteral("F_KUSAK")});
    }

    // Without styles the dialog's style field is hidden.
    void noStylesNoStyleField()
    {
        // Two conditions meet here: STIL is left empty, and the person is unsaved, so the
        // confirmed belt reaches the form but not F_KUSAK.
        test::ClubPerson p(false);
        p.s.set(QStringLiteral("E25"), QStringLiteral("SARI KUŞAK"));
        p.prompts().answerGrade(confirmed(QStringLiteral("ANKARA"), QString()));
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        QVERIFY(!p.prompts().gradeRequests().value(0).showLast);
        QCOMPARE(p.s.field(QStringLiteral("M7")), dates::kEmptyMask);
        QCOMPARE(p.c->count(QStringLiteral("SELECT count(*) FROM F_KUSAK")), 0);
    }

    // Region mode silences both the belt dialog and the licence dialog of a club pick. No answers
    // are queued, so an opened dialog would fail the test.
    void regionModeOpensNoDialog()
    {
        test::ClubPerson p;
        p.pf.edition().regionMode = true;
        p.s.set(QStringLiteral("E25"), QStringLiteral("SARI KUŞAK"));
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        p.s.set(QStringLiteral("E16"), QString());
        // The last argument says that the licence tab is visible. With true this pick would open
        // the licence dialog in normal mode, so region mode is the one thing holding it back.
        reactions::clubPicked(p.ctx(), *p.c, p.s, p.view, 2, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"),
                              QStringLiteral("ANKARA"), true);
        QVERIFY(p.prompts().gradeRequests().isEmpty());
        QVERIFY(p.prompts().licenceRequests().isEmpty());
        QCOMPARE(p.count(QStringLiteral("F_KUSAK")), 0);
        QCOMPARE(p.count(QStringLiteral("F_LNC")), 0);
    }

    void importModeAndLoadingOpenNoDialog()
    {
        test::ClubPerson p;
        p.s.set(QStringLiteral("E25"), QStringLiteral("SARI KUŞAK"));
        p.s.importMode = true;
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        // The two flags are tried one at a time, so that neither can hide a missing check for the
        // other.
        p.s.importMode = false;
        p.s.loading = true;
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        QVERIFY(p.prompts().gradeRequests().isEmpty());
    }

    // The previous belt dates from 01.01.2020 in all rows. The fourth dan needs more than three
    // years: 01.03.2023 is three years and two months later and is questioned, 01.03.2024 is past
    // four years and is not.
    void danGap028_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("dialogDate");
        QTest::addColumn<QStringList>("questions");
        const QString gap =
            QStringLiteral("DAN'ların alındığı tarihler arasındaki fark yeterli değildir. Devam edilsin mi...?");
        QTest::newRow("three years to the fourth dan")
            << QStringLiteral("3.DAN") << QStringLiteral("4.DAN") << QStringLiteral("01.03.2023") << QStringList{gap};
        QTest::newRow("four years to the fourth dan")
            << QStringLiteral("3.DAN") << QStringLiteral("4.DAN") << QStringLiteral("01.03.2024") << QStringList{};
        // The dates are far enough apart here, so the skipped third dan is the single question.
        QTest::newRow("skipping a dan") << QStringLiteral("2.DAN") << QStringLiteral("4.DAN")
                                        << QStringLiteral("01.03.2024")
                                        << QStringList{
                                               QStringLiteral("2.DAN'dan 4.DAN'a geçtiniz. Devam edilsin mi...?")};
        // Both rules are broken, and the order is fixed: first the skipped dan, then the gap.
        QTest::newRow("skipping with a short gap")
            << QStringLiteral("2.DAN") << QStringLiteral("4.DAN") << QStringLiteral("01.03.2022")
            << QStringList{QStringLiteral("2.DAN'dan 4.DAN'a geçtiniz. Devam edilsin mi...?"), gap};
        // Without a date there is no gap to measure, so the question about the missing date
        // replaces the one about the gap.
        QTest::newRow("no date in the dialog")
            << QStringLiteral("3.DAN") << QStringLiteral("4.DAN") << QString()
            << QStringList{QStringLiteral("4.DAN alındığı tarihi girmediniz. Devam edilsin mi...?")};
    }
    void danGap028()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, dialogDate);
        QFETCH(QStringList, questions);
        // Every question answered "Evet": the belt row is stored.
        DanStep p(from, QStringLiteral("01.01.2020"), to);
        // Queues one yes per expected question, because an extra question would find no scripted
        // answer.
        for (int i = 0; i < questions.size(); ++i)
            p.prompts().answer(true);
        p.prompts().answerGrade(confirmed(QStringLiteral("ANKARA"), dialogDate));
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        // Compares the complete list, so a missing, additional or reordered question fails.
        QCOMPARE(p.prompts().texts(), questions);
        QCOMPARE(p.count(QStringLiteral("F_KUSAK")), 1);
        QCOMPARE(p.s.field(QStringLiteral("E25")), to);
        // Under 028 the belt list begins at key 75, the first dan.
        QCOMPARE(p.prompts().gradeRequests().value(0).firstBeltKey, 75);
    }

    // A no to the question undoes the step as a whole: belt name, belt key and date all stay with
    // 2.DAN, and no row is written.
    void danQuestionRefusedPutsPreviousBeltBack()
    {
        DanStep p(QStringLiteral("2.DAN"), QStringLiteral("01.01.2020"), QStringLiteral("4.DAN"));
        p.prompts().answer(false);
        p.prompts().answerGrade(confirmed(QStringLiteral("ANKARA"), QStringLiteral("01.03.2024")));
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.prompts().texts(), QStringList{QStringLiteral("2.DAN'dan 4.DAN'a geçtiniz. Devam edilsin mi...?")});
        QCOMPARE(p.s.field(QStringLiteral("E25")), QStringLiteral("2.DAN"));
        // The key must go back together with the name; otherwise the form would show 2.DAN while
        // the next save used the key of 4.DAN.
        QCOMPARE(p.s.pickedBeltKey, 90);
        // The dialog's date must not remain beside the old belt, since the next dan step would be
        // measured from it.
        QCOMPARE(p.s.field(QStringLiteral("M7")), QStringLiteral("01.01.2020"));
        QCOMPARE(p.count(QStringLiteral("F_KUSAK")), 0);
    }

    // February has no 31st day, so the gap cannot be worked out. This is an error and not a
    // question: no yes or no is queued, the old belt returns and nothing is stored.
    void wrongPreviousDanDate()
    {
        DanStep p(QStringLiteral("3.DAN"), QStringLiteral("31.02.2020"), QStringLiteral("4.DAN"));
        p.prompts().answerGrade(confirmed(QStringLiteral("ANKARA"), QStringLiteral("01.03.2024")));
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.prompts().texts(), QStringList{QStringLiteral("3.DAN Tarihi Hatalı. Lütfen Düzeltiniz ...!")});
        QCOMPARE(p.prompts().lastKind(), MessageKind::Error);
        QCOMPARE(p.s.field(QStringLiteral("E25")), QStringLiteral("3.DAN"));
        QCOMPARE(p.count(QStringLiteral("F_KUSAK")), 0);
    }

    // Under 052 E25 holds the partner's name and E58 the partner's number. The partner is given
    // another club and the same sex as the person, so that both warnings appear, club first. They
    // only inform: the dialog still opens afterwards.
    void partner052()
    {
        test::ClubPerson p;
        p.pf.edition().sportCode = QStringLiteral("052");
        test::addPerson(*p.c, {{QStringLiteral("Adi"), QStringLiteral("AYŞE")},
                               {QStringLiteral("Soyadi"), QStringLiteral("ER")},
                               {QStringLiteral("Vergi_Numarasi"), QStringLiteral("0000007")},
                               {QStringLiteral("Vergi_Dairesi"), QStringLiteral("İZMİR")},
                               {QStringLiteral("M3"), QStringLiteral("2010-04-05")},
                               {QStringLiteral("E16"), QStringLiteral("BAŞKA KULÜP")},
                               {QStringLiteral("E15"), QStringLiteral("ERKEK")}});
        p.s.previousBelt = QStringLiteral("ESKİ PARTNER");
        p.s.set(QStringLiteral("E25"), QStringLiteral("AYŞE ER"));
        p.s.set(QStringLiteral("E58"), QStringLiteral("0000007"));
        p.s.set(QStringLiteral("E16"), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        p.s.set(QStringLiteral("E15"), QStringLiteral("ERKEK"));
        p.prompts().answerGrade(GradeAnswer{});
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.prompts().texts(),
                 (QStringList{QStringLiteral("UYARI...! Seçilen partnerin Kulübü farklıdır ...!"),
                              QStringLiteral("UYARI...! Seçilen partnerin cinsiyeti aynıdır ...!")}));
        const GradeRequest r = p.prompts().gradeRequests().value(0);
        QCOMPARE(r.placeCaption, QStringLiteral("Sicil No"));
        // The number belongs to the chosen partner, so it is shown in the place field but cannot
        // be typed over.
        QVERIFY(r.placeReadOnly);
        QCOMPARE(r.place, QStringLiteral("0000007"));
        // The prompt is put together from the partner's record: the stored 2010-04-05 appears as
        // 05.04.2010, and the lines are parted by a carriage return.
        QCOMPARE(r.prompt, QStringLiteral("Partner Adı Soyadı: AYŞE ER\rBölgesi: İZMİR, Doğum Tarihi: 05.04.2010\r"
                                          "Lütfen DOĞRU SPORCUYU seçtiğinizden emin olunuz"));
        // Cancelled under 052: the previous partner comes back.
        QCOMPARE(p.s.field(QStringLiteral("E25")), QStringLiteral("ESKİ PARTNER"));
        QCOMPARE(p.count(QStringLiteral("F_KUSAK")), 0);
    }

    // The belt counter follows the referee's rule: 40 proposes 41, and confirming 41 moves the
    // counter to 41. Fourteen years lie between the dates and no dan is skipped, so no question
    // comes up.
    void beltCertificateNumber028()
    {
        DanStep p(QStringLiteral("1.DAN"), QStringLiteral("01.01.2010"), QStringLiteral("2.DAN"));
        db::setCounter(*p.c, db::Counter::BeltCertificate, 40);
        p.prompts().answerGrade(
            confirmed(QStringLiteral("ANKARA"), QStringLiteral("01.03.2024"), QString(), QStringLiteral("41")));
        reactions::beltChanged(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.prompts().gradeRequests().value(0).number, QStringLiteral("41"));
        QCOMPARE(db::counterValue(*p.c, db::Counter::BeltCertificate), 41);
        QCOMPARE(p.view.hints.value(QStringLiteral("Kuşak")), QStringLiteral("41"));
    }
};

// A club pick compares regions and may open the licence dialog; leaving the birth date field
// tidies the date and returns the branches that fit the person's age.
class ClubAndBirthReactions : public QObject {
    Q_OBJECT
private slots:
    // The fixture's person belongs to ANKARA. A club from another region is warned about, but the
    // FERDİ entry is exempt although its name differs as well.
    void regionWarning_data()
    {
        QTest::addColumn<QString>("clubRegion");
        QTest::addColumn<bool>("warned");
        QTest::newRow("individual athletes") << QStringLiteral("FERDİ") << false;
        QTest::newRow("same region") << QStringLiteral("ANKARA") << false;
        QTest::newRow("other region") << QStringLiteral("İZMİR") << true;
    }
    void regionWarning()
    {
        QFETCH(QString, clubRegion);
        QFETCH(bool, warned);
        test::ClubPerson p;
        reactions::clubPicked(p.ctx(), *p.c, p.s, p.view, 2, QStringLiteral("BİR KULÜP"), clubRegion, false);
        // The club is taken over in all three cases; the warning does not undo the pick.
        QCOMPARE(p.s.field(QStringLiteral("E16")), QStringLiteral("BİR KULÜP"));
        if (warned) {
            QCOMPARE(p.prompts().texts(),
                     QStringList{QStringLiteral(
                         "DİKKAT ...! Seçtiğiniz Kulübün Bölgesi ile Sporcunun Bölgesi Aynı Değildir.")});
            QCOMPARE(p.view.focused, QStringList{QStringLiteral("E16")});
        } else {
            QVERIFY(p.prompts().shown().isEmpty());
        }
    }

    // Without the person's region there is nothing to compare with, so the pick stops at once: E16
    // stays empty, the focus goes to the region, and no licence dialog opens although its tab is
    // visible.
    void regionFirst()
    {
        test::ClubPerson p;
        p.s.set(QStringLiteral("Vergi_Dairesi"), QString());
        reactions::clubPicked(p.ctx(), *p.c, p.s, p.view, 2, QStringLiteral("BİR KULÜP"), QStringLiteral("ANKARA"),
                              true);
        QCOMPARE(p.prompts().texts(), QStringList{QStringLiteral("Lütfen Önce Sporcunun Bölgesini Seçiniz ...!")});
        QCOMPARE(p.view.focused, QStringList{QStringLiteral("Vergi_Dairesi")});
        QVERIFY(p.s.field(QStringLiteral("E16")).isEmpty());
    }

    // Follows a licence from the club pick through the dialog into F_LNC and back into the form
    // fields.
    void licenceOnClubPick()
    {
        test::ClubPerson p;
        // The number already in the form is offered in the dialog, where the answer then replaces
        // it.
        p.s.set(QStringLiteral("E26"), QStringLiteral("06-1"));
        LicenceAnswer a;
        a.confirmed = true;
        a.licenceNumber = QStringLiteral("06-2");
        a.licenceDate = QStringLiteral("15.03.2009");
        // An untouched date field returns its bare mask. It has to count as empty in the form
        // state and in the row.
        a.visaDate = QStringLiteral("  .  .    ");
        a.transferDate = QStringLiteral("01.02.2012");
        a.category = QStringLiteral("BÜYÜKLER");
        a.clubKey = 2;
        a.regionKey = 6;
        p.prompts().answerLicence(a);
        reactions::clubPicked(p.ctx(), *p.c, p.s, p.view, 2, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"),
                              QStringLiteral("ANKARA"), true);
        const LicenceRequest r = p.prompts().licenceRequests().value(0);
        QCOMPARE(r.licenceNumber, QStringLiteral("06-1"));
        QCOMPARE(r.clubKey, 2);
        QCOMPARE(r.regionName, QStringLiteral("ANKARA"));
        // The call hands over the region's name alone, yet the request also carries its key, which
        // the row needs for Bolge_Key.
        QCOMPARE(r.regionKey, 6);
        QCOMPARE(p.s.licence.licenceNumber, QStringLiteral("06-2"));
        QVERIFY(p.s.licence.visaDate.isEmpty());
        // A missing visa date does not make the licence incomplete.
        QVERIFY(p.s.licence.complete());
        const auto row = p.c->first(QStringLiteral("SELECT * FROM F_LNC"));
        QVERIFY(row);
        QCOMPARE(db::text(*row, QStringLiteral("Lnc_No")), QStringLiteral("06-2"));
        QCOMPARE(db::integer(*row, QStringLiteral("Bolge_Key")), 6);
        QVERIFY(db::isEmpty(*row, QStringLiteral("V_Tarih")));
        QCOMPARE(db::date(*row, QStringLiteral("T_Tarih")), QStringLiteral("01.02.2012"));
        // The licence number and visa year follow the new last row.
        QCOMPARE(p.s.field(QStringLiteral("E26")), QStringLiteral("06-2"));
        // The visa date is blank, so the year comes from the transfer date 01.02.2012 and not from
        // the licence date in 2009.
        QCOMPARE(p.s.field(QStringLiteral("E67")), QStringLiteral("2012"));
        QCOMPARE(p.view.reloaded, QStringList{QStringLiteral("F_LNC")});
        QCOMPARE(p.view.tabs, QStringList{QStringLiteral("Sporcu Lisans")});
    }

    // The same pick with the tab hidden: no answer is queued, and no dialog may open.
    void licenceTabHiddenNoDialog()
    {
        test::ClubPerson p;
        reactions::clubPicked(p.ctx(), *p.c, p.s, p.view, 2, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"),
                              QStringLiteral("ANKARA"), false);
        QVERIFY(p.prompts().licenceRequests().isEmpty());
    }

    // Branch names end in an age group, and the birth date decides which of them are offered. The
    // person's group and the partner's are joined into one list in alphabetical order.
    void categoriesByAge052()
    {
        test::ClubPerson p;
        p.pf.edition().sportCode = QStringLiteral("052");
        p.c->exec(
            QStringLiteral("INSERT INTO C_BRANS (Durum_Key, Durum) VALUES (20, 'KUMITE YILDIZLAR'), "
                           "(21, 'KUMITE GENÇLER'), (22, 'KATA ÇİFT GENÇLER')"));
        // Clock: 21.12.2026. Born 01.06.2012: 14 years, "YILDIZLAR" (12 to 14).
        p.s.set(QStringLiteral("M3"), QStringLiteral("1.6.2012"));
        // The short date is first rewritten with leading zeros. At 14 the person gets KUMITE
        // YILDIZLAR, while both GENÇLER branches are left out.
        QStringList branches = reactions::birthDateLeft(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.s.field(QStringLiteral("M3")), QStringLiteral("01.06.2012"));
        QCOMPARE(branches, (QStringList{QStringLiteral("KATA"), QStringLiteral("KUMITE YILDIZLAR")}));

        // The partner's branches join in.
        test::addPerson(*p.c, {{QStringLiteral("Adi"), QStringLiteral("ECE")},
                               {QStringLiteral("Vergi_Numarasi"), QStringLiteral("0000009")},
                               {QStringLiteral("E53"), QStringLiteral("GENÇLER")},
                               {QStringLiteral("E54"), QStringLiteral("-")}});
        // E58 points to the partner just added, whose E53 is GENÇLER. The next call therefore adds
        // the two GENÇLER branches and keeps the person's own.
        p.s.set(QStringLiteral("E58"), QStringLiteral("0000009"));
        branches = reactions::birthDateLeft(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(branches, (QStringList{QStringLiteral("KATA"), QStringLiteral("KATA ÇİFT GENÇLER"),
                                        QStringLiteral("KUMITE GENÇLER"), QStringLiteral("KUMITE YILDIZLAR")}));

        p.s.set(QStringLiteral("M3"), QStringLiteral("31.02.2012"));
        // An impossible date gives an empty list, so no branches of an earlier date remain on
        // offer.
        QVERIFY(reactions::birthDateLeft(p.ctx(), *p.c, p.s, p.view).isEmpty());
        QCOMPARE(p.prompts().lastText(), QStringLiteral("Hatalı Doğum Tarihi Girdiniz. Lütfen Düzeltiniz....!"));
        QCOMPARE(p.prompts().lastKind(), MessageKind::Error);
    }
};

// The .moc file is included after the classes because they are declared with Q_OBJECT in a source
// file; without it their meta-object code would be missing.
ZEP_TEST_BOTH(GradeReactions)
ZEP_TEST_BOTH(BeltReactions)
ZEP_TEST_BOTH(ClubAndBirthReactions)
#include "tst_reactions.moc"

/*
 * Drives the person form's pick() and edit() against a test database and checks what they leave in
 * the form state, the stored rows and the recorded dialogs. Each run builds its own LoadedForm, so
 * rows, scripted answers and the changed flag do not carry over from one data row to the next.
 * Answers to dialogs are set before the call that asks for them, and the changed flag is cleared
 * after the setup where a test checks it. The sport code decides which flow a pick takes, so most
 * tests pass it in as data.
 */
#include "data/db.h"
#include "detailfixture.h"
#include "person/personform.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;
using person::PickEntry;

namespace {

// A confirmed dialog answer with a fixed date; just the place varies, since the 052 tests use it
// to carry a partner's registry number.
GradeAnswer confirmedAt(const QString& place)
{
    GradeAnswer a;
    a.confirmed = true;
    a.place = place;
    a.date = QStringLiteral("01.02.2024");
    return a;
}

// The club person of the fixture, loaded into the form's logic.
struct LoadedForm : test::ClubPerson {
    // The form member is built before this body runs, although it is declared below, so the sport
    // code reaches the edition only after construction but before load(). The M3 update also has
    // to come before load(), which would otherwise work on the fixture's own value.
    explicit LoadedForm(const QString& sportCode = QStringLiteral("049"))
    {
        pf.edition().sportCode = sportCode;
        c->exec(QStringLiteral("UPDATE C_MUSTERI SET M3 = '2012-06-01' WHERE Musteri_Key = ?"), {s.personKey});
        form.setPersonKey(s.personKey);
        form.load();
    }
    // Holds on to the context, connection and view of the base class, which is built first and
    // destroyed last.
    person::PersonForm form{ctx(), *c, view};
};

}  // namespace

// What a pick on the person record form does beyond copying a name.
class FormPicks : public QObject {
    Q_OBJECT
private slots:
    void sameGradeAgain_data()
    {
        QTest::addColumn<QString>("sportCode");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("table");
        // The values in the rows below are written as qint64(20) because Qt Test asserts when a
        // value's type differs from its column's; a plain 20 would be an int.
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("dialogs");  // after picking the same entry twice
        QTest::newRow("belt") << "049"
                              << "E25"
                              << "F_KUSAK" << qint64(20) << "SARI KUŞAK" << 1;
        QTest::newRow("coach grade") << "049"
                                     << "E52"
                                     << "F_ANT" << qint64(11) << "ANTRENÖR" << 1;
        QTest::newRow("referee grade") << "049"
                                       << "E51"
                                       << "F_HAKEM" << qint64(21) << "İL HAKEMİ" << 1;
        // Under 052 the field is emptied first on purpose: the same entry starts
        // the flow again (a grade already held is still not stored twice).
        QTest::newRow("052 coach grade") << "052"
                                         << "E52"
                                         << "F_ANT" << qint64(11) << "ANTRENÖR" << 2;
        QTest::newRow("052 referee grade") << "052"
                                           << "E51"
                                           << "F_HAKEM" << qint64(21) << "İL HAKEMİ" << 2;
    }
    // Picking the grade already shown is no change: no dialog, no second row.
    void sameGradeAgain()
    {
        QFETCH(QString, sportCode);
        QFETCH(QString, column);
        QFETCH(QString, table);
        QFETCH(qint64, key);
        QFETCH(QString, name);
        QFETCH(int, dialogs);
        LoadedForm f(sportCode);
        f.prompts().answerGrade(confirmedAt(QStringLiteral("ANKARA")));
        QVERIFY(f.form.pick(column, PickEntry{key, name, {}}));
        QCOMPARE(f.count(table), 1);
        // Cleared between the two picks so that the last check sees the effect of the second one
        // alone.
        f.form.state().changed = false;
        // A second answer is set just for the rows that expect a second dialog. It names another
        // place, yet the table must still hold one row afterwards.
        if (dialogs > 1)
            f.prompts().answerGrade(confirmedAt(QStringLiteral("İZMİR")));
        QVERIFY(f.form.pick(column, PickEntry{key, name, {}}));
        QCOMPARE(f.prompts().gradeRequests().size(), dialogs);
        QCOMPARE(f.count(table), 1);
        QCOMPARE(f.form.state().field(column), name);
        // Follows the dialog count: under 049 the second pick asks nothing and leaves the form
        // unchanged (1 > 1 is false), under 052 it asks again and marks it changed (2 > 1).
        QCOMPARE(f.form.state().changed, dialogs > 1);
    }

    // A club picked while the region is empty: the message and the focus, nothing else.
    void clubWithoutRegion()
    {
        LoadedForm f;
        f.form.state().set(QStringLiteral("Vergi_Dairesi"), QString());
        f.form.state().changed = false;
        // Drops any focus recorded during loading, because the list is compared as a whole below.
        f.view.focused.clear();
        // A refused club returns false, unlike a repeated grade or a refused belt, for which
        // pick() returns true.
        QVERIFY(!f.form.pick(QStringLiteral("E16"),
                             PickEntry{2, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA")},
                             true));
        QCOMPARE(f.prompts().texts(), QStringList{QStringLiteral("Lütfen Önce Sporcunun Bölgesini Seçiniz ...!")});
        QCOMPARE(f.view.focused, QStringList{QStringLiteral("Vergi_Dairesi")});
        QVERIFY(f.form.state().field(QStringLiteral("E16")).isEmpty());
        QVERIFY(!f.form.state().changed);
        QVERIFY(f.prompts().licenceRequests().isEmpty());
    }

    // Under 052 the belt place is the partner's registry number: a new partner,
    // typed or set by the belt dialog, offers the partner's branches.
    void partnerOffersBranches_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed") << true;
        QTest::newRow("by the belt dialog") << false;
    }
    void partnerOffersBranches()
    {
        QFETCH(bool, typed);
        LoadedForm f(QStringLiteral("052"));
        f.c->exec(
            QStringLiteral("INSERT INTO C_BRANS (Durum_Key, Durum) VALUES (20, 'KUMITE YILDIZLAR'), "
                           "(21, 'KUMITE GENÇLER')"));
        // The partner is tied to the form by the registry number alone in the typed case; E53
        // holds the word that also ends the branch name KUMITE GENÇLER.
        test::addPerson(*f.c, {{QStringLiteral("Adi"), QStringLiteral("ECE")},
                               {QStringLiteral("Soyadi"), QStringLiteral("SU")},
                               {QStringLiteral("Vergi_Numarasi"), QStringLiteral("0000009")},
                               {QStringLiteral("E53"), QStringLiteral("GENÇLER")}});
        // Runs after the branches and the partner are stored, so GENÇLER missing from the offer
        // next is not due to missing rows.
        f.form.birthDateLeft();
        QVERIFY(!f.form.offeredBranches().contains(QStringLiteral("KUMITE GENÇLER")));
        if (typed) {
            f.form.edit(QStringLiteral("E58"), QStringLiteral("0000009"));
        } else {
            // The dialog's place is the partner's number; it must land in E58, and the branches
            // must follow without a separate edit() call.
            f.prompts().answerGrade(confirmedAt(QStringLiteral("0000009")));
            QVERIFY(f.form.pick(QStringLiteral("E25"), PickEntry{5, QStringLiteral("ECE SU"), {}}));
            QCOMPARE(f.form.state().field(QStringLiteral("E58")), QStringLiteral("0000009"));
        }
        QVERIFY(f.form.offeredBranches().contains(QStringLiteral("KUMITE GENÇLER")));
        // The partner's group must not push out this branch: both have to be on offer at the end.
        QVERIFY(f.form.offeredBranches().contains(QStringLiteral("KUMITE YILDIZLAR")));
    }

    // A belt flow that ends with the previous belt back leaves the previous key too.
    void refusedBeltKeepsNoStaleKey_data()
    {
        QTest::addColumn<QString>("sportCode");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<qint64>("pickedKey");
        QTest::newRow("052 dialog cancelled") << "052"
                                              << "ESKİ PARTNER"
                                              << "ECE SU" << qint64(5);
        QTest::newRow("028 dan question refused") << "028"
                                                  << "2.DAN"
                                                  << "4.DAN" << qint64(100);
    }
    void refusedBeltKeepsNoStaleKey()
    {
        QFETCH(QString, sportCode);
        QFETCH(QString, previous);
        QFETCH(QString, picked);
        QFETCH(qint64, pickedKey);
        LoadedForm f(sportCode);
        f.form.state().set(QStringLiteral("E25"), previous);
        f.form.state().set(QStringLiteral("M7"), QStringLiteral("01.01.2020"));
        // 77 differs from both picked keys (5 and 100), so a key left over from the refused pick
        // would show.
        f.form.state().pickedBeltKey = 77;
        if (sportCode == QStringLiteral("052")) {
            f.prompts().answerGrade(GradeAnswer{});
        } else {
            // Here the grade dialog itself is confirmed and the question after it is answered with
            // no, so the flow is turned back one step later than in the 052 row.
            f.prompts().answerGrade(confirmedAt(QStringLiteral("ANKARA")));
            f.prompts().answer(false);
        }
        // True even though the belt was refused, so the result does not tell whether a grade was
        // stored; the name, the key and the empty table do.
        QVERIFY(f.form.pick(QStringLiteral("E25"), PickEntry{pickedKey, picked, {}}));
        QCOMPARE(f.form.state().field(QStringLiteral("E25")), previous);
        QCOMPARE(f.form.state().pickedBeltKey, 77);
        QCOMPARE(f.count(QStringLiteral("F_KUSAK")), 0);
    }
};

ZEP_TEST_BOTH(FormPicks)

#include "tst_picks.moc"

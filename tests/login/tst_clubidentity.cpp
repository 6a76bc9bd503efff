/*
 * Checks how a club's identity is entered, validated, stored and later edited. Apart from the
 * check of the Enter order, a test builds a program folder, a club database and a web::Exchange,
 * hands them to login::ClubIdentity and calls open(), mostly followed by save(), lookupNumber() or
 * close(). The outcome is read from the returned result with its focus field, from the scripted
 * prompts and from the database itself. Row 1 of C_UYELIKSURESI is the link row and clubs have
 * higher keys, which is why counts of clubs ask for Durum_Key > 1. Refused saves are judged by
 * comparing a Snapshot taken before with one taken after.
 */
#include "data/keys.h"
#include "data/reference.h"
#include "login/clubidentity.h"
#include "login/texts.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "web/exchange.h"

#include <QTest>

using namespace zep;
using login::ClubField;

namespace {

// The default person differs from the fixture's AHMET YILMAZ, so a save does not raise the
// duplicate person question unless a test passes that name.
login::ClubValues values(const QString& name, const QString& region,
                         const QString& person = QStringLiteral("MEHMET ÖZ"))
{
    login::ClubValues v;
    v[ClubField::Name] = name;
    v[ClubField::Region] = region;
    v[ClubField::Person] = person;
    v[ClubField::WorkPhone] = QStringLiteral("0312 111 22 33");
    v[ClubField::Mobile] = QStringLiteral("0532 000 00 00");
    v[ClubField::HomePhone] = QStringLiteral("0312 444 55 66");
    v[ClubField::Fax] = QStringLiteral("0312 777 88 99");
    v[ClubField::Address] = QStringLiteral("ATATÜRK BULVARI 12");
    v[ClubField::District] = QStringLiteral("ÇANKAYA");
    v[ClubField::PostalCode] = QStringLiteral("06100");
    v[ClubField::City] = QStringLiteral("ANKARA");
    return v;
}

// What a refused save must leave as it was.
struct Snapshot {
    qint64 clubs;
    qint64 counter;
    QString linkE3;
    // coalesce() turns null into '-', so a person whose club was null and became empty, or the
    // reverse, is noticed as a change.
    QString e16;
    explicit Snapshot(db::Connection& c)
        : clubs(c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKSURESI"))),
          counter(db::counterValue(c, db::Counter::Club)),
          linkE3(c.scalar(QStringLiteral("SELECT E3 FROM C_UYELIKSURESI WHERE Durum_Key = 1")).toString()),
          e16(test::joined(c, QStringLiteral("SELECT coalesce(E16, '-') FROM C_MUSTERI ORDER BY Musteri_Key")))
    {}
    bool operator==(const Snapshot&) const = default;
};

// A line holds number, region and name. Number 12 stands under two regions, so a lookup needs the
// region too; number 77 stands twice under ANKARA, which leaves a choice between two names.
const QString kListText = QStringLiteral(
    "LISTE FIRST\n"
    "000012 ANKARA ZORVAN GENÇLİK SPOR KULÜBÜ\n"
    "000012 İZMİR KARŞIYAKA ZORVAN SPOR\n"
    "000077 ANKARA YENİ ZORVAN SPOR KULÜBÜ\n"
    "000077 ANKARA YENİ ZORVAN SK");

}  // namespace

class ClubIdentityTest : public QObject {
    Q_OBJECT
private slots:
    // Several rows break more than one rule, and the expected message fixes which check comes
    // first. The empty name also lacks a region but is answered for the name; the lone blank is
    // leading, trailing and too short but counts as leading; the slash row has no region and is
    // answered for the slash.
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        const int name = int(ClubField::Name);
        QTest::newRow("empty name") << ""
                                    << "" << login::texts::kNoClubName << name;
        QTest::newRow("leading blank") << " YENİ ZORVAN SPOR"
                                       << "" << login::texts::kLeadingBlank << name;
        QTest::newRow("trailing blank") << "YENİ ZORVAN SPOR "
                                        << "" << login::texts::kTrailingBlank << name;
        QTest::newRow("blank alone counts as leading") << " "
                                                       << "RİZE" << login::texts::kLeadingBlank << name;
        // Nine is the longest length refused; newClubIsWritten saves a name of ten.
        QTest::newRow("nine characters") << "ABCDEFGHI"
                                         << "RİZE" << login::texts::kShortName << name;
        QTest::newRow("slash") << "ZORVAN/SPOR KULÜBÜ"
                               << "" << login::texts::kSlashes << name;
        QTest::newRow("backslash") << "ZORVAN\\SPOR KULÜBÜ"
                                   << "RİZE" << login::texts::kSlashes << name;
        QTest::newRow("no region") << "YENİ ZORVAN SPOR"
                                   << "" << login::texts::kNoRegion << int(ClubField::Region);
    }
    void checksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, region);
        QFETCH(QString, message);
        QFETCH(int, focus);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        // Gives the snapshot an old club name to watch: a refused save must not have moved the
        // person to the new club.
        test::addPerson(c, {{"Adi", "A"}, {"E16", "ESKİ KULÜP"}});
        web::Exchange ex;
        login::ClubIdentity ci(pf.context(), c, ex);
        ci.open();
        // Taken after open(), so that the comparison covers save() alone.
        const Snapshot before(c);
        const auto r = ci.save(values(name, region));
        QVERIFY(!r.saved);
        QCOMPARE(int(r.focus), focus);
        QCOMPARE(pf.prompts().texts(), QStringList{message});
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY(Snapshot(c) == before);
        QVERIFY(!ci.savedMark());
    }

    void newClubIsWritten()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        // E3 and E4 are filled beforehand so that the save can be seen to clear the first and keep
        // the second.
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E3 = '0042', E4 = 'DAMGA' WHERE Durum_Key = 1"));
        // With the counter at 5 the new club must get key 6. Had the key come from the highest
        // row, it would be 2, as row 1 is the sole row here.
        db::setCounter(c, db::Counter::Club, 5);
        test::addPerson(c, {{"Adi", "A"}, {"E16", "ESKİ KULÜP"}});
        // This person has no club name yet; the save must fill it too, hence the count of 2
        // further down.
        test::addPerson(c, {{"Adi", "B"}});
        web::Exchange ex;
        login::ClubIdentity ci(pf.context(), c, ex);
        const auto o = ci.open();
        QCOMPARE(o.focus, ClubField::Name);
        QVERIFY(!o.nameNavy);
        QVERIFY(!o.nameAsLink);
        QCOMPARE(o.regions.size(), 81);
        QCOMPARE(o.regions.first(), QStringLiteral("ADANA"));
        // In the Turkish alphabet's order: AĞRI before AKSARAY, ÇANAKKALE before DENİZLİ.
        QVERIFY(o.regions.indexOf(QStringLiteral("AĞRI")) < o.regions.indexOf(QStringLiteral("AKSARAY")));
        QVERIFY(o.regions.indexOf(QStringLiteral("ÇANAKKALE")) < o.regions.indexOf(QStringLiteral("DENİZLİ")));
        for (const QString& v : o.values.v)
            QVERIFY(v.isEmpty());

        // Exactly ten characters pass the length check; a quote is data.
        const login::ClubValues v = values(QStringLiteral("O'NEİL SPR"), QStringLiteral("RİZE"));
        const auto r = ci.save(v);
        QVERIFY(r.saved);
        QCOMPARE(pf.prompts().texts(), QStringList{login::texts::kSaved});
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Plain);
        QVERIFY(ci.savedMark());
        QCOMPARE(db::counterValue(c, db::Counter::Club), 6);
        // A successful save turns the new club into the edited one. Without this switch the second
        // save below would insert another row instead of changing row 6.
        QCOMPARE(ci.mode(), login::ClubIdentity::Mode::EditExisting);
        QCOMPARE(ci.editedKey(), 6);
        const auto row = c.first(QStringLiteral("SELECT * FROM C_UYELIKSURESI WHERE Durum_Key = 6"));
        QVERIFY(row);
        // Walks the field table, so a field added there with its column is checked here as well.
        for (const auto& d : login::clubFields())
            QCOMPARE(db::text(*row, QLatin1String(d.column)), v[d.field]);
        // The federation club key belongs to the old name; the rest of the link row stays.
        QCOMPARE(c.scalar(QStringLiteral("SELECT E3 FROM C_UYELIKSURESI WHERE Durum_Key = 1")).toString(), QString());
        QCOMPARE(c.scalar(QStringLiteral("SELECT E4 FROM C_UYELIKSURESI WHERE Durum_Key = 1")).toString(),
                 QStringLiteral("DAMGA"));
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE E16 = ?"), {v[ClubField::Name]}), 2);
        // The exchange gets the new name too; databaseErrorRollsBack checks that a failed save
        // leaves it empty.
        QCOMPARE(ex.clubName, v[ClubField::Name]);

        // A second save edits the same row.
        login::ClubValues changed = v;
        changed[ClubField::Name] = QStringLiteral("O'NEİL SPOR KULÜBÜ");
        QVERIFY(ci.save(changed).saved);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKSURESI WHERE Durum_Key > 1")), 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT Durum FROM C_UYELIKSURESI WHERE Durum_Key = 6")).toString(),
                 changed[ClubField::Name]);
        QCOMPARE(db::counterValue(c, db::Counter::Club), 6);
    }

    void editExisting()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();  // ZORVAN GENÇLİK SPOR KULÜBÜ, ANKARA, key 2
        web::Exchange ex;
        login::ClubIdentity ci(pf.context(), c, ex);
        // The mode is set before open(), because open() loads the record and picks the focus by
        // it.
        ci.setMode(login::ClubIdentity::Mode::EditExisting);
        const auto o = ci.open();
        QCOMPARE(ci.editedKey(), 2);
        QCOMPARE(o.values[ClubField::Name], QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        QCOMPARE(o.values[ClubField::Region], QStringLiteral("ANKARA"));
        QCOMPARE(o.values[ClubField::Person], QStringLiteral("AHMET YILMAZ"));
        QVERIFY(o.nameNavy);
        QCOMPARE(o.focus, ClubField::SaveButton);
        // Its own name and authorised person are no duplicates.
        QVERIFY(ci.save(o.values).saved);
        QVERIFY(pf.prompts().allAnswersUsed());
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKSURESI")), 2);
    }

    void editWithoutARecordOpensForANewClub()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        web::Exchange ex;
        login::ClubIdentity ci(pf.context(), c, ex);
        ci.setMode(login::ClubIdentity::Mode::EditExisting);
        const auto o = ci.open();
        // With no club to edit, open() itself changes the mode, so callers must read mode() after
        // it rather than rely on what they set.
        QCOMPARE(ci.mode(), login::ClubIdentity::Mode::NewClub);
        QCOMPARE(o.focus, ClubField::Name);
    }

    void duplicateName()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const QString longName = QStringLiteral("ZORVAN GENÇLİK VE İZCİLİK SPOR KULÜBÜ DERNEĞİ");
        db::addClub(c, longName, QStringLiteral("İZMİR"));
        web::Exchange ex;
        login::ClubIdentity ci(pf.context(), c, ex);
        ci.open();
        const Snapshot before(c);
        // The region differs from the stored ANKARA and the name is still refused: club names must
        // be unique across regions.
        auto r = ci.save(values(QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("RİZE")));
        QVERIFY(!r.saved);
        QCOMPARE(r.focus, ClubField::Name);
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ Kayıtlı Bulunmaktadır ...!"));
        r = ci.save(values(longName, QStringLiteral("RİZE")));
        QVERIFY(!r.saved);
        // The message takes at most 35 characters of the name. This one has 45 and is cut after
        // SPOR KULÜ; the one above has 26 and appears whole.
        QCOMPARE(pf.prompts().lastText(), longName.left(35) + QStringLiteral(" Kayıtlı Bulunmaktadır ...!"));
        QVERIFY(Snapshot(c) == before);
    }

    void duplicatePersonQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Evet goes on") << true;
        QTest::newRow("Hayır refuses") << false;
    }
    void duplicatePersonQuestion()
    {
        QFETCH(bool, yes);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();  // AHMET YILMAZ of ANKARA
        web::Exchange ex;
        login::ClubIdentity ci(pf.context(), c, ex);
        ci.open();
        const Snapshot before(c);
        // The answer is queued before save(), because the question is asked and answered while
        // save() runs.
        pf.prompts().answer(yes);
        const auto r = ci.save(
            values(QStringLiteral("YENİ ZORVAN SPOR"), QStringLiteral("ANKARA"), QStringLiteral("AHMET YILMAZ")));
        QVERIFY(pf.prompts().allAnswersUsed());
        const auto& q = pf.prompts().shown().first();
        QVERIFY(q.question);
        QCOMPARE(q.text, QStringLiteral("AHMET YILMAZ Kayıtlı Bulunmaktadır.\rDevam Etmek İstiyormusunuz ...?"));
        QCOMPARE(q.asked.raisePixels, 8);
        QCOMPARE(q.asked.yesText, QStringLiteral("Evet"));
        QCOMPARE(q.asked.noText, QStringLiteral("Hayır"));
        QCOMPARE(r.saved, yes);
        if (yes) {
            QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKSURESI WHERE Durum_Key > 1")), 2);
        } else {
            // After Hayır the question remains the sole prompt: no error message follows a refusal
            // the person chose.
            QCOMPARE(pf.prompts().shown().size(), 1);
            QVERIFY(Snapshot(c) == before);
        }
    }

    // The question needs both the person and the region to match. AHMET YILMAZ is stored for
    // ANKARA, so with RİZE the save goes through and its first prompt is no question.
    void samePersonOfAnotherRegionIsNoQuestion()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        web::Exchange ex;
        login::ClubIdentity ci(pf.context(), c, ex);
        ci.open();
        QVERIFY(
            ci.save(values(QStringLiteral("YENİ ZORVAN SPOR"), QStringLiteral("RİZE"), QStringLiteral("AHMET YILMAZ")))
                .saved);
        QVERIFY(!pf.prompts().shown().first().question);
    }

    void clubListDecides()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        web::Exchange ex;
        // The list arrives before open(), which reports nameAsLink from it; in newClubIsWritten,
        // without a list, that flag is false.
        ex.clubListPageArrived(kListText, QStringLiteral("21.12.2026"));
        login::ClubIdentity ci(pf.context(), c, ex);
        QVERIFY(ci.open().nameAsLink);
        const Snapshot before(c);
        // Listed under another region: refused with the notice's own text.
        auto r = ci.save(values(QStringLiteral("KARŞIYAKA ZORVAN SPOR"), QStringLiteral("ANKARA")));
        QVERIFY(!r.saved);
        QCOMPARE(pf.prompts().lastText(), web::kNoticeNameMismatch);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        // The refusal also changes the exchange: the notice shows and the exam button is off until
        // the save with a listed name below reverses both.
        QVERIFY(ex.noticeShown());
        QVERIFY(!ex.examButtonEnabled());
        QVERIFY(Snapshot(c) == before);
        // The listed name: the notice goes and the save goes through.
        r = ci.save(values(QStringLiteral("YENİ ZORVAN SPOR KULÜBÜ"), QStringLiteral("ANKARA")));
        QVERIFY(r.saved);
        QVERIFY(!ex.noticeShown());
        QVERIFY(ex.examButtonEnabled());
    }

    // The name column is the content of the name field after the lookup. Where nothing is found it
    // equals the typed text, as with 13.
    void numberLookup_data()
    {
        QTest::addColumn<bool>("listArrived");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // SaveButton is the focus of a lookup that asks for no correction, and it comes back even
        // when the number is not found.
        const int none = int(ClubField::SaveButton);
        // Typed 12 finds 000012, so leading zeros do not count.
        QTest::newRow("number 12 in ANKARA") << true << "12"
                                             << "ANKARA"
                                             << "ZORVAN GENÇLİK SPOR KULÜBÜ"
                                             << "" << none;
        QTest::newRow("number 12 in İZMİR") << true << "12"
                                            << "İZMİR"
                                            << "KARŞIYAKA ZORVAN SPOR"
                                            << "" << none;
        QTest::newRow("several lines: the last wins") << true << "000077"
                                                      << "ANKARA"
                                                      << "YENİ ZORVAN SK"
                                                      << "" << none;
        QTest::newRow("no such number") << true << "13"
                                        << "ANKARA"
                                        << "13"
                                        << "" << none;
        QTest::newRow("a name is left alone") << true << "ZORVAN SPOR"
                                              << "ANKARA"
                                              << "ZORVAN SPOR"
                                              << "" << none;
        QTest::newRow("no region") << true << "12"
                                   << ""
                                   << "12" << login::texts::kLookupNoRegion << int(ClubField::Region);
        // The region is empty here too, yet no message comes: without a list the lookup ends
        // before it asks for a region.
        QTest::newRow("no club list") << false << "12"
                                      << ""
                                      << "12"
                                      << "" << none;
    }
    void numberLookup()
    {
        QFETCH(bool, listArrived);
        QFETCH(QString, typed);
        QFETCH(QString, region);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, focus);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        web::Exchange ex;
        if (listArrived)
            ex.clubListPageArrived(kListText, QString());
        login::ClubIdentity ci(pf.context(), c, ex);
        ci.open();
        login::ClubValues v = values(typed, region);
        // lookupNumber() writes the found name into v itself, so v is read after the call.
        QCOMPARE(int(ci.lookupNumber(v)), focus);
        QCOMPARE(v[ClubField::Name], name);
        QCOMPARE(pf.prompts().texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void closeOnlyAfterASave()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        web::Exchange ex;
        login::ClubIdentity ci(pf.context(), c, ex);
        ci.open();
        QVERIFY(!ci.close());
        QCOMPARE(pf.prompts().lastText(), login::texts::kSaveFirst);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY(ci.save(values(QStringLiteral("YENİ ZORVAN SPOR"), QStringLiteral("RİZE"))).saved);
        QVERIFY(ci.close());
        // Later openings in the run may close without saving again.
        ci.setMode(login::ClubIdentity::Mode::EditExisting);
        ci.open();
        pf.prompts().clear();
        QVERIFY(ci.close());
        QVERIFY(pf.prompts().shown().isEmpty());
    }

    void databaseErrorRollsBack()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        // The trigger below fires per updated row, so without a person the save would not fail.
        test::addPerson(c, {{"Adi", "A"}, {"E16", "ESKİ"}});
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E3 = '0042' WHERE Durum_Key = 1"));
        // Refuses the change of the persons' club name in the middle of save(). The new club row,
        // the counter and the cleared E3 must stand or fall with it, so whichever of them was
        // written already has to be undone.
        test::refuse(c, QStringLiteral("kilit"), QStringLiteral("BEFORE UPDATE OF E16 ON C_MUSTERI"),
                     QStringLiteral("kilitli"));
        web::Exchange ex;
        login::ClubIdentity ci(pf.context(), c, ex);
        ci.open();
        const Snapshot before(c);
        const auto r = ci.save(values(QStringLiteral("YENİ ZORVAN SPOR"), QStringLiteral("RİZE")));
        QVERIFY(!r.saved);
        QVERIFY(pf.prompts().lastText().startsWith(login::texts::kSaveFailed));
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY(Snapshot(c) == before);
        // A transaction left open would catch the next writes on this connection.
        QCOMPARE(c.transactionDepth(), 0);
        // Mode, saved mark and the exchange's name must not change when the save fails. If the
        // mode had moved to EditExisting, a second try would edit a club that was never stored.
        QCOMPARE(ci.mode(), login::ClubIdentity::Mode::NewClub);
        QVERIFY(!ci.savedMark());
        QVERIFY(ex.clubName.isEmpty());
    }

    void enterOrder()
    {
        QList<ClubField> order;
        // SaveButton ends the walk, so nextClubField() must reach it from Name; a step back to an
        // earlier field would keep the loop running.
        for (ClubField f = ClubField::Name; f != ClubField::SaveButton; f = login::nextClubField(f))
            order << f;
        QCOMPARE(order, (QList<ClubField>{ClubField::Name, ClubField::Person, ClubField::WorkPhone, ClubField::Mobile,
                                          ClubField::HomePhone, ClubField::Fax, ClubField::Region, ClubField::Address,
                                          ClubField::District, ClubField::PostalCode, ClubField::City}));
    }
};

ZEP_TEST(ClubIdentityTest)
#include "tst_clubidentity.moc"

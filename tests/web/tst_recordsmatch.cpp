/*
 * Checks which person of the club a federation row is merged into, by calling the merge directly
 * on two database files, with no page, prompt or server between. A data row writes the persons of
 * both sides as short texts; the test turns them into a club database and a records file, runs
 * mergeRecords and writes the resulting table back as texts to compare. The counts and lists in
 * the returned outcome must agree with what the table shows. New persons are told from old ones by
 * their keys, which lie above the last one the club had before the merge.
 */
#include "data/clubs.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/schema.h"
#include "recordsfixture.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>

using namespace zep;
using namespace zep::test::recordsfixture;

// How the records merge tells persons apart: by names trimmed at both ends,
// and by identity numbers where names repeat or say two persons.
class RecordsMatchTest : public QObject {
    Q_OBJECT
private slots:
    // Persons written "ADI SOYADI/identity number/registry number", a
    // federation row's with "/Terfi" after where it is not 2: "~" for an
    // identity number is none at all (null), "" an empty one. A federation
    // row's belt and User and a club person's are made from its registry
    // number, so each of the copied columns shows whose data a person holds.
    void repeatedNames_data()
    {
        // The club and file columns describe the state before the merge, the others what it must
        // leave. A text in clubAfter belongs to the club person at the same place, so F1 there
        // means the row F1 was merged into that person, and C1 that the person was left alone.
        QTest::addColumn<QStringList>("club");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("clubAfter");  // the registry numbers of the club's persons, in key order
        QTest::addColumn<QStringList>("added");      // the new persons, in key order
        QTest::addColumn<int>("updated");
        QTest::addColumn<int>("skipped");
        // In the rows below, a is mostly the number of the club's person, b that of someone else,
        // and x one that neither of the other two has.
        const QString a = QStringLiteral("10000000146"), b = QStringLiteral("10000000278"),
                      x = QStringLiteral("10000000392");
        // Joins the parts with slashes. A registry number such as "F0/1" brings its own slash and
        // so adds the fourth part, the Terfi value.
        auto p = [](const QString& name, const QString& tc, const QString& sicil) {
            return name + u'/' + tc + u'/' + sicil;
        };
        const QString ay = QStringLiteral("AHMET YILMAZ");

        // A name once at the club and twice in the file.
        QTest::newRow("twice in the file, numbers tell them apart, the club's one first")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{"F1"}
            << QStringList{p(ay, b, "F2")} << 1 << 0;
        // The same two rows as before in the other order. The match must not depend on which of
        // them is read first.
        QTest::newRow("twice in the file, numbers tell them apart, the club's one last")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2"), p(ay, a, "F1")} << QStringList{"F1"}
            << QStringList{p(ay, b, "F2")} << 1 << 0;
        // Both rows fit the one person equally well, so neither is merged and neither is added:
        // two skipped, none updated.
        QTest::newRow("twice in the file, no numbers anywhere")
            << QStringList{p(ay, "", "C1")} << QStringList{p(ay, "", "F1"), p(ay, "", "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        // A null number has to count as no number in the same way as an empty text.
        QTest::newRow("twice in the file, no numbers anywhere, none at all")
            << QStringList{p(ay, "~", "C1")} << QStringList{p(ay, "~", "F1"), p(ay, "~", "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        // The file tells its two persons apart, but the club's person could be either of them.
        // Adding both as new might double that person, so both rows are skipped.
        QTest::newRow("twice in the file with numbers, the club's person without")
            << QStringList{p(ay, "", "C1")} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        // Three blanks are no number once trimmed, so the result is the same as with an empty one.
        QTest::newRow("twice in the file with numbers, the club's person with blanks for one")
            << QStringList{p(ay, "   ", "C1")} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        // The reverse case: the club's person has a number, but neither row says whether it is the
        // same one.
        QTest::newRow("twice in the file without numbers, the club's person with one")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, "", "F1"), p(ay, "~", "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        // F1 is certain by its number and is merged. F2 has no number and could be the same person
        // again or another, so it is skipped without holding up F1.
        QTest::newRow("twice in the file, the club's number on one, the other blank")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1"), p(ay, "", "F2")} << QStringList{"F1"}
            << QStringList{} << 1 << 1;
        QTest::newRow("twice in the file, the other blank first")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, "~", "F2"), p(ay, a, "F1")} << QStringList{"F1"}
            << QStringList{} << 1 << 1;
        // Both rows carry numbers that differ from the club's, so they are two further persons and
        // not doubtful ones: both are added.
        QTest::newRow("twice in the file, neither the club's number")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2"), p(ay, x, "F3")} << QStringList{"C1"}
            << QStringList{p(ay, b, "F2"), p(ay, x, "F3")} << 0 << 0;
        // Numbers are compared without the blanks around them, but the added person keeps the
        // number as the file had it, here with the blank behind.
        QTest::newRow("twice in the file, numbers with blanks around")
            << QStringList{p(ay, u' ' + a, "C1")} << QStringList{p(ay, b + u' ', "F2"), p(ay, a + "  ", "F1")}
            << QStringList{"F1"} << QStringList{p(ay, b + u' ', "F2")} << 1 << 0;
        // The same person twice in the office's registry: the later row wins, as one merge after the other would.
        QTest::newRow("the club's person twice in the file")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1"), p(ay, a, "F2")} << QStringList{"F2"}
            << QStringList{} << 2 << 0;

        // Only the rows to be merged count: a row of Terfi 1 is none, one of 2 is.
        QTest::newRow("a second row of the name not to be merged")
            << QStringList{p(ay, "", "C1")} << QStringList{p(ay, "", "F0/1"), p(ay, "", "F1")} << QStringList{"F1"}
            << QStringList{} << 1 << 0;
        // The same two rows, except that the first now has Terfi 2 and counts. That makes the name
        // repeated and undecided, and both rows are skipped where one was merged before.
        QTest::newRow("a second row of the name to be merged")
            << QStringList{p(ay, "", "C1")} << QStringList{p(ay, "", "F0/2"), p(ay, "", "F1")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;

        // A name twice at the club.
        QTest::newRow("twice at the club with the same number")
            << QStringList{p(ay, a, "C1"), p(ay, a, "C2")} << QStringList{p(ay, a, "F1")} << QStringList{"C1", "C2"}
            << QStringList{} << 0 << 1;
        // The number picks the second of the two persons; the first, of the same name, must stay
        // as it was.
        QTest::newRow("twice at the club, numbers tell them apart")
            << QStringList{p(ay, a, "C1"), p(ay, b, "C2")} << QStringList{p(ay, b, "F2")} << QStringList{"C1", "F2"}
            << QStringList{} << 1 << 0;
        // An exact match of numbers is enough, even though another person of the name has no
        // number.
        QTest::newRow("twice at the club, the file's number on the one with a number")
            << QStringList{p(ay, a, "C1"), p(ay, "", "C2")} << QStringList{p(ay, a, "F1")} << QStringList{"F1", "C2"}
            << QStringList{} << 1 << 0;
        // The first person has another number, but the second has none and may well be the one
        // meant. The row is therefore skipped and not added.
        QTest::newRow("twice at the club, a new number could be the one without")
            << QStringList{p(ay, a, "C1"), p(ay, "~", "C2")} << QStringList{p(ay, b, "F2")} << QStringList{"C1", "C2"}
            << QStringList{} << 0 << 1;
        // Each of the two persons has a number and neither is x, which leaves no doubt that this
        // is a third person.
        QTest::newRow("twice at the club, a new number neither has")
            << QStringList{p(ay, a, "C1"), p(ay, b, "C2")} << QStringList{p(ay, x, "F3")} << QStringList{"C1", "C2"}
            << QStringList{p(ay, x, "F3")} << 0 << 0;
        // The club can tell its two persons apart, but the row gives nothing to choose by.
        QTest::newRow("twice at the club, the file's row without a number")
            << QStringList{p(ay, a, "C1"), p(ay, b, "C2")} << QStringList{p(ay, "", "F1")} << QStringList{"C1", "C2"}
            << QStringList{} << 0 << 1;
        // The row's number helps only if a person of the club has one to compare it with.
        QTest::newRow("twice at the club without numbers")
            << QStringList{p(ay, "", "C1"), p(ay, "~", "C2")} << QStringList{p(ay, a, "F1")} << QStringList{"C1", "C2"}
            << QStringList{} << 0 << 1;

        // A name once on each side: the name decides unless the numbers say two persons.
        QTest::newRow("once each, the same number") << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1")}
                                                    << QStringList{"F1"} << QStringList{} << 1 << 0;
        // With one person and one row of the name, a number on just one side does not contradict
        // it, so the name is enough.
        QTest::newRow("once each, the club without a number")
            << QStringList{p(ay, "~", "C1")} << QStringList{p(ay, a, "F1")} << QStringList{"F1"} << QStringList{} << 1
            << 0;
        // The same with the sides exchanged: a number on the club's side alone does not stop the
        // merge.
        QTest::newRow("once each, the file without a number")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, "", "F1")} << QStringList{"F1"} << QStringList{} << 1
            << 0;
        // Two different numbers overrule the equal name. The row becomes a new person and the
        // club's one is not touched.
        QTest::newRow("once each, numbers of two persons")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2")} << QStringList{"C1"}
            << QStringList{p(ay, b, "F2")} << 0 << 0;
        // The two names must both agree: one changed at a time.
        QTest::newRow("only the first name agrees")
            << QStringList{p(ay, "", "C1")} << QStringList{p("AHMET KAYA", "", "F1")} << QStringList{"C1"}
            << QStringList{p("AHMET KAYA", "", "F1")} << 0 << 0;
        // The counterpart of the row before: here the surname is equal and the first name differs,
        // which must also make a new person.
        QTest::newRow("only the surname agrees")
            << QStringList{p(ay, "", "C1")} << QStringList{p("MEHMET YILMAZ", "", "F1")} << QStringList{"C1"}
            << QStringList{p("MEHMET YILMAZ", "", "F1")} << 0 << 0;

        // A name the club does not have, repeated in the file.
        QTest::newRow("new, twice in the file with two numbers")
            << QStringList{} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{}
            << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << 0 << 0;
        // The first row is added, and the second finds the person just added by its number and
        // updates it. One person results, holding F2, with one counted as added and one as
        // updated.
        QTest::newRow("new, the same person twice in the file")
            << QStringList{} << QStringList{p(ay, a, "F1"), p(ay, a, "F2")} << QStringList{}
            << QStringList{p(ay, a, "F2")} << 1 << 0;
        // The first row becomes a new person. The second cannot be told from it and is skipped, so
        // the name is not added twice on a guess.
        QTest::newRow("new, twice in the file without numbers")
            << QStringList{} << QStringList{p(ay, "", "F1"), p(ay, "~", "F2")} << QStringList{}
            << QStringList{p(ay, "", "F1")} << 0 << 1;
        // The person added from the first row has no number, so the second row could be the same
        // one. It is skipped although its own number is held by nobody.
        QTest::newRow("new, twice in the file, the first without a number")
            << QStringList{} << QStringList{p(ay, "", "F1"), p(ay, a, "F2")} << QStringList{}
            << QStringList{p(ay, "", "F1")} << 0 << 1;
        // The order turned round: the row with the number is added and the one without is skipped.
        // Which row is added depends on which comes first.
        QTest::newRow("new, twice in the file, the second without a number")
            << QStringList{} << QStringList{p(ay, a, "F1"), p(ay, "~", "F2")} << QStringList{}
            << QStringList{p(ay, a, "F1")} << 0 << 1;
    }
    // Writes both sides from their texts, merges, and then reads the table twice: the club's own
    // persons by their keys, and after them whoever has a higher key.
    void repeatedNames()
    {
        QFETCH(QStringList, club);
        QFETCH(QStringList, file);
        QFETCH(QStringList, clubAfter);
        QFETCH(QStringList, added);
        QFETCH(int, updated);
        QFETCH(int, skipped);

        struct WrittenPerson {
            QString adi, soyadi;
            QVariant tc;
            QString sicil;
            int terfi;
        };
        // Reads "AHMET YILMAZ/~/F0/1" as AHMET, YILMAZ, a null number, F0 and Terfi 1. Without a
        // fourth part Terfi is 2, a value that is merged. The name is split at its first blank.
        auto parse = [](const QString& s) {
            const QStringList parts = s.split(u'/');
            const QString name = parts.value(0);
            const qsizetype blank = name.indexOf(u' ');
            // An empty text, not a null one: the driver stores a null string as null.
            const QString tc = parts.value(1);
            return WrittenPerson{
                name.left(blank), name.mid(blank + 1),
                tc == QLatin1String("~") ? QVariant() : QVariant(tc.isEmpty() ? QStringLiteral("") : tc),
                parts.value(2), parts.size() > 3 ? parts.value(3).toInt() : 2};
        };
        // Belt and user follow from the registry number, so a person who got F1 but kept the belt
        // of C1 is noticed as a mixture of two rows.
        auto belt = [](const QString& sicil) { return QStringLiteral("KUŞAK ") + sicil; };
        auto user = [](const QString& sicil) { return QStringLiteral("KAYDEDEN ") + sicil; };

        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QList<qint64> clubKeys;
        for (const QString& s : club) {
            const WrittenPerson p = parse(s);
            // E25 and E75 start with the same belt text and are expected to hold one and the same
            // text after the merge too. The returned key is kept to find this person again later.
            clubKeys.append(test::addPerson(c, {{QStringLiteral("Adi"), p.adi},
                                                {QStringLiteral("Soyadi"), p.soyadi},
                                                {QStringLiteral("E42"), p.tc},
                                                {QStringLiteral("Vergi_Numarasi"), p.sicil},
                                                {QStringLiteral("E25"), belt(p.sicil)},
                                                {QStringLiteral("E75"), belt(p.sicil)},
                                                {QStringLiteral("User"), user(p.sicil)}}));
        }
        QList<QVariantMap> rows;
        for (const QString& s : file) {
            const WrittenPerson p = parse(s);
            QVariantMap r = test::fedRow(p.adi, p.soyadi, p.terfi, p.sicil, belt(p.sicil));
            r.insert(QStringLiteral("E42"), p.tc);
            r.insert(QStringLiteral("User"), user(p.sicil));
            rows.append(r);
        }
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), rows)));

        // The merge gets the paths of the two files and not the test's connection. What it wrote
        // is then read through c, which was open the whole time.
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);

        QStringList sicils, belts, olderBelts, users;
        // Looks each person up by the key it had before, which keeps the lists in the order of
        // clubAfter and also proves that no person lost its key.
        for (const qint64 key : clubKeys) {
            const auto r = c.first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {key});
            QVERIFY(r);
            sicils.append(db::text(*r, QStringLiteral("Vergi_Numarasi")));
            belts.append(db::text(*r, QStringLiteral("E25")));
            olderBelts.append(db::text(*r, QStringLiteral("E75")));
            users.append(db::text(*r, QStringLiteral("User")));
        }
        // The expected belts and users are worked out from clubAfter: where it says F1, they must
        // be those of row F1, and where it says C1, the person's own.
        QStringList expectedBelts, expectedUsers;
        for (const QString& s : clubAfter) {
            expectedBelts.append(belt(s));
            expectedUsers.append(user(s));
        }
        QCOMPARE(sicils, clubAfter);
        QCOMPARE(belts, expectedBelts);
        QCOMPARE(olderBelts, expectedBelts);
        QCOMPARE(users, expectedUsers);

        QStringList got, gotBelts, expectedAddedBelts;
        // The last key of the club separates old persons from new. With no club persons it is 0,
        // and the whole table counts as added.
        const qint64 last = clubKeys.isEmpty() ? 0 : clubKeys.last();
        for (const QSqlRecord& r :
             c.rows(QStringLiteral("select *, typeof(E42) as tcType from C_MUSTERI where Musteri_Key > ? "
                                   "order by Musteri_Key"),
                    {last})) {
            // As text, a null number and an empty one would look the same. Asking the database for
            // the type gives null back as "~", so the result can be compared with the notation of
            // the data rows.
            const QString tc = db::text(r, QStringLiteral("tcType")) == QLatin1String("null")
                                   ? QStringLiteral("~")
                                   : db::text(r, QStringLiteral("E42"));
            got.append(db::text(r, QStringLiteral("Adi")) + u' ' + db::text(r, QStringLiteral("Soyadi")) + u'/' + tc +
                       u'/' + db::text(r, QStringLiteral("Vergi_Numarasi")));
            gotBelts.append(db::text(r, QStringLiteral("E25")));
            // The belt is expected to fit the registry number found in the same record, so an
            // added person put together from two rows would fail here.
            expectedAddedBelts.append(belt(db::text(r, QStringLiteral("Vergi_Numarasi"))));
        }
        QCOMPARE(got, added);
        QCOMPARE(gotBelts, expectedAddedBelts);
        // The old persons and the new ones must make up the whole table; a lost or doubled person
        // would change the sum.
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), qint64(club.size() + added.size()));
        // Counts merged rows and not persons: the club's person found twice in the file gives 2
        // for a single changed person.
        QCOMPARE(m.updated, updated);
        QCOMPARE(m.added, int(added.size()));
        QCOMPARE(m.skipped, skipped);
        // The flag behind the same-name message is set exactly when at least one row was skipped
        // as undecided.
        QCOMPARE(m.sameName, skipped > 0);
    }

    // Two persons never share an identity number: a row to be added whose
    // number is another person's (of the club, or added by this merge) is
    // refused and named with the holder; a row added beside a person of its
    // name (the numbers say two persons) is named too. Persons are written
    // "ADI SOYADI/identity number/registry number"; refused rows
    // "ADI SOYADI/number/holder", rows added beside "ADI SOYADI/number".
    void identityNumbers_data()
    {
        // A row of the file ends up in one of four ways here: added, added and named in beside,
        // refused with the holder named, or merged into the person found, which leaves all three
        // lists empty.
        QTest::addColumn<QStringList>("club");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("beside");
        const QString a = QStringLiteral("10000000146"), b = QStringLiteral("10000000278"),
                      x = QStringLiteral("10000000392");
        auto p = [](const QString& name, const QString& tc, const QString& sicil) {
            return name + u'/' + tc + u'/' + sicil;
        };
        const QString ay = QStringLiteral("AHMET YILMAZ"), ak = QStringLiteral("AYŞE KAYA"),
                      fd = QStringLiteral("FATMA DEMİR"), zc = QStringLiteral("ZEHRA ÇELİK");

        QTest::newRow("another person of the club holds the number")
            << QStringList{p(ak, a, "C1")} << QStringList{p(fd, a, "F1")} << QStringList{}
            << QStringList{fd + u'/' + a + u'/' + ak} << QStringList{};
        // The holder is found although the club's number has blanks on both sides; numbers are
        // compared trimmed.
        QTest::newRow("the club's number with blanks around")
            << QStringList{p(ak, u' ' + a + u' ', "C1")} << QStringList{p(fd, a, "F1")} << QStringList{}
            << QStringList{fd + u'/' + a + u'/' + ak} << QStringList{};
        // The blanks are now in the file, and the refusal must name the number without them.
        QTest::newRow("the file's number with blanks around")
            << QStringList{p(ak, a, "C1")} << QStringList{p(fd, a + QStringLiteral("  "), "F1")} << QStringList{}
            << QStringList{fd + u'/' + a + u'/' + ak} << QStringList{};
        // An empty number belongs to nobody, so a holder without one does not stand in the way.
        QTest::newRow("a number on the file's side only")
            << QStringList{p(ak, "", "C1")} << QStringList{p(fd, a, "F1")} << QStringList{p(fd, a, "F1")}
            << QStringList{} << QStringList{};
        // A row without a number cannot clash with anyone and is added, though the club's person
        // has a number.
        QTest::newRow("a number on the club's side only")
            << QStringList{p(ak, a, "C1")} << QStringList{p(fd, "", "F1")} << QStringList{p(fd, "", "F1")}
            << QStringList{} << QStringList{};
        // The holder does not have to be from the club: FATMA DEMİR is added by the first row, and
        // the second is refused with her as the holder.
        QTest::newRow("two new rows of one number, the holder added by the merge")
            << QStringList{} << QStringList{p(fd, a, "F1"), p(zc, a, "F2")} << QStringList{p(fd, a, "F1")}
            << QStringList{zc + u'/' + a + u'/' + fd} << QStringList{};
        QTest::newRow("once each with two numbers: added beside")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2")} << QStringList{p(ay, b, "F2")}
            << QStringList{} << QStringList{ay + u'/' + b};
        // The two numbers say that this is another person of the name, who would be added beside
        // the first. But the number is held by AYŞE KAYA, so the row is refused and must not
        // appear in the beside list.
        QTest::newRow("once each with two numbers, the file's another person's")
            << QStringList{p(ay, a, "C1"), p(ak, b, "C2")} << QStringList{p(ay, b, "F2")} << QStringList{}
            << QStringList{ay + u'/' + b + u'/' + ak} << QStringList{};
        // Each of the two added persons is named, in the order of the file.
        QTest::newRow("twice in the file beside the club's one")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2"), p(ay, x, "F3")}
            << QStringList{p(ay, b, "F2"), p(ay, x, "F3")} << QStringList{}
            << QStringList{ay + u'/' + b, ay + u'/' + x};
        // The club had no one of this name before the merge. The second row does come after the
        // first, but a person added by the same merge does not count as someone it was added
        // beside.
        QTest::newRow("a new name twice in the file: no one beside")
            << QStringList{} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")}
            << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{} << QStringList{};
        // The number is already held, but by the very person the row is merged into. That is a
        // match and not a clash.
        QTest::newRow("the same number and name: found, nothing noted")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1")} << QStringList{} << QStringList{}
            << QStringList{};
    }
    void identityNumbers()
    {
        QFETCH(QStringList, club);
        QFETCH(QStringList, file);
        QFETCH(QStringList, added);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, beside);
        // Turns "FATMA DEMİR/number/F1" into four parts. The surname is inserted behind the name
        // before the name itself is shortened, because it is cut from the full text.
        auto split = [](const QString& s) {
            QStringList parts = s.split(u'/');
            const qsizetype blank = parts[0].indexOf(u' ');
            parts.insert(1, parts[0].mid(blank + 1));
            parts[0] = parts[0].left(blank);
            return parts;  // adi, soyadi, tc, sicil
        };
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QList<qint64> clubKeys;
        for (const QString& s : club) {
            const QStringList q = split(s);
            clubKeys.append(test::addPerson(c, {{QStringLiteral("Adi"), q[0]},
                                                {QStringLiteral("Soyadi"), q[1]},
                                                {QStringLiteral("E42"), q[2]},
                                                {QStringLiteral("Vergi_Numarasi"), q[3]}}));
        }
        // The dump is limited by key later on, so the club's persons can be compared as they were
        // even when new ones follow them.
        const QString before = personsDump(c, 0);
        QList<QVariantMap> rows;
        for (const QString& s : file) {
            const QStringList q = split(s);
            QVariantMap r = test::fedRow(q[0], q[1], 2, q[3], QStringLiteral("KUŞAK ") + q[3]);
            r.insert(QStringLiteral("E42"), q[2]);
            rows.append(r);
        }
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), rows)));
        // Takes the larger of the stored counter and the last key given, so that a key above it
        // can only belong to a person the merge added, whichever of the two was ahead.
        const qint64 counter =
            qMax(db::counterValue(c, db::Counter::Person), clubKeys.isEmpty() ? qint64(0) : clubKeys.last());

        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);

        QStringList got;
        for (const QSqlRecord& r :
             c.rows(QStringLiteral("select * from C_MUSTERI where Musteri_Key > ? order by Musteri_Key"), {counter}))
            got.append(db::text(r, QStringLiteral("Adi")) + u' ' + db::text(r, QStringLiteral("Soyadi")) + u'/' +
                       db::text(r, QStringLiteral("E42")) + u'/' + db::text(r, QStringLiteral("Vergi_Numarasi")));
        QCOMPARE(got, added);
        QCOMPARE(m.added, int(added.size()));
        // A refused row takes no key: the counter ends at the last person added.
        QCOMPARE(db::counterValue(c, db::Counter::Person), counter + added.size());
        // Writes the noted persons in the notation of the data rows, so name, number and holder
        // are compared together with their order.
        QStringList gotRefused, gotBeside;
        for (const web::MergeOutcome::Noted& n : m.refusedNumbers)
            gotRefused.append(n.name + u'/' + n.number + u'/' + n.holder);
        for (const web::MergeOutcome::Noted& n : m.addedBeside)
            gotBeside.append(n.name + u'/' + n.number);
        QCOMPARE(gotRefused, refused);
        QCOMPARE(gotBeside, beside);
        // A refusal for a held number is not an undecided name; the two have separate messages,
        // and this flag must stay off here.
        QVERIFY(!m.sameName);
        // Where nothing was found, the club's own persons are as they were.
        if (m.updated == 0 && counter > 0)
            QCOMPARE(personsDump(c, counter), before);
        // No number is held twice.
        QCOMPARE(c.count(QStringLiteral("select count(*) from (select trim(E42) from C_MUSTERI where trim(E42) <> '' "
                                        "group by trim(E42) having count(*) > 1)")),
                 qint64(0));
    }

    // The club's person has a number but the file gives none, so the number cannot decide between
    // the two rows of that name. A third row of another name shows that the merge goes on past the
    // undecided ones.
    void aFileWithEmptyIdentityNumbers()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const qint64 key = test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("AHMET")},
                                               {QStringLiteral("Soyadi"), QStringLiteral("YILMAZ")},
                                               {QStringLiteral("E42"), QStringLiteral("10000000146")},
                                               {QStringLiteral("Vergi_Numarasi"), QStringLiteral("C1")}});
        // The file's identity numbers are all empty: nothing tells the two AHMET YILMAZ apart.
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        // Different registry numbers and belts in each row make it visible if one of them were
        // merged all the same.
        QVERIFY(test::writeFile(
            records, test::recordsFileBytes(pf.drive(u'D'), {test::fedRow("AHMET", "YILMAZ", 2, "F1", "1. DAN"),
                                                             test::fedRow("AHMET", "YILMAZ", 2, "F2", "2. DAN"),
                                                             test::fedRow("AYŞE", "KAYA", 2, "F3", "3. DAN")})));
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        // Both rows of the repeated name are skipped, not just the second one: being first in the
        // file is no reason to prefer a row.
        QCOMPARE(m.skipped, 2);
        QVERIFY(m.sameName);
        QCOMPARE(m.added, 1);
        // Looks by key for the person who was there before; C1 means that neither F1 nor F2 was
        // written over it.
        QCOMPARE(
            c.scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI where Musteri_Key = ?"), {key}).toString(),
            QStringLiteral("C1"));
        QCOMPARE(c.scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI where Adi = 'AYŞE'")).toString(),
                 QStringLiteral("F3"));
    }
};

// As the class is declared in this source file, the include of its meta-object code must come
// after it.
ZEP_TEST(RecordsMatchTest)
#include "tst_recordsmatch.moc"

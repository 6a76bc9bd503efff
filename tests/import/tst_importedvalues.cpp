/*
 * Each test builds a fresh office, fills its exam package with candidates, runs the import and
 * compares the report lines and the stored registry rows with the expected ones. The methods work
 * in pairs: Qt Test calls the one ending in _data to fill a table, then runs its partner once per
 * row, which fetches the columns by name. Order matters inside a test: registry persons and
 * candidates come first, then packageOnA() yields the path that run() takes, and the answer has to
 * be queued before run() asks. Line lists are compared whole, so an extra, missing or reordered
 * line fails as well.
 */
#include "officefixture.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;
using namespace zep::test;

// What a run writes into the registry's persons: values cut to the form's
// lengths, registry numbers above every held one, and what the package
// leaves empty or gets wrong never replacing what the registry holds.
class ImportedValues : public QObject {
    Q_OBJECT
private slots:
    // A value longer than the form's field takes is cut to it, and the list
    // says which.
    // Values longer than the form's field takes are cut to it, and the list
    // says so; a value of the field's own length is taken whole.
    void longValuesCutToTheFormsLengths_data()
    {
        // Both lengths count characters. The rows sit on each limit, one below it and one above
        // it, so a cut that is off by one in either direction shows up in a row of its own.
        QTest::addColumn<int>("addressLength");     // the form takes 100
        QTest::addColumn<int>("birthPlaceLength");  // the form takes 20
        QTest::addColumn<QString>("cut");           // what the line names; empty: no line
        // An empty cut means that the line about the new record must stand alone, so a value
        // exactly as long as its field must not be reported as shortened.
        QTest::newRow("both at their lengths") << 100 << 20 << QString();
        QTest::newRow("both below") << 99 << 19 << QString();
        QTest::newRow("the address one past") << 101 << 20 << QStringLiteral("Posta Adresi (101 karakterden 100)");
        QTest::newRow("the birth place one past") << 100 << 21 << QStringLiteral("Doğum Yeri (21 karakterden 20)");
        // The largest lengths the test's source texts can serve matter here: the address text has
        // 6 x 1000 = 6000 characters, and the birth place text has exactly 29. When both values
        // are cut, one line names both, the address first.
        QTest::newRow("an address of 5005 characters")
            << 5005 << 29 << QStringLiteral("Posta Adresi (5005 karakterden 100), Doğum Yeri (29 karakterden 20)");
    }

    void longValuesCutToTheFormsLengths()
    {
        QFETCH(int, addressLength);
        QFETCH(int, birthPlaceLength);
        QFETCH(QString, cut);
        Office o;
        // left() returns the whole text when asked for more than there is, so a row beyond 6000 or
        // 29 characters would quietly test a shorter value than its expected line names.
        const QString address = QStringLiteral("CADDE.").repeated(1000).left(addressLength);
        const QString birthPlace = QStringLiteral("İSTANBUL-KADIKÖY-MODA-ÇAMLICA").left(birthPlaceLength);
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"),
                                {{"Adres", address}, {"E62", QStringLiteral("0532 123 45 67")}, {"E17", birthPlace}});
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);
        QStringList lines{QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")};
        if (!cut.isEmpty())
            lines << QStringLiteral("EMRE ÇELİK --> Form Alanına Sığmayan Bilgiler Kısaltıldı: ") + cut + u'.';
        QCOMPARE(o.candidateLines(), lines);
        const auto p = o.personNamed(QStringLiteral("EMRE ÇELİK"));
        QVERIFY(p);
        // left(100) serves all rows: an address of 99 or 100 characters is expected unchanged,
        // while one of 101 loses its last character.
        QCOMPARE(db::text(*p, "Adres"), address.left(100));
        QCOMPARE(db::text(*p, "E17"), birthPlace.left(20));
        // The phone number is the control value: it fits its field and has to arrive unchanged
        // beside the values that are cut.
        QCOMPARE(db::text(*p, "E62"), QStringLiteral("0532 123 45 67"));
    }

    // A new person's registry number lies above every number the registry
    // holds, whatever the counter says, and the counter follows it.
    void registryNumbersAboveEveryHeldOne_data()
    {
        // The columns are the counter before the run, the numbers already in the registry, and the
        // numbers the three new persons must get in turn. The last given number is also the
        // counter expected afterwards.
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("given");
        // Counting on from 4099 would give 0004100, which is already held. The highest of counter
        // and held numbers is 9000, so numbering goes on at 0009001, past the gaps as well.
        QTest::newRow("counter below held numbers")
            << QStringLiteral("0004099") << QStringList{"0004100", "0004102", "0009000"}
            << QStringList{"0009001", "0009002", "0009003"};
        QTest::newRow("counter just below")
            << QStringLiteral("0008999") << QStringList{"0009000"} << QStringList{"0009001", "0009002", "0009003"};
        QTest::newRow("counter on the highest")
            << QStringLiteral("0009000") << QStringList{"0009000"} << QStringList{"0009001", "0009002", "0009003"};
        // Here the counter is the higher one: 9500 against 9000 gives 0009501, so unused numbers
        // below the counter are not handed out.
        QTest::newRow("counter above") << QStringLiteral("0009500") << QStringList{"0009000"}
                                       << QStringList{"0009501", "0009502", "0009503"};
        // A999999 is no plain number and must not influence the result: the highest numeric one is
        // 4200, so the next is 0004201.
        QTest::newRow("letters among the numbers") << QStringLiteral("0004099") << QStringList{"0004200", "A999999"}
                                                   << QStringList{"0004201", "0004202", "0004203"};
        // A counter that cannot be read as a number leaves the held numbers to decide alone, and
        // the run replaces it with a usable value.
        QTest::newRow("counter not a number")
            << QStringLiteral("YOK") << QStringList{"0004200"} << QStringList{"0004201", "0004202", "0004203"};
    }

    void registryNumbersAboveEveryHeldOne()
    {
        QFETCH(QString, counter);
        QFETCH(QStringList, held);
        QFETCH(QStringList, given);
        Office o;
        // The counter is set before the run, because the import derives the new numbers from it.
        o.office->exec(QStringLiteral("update C_SAYI set SonSicil = ?"), {counter});
        // The running index gives the held persons different surnames (ÜYE0, ÜYE1), and none of
        // them shares a name with a candidate.
        for (int i = 0; i < held.size(); ++i)
            o.addRegistryPerson(
                {{"Adi", "ESKİ"}, {"Soyadi", QStringLiteral("ÜYE%1").arg(i)}, {"Vergi_Numarasi", held[i]}});
        // No registry number is passed for these candidates, and their names match nobody added
        // above, so all three must be entered as new persons.
        for (const char* first : {"AHU", "BORA", "CEM"})
            o.package->addCandidate(QLatin1String(first), QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                    QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);

        QStringList lines;
        for (int i = 0; i < 3; ++i)
            lines << QStringLiteral("%1 YENİ (%2) --> Yeni Kayıt Olarak Girildi.")
                         .arg(QStringList{"AHU", "BORA", "CEM"}[i], given[i]);
        QCOMPARE(o.candidateLines(), lines);
        QCOMPARE(o.office->scalar(QStringLiteral("select SonSicil from C_SAYI")).toString(), given.last());
        // The inner query keeps the numbers that occur more than once, so a count of 0 means no
        // number was given twice. Empty numbers are left out, since persons without a number would
        // otherwise form a group of their own.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from (select Vergi_Numarasi from C_MUSTERI where "
                                                "Vergi_Numarasi <> '' group by Vergi_Numarasi having count(*) > 1)")),
                 0);
    }

    // What the package leaves empty, and an identity number that fails its
    // checksum, never replace what the registry holds; the list says what
    // was kept.
    void keptValues_data()
    {
        // An empty registry map makes the test enter a new person; otherwise its columns are added
        // to an existing one. The stored map lists just the columns to check, and the after list
        // holds line endings to which the person's name is prefixed.
        QTest::addColumn<QVariantMap>("registry");  // empty: a new person
        QTest::addColumn<QVariantMap>("package");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("after");  // the lines after the green one
        // The first ten digits of a valid number add up to its last digit modulo 10: here the sum
        // is 50, so the number ends in 0. 12345678951 differs from it in that digit alone and
        // therefore fails.
        const QString valid = QStringLiteral("12345678950");
        const QString valid2 = QStringLiteral("10000000146");
        QTest::newRow("empty licence number")
            << QVariantMap{{"E26", "L1234"}, {"E42", valid}} << QVariantMap{{"E26", ""}, {"E42", valid}}
            << QVariantMap{{"E26", "L1234"}, {"E42", valid}}
            << QStringList{" --> Pakette Boş Gelen Bilgilerin Sistemdeki Değerleri Korundu: Lisans No."};
        // The labels are expected in the order licence, identity number, phone. An empty identity
        // number counts as left empty, not as a failed checksum, so there is one line and not two.
        QTest::newRow("empty licence, phone and identity")
            << QVariantMap{{"E26", "L1234"}, {"E62", "0212 000 00 00"}, {"E42", valid}}
            << QVariantMap{{"E26", ""}, {"E62", ""}, {"E42", ""}}
            << QVariantMap{{"E26", "L1234"}, {"E62", "0212 000 00 00"}, {"E42", valid}}
            << QStringList{
                   " --> Pakette Boş Gelen Bilgilerin Sistemdeki Değerleri Korundu: Lisans No, TC Kimlik No, "
                   "Cep Tel."};
        // Replacing a held value and filling an empty one are both silent, so no line follows the
        // green one.
        QTest::newRow("filled values replace")
            << QVariantMap{{"E26", "L1234"}, {"E42", ""}} << QVariantMap{{"E26", "L9999"}, {"E42", valid2}}
            << QVariantMap{{"E26", "L9999"}, {"E42", valid2}} << QStringList{};
        QTest::newRow("identity number failing its checksum")
            << QVariantMap{{"E42", valid}} << QVariantMap{{"E42", "12345678951"}} << QVariantMap{{"E42", valid}}
            << QStringList{" --> T.C. Kimlik Numarası (12345678951) Hatalı Olduğundan Aktarılmadı."};
        // There is no earlier value to keep, so the field ends up empty, but the person is still
        // created.
        QTest::newRow("new person, identity number failing its checksum")
            << QVariantMap{} << QVariantMap{{"E42", "12345678951"}} << QVariantMap{{"E42", ""}}
            << QStringList{" --> T.C. Kimlik Numarası (12345678951) Hatalı Olduğundan Aktarılmadı."};
        QTest::newRow("new person, valid identity number")
            << QVariantMap{} << QVariantMap{{"E42", valid}} << QVariantMap{{"E42", valid}} << QStringList{};
    }

    void keptValues()
    {
        QFETCH(QVariantMap, registry);
        QFETCH(QVariantMap, package);
        QFETCH(QVariantMap, stored);
        QFETCH(QStringList, after);
        Office o;
        const bool update = !registry.isEmpty();
        if (update) {
            QVariantMap r = registry;
            r.insert("Adi", "EMRE");
            r.insert("Soyadi", "ÇELİK");
            r.insert("Vergi_Numarasi", "0003000");
            r.insert("E25", "SARI KUŞAK");
            o.addRegistryPerson(r);
        }
        QVariantMap p = package;
        // The same registry number on both sides ties the candidate to the registry person.
        if (update)
            p.insert("Vergi_Numarasi", "0003000");
        // The belts fit the case: an update starts from the SARI KUŞAK the registry person already
        // has, while a new person starts from BEYAZ KUŞAK.
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                                update ? QStringLiteral("SARI KUŞAK") : QStringLiteral("BEYAZ KUŞAK"),
                                update ? QStringLiteral("YEŞİL KUŞAK") : QStringLiteral("SARI KUŞAK"), p);
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);

        QStringList lines{update ? QStringLiteral("EMRE ÇELİK (0003000) --> Güncellendi.")
                                 : QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")};
        for (const QString& l : after)
            lines << QStringLiteral("EMRE ÇELİK") + l;
        QCOMPARE(o.candidateLines(), lines);
        const auto person = o.personNamed(QStringLiteral("EMRE ÇELİK"));
        QVERIFY(person);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            QCOMPARE(db::text(*person, it.key()), it.value().toString());
        // The new belt must be stored in every row, so a kept or refused value does not hold back
        // the rest of the record.
        QCOMPARE(db::text(*person, "E25"), update ? QStringLiteral("YEŞİL KUŞAK") : QStringLiteral("SARI KUŞAK"));
    }
};

ZEP_TEST(ImportedValues)
#include "tst_importedvalues.moc"

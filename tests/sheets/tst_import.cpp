/*
 * Tests the spreadsheet import from the file to the database: load a sheet, check the column
 * mapping, preview what would happen to each row, then commit the chosen ones. Each test builds
 * its own ImportFixture, so no database or counter state passes from one to the next. Answers to
 * the program's questions are queued before the call that asks them, and the prompts shown are
 * compared afterwards. The later tests cover changes made by another desk, club mode numbering,
 * deletion of an import's persons with their return from the recycle bin, and the mapping of
 * headers to fields.
 */
#include "data/keys.h"
#include "data/schema.h"
#include "importfixture.h"
#include "list/recyclebin.h"
#include "person/history.h"
#include "sheets/importruns.h"
#include "support/testmain.h"
#include "workbooks.h"

#include <QTest>

using namespace zep;
using sheets::RowAction;
using test::ImportFixture;

namespace {

// Flattens a row's changes into "caption: before -> after", joined by semicolons, so a test can
// compare the complete list at once and notice an extra change as well as a missing one.
QString changesOf(const sheets::RowPlan& r)
{
    QStringList out;
    for (const sheets::ShownChange& c : r.changes)
        out << c.caption + QStringLiteral(": ") + c.before + QStringLiteral(" -> ") + c.after;
    return out.join(QStringLiteral("; "));
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot of the same name then runs once for each line of it.
class PersonImportTest : public QObject {
    Q_OBJECT
private slots:
    // Good rows with a bad one among them: the preview shows each row's fate
    // and writes nothing; the confirmation puts in the good rows, as the form
    // would have saved them, and leaves the bad one out.
    void badRowAmongGood()
    {
        ImportFixture f;
        // Taken before loading, so the comparison after the preview covers reading the file as
        // well as planning the rows.
        const QString counters = f.counters();
        // The third row's identity number has the right eleven digits but wrong check digits:
        // (1+3+5+7+9)*7 - (2+4+6+8) = 155, so the tenth digit would have to be 5 and it is 0. The
        // row therefore fails on the checksum and not on the length.
        QVERIFY(f.load({ImportFixture::athlete(QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                               QStringLiteral("123456789"), QStringLiteral("0000042")),
                        ImportFixture::athlete(QStringLiteral("AYŞE"), QStringLiteral("KAYA"),
                                               QStringLiteral("234567891"), QStringLiteral("0000043")),
                        ImportFixture::with(ImportFixture::athlete(QStringLiteral("CAN"), QStringLiteral("ÖZ"),
                                                                   QString(), QStringLiteral("0000044")),
                                            QStringLiteral("TC Kimlik No"), QStringLiteral("12345678901")),
                        ImportFixture::athlete(QStringLiteral("EMRE"), QStringLiteral("ŞEN"),
                                               QStringLiteral("345678912"), QStringLiteral("0000045"))}));
        QCOMPARE(f.import.mappingProblem(), QString());
        QVERIFY(f.import.preview());
        // Sheet rows start at 2 while rows() starts at 0, so the refused sheet row 4 is rows()[2]
        // in the next check.
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 ekle, 3 ekle, 4 ret, 5 ekle"));
        QCOMPARE(f.import.rows()[2].reason, QStringLiteral("T.C. Kimlik Numarasını Hatalı ...!"));
        // The good rows come out of the preview already chosen, and the refused one does not
        // count.
        QCOMPARE(f.import.chosenCount(), 3);
        QCOMPARE(f.import.rows()[0].name, QStringLiteral("ALİ YILMAZ"));
        // A new person has no earlier value, which leaves two blanks between the colon and the
        // arrow.
        QVERIFY(changesOf(f.import.rows()[0]).contains(QStringLiteral("Cep Tel:  -> 0532 123 45 67")));
        // Nothing written by the preview: no person, no key taken, no history.
        QCOMPARE(f.persons(), 0);
        QCOMPARE(f.counters(), counters);
        QCOMPARE(f.historyRows(), 0);
        // Empties the record of prompts so that the exact list compared below holds only what the
        // confirmation shows.
        f.pf.prompts().clear();

        // The answer has to be waiting before commit() is called, because the question is asked
        // inside it.
        f.pf.prompts().answer(true);
        QVERIFY(f.import.commit());
        // Two texts in order: the question with the planned numbers, then the report with the
        // numbers written.
        QCOMPARE(f.pf.prompts().texts(),
                 (QStringList{
                     QStringLiteral("3 yeni kişi eklenecek, 0 kişinin bilgileri değiştirilecektir. Eminmisiniz ...?"),
                     QStringLiteral("3 kişi eklendi, 0 kişinin bilgileri güncellendi ...!")}));
        QCOMPARE(f.persons(), 3);
        // Looks for the refused row by its registry number, so a wrong person among the three
        // would not go unnoticed.
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = '0000044'")), 0);
        const QSqlRecord ali = f.person(QStringLiteral("Vergi_Numarasi = '0000042'"));
        QCOMPARE(ali.value(QStringLiteral("Ad_Soyad")).toString(), QStringLiteral("ALİ YILMAZ"));
        // The sheet's 01.01.2020 is stored in ISO form.
        QCOMPARE(ali.value(QStringLiteral("M3")).toString(), QStringLiteral("2020-01-01"));
        QCOMPARE(ali.value(QStringLiteral("E25")).toString(), QStringLiteral("SARI KUŞAK"));
        QCOMPARE(ali.value(QStringLiteral("E75")).toString(), QStringLiteral("BEYAZ KUŞAK"));
        // What the form gives a new person of the region: the club's values.
        QCOMPARE(ali.value(QStringLiteral("Vergi_Dairesi")).toString(), QStringLiteral("ANKARA"));
        QCOMPARE(ali.value(QStringLiteral("E16")).toString(), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        QCOMPARE(ali.value(QStringLiteral("E49")).toString(), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        QCOMPARE(ali.value(QStringLiteral("Klup_Yetkilisi")).toString(), QStringLiteral("o"));
        // The expected values are fixed texts, so the program's day in these tests is 21 December
        // 2026. The ages in refusals_data() are reckoned from the same day.
        QCOMPARE(ali.value(QStringLiteral("M2")).toString(), QStringLiteral("2026-12-21"));
        QVERIFY(ali.value(QStringLiteral("User")).toString().endsWith(QStringLiteral(", 21.12.2026")));
        // Each came in as a change of its own, named by the file and the run.
        QCOMPARE(
            f.c.count(QStringLiteral("select count(distinct Islem_Key) from C_DEGISIKLIK where Islem = ? and "
                                     "Kaynak = ? and Aktarim_Key = ?"),
                      {person::history::kNewPerson, QStringLiteral("Excel'den Aktar: liste.csv"), f.import.lastRun()}),
            3);
        // Runs are numbered from 1 in a fresh database; updatesFoundPerson() sees its second
        // import as run 2.
        QCOMPARE(f.import.lastRun(), 1);
        // A second confirmation has nothing left to put in.
        f.pf.prompts().clear();
        // commit() returns false and tells the user that no row is chosen, since the rows already
        // written no longer count as chosen.
        QVERIFY(!f.import.commit());
        QCOMPARE(f.pf.prompts().texts(), QStringList{QStringLiteral("Aktarılacak satır seçilmedi ...!")});
        QCOMPARE(f.persons(), 3);
    }

    // A person found by identity number, or by registry number where the
    // sheet gives none, is updated: the preview lists what changes, an empty
    // cell leaves its field, a row that changes nothing is left alone.
    void updatesFoundPerson_data()
    {
        // Both lines must lead to the same person and the same change. Only the way of finding the
        // person differs.
        QTest::addColumn<bool>("byIdentity");
        QTest::newRow("by identity number") << true;
        QTest::newRow("by registry number") << false;
    }
    void updatesFoundPerson()
    {
        QFETCH(bool, byIdentity);
        ImportFixture f;
        // The person to be updated is made by a first import, so the stored values are exactly
        // those an import writes, and the second sheet differs from them only where the test
        // changes it.
        QVERIFY(f.load({ImportFixture::athlete(QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                               QStringLiteral("123456789"), QStringLiteral("0000042"))}));
        QVERIFY(f.import.preview());
        f.pf.prompts().answer(true);
        QVERIFY(f.import.commit());
        // The condition 1 = 1 takes whichever person comes first, which is unambiguous here
        // because only one exists.
        const qint64 key = f.person(QStringLiteral("1 = 1")).value(QStringLiteral("Musteri_Key")).toLongLong();

        QStringList headers = ImportFixture::athleteHeaders();
        QStringList changed = ImportFixture::athlete(QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                                     QStringLiteral("123456789"), QStringLiteral("0000042"));
        // Typed without blanks on purpose: the preview below shows 0533 123 45 67, so the number
        // is brought to its stored form before it is compared and listed.
        changed = ImportFixture::with(changed, QStringLiteral("Cep Tel"), QStringLiteral("05331234567"));
        // The emptied birthplace must neither appear among the changes nor clear the stored value,
        // which is checked in E17 after the commit.
        changed = ImportFixture::with(changed, QStringLiteral("Doğum Yeri"), QString());
        // This row equals the person as stored after the update, phone number included, and serves
        // for the last part of the test.
        QStringList same =
            ImportFixture::with(ImportFixture::athlete(QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                                       QStringLiteral("123456789"), QStringLiteral("0000042")),
                                QStringLiteral("Cep Tel"), QStringLiteral("0533 123 45 67"));
        if (!byIdentity) {
            // The position is looked up once, before anything is removed, and the same column is
            // taken from the headers and both rows so that they stay aligned. The cells had to be
            // replaced earlier, because with() counts on the full set of columns.
            const int tc = headers.indexOf(QStringLiteral("TC Kimlik No"));
            headers.removeAt(tc);
            changed.removeAt(tc);
            same.removeAt(tc);
        }
        QVERIFY(f.load({changed}, headers));
        QVERIFY(f.import.preview());
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 güncelle"));
        // The plan carries the key of the person it found, so this shows that the row was matched
        // to the existing record and not merely labelled as an update.
        QCOMPARE(f.import.rows()[0].personKey, key);
        // The complete list of changes: one phone number, and nothing about the empty birthplace.
        QCOMPARE(changesOf(f.import.rows()[0]), QStringLiteral("Cep Tel: 0532 123 45 67 -> 0533 123 45 67"));
        f.pf.prompts().answer(true);
        QVERIFY(f.import.commit());
        QCOMPARE(f.pf.prompts().lastText(), QStringLiteral("0 kişi eklendi, 1 kişinin bilgileri güncellendi ...!"));
        // Still one person, so the second import changed the record instead of adding another.
        QCOMPARE(f.persons(), 1);
        const QSqlRecord p = f.person(QStringLiteral("Musteri_Key = ?"), {key});
        QCOMPARE(p.value(QStringLiteral("E62")).toString(), QStringLiteral("0533 123 45 67"));
        QCOMPARE(p.value(QStringLiteral("E17")).toString(), QStringLiteral("ANKARA"));
        // The history comes newest first: the edit is first(), and the creation by the first
        // import is the other entry.
        const QList<person::Change> history = person::history::of(f.c, key);
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.first().kind, person::history::kEdited);
        QCOMPARE(history.first().origin, QStringLiteral("Excel'den Aktar: liste.csv"));
        QCOMPARE(history.first().importRun, 2);
        // Only the column that really changed is recorded, although the sheet gave values for many
        // others.
        QCOMPARE(history.first().fields.size(), 1);
        QCOMPARE(history.first().fields.first().column, QStringLiteral("E62"));

        // Taken after the update, so the comparison at the end covers only the preview of the
        // unchanged row.
        const QString counters = f.counters();
        // Loading again into the same import replaces its sheet. The rows now belong to the new
        // file and nothing of the earlier plan remains.
        QVERIFY(f.load({same}, headers));
        QVERIFY(f.import.preview());
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 aynı"));
        QCOMPARE(f.import.chosenCount(), 0);
        // Choosing an unchanged row by hand has no effect: the count stays 0, so there is still
        // nothing to write.
        f.import.setChosen(0, true);
        QCOMPARE(f.import.chosenCount(), 0);
        QCOMPARE(f.counters(), counters);
    }

    // Rows the person record would not take, each with the form's own reason
    // or, where the sheet itself is at fault, a reason of the same kind.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("reason");  // empty: the row goes in
        // The valid row each case starts from. It is passed as it stands in the first case, so a
        // refusal further down can only come from the cell that was changed.
        const QStringList ok = ImportFixture::athlete(QStringLiteral("CAN"), QStringLiteral("ÖZ"),
                                                      QStringLiteral("456789123"), QStringLiteral("0000050"));
        // Shares its name with ImportFixture::with but always starts from ok, replacing one cell.
        // The captions contain Turkish letters, hence the decoding from UTF-8.
        auto with = [&ok](const char* header, const QString& value) {
            return ImportFixture::with(ok, QString::fromUtf8(header), value);
        };
        QTest::newRow("passes") << ok << QString();
        // This case and the next stand on either side of the limit: 40 letters go in, 41 are
        // refused.
        QTest::newRow("first name at its limit") << with("Adı", QString(40, u'A')) << QString();
        QTest::newRow("first name one past")
            << with("Adı", QString(41, u'A')) << QStringLiteral("\"Adı\" en çok 40 karakter olabilir ...!");
        QTest::newRow("double blank") << with("Adı", QStringLiteral("CAN  ALİ"))
                                      << QStringLiteral(
                                             "Adını Hatalı Girdiniz. Ad İçerisinde Çift Boşluk Kullanılmış ...!");
        // Eleven digits, so only the checksum can fail: (4+6+8+1+3)*7 - (5+7+9+2) = 131 asks for 1
        // as the tenth digit, and the number has 0.
        QTest::newRow("identity checksum") << with("TC Kimlik No", QStringLiteral("45678912300"))
                                           << QStringLiteral("T.C. Kimlik Numarasını Hatalı ...!");
        // Seven digits are refused for their length, with a different reason from the checksum
        // case above.
        QTest::newRow("identity length") << with("TC Kimlik No", QStringLiteral("4567891"))
                                         << QStringLiteral(
                                                "T.C. Kimlik Numarasını 11 hane ve rakam olarak giriniz ...!");
        // One digit more than the seven allowed. A number that is too short is treated
        // differently: identities() shows 42 being read as 0000042.
        QTest::newRow("registry of eight digits")
            << with("Sicil No", QStringLiteral("12345678")) << QStringLiteral("Sicil Numarasını 7 Haneli Giriniz ...");
        // February has no day 31, so the text looks like a date but is none.
        QTest::newRow("invalid date") << with("Doğum Tarihi", QStringLiteral("31.02.2020"))
                                      << QStringLiteral("Doğum Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!");
        // A day that does exist, so the refusal is about the range and has its own text, unlike
        // the case above.
        QTest::newRow("date too early") << with("Doğum Tarihi", QStringLiteral("31.12.1889"))
                                        << QStringLiteral(
                                               "Doğum Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!");
        // The belt has to be one of the known list. The reason quotes both the caption and the
        // value, so the user can find the cell.
        QTest::newRow("belt not in the list") << with("Yeni Kuşağı", QStringLiteral("MOR KUŞAK"))
                                              << QStringLiteral("\"Yeni Kuşağı\" listesinde \"MOR KUŞAK\" yok ...!");
        // The old belt stays BEYAZ KUŞAK. SARI KUŞAK is one step from it and passes in the base
        // row, while TURUNCU KUŞAK is two steps away.
        QTest::newRow("belts two apart") << with("Yeni Kuşağı", QStringLiteral("TURUNCU KUŞAK"))
                                         << QStringLiteral(
                                                "Eski Kuşağı ile Yeni Kuşağı Arasında 1 Kuşak Fark Olmalıdır ...!");
        QTest::newRow("sex") << with("Cinsiyet", QStringLiteral("X"))
                             << QStringLiteral("\"Cinsiyet\" BAYAN ya da ERKEK olmalıdır ...!");
        // The number has as many digits as the accepted 0532 123 45 67, so it is the beginning
        // 0232 that makes it no mobile number.
        QTest::newRow("mobile phone") << with("Cep Tel", QStringLiteral("0232 123 45 67"))
                                      << QStringLiteral("Cep Telefonunu Hatalı Girdiniz...!");
        // A second comma leaves no readable number. One decimal part is fine, as
        // typedAsPeopleType() shows with 40.5.
        QTest::newRow("weight") << with("Kilo", QStringLiteral("40,5,1"))
                                << QStringLiteral(
                                       "Hatalı Kilo Girdiniz. Lütfen Düzeltiniz ...! (Not: Ondalık "
                                       "ayıracında virgül kullanınız)");
        // Born on 01.01.2018, the athlete is eight on the test day, 21.12.2026, and the row gives
        // no licence number.
        QTest::newRow("licence needed at eight") << with("Doğum Tarihi", QStringLiteral("01.01.2018"))
                                                 << QStringLiteral(
                                                        "Lisans Numarasını Girmediniz ...! Lütfen Lisans Numarasını "
                                                        "Tam Uzunlukta ve Doğru Girdiğinizden Emin Olunuz.");
        // Born on 22.12.2018, the athlete turns eight on 22.12.2026, one day after the test day,
        // and so is still seven. With the case above this fixes that the age counts completed
        // years and not the difference between the years.
        QTest::newRow("no licence needed at seven") << with("Doğum Tarihi", QStringLiteral("22.12.2018")) << QString();
    }
    void refusals()
    {
        QFETCH(QStringList, row);
        QFETCH(QString, reason);
        ImportFixture f;
        QVERIFY(f.load({row}));
        QVERIFY(f.import.preview());
        QCOMPARE(f.import.rows().size(), 1);
        // A reference into the import's own list, good only as long as no other sheet or preview
        // replaces that list.
        const sheets::RowPlan& r = f.import.rows().first();
        // Compared before the action, so a failing case shows the reason text, which says more
        // than a wrong action would.
        QCOMPARE(r.reason, reason);
        QCOMPARE(r.action, reason.isEmpty() ? RowAction::Add : RowAction::Refused);
        QCOMPARE(r.chosen, reason.isEmpty());
        // Holds for the rows that pass as well, since nothing has been committed.
        QCOMPARE(f.persons(), 0);
    }

    // Who a row is: found by identity and registry number together, the
    // same number twice in one file, numbers held by two other persons.
    void identities()
    {
        ImportFixture f;
        // Kept in variables because the same numbers are needed for the stored persons, for the
        // sheet's rows and in an expected reason.
        const QString tcA = db::identityNumberFrom(QStringLiteral("123456789"));
        const QString tcB = db::identityNumberFrom(QStringLiteral("234567891"));
        // Persons the form saved once: the gym the sheet does not give is theirs.
        const QString gym = QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ");
        // These persons go straight into the database, without an import, so the rows below meet
        // records that were there before the sheet.
        test::addPerson(
            f.c, {{"Adi", "ALİ"}, {"Soyadi", "YILMAZ"}, {"E42", tcA}, {"Vergi_Numarasi", "0000042"}, {"E49", gym}});
        test::addPerson(
            f.c, {{"Adi", "AYŞE"}, {"Soyadi", "KAYA"}, {"E42", tcB}, {"Vergi_Numarasi", "0000043"}, {"E49", gym}});
        const QStringList base = ImportFixture::athlete(QStringLiteral("CAN"), QStringLiteral("ÖZ"),
                                                        QStringLiteral("456789123"), QStringLiteral("0000050"));
        // The rows differ only in their two numbers. The name is CAN ÖZ throughout, so a match
        // with ALİ or AYŞE can only come from a number.
        auto row = [&base](const QString& tc, const QString& registry) {
            return ImportFixture::with(ImportFixture::with(base, QStringLiteral("TC Kimlik No"), tc),
                                       QStringLiteral("Sicil No"), registry);
        };
        // Sheet row 2 has ALİ's identity and AYŞE's registry number, row 3 only AYŞE's registry
        // number. Rows 4 and 5 share a new identity number under different registry numbers. Row 6
        // has an unused identity number with ALİ's registry number, short of its zeros.
        QVERIFY(f.load({row(tcA, QStringLiteral("0000043")), row(QString(), QStringLiteral("0000043")),
                        row(db::identityNumberFrom(QStringLiteral("456789123")), QStringLiteral("0000050")),
                        row(db::identityNumberFrom(QStringLiteral("456789123")), QStringLiteral("0000051")),
                        row(db::identityNumberFrom(QStringLiteral("567891234")), QStringLiteral("42"))}));
        QVERIFY(f.import.preview());
        // Row 3 is accepted although the refused row 2 carries the same registry number, and of
        // the two rows with one identity number the first goes in while the later one is refused.
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 ret, 3 güncelle, 4 ekle, 5 ret, 6 ret"));
        QCOMPARE(f.import.rows()[0].reason,
                 QStringLiteral("T.C. Kimlik No ile Sicil No ayrı kişilerde kayıtlı (ALİ YILMAZ / AYŞE KAYA) ...!"));
        // Index 3 is sheet row 5. The reason names the earlier row, 4, counted as the user sees it
        // in the spreadsheet.
        QCOMPARE(f.import.rows()[3].reason, QStringLiteral("Bu T.C. Kimlik No dosyanın 4. satırında da var ...!"));
        // 42 is 0000042 once its zeros are back: ALİ's, with another identity number.
        QCOMPARE(f.import.rows()[4].reason,
                 QStringLiteral("Bu Sicil No başka bir T.C. Kimlik No ile kayıtlı (ALİ YILMAZ, %1) ...!").arg(tcA));
    }

    // Texts as people type them into a sheet become what the form holds:
    // upper case, belts without Turkish letters, a registry number that lost
    // its zeros, a weight with a point, an ISO date, "e" for the sex.
    void typedAsPeopleType()
    {
        ImportFixture f;
        // The small letters include ı, ş and ğ, so the expected ÇAĞLAR IŞIK also shows that
        // Turkish letters get the right capitals.
        QStringList row = ImportFixture::athlete(QStringLiteral("çağlar"), QStringLiteral("ışık"),
                                                 QStringLiteral("123456789"), QStringLiteral("42"));
        // Written with plain s and i, it still has to find SARI KUŞAK in the list, and it is the
        // list's spelling that is stored.
        row = ImportFixture::with(row, QStringLiteral("Yeni Kuşağı"), QStringLiteral("sari kusak"));
        row = ImportFixture::with(row, QStringLiteral("Kilo"), QStringLiteral("40.5"));
        row = ImportFixture::with(row, QStringLiteral("Doğum Tarihi"), QStringLiteral("2020-01-02"));
        row = ImportFixture::with(row, QStringLiteral("Cinsiyet"), QStringLiteral("e"));
        // Brackets and hyphens are dropped, and the digits are grouped again as 0532 123 45 67.
        row = ImportFixture::with(row, QStringLiteral("Cep Tel"), QStringLiteral("(0532) 123-45-67"));
        QStringList headers = ImportFixture::athleteHeaders();
        for (QString& h : headers)
            h = h.toUpper();  // "ADI", "SOYADI", "DOĞUM TARIHI": the Latin upper case of another program
        QVERIFY(f.load({row}, headers));
        // An empty entry in the mapping is a column without a field, so this says that each upper
        // case header found one.
        QVERIFY(!f.import.mapping().contains(QString()));
        QVERIFY(f.import.preview());
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 ekle"));
        f.pf.prompts().answer(true);
        QVERIFY(f.import.commit());
        const QSqlRecord p = f.person(QStringLiteral("1 = 1"));
        QCOMPARE(p.value(QStringLiteral("Ad_Soyad")).toString(), QStringLiteral("ÇAĞLAR IŞIK"));
        QCOMPARE(p.value(QStringLiteral("E25")).toString(), QStringLiteral("SARI KUŞAK"));
        QCOMPARE(p.value(QStringLiteral("Vergi_Numarasi")).toString(), QStringLiteral("0000042"));
        // The point typed in the sheet has become the decimal comma in the stored text.
        QCOMPARE(p.value(QStringLiteral("E38")).toString(), QStringLiteral("40,5"));
        QCOMPARE(p.value(QStringLiteral("M3")).toString(), QStringLiteral("2020-01-02"));
        QCOMPARE(p.value(QStringLiteral("E15")).toString(), QStringLiteral("ERKEK"));
        QCOMPARE(p.value(QStringLiteral("E62")).toString(), QStringLiteral("0532 123 45 67"));
    }

    // One club list as three programs keep it: a CSV file in Windows-1254, a
    // workbook LibreOffice made from it (numbers lost their zeros) and one
    // written by openpyxl. Each goes in whole, to the same persons.
    void filesOfOtherPrograms_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Windows-1254 CSV") << QStringLiteral("club-cp1254.csv");
        QTest::newRow("LibreOffice workbook") << QStringLiteral("libreoffice-from-csv.xlsx");
        // This one is a marker and not the name of a file; the test recognises it and makes the
        // workbook itself.
        QTest::newRow("openpyxl workbook") << QStringLiteral("openpyxl");
    }
    void filesOfOtherPrograms()
    {
        QFETCH(QString, file);
        ImportFixture f;
        QString path = test::sheetData(file);
        if (file == QLatin1String("openpyxl")) {
            path = f.dir.filePath(QStringLiteral("kulup.xlsx"));
            // Builds the workbook from the same CSV file as the first case. The script turns cells
            // made only of digits into numbers unless they begin with 0, as a program would that
            // guesses types, so the reader meets numeric and text cells side by side. The %1 takes
            // the path of the CSV file, while the workbook's own path reaches the script as its
            // argument.
            QVERIFY(test::openpyxl(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for line in open("%1", encoding="cp1254").read().splitlines():
    ws.append([int(c) if c.isdigit() and not c.startswith("0") else c for c in line.split(";")])
wb.save(sys.argv[1])
)")
                                       .arg(test::sheetData(QStringLiteral("club-cp1254.csv"))),
                                   path));
        }
        QVERIFY(f.load(path));
        QVERIFY(f.import.preview());
        // The same plan is expected from each of the three files, and so are the values below:
        // what separates the formats must be gone by the time the rows are planned.
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 ekle, 3 ekle"));
        f.pf.prompts().answer(true);
        QVERIFY(f.import.commit());
        // Found by identity number, so the check does not depend on the order in which the persons
        // were written.
        const QSqlRecord sukru = f.person(QStringLiteral("E42 = '10000000146'"));
        QCOMPARE(sukru.value(QStringLiteral("Ad_Soyad")).toString(), QStringLiteral("ŞÜKRÜ GÜNEŞ"));
        QCOMPARE(sukru.value(QStringLiteral("Soyadi")).toString(), QStringLiteral("GÜNEŞ"));
        // Also expected from the workbook in which the number had shrunk to 101: the zeros are put
        // back up to seven digits.
        QCOMPARE(sukru.value(QStringLiteral("Vergi_Numarasi")).toString(), QStringLiteral("0000101"));
        QCOMPARE(sukru.value(QStringLiteral("M3")).toString(), QStringLiteral("2020-04-03"));
        QCOMPARE(sukru.value(QStringLiteral("E28")).toString(), QStringLiteral("KONAK"));
        QCOMPARE(sukru.value(QStringLiteral("E31")).toString(), QStringLiteral("12"));
        const QSqlRecord cigdem = f.person(QStringLiteral("E42 = '10000000078'"));
        QCOMPARE(cigdem.value(QStringLiteral("Ad_Soyad")).toString(), QStringLiteral("ÇİĞDEM IŞIK"));
        QCOMPARE(cigdem.value(QStringLiteral("E62")).toString(), QStringLiteral("0532 111 22 34"));
        QCOMPARE(cigdem.value(QStringLiteral("E18")).toString(), QStringLiteral("BEKAR"));
        QCOMPARE(cigdem.value(QStringLiteral("Adres")).toString(), QStringLiteral("ÇARŞI SOK. 1"));
    }

    // Another desk registers one of the sheet's persons between the preview
    // and the confirmation: nothing is written, the preview is made again
    // (the row now updates that person) and the choices stay.
    void anotherDeskMeanwhile()
    {
        ImportFixture f;
        QVERIFY(f.load({ImportFixture::athlete(QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                               QStringLiteral("123456789"), QStringLiteral("0000042")),
                        ImportFixture::athlete(QStringLiteral("AYŞE"), QStringLiteral("KAYA"),
                                               QStringLiteral("234567891"), QStringLiteral("0000043")),
                        ImportFixture::athlete(QStringLiteral("EMRE"), QStringLiteral("ŞEN"),
                                               QStringLiteral("345678912"), QStringLiteral("0000045"))}));
        QVERIFY(f.import.preview());
        // Takes out EMRE, sheet row 4. The choice is made before the other desk writes, so that it
        // can be seen to survive the new preview.
        f.import.setChosen(2, false);
        {
            // A second connection to the same database file plays the other desk. The inner block
            // ends it before the confirmation starts.
            auto desk = db::Connection::open(f.pf.programFile(QStringLiteral("PLT.MDB")));
            // The identity number is that of sheet row 3, which the first preview planned as a new
            // person. No registry number is given, so the one found at the end must come from the
            // sheet.
            test::addPerson(*desk, {{"Adi", "AYŞE"},
                                    {"Soyadi", "KAYA"},
                                    {"E42", db::identityNumberFrom(QStringLiteral("234567891"))},
                                    {"E49", QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ")}});
        }
        // The user agrees, and commit() still returns false: being told yes is not enough when the
        // plan no longer fits the records.
        f.pf.prompts().answer(true);
        QVERIFY(!f.import.commit());
        QVERIFY(f.pf.prompts().lastText().startsWith(
            QStringLiteral("Önizlemeden sonra kayıtlar değişti (dosyanın 3. satırı); hiçbir kayıt yazılmadı.")));
        // The one person is the other desk's. ALİ, whose row had no conflict, was not written
        // either, so the commit is all or nothing.
        QCOMPARE(f.persons(), 1);
        QCOMPARE(f.historyRows(), 0);
        // commit() has already made the new preview; the test does not call preview() again.
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 ekle, 3 güncelle, 4 ekle"));
        QCOMPARE(f.import.rows()[2].chosen, false);
        QCOMPARE(f.import.chosenCount(), 2);
        // The second confirmation asks its question anew and needs an answer of its own.
        f.pf.prompts().answer(true);
        QVERIFY(f.import.commit());
        // ALİ was added and AYŞE updated, while EMRE stayed out as chosen.
        QCOMPARE(f.persons(), 2);
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = '0000043'")), 1);
    }

    // The preview runs on a copy: another desk writes the registry while it
    // runs, and the preview does not see that desk's person.
    void previewKeepsNoLock()
    {
        ImportFixture f;
        QVERIFY(f.load({ImportFixture::athlete(QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                               QStringLiteral("123456789"), QStringLiteral("0000042"))}));
        const int timeout = db::busyTimeout();
        // A short wait makes the other desk's write fail soon if the preview holds a lock, instead
        // of waiting for it to end.
        db::setBusyTimeout(300);
        bool wrote = false;
        QVERIFY(f.import.preview([&](int done, int) {
            // The write is done at the first report of progress, while the preview is running. The
            // flag keeps it from happening twice if 0 is reported again.
            if (done == 0 && !wrote) {
                auto desk = db::Connection::open(f.pf.programFile(QStringLiteral("PLT.MDB")));
                // The person gets the identity number of the sheet's only row. Had the preview
                // seen the record, that row would be planned as an update.
                test::addPerson(*desk, {{"Adi", "MASA"}, {"E42", db::identityNumberFrom(QStringLiteral("123456789"))}});
                wrote = true;
            }
            return true;
        }));
        db::setBusyTimeout(timeout);
        // Without this the test could pass with a callback that never wrote anything.
        QVERIFY(wrote);
        // Still an addition, which shows that the plan was made from the state before the other
        // desk's write.
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 ekle"));
        QCOMPARE(f.persons(), 1);
    }

    // Club mode: the registry number is the save's to give, as the form gives
    // it, in the order of the rows; the preview shows them and spends none.
    void clubModeGivesNumbers()
    {
        ImportFixture f;
        // Switched after the fixture has made its region mode database and its import, and before
        // the sheet is loaded.
        f.pf.edition().regionMode = false;
        // With 0000041 as the last number given, the next ones are 0000042 and 0000043.
        f.c.exec(QStringLiteral("update C_SAYI set SonSicil = '0000041'"));
        const QStringList headers = {QStringLiteral("Adı"),     QStringLiteral("Soyadı"), QStringLiteral("Bölge"),
                                     QStringLiteral("Sporcu"),  QStringLiteral("Branş"),  QStringLiteral("Cinsiyet"),
                                     QStringLiteral("Sicil No")};
        // The first row brings a registry number of its own, 0000999, which club mode does not
        // use. The second has no surname and gives its region and branch partly in small letters,
        // and still goes in.
        QVERIFY(f.load(
            {{QStringLiteral("ALİ"), QStringLiteral("YILMAZ"), QStringLiteral("ANKARA"), QStringLiteral("SPORCU"),
              QStringLiteral("KATA"), QStringLiteral("ERKEK"), QStringLiteral("0000999")},
             {QStringLiteral("AYŞE"), QString(), QStringLiteral("İzmir"), QStringLiteral("MİLLİ SPORCU"),
              QStringLiteral("kata"), QStringLiteral("BAYAN"), QString()}},
            headers));
        QVERIFY(f.import.preview());
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 ekle, 3 ekle"));
        // The next free number is shown and not the sheet's 0000999.
        QCOMPARE(f.import.rows()[0].registryNumber, QStringLiteral("0000042"));
        QCOMPARE(f.import.rows()[1].registryNumber, QStringLiteral("0000043"));
        // Read from the database after the preview: the counter still stands where it was set.
        QCOMPARE(f.c.scalar(QStringLiteral("select SonSicil from C_SAYI")).toString(), QStringLiteral("0000041"));
        // Leaves out the row that was shown with the first number, so the commit has to number the
        // remaining row afresh.
        f.import.setChosen(0, false);
        f.pf.prompts().answer(true);
        QVERIFY(f.import.commit());
        QCOMPARE(f.persons(), 1);
        const QSqlRecord ayse = f.person(QStringLiteral("1 = 1"));
        // The preview showed 0000043 for this person. Numbers are given when saving, to the rows
        // really written, so AYŞE gets 0000042 and no gap is left.
        QCOMPARE(ayse.value(QStringLiteral("Vergi_Numarasi")).toString(), QStringLiteral("0000042"));
        QCOMPARE(ayse.value(QStringLiteral("Vergi_Dairesi")).toString(), QStringLiteral("İZMİR"));
        QCOMPARE(ayse.value(QStringLiteral("E53")).toString(), QStringLiteral("KATA"));
        // The counter moved on by one for the one person written, not by two for the rows
        // previewed.
        QCOMPARE(f.c.scalar(QStringLiteral("select SonSicil from C_SAYI")).toString(), QStringLiteral("0000042"));
    }

    // What an import made can be deleted whole, into the recycle bin, from
    // where each person comes back; persons it only changed stay.
    void deletingWhatCameIn()
    {
        ImportFixture f;
        // This person exists before the import and has no registry number. The sheet's third row
        // has the same identity number and so becomes an update that brings 0000044.
        const qint64 kept = test::addPerson(f.c, {{"Adi", "ESKİ"},
                                                  {"Soyadi", "KİŞİ"},
                                                  {"E42", db::identityNumberFrom(QStringLiteral("987654321"))},
                                                  {"E49", QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ")}});
        QVERIFY(f.load({ImportFixture::athlete(QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                               QStringLiteral("123456789"), QStringLiteral("0000042")),
                        ImportFixture::athlete(QStringLiteral("AYŞE"), QStringLiteral("KAYA"),
                                               QStringLiteral("234567891"), QStringLiteral("0000043")),
                        ImportFixture::athlete(QStringLiteral("ESKİ"), QStringLiteral("KİŞİ"),
                                               QStringLiteral("987654321"), QStringLiteral("0000044"))}));
        QVERIFY(f.import.preview());
        QCOMPARE(test::actions(f.import.rows()), QStringLiteral("2 ekle, 3 ekle, 4 güncelle"));
        f.pf.prompts().answer(true);
        QVERIFY(f.import.commit());
        QCOMPARE(f.persons(), 3);

        QList<sheets::ImportRun> runs = sheets::importRuns(f.c);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().added, 2);
        QCOMPARE(runs.first().updated, 1);
        // Counts only the persons this run added that are still registered. The updated person is
        // registered too but is not part of it.
        QCOMPARE(runs.first().stillHere, 2);
        QCOMPARE(runs.first().origin, QStringLiteral("Excel'den Aktar: liste.csv"));

        f.pf.prompts().clear();
        // First the user declines: the call returns false and the three persons stay.
        f.pf.prompts().answer(false);
        QVERIFY(!sheets::deleteAdded(f.pf.context(), f.c, runs.first().id));
        QCOMPARE(f.persons(), 3);
        f.pf.prompts().answer(true);
        QVERIFY(sheets::deleteAdded(f.pf.context(), f.c, runs.first().id));
        // The prompts were cleared before the declined attempt, so the first text is the question
        // asked then. It speaks of 2 persons, leaving out the updated one.
        QCOMPARE(f.pf.prompts().texts().first(),
                 QStringLiteral("Bu aktarımla eklenen 2 kişi silinecektir. Silinen kayıtlar \"Silinen Kayıtlar\"dan "
                                "geri alınabilir. Eminmisiniz ...?"));
        // A deletion: Enter presses "Hayır".
        QVERIFY(f.pf.prompts().shown().first().question);
        QVERIFY(f.pf.prompts().shown().first().asked.noByDefault);
        QCOMPARE(f.pf.prompts().lastText(), QStringLiteral("2 kişi silindi ...!"));
        QCOMPARE(f.persons(), 1);
        // The person left is the one that was there before the import, recognised by its key.
        QCOMPARE(f.person(QStringLiteral("1 = 1")).value(QStringLiteral("Musteri_Key")).toLongLong(), kept);
        // Deleting what came in does not undo what the import changed: the registry number it gave
        // this person remains.
        QCOMPARE(f.person(QStringLiteral("1 = 1")).value(QStringLiteral("Vergi_Numarasi")).toString(),
                 QStringLiteral("0000044"));
        runs = sheets::importRuns(f.c);
        // The run stays in the list after its persons are gone, with none of them left to delete.
        QCOMPARE(runs.first().stillHere, 0);
        f.pf.prompts().clear();
        // A second deletion of the same run returns false with a message of its own.
        QVERIFY(!sheets::deleteAdded(f.pf.context(), f.c, runs.first().id));
        QCOMPARE(f.pf.prompts().lastText(),
                 QStringLiteral("Bu aktarımla eklenen kişilerden kayıtlı olan kalmadı ...!"));

        list::RecycleBin bin(f.pf.context(), f.c);
        const QList<list::DeletedPerson> deleted = bin.list();
        QCOMPARE(deleted.size(), 2);
        f.pf.prompts().answer(true);
        // Only one of the two deleted persons is brought back, so the counts below can tell a
        // single return from that of the whole run.
        QVERIFY(bin.restore(deleted.first().id));
        QCOMPARE(f.persons(), 2);
        // The restored person counts for its run again, so the link to the import survives the way
        // through the recycle bin.
        QCOMPARE(sheets::importRuns(f.c).first().stillHere, 1);
    }

    // The headers of the program's own list, and the usual others, find
    // their fields; two columns into one field or none that names a person
    // keep the preview from running.
    void mapping()
    {
        ImportFixture f;
        // The headers are deliberately not those of athleteHeaders(): a full name in one column,
        // other spellings, small letters, and one header that fits no field.
        QVERIFY(f.load({{QStringLiteral("ALİ YILMAZ"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"),
                         QStringLiteral("w")}},
                       {QStringLiteral("Adı Soyadı"), QStringLiteral("T.C. Kimlik No"), QStringLiteral("E-posta"),
                        QStringLiteral("Bilinmeyen"), QStringLiteral("cep telefonu")}));
        // One entry for each column, in the sheet's order, with the target column of the person
        // table or an empty text where no field was found.
        QCOMPARE(f.import.mapping(), (QStringList{QStringLiteral("Ad_Soyad"), QStringLiteral("E42"),
                                                  QStringLiteral("E63"), QString(), QStringLiteral("E62")}));
        QCOMPARE(f.import.samples(0), QStringLiteral("ALİ YILMAZ"));
        // The fourth column now points to E42, which the second already has. The message uses the
        // field's own caption, "TC Kimlik No", and not the header written in the sheet.
        f.import.setTarget(3, QStringLiteral("E42"));
        QCOMPARE(
            f.import.mappingProblem(),
            QStringLiteral("\"TC Kimlik No\" alanı birden çok sütuna eşlenmiş. Her alanı tek bir sütuna eşleyiniz."));
        // preview() checks the mapping itself and warns the user, so a caller that skipped
        // mappingProblem() gets no plan from a bad mapping.
        QVERIFY(!f.import.preview());
        QCOMPARE(f.pf.prompts().lastKind(), MessageKind::Warning);
        // Clearing the fourth column ends the double use. Clearing the first two leaves only E63
        // and E62, and neither of them is enough to tell who a person is.
        f.import.setTarget(3, QString());
        f.import.setTarget(0, QString());
        f.import.setTarget(1, QString());
        QCOMPARE(f.import.mappingProblem(),
                 QStringLiteral("Kişilerin adı, T.C. kimlik numarası ya da sicil numarası olan bir sütun seçiniz."));
        // A column with the first name alone satisfies the rule again.
        f.import.setTarget(0, QStringLiteral("Adi"));
        QCOMPARE(f.import.mappingProblem(), QString());
    }
};

// The class has Q_OBJECT and is defined in this source file, so the code moc generates for it has
// to be included below, after the class is complete.
ZEP_TEST(PersonImportTest)
#include "tst_import.moc"

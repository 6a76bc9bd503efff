/*
 * Runs ExamScreen::listAndTransfer() on small exams and checks what the user is shown and that the
 * database file stays the same. The refusals() table feeds refused(), where one spoilt detail must
 * stop the sequence with one message; passed() takes accepted edge values as far as the drive
 * question and declines it there. Two more tests cover the candidate limit and the question asked
 * about early periods. Each run builds its own fixture, sets the clock, opens the screen, fills
 * the form, spoils or adjusts something, and only then hashes the database and clears the prompts.
 */
#include "examfixture.h"
#include "support/testmain.h"

#include <QTest>
#include <functional>

using namespace zep;
using exam::Field;
namespace text = exam::text;

Q_DECLARE_METATYPE(zep::MessageKind)
Q_DECLARE_METATYPE(zep::exam::Field)

namespace {

using Setup = std::function<void(test::ExamFixture&)>;

// Two candidates, ALİ before BURAK in name order; the second is the one a
// candidate case spoils unless it says otherwise.
struct Case {
    const char* name;
    // Becomes the edition's sport code. The exam periods are tested with "038"; "049" accepts the
    // December date that fillForm() writes.
    const char* edition;
    // The clock's day for the case. It decides which period applies in the 038 cases and what the
    // club list date is compared with.
    QDate today;
    // Runs after the screen is open and the form is filled, but before the database is hashed. It
    // may therefore edit the form directly, or change rows and open the screen again.
    Setup setup;
    QString text;
    MessageKind kind;
    // Independent of the row: the belt cases stop at the second candidate in the grid, yet expect
    // the focus on the exam date.
    Field focus;
    int row;  // the grid's row afterwards
};

void setBelts(test::ExamFixture& t, const QStringList& belts)
{
    // The reference rows go first, so that the list holds just the given belts. Keys then count
    // from 1 in list order: BEYAZ, SARI, YEŞİL become 1, 2, 3.
    t.c.exec(QStringLiteral("delete from KUSAK"));
    for (int i = 0; i < belts.size(); ++i)
        t.c.exec(QStringLiteral("insert into KUSAK (Kusak_Key, Kusak_Adi) values (?, ?)"), {i + 1, belts[i]});
}

Setup examDate(const char* d)
{
    // The lambda keeps the bare pointer and the table keeps the lambda, so the argument has to
    // live as long as the program. String literals do.
    return [d](test::ExamFixture& t) { t.screen->form().examDate = QString::fromLatin1(d); };
}

// Changes a column of the second candidate before the screen reads it.
Setup second(const char* column, QVariant value)
{
    // The screen has already read its candidates when this runs, so the change counts only after
    // another open(). The fillForm() call also puts the exam date back to 20.12.2026; a case that
    // needs another date must set it after this one.
    return [column, value](test::ExamFixture& t) {
        // A column name cannot be bound as a parameter, so it goes into the statement's text,
        // while the value and the key are bound.
        t.c.exec(QStringLiteral("update C_MUSTERI set %1 = ? where Musteri_Key = ?").arg(QLatin1String(column)),
                 {value, t.keys[1]});
        t.open();
        t.fillForm();
    };
}

// One day after the exam date of fillForm(), so the two cannot be mixed up: a club list date of
// 20.12.2026 is refused although it equals the exam date, and 21.12.2026 passes.
const QDate kToday(2026, 12, 21);
const QString kBurak = QStringLiteral("BURAK YILDIZ");

const QList<Case>& refusals()
{
    // Built once, on the first call. refused_data() and refused() both come here, so an index
    // means the same case in both.
    static const QList<Case> cases = {
        {"club list date differs", "049", kToday,
         [](test::ExamFixture& t) { t.screen->setClubListDate([] { return QStringLiteral("20.12.2026"); }); },
         text::kSystemDate, MessageKind::Error, Field::ExamDate, 0},
        {"empty exam date", "049", kToday, examDate("  .  .    "), text::kBadDate, MessageKind::Error, Field::ExamDate,
         0},
        {"no such day", "049", kToday, examDate("31.02.2026"), text::kBadDate, MessageKind::Error, Field::ExamDate, 0},
        {"02.01.2050", "049", kToday, examDate("02.01.2050"), text::kDateRange, MessageKind::Plain, Field::ExamDate, 0},
        {"31.12.1949", "049", kToday, examDate("31.12.1949"), text::kDateRange, MessageKind::Plain, Field::ExamDate, 0},
        {"038 February in spring", "038", QDate(2026, 3, 15), examDate("01.02.2026"),
         QStringLiteral("İmtihan Tarihi 01-31 OCAK 2026 arası olmalıdır."), MessageKind::Plain, Field::ExamDate, 0},
        {"038 previous year", "038", QDate(2026, 3, 15), examDate("20.01.2025"),
         QStringLiteral("İmtihan Tarihi 01-31 OCAK 2026 arası olmalıdır."), MessageKind::Plain, Field::ExamDate, 0},
        {"038 30 April is still January's", "038", QDate(2026, 4, 30), examDate("04.05.2026"),
         QStringLiteral("İmtihan Tarihi 01-31 OCAK 2026 arası olmalıdır."), MessageKind::Plain, Field::ExamDate, 0},
        {"038 1 May is May's", "038", QDate(2026, 5, 1), examDate("20.01.2026"),
         QStringLiteral("İmtihan Tarihi 01-31 MAYIS 2026 arası olmalıdır."), MessageKind::Plain, Field::ExamDate, 0},
        {"038 1 October in autumn", "038", QDate(2026, 12, 31), examDate("01.10.2026"),
         QStringLiteral("İmtihan Tarihi 01-30 EYLÜL 2026 arası olmalıdır."), MessageKind::Plain, Field::ExamDate, 0},
        {"receipt date no day", "028", kToday,
         [](test::ExamFixture& t) { t.screen->form().receiptDate = QStringLiteral("32.01.2026"); },
         text::kBadReceiptDate, MessageKind::Error, Field::ReceiptDate, 0},
        {"receipt date too early", "028", kToday,
         [](test::ExamFixture& t) { t.screen->form().receiptDate = QStringLiteral("01.01.1900"); }, text::kReceiptRange,
         MessageKind::Plain, Field::ReceiptDate, 0},
        {"no head", "049", kToday, [](test::ExamFixture& t) { t.screen->form().headName.clear(); }, text::kNoHeadName,
         MessageKind::Error, Field::HeadName, 0},
        {"no head dan", "049", kToday, [](test::ExamFixture& t) { t.screen->form().headDan.clear(); }, text::kNoHeadDan,
         MessageKind::Error, Field::HeadDan, 0},
        {"no certificate", "049", kToday, [](test::ExamFixture& t) { t.screen->form().headCertificate.clear(); },
         text::kNoHeadCertificate, MessageKind::Error, Field::HeadCertificate, 0},
        {"no representative", "049", kToday, [](test::ExamFixture& t) { t.screen->form().representative.clear(); },
         text::kNoRepresentative, MessageKind::Error, Field::Representative, 0},
        {"038 member 1 name", "038", QDate(2026, 1, 10),
         [](test::ExamFixture& t) {
             // Only the name goes; the member's number and grade stay valid, so no other message
             // can be the right one.
             t.screen->form().examDate = QStringLiteral("10.01.2026");
             t.screen->form().members[0].name.clear();
         },
         text::kNoMember1Name, MessageKind::Error, Field::Member1Name, 0},
        {"038 member 2 dan", "038", QDate(2026, 1, 10),
         [](test::ExamFixture& t) {
             t.screen->form().examDate = QStringLiteral("10.01.2026");
             t.screen->form().members[1].dan.clear();
         },
         text::kNoMember2Dan, MessageKind::Error, Field::Member2Dan, 0},
        {"member 3 only a dan grade", "049", kToday,
         [](test::ExamFixture& t) { t.screen->form().members[2].dan = QStringLiteral("1.DAN"); },
         text::kNoMember3Registry, MessageKind::Error, Field::Member3Registry, 0},
        {"member 3 only a number", "049", kToday,
         [](test::ExamFixture& t) { t.screen->form().members[2].registry = QStringLiteral("7654321"); },
         text::kNoMember3Name, MessageKind::Error, Field::Member3Name, 0},
        {"member 3 without dan", "049", kToday,
         [](test::ExamFixture& t) {
             // Member 3 may be missing as a whole, but one filled part makes the others required.
             // The three cases show which is asked for first: a grade alone asks for the number, a
             // number alone asks for the name, and name plus number ask for the grade.
             t.screen->form().members[2] = {QStringLiteral("EMRE"), QStringLiteral("7654321"), QString()};
         },
         text::kNoMember3Dan, MessageKind::Error, Field::Member3Dan, 0},
        {"head number of 6", "049", kToday,
         [](test::ExamFixture& t) { t.screen->form().headRegistry = QStringLiteral("123456"); }, text::kHeadSevenDigits,
         MessageKind::Plain, Field::HeadRegistry, 0},
        {"head number 12345A7", "049", kToday,
         [](test::ExamFixture& t) { t.screen->form().headRegistry = QStringLiteral("12345A7"); }, text::kHeadNumeric,
         MessageKind::Plain, Field::HeadRegistry, 0},
        {"member 1 number 12345A7", "049", kToday,
         [](test::ExamFixture& t) { t.screen->form().members[0].registry = QStringLiteral("12345A7"); },
         text::kMemberNumeric[0], MessageKind::Plain, Field::Member1Registry, 0},
        {"member 2 number of 8", "049", kToday,
         [](test::ExamFixture& t) { t.screen->form().members[1].registry = QStringLiteral("12345678"); },
         text::kMemberSevenDigits[1], MessageKind::Plain, Field::Member2Registry, 0},
        {"member 3 number 12345A7", "049", kToday,
         [](test::ExamFixture& t) {
             // The number has seven characters, so its length is right and the letter A is what
             // must be refused. A number of 6 or 8 digits gets the other message, the one about
             // the length.
             t.screen->form().members[2] = {QStringLiteral("EMRE"), QStringLiteral("12345A7"), QStringLiteral("1.DAN")};
         },
         text::kMemberNumeric[2], MessageKind::Plain, Field::Member3Registry, 0},
        {"no photo", "049", kToday,
         [](test::ExamFixture& t) {
             // ALİ keeps his photo and passes, so the sequence gets as far as BURAK and leaves the
             // grid on row 1.
             QFile::remove(t.photoPath(t.keys[1]));
             t.open();
             t.fillForm();
         },
         kBurak + text::kNoPhoto, MessageKind::Plain, Field::Grid, 1},
        {"no coach", "049", kToday, second("E48", QString()), kBurak + text::kNoCoach, MessageKind::Plain, Field::Grid,
         1},
        {"identity of 10", "049", kToday, second("E42", QStringLiteral("1234567890")), kBurak + text::kIdentityLength,
         MessageKind::Error, Field::Grid, 1},
        {"identity checksum", "049", kToday, second("E42", QStringLiteral("12345678901")),
         kBurak + text::kIdentityInvalid, MessageKind::Plain, Field::Grid, 1},
        {"short passport does not skip", "049", kToday,
         [](test::ExamFixture& t) {
             // Passport and identity match apart from upper and lower case, just as for the
             // passport holder in passed_data(). There AB123456 lets the candidate through; AB12,
             // with four characters, does not, and the identity's length is refused as usual.
             t.c.exec(QStringLiteral("update C_MUSTERI set E24 = 'AB12', E42 = 'ab12' where Musteri_Key = ?"),
                      {t.keys[1]});
             t.open();
             t.fillForm();
         },
         kBurak + text::kIdentityLength, MessageKind::Error, Field::Grid, 1},
        {"two belt steps", "049", kToday, second("E75", QStringLiteral("BEYAZ KUŞAK")), kBurak + text::kBeltStep,
         MessageKind::Error, Field::ExamDate, 1},
        {"new belt the first", "049", kToday, second("E25", QStringLiteral("BEYAZ KUŞAK")),
         kBurak + QStringLiteral(" --> Yeni Kuşağı BEYAZ KUŞAK'dan Büyük Olmalıdır ...!"), MessageKind::Error,
         Field::ExamDate, 1},
        {"new belt not of the list", "049", kToday, second("E25", QStringLiteral("MOR KUŞAK")),
         kBurak + QStringLiteral(" --> Yeni Kuşağı 'dan Büyük Olmalıdır ...!"), MessageKind::Error, Field::ExamDate, 1},
        {"038 licence at 10", "038", QDate(2015, 3, 17),
         [](test::ExamFixture& t) {
             // BURAK's M3 lies ten years and two days before the case's today, 17.03.2015. The
             // licence is then cleared for all rows, so ALİ, who comes first, is the one refused
             // and the row is 0.
             second("M3", QStringLiteral("2005-03-15"))(t);
             t.c.exec(QStringLiteral("update C_MUSTERI set E26 = NULL"));
             t.open();
             t.fillForm();
             // Comes after fillForm(), which has just written a date in December 2026. In March
             // the January period applies, so 20.01.2015 passes the date check and the licence
             // check is reached.
             t.screen->form().examDate = QStringLiteral("20.01.2015");
         },
         QStringLiteral("ALİ KAYA") + text::kNoLicence, MessageKind::Plain, Field::Grid, 0},
        {"038 visa year at 10", "038", QDate(2015, 3, 17),
         [](test::ExamFixture& t) {
             // Licences stay in place here. refused() gives ALİ an E67 of 2014 and BURAK none, so
             // ALİ passes and BURAK is refused on row 1.
             second("M3", QStringLiteral("2005-03-15"))(t);
             t.screen->form().examDate = QStringLiteral("20.01.2015");
         },
         kBurak + text::kNoVisaYear, MessageKind::Plain, Field::Grid, 1},
    };
    return cases;
}

}  // namespace

// Every check of the exam sequence: its text, its kind of box and where it
// leaves the focus and the grid; nothing is written and nothing previewed.
class ExamChecks : public QObject {
    Q_OBJECT
private slots:
    void refused_data()
    {
        // The data row carries just the index, so a Case with its std::function never has to pass
        // through the test's data table.
        QTest::addColumn<int>("index");
        for (int i = 0; i < refusals().size(); ++i)
            QTest::newRow(refusals()[i].name) << i;
    }
    void refused()
    {
        QFETCH(int, index);
        const Case& k = refusals()[index];
        test::ExamFixture t;
        t.pf.edition().sportCode = QString::fromLatin1(k.edition);
        t.pf.clock().set(QDateTime(k.today, QTime(10, 0)));
        // ALİ gets the columns that the two cases of 2015 look at, so that in the visa year case
        // he passes and the second candidate is the one refused.
        t.candidate(QStringLiteral("ALİ KAYA"), {{QStringLiteral("M3"), QStringLiteral("2000-01-01")},
                                                 {QStringLiteral("E67"), QStringLiteral("2014")}});
        t.candidate(kBurak);
        t.open();
        t.fillForm();
        // The date of fillForm(), 20.12.2026, is outside each 038 period, so the 10th of the
        // current period's month replaces it. Months 1 to 4 give January, 5 to 8 May and 9 to 12
        // September: 15.03.2026 leads to 10.01.2026. It runs before the setup, which may still
        // choose a date of its own.
        if (k.edition == QLatin1String("038"))
            t.screen->form().examDate = dates::format(QDate(k.today.year(),
                                                            k.today.month() >= 9   ? 9
                                                            : k.today.month() >= 5 ? 5
                                                                                   : 1,
                                                            10));
        k.setup(t);
        // Taken after the setup, whose own updates change the file; from here on a difference can
        // only come from the run being tested.
        const QByteArray before = t.databaseHash();
        // Drops whatever was shown while the screen was opened and set up, so that the count below
        // is that of the sequence alone.
        t.pf.prompts().clear();

        t.screen->listAndTransfer();

        // Exactly one box means that the sequence ended at the first refusal and did not go on to
        // report more or to ask for the drive.
        QCOMPARE(t.pf.prompts().shown().size(), 1);
        QVERIFY(!t.pf.prompts().lastWasQuestion());
        QCOMPARE(t.pf.prompts().lastText(), k.text);
        QCOMPARE(t.pf.prompts().lastKind(), k.kind);
        QCOMPARE(t.screen->focus(), k.focus);
        QCOMPARE(t.screen->currentRow(), k.row);
        QVERIFY(t.previews.isEmpty());
        QCOMPARE(t.databaseHash(), before);
        QVERIFY(!t.screen->packageStarted());
        // The archive would appear on drive A under a name made from the club key, so its absence
        // shows that no package was delivered.
        QVERIFY(!QFile::exists(t.onDrive(u'A', exam::ExamScreen::archiveName(t.clubKey()))));
    }

    // What passes goes on to the preview and the drive question; "İptal"
    // there still writes nothing.
    void passed_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("belts");  // the belt list; empty keeps the reference rows
        QTest::addColumn<QString>("oldBelt");
        QTest::addColumn<QString>("newBelt");
        QTest::addColumn<QString>("passport");
        QTest::addColumn<QString>("identity");
        // What the club list date callback returns. The row that fills it uses the clock's day,
        // not the exam date.
        QTest::addColumn<QString>("listDate");
        QTest::addColumn<bool>("noCandidates");

        const QStringList none;
        const QString sari = QStringLiteral("SARI KUŞAK"), yesil = QStringLiteral("YEŞİL KUŞAK");
        QTest::newRow("31.12.2049") << "049" << kToday << "31.12.2049" << none << sari << yesil << ""
                                    << ""
                                    << "" << false;
        // The last day accepted; refusals() has 02.01.2050 as the first one refused. It is written
        // without leading zeros, so the row also covers the normalizing of the date. At the other
        // end 01.01.1950 passes and 31.12.1949 does not.
        QTest::newRow("01.01.2050") << "049" << kToday << "1.1.2050" << none << sari << yesil << ""
                                    << ""
                                    << "" << false;
        QTest::newRow("01.01.1950") << "049" << kToday << "01.01.1950" << none << sari << yesil << ""
                                    << ""
                                    << "" << false;
        QTest::newRow("club list date today") << "049" << kToday << "20.12.2026" << none << sari << yesil << ""
                                              << ""
                                              << "21.12.2026" << false;
        // An identity equal to the passport, whatever the case of its letters, is accepted
        // although it is no identity number.
        QTest::newRow("passport holder") << "049" << kToday << "20.12.2026" << none << sari << yesil << "AB123456"
                                         << "ab123456"
                                         << "" << false;
        QTest::newRow("BEYAZ SARI YEŞİL")
            << "049" << kToday << "20.12.2026"
            << QStringList{QStringLiteral("BEYAZ"), QStringLiteral("SARI"), QStringLiteral("YEŞİL")} << "SARI"
            << "YEŞİL"
            << ""
            << ""
            << "" << false;
        // SARI is also the beginning of SARI-TURUNCU. Matched in full it is one step above BEYAZ;
        // a lookup by the beginning of the name could pick the third belt and count two steps.
        QTest::newRow("SARI before SARI-TURUNCU")
            << "049" << kToday << "20.12.2026"
            << QStringList{QStringLiteral("BEYAZ"), QStringLiteral("SARI"), QStringLiteral("SARI-TURUNCU"),
                           QStringLiteral("YEŞİL")}
            << "BEYAZ"
            << "SARI"
            << ""
            << ""
            << "" << false;
        QTest::newRow("038 January in spring")
            << "038" << QDate(2026, 3, 15) << "20.01.2026" << none << sari << yesil << ""
            << ""
            << "" << false;
        // The last day on which May's period applies together with the last date it allows. The
        // next row starts one day later, on 01.09.2026, when September's period has taken over.
        QTest::newRow("038 May bounds") << "038" << QDate(2026, 8, 31) << "31.05.2026" << none << sari << yesil << ""
                                        << ""
                                        << "" << false;
        QTest::newRow("038 September first day")
            << "038" << QDate(2026, 9, 1) << "01.09.2026" << none << sari << yesil << ""
            << ""
            << "" << false;
        QTest::newRow("no candidates") << "049" << kToday << "20.12.2026" << none << sari << yesil << ""
                                       << ""
                                       << "" << true;
    }
    void passed()
    {
        QFETCH(QString, edition);
        QFETCH(QDate, today);
        QFETCH(QString, date);
        QFETCH(QStringList, belts);
        QFETCH(QString, oldBelt);
        QFETCH(QString, newBelt);
        QFETCH(QString, passport);
        QFETCH(QString, identity);
        QFETCH(QString, listDate);
        QFETCH(bool, noCandidates);
        test::ExamFixture t;
        t.pf.edition().sportCode = edition;
        t.pf.clock().set(QDateTime(today, QTime(9, 0)));
        // Belts are replaced before the screen is opened, so that it never works with the
        // reference list.
        if (!belts.isEmpty())
            setBelts(t, belts);
        QVariantMap columns{{QStringLiteral("E75"), oldBelt}, {QStringLiteral("E25"), newBelt}};
        // Passport and identity are overridden as a pair. Without an identity in the row the
        // candidate keeps the valid number made by the fixture.
        if (!identity.isEmpty())
            columns.insert({{QStringLiteral("E24"), passport}, {QStringLiteral("E42"), identity}});
        t.candidate(QStringLiteral("ALİ KAYA"), columns);
        // An empty list and no list differ: the first opens the screen with nobody on it, the
        // second with all added candidates. The explicit optional gives both branches a common
        // type.
        t.open(noCandidates ? std::optional<QList<qint64>>(QList<qint64>{}) : std::nullopt);
        // Possible only now, since open() is what makes the screen.
        t.screen->setClubListDate([listDate] { return listDate; });
        t.fillForm();
        t.screen->form().examDate = date;
        const QByteArray before = t.databaseHash();
        t.pf.prompts().clear();
        // Answers the drive question with "İptal", so the run ends right after the point it is
        // meant to reach.
        t.pf.prompts().answer(false);

        t.screen->listAndTransfer();

        // The preview has been given its data once by the time the drive question is declined.
        QCOMPARE(t.previews.size(), 1);
        QCOMPARE(t.pf.prompts().shown().size(), 1);
        const auto& asked = t.pf.prompts().shown().last();
        QVERIFY(asked.question);
        QCOMPARE(asked.text, text::kToDrive);
        QCOMPARE(asked.asked.yesText, QStringLiteral("Devam"));
        QCOMPARE(asked.asked.noText, QStringLiteral("İptal"));
        QCOMPARE(asked.asked.raisePixels, 8);
        // Both the preview and the form must hold the normalized date, so a date typed as 1.1.2050
        // may not survive in that shape.
        QCOMPARE(t.previews.first().date, dates::normalize(date));
        QCOMPARE(t.screen->form().examDate, dates::normalize(date));
        // After passing checks the grid stands on its first row; with nobody listed there is no
        // row, hence -1.
        QCOMPARE(t.screen->currentRow(), noCandidates ? -1 : 0);
        QCOMPARE(t.databaseHash(), before);
        QVERIFY(!t.screen->packageStarted());
    }

    // An exam of as many candidates as a package takes goes on to the drive
    // question; one more is refused before the candidates' own checks, with
    // nothing written. The limit is lowered so that the fixture stays small.
    void candidateLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("passes");
        // Three candidates are listed in both rows: a limit of 3 is just reached, a limit of 2 is
        // exceeded by one.
        QTest::newRow("as many as the limit") << 3 << true;
        QTest::newRow("one past the limit") << 2 << false;
    }
    void candidateLimit()
    {
        QFETCH(int, limit);
        QFETCH(bool, passes);
        test::ExamFixture t;
        t.pf.clock().set(QDateTime(kToday, QTime(9, 0)));
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.candidate(kBurak);
        // Spoilt on purpose: the count is refused first, so its own message never shows.
        t.candidate(QStringLiteral("CEM ÖZ"), {}, false);
        t.candidate(QStringLiteral("DENİZ AK"));
        // keys[2] is the candidate without a photo and is not opened here. The three listed ones
        // are valid, which is what lets the row with limit 3 reach the drive question.
        t.open(QList<qint64>{t.keys[0], t.keys[1], t.keys[3]});
        t.screen->setCandidateLimit(limit);
        t.fillForm();
        const QByteArray before = t.databaseHash();
        t.pf.prompts().clear();
        // Used only when the count passes; the refusal is a plain message that takes no answer.
        t.pf.prompts().answer(false);

        t.screen->listAndTransfer();

        QCOMPARE(t.pf.prompts().shown().size(), 1);
        const auto& shown = t.pf.prompts().shown().last();
        // One box appears either way, but a pass shows the drive question and a refusal a message.
        // The refusal names both numbers, the limit of 2 and the 3 candidates listed.
        QCOMPARE(shown.question, passes);
        QCOMPARE(shown.text, passes ? text::kToDrive
                                    : QStringLiteral("Bir imtihanda en fazla 2 sporcu gönderilebilir. Listede 3 "
                                                     "sporcu var; lütfen sporcuları birden fazla imtihana bölünüz "
                                                     "...!"));
        QCOMPARE(t.previews.size(), passes ? 1 : 0);
        if (!passes) {
            QCOMPARE(t.pf.prompts().lastKind(), MessageKind::Plain);
            QCOMPARE(t.screen->focus(), Field::Grid);
        }
        QCOMPARE(t.databaseHash(), before);
        QVERIFY(!t.screen->packageStarted());
        QVERIFY(!QFile::exists(t.onDrive(u'A', exam::ExamScreen::archiveName(t.clubKey()))));
    }

    // Before 01.09.2014 a date outside its period is a question; "Hayır" ends
    // the sequence on the exam date, "Evet" goes on.
    void earlyPeriodQuestion()
    {
        // A fresh fixture for each answer, so that prompts, previews and the database of one run
        // cannot affect the other.
        for (bool yes : {false, true}) {
            test::ExamFixture t;
            t.pf.edition().sportCode = QStringLiteral("038");
            // The last day on which the softer rule holds. August belongs to May's period, so the
            // date of 10.06.2014 set below lies outside it and brings up the question.
            t.pf.clock().set(QDateTime(QDate(2014, 8, 31), QTime(9, 0)));
            t.candidate(QStringLiteral("ALİ KAYA"));
            t.open();
            t.fillForm();
            t.screen->form().examDate = QStringLiteral("10.06.2014");
            const QByteArray before = t.databaseHash();
            t.pf.prompts().clear();
            // Answers are given in the order of the questions: first the one about the period,
            // then, only if that was "Evet", the one about the drive.
            t.pf.prompts().answer(yes);
            if (yes)
                t.pf.prompts().answer(false);  // the drive question

            t.screen->listAndTransfer();

            // The first box is examined rather than the last, because after "Evet" the drive
            // question follows it.
            const auto& first = t.pf.prompts().shown().first();
            QVERIFY(first.question);
            QCOMPARE(first.text, QStringLiteral("UYARI: İmtihan tarihi 01-31 MAYIS 2014 arası olmalıdır. Devam etmek "
                                                "istiyormusunuz ?\rNOT: Sonraki sınavları ilgili dönemlerinde "
                                                "göndermediğiniz takdirde,\r          sınav ücreti yatırılmış olsa "
                                                "dahi, sistem devam etmeyecektir...!"));
            QCOMPARE(first.asked.raisePixels, 12);
            QCOMPARE(first.asked.yesText, QStringLiteral("Evet"));
            QCOMPARE(t.previews.size(), yes ? 1 : 0);
            // "Hayır" leaves the single question and no preview; "Evet" adds one preview and the
            // drive question. The focus and the database end up the same in both runs.
            QCOMPARE(t.pf.prompts().shown().size(), yes ? 2 : 1);
            QCOMPARE(t.screen->focus(), Field::ExamDate);
            QCOMPARE(t.databaseHash(), before);
        }
    }
};
ZEP_TEST(ExamChecks)

#include "tst_checks.moc"

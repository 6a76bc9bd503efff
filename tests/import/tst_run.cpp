/*
 * Drives one whole import through the Office fixture and compares what it leaves behind with fixed
 * expected values. Apart from the last test, each one fills a package, puts it on drive A, queues
 * the answers to the questions to come and then calls run(). Afterwards it reads the recorded
 * prompts, the status list, the registry, the result copy and the form. Answers have to be queued
 * before run(), in the order in which the run asks. A function ending in _data supplies the rows,
 * and Qt Test calls its partner once per row, with a fresh Office each time.
 */
#include "officefixture.h"
#include "support/testmain.h"

#include <QSqlDatabase>
#include <QTest>

using namespace zep;
using namespace zep::test;

namespace {
// Starts with a carriage return because it is the second line of a stop message: the tables below
// append it to the sentence that gives the reason, and the whole text is compared exactly.
const QString kNotDone = QStringLiteral("\rİşlem Tamamlanmadı ...!");
}

// The run of one import: the file, the result copy, the club, the payment and
// the commission, the loop's progress and the end of the run.
class ImportRunSteps : public QObject {
    Q_OBJECT
private slots:
    // The empty path given to run() plays the part of a dialog closed without a choice. Beyond the
    // file request itself, nothing may happen: no prompt text, no new person, no result copy, no
    // loop.
    void cancelledDialogChangesNothing()
    {
        Office o;
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        o.packageOnA();
        // section(0, -2) drops the last part of the path, so "/x/C" gives "/x" and the hashes
        // cover the folder that holds the drive, not just the drive. They are taken after
        // packageOnA(), so that writing the package does not count as a change.
        const auto before = treeHashes(o.pf.drive(u'C').section(u'/', 0, -2));
        const qint64 persons = o.persons();
        o.run(QString());

        const QList<FileRequest> asked = o.pf.prompts().fileRequests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Lütfen Veritabanı Dosyasını Seçiniz."));
        QVERIFY(asked.first().filter.startsWith(QStringLiteral("Aktarılacak Veritabanı Dosyası|BG*.mdb")));
        QCOMPARE(asked.first().defaultSuffix, QStringLiteral("mdb"));
        QCOMPARE(QDir::cleanPath(asked.first().startFolder), QDir::cleanPath(o.pf.drive(u'C')));
        QVERIFY(o.pf.prompts().texts().isEmpty());
        // The count is compared with the one taken before the run, not with a fixed number, so
        // people the fixture puts in the registry do not matter.
        QCOMPARE(o.persons(), persons);
        QVERIFY(!QFile::exists(o.resultCopy()));
        QCOMPARE(treeHashes(o.pf.drive(u'C').section(u'/', 0, -2)), before);
        QVERIFY(!o.loopStarted);
    }

    // The result copy is never made over the chosen file itself.
    void resultCopyChosenAsPackage()
    {
        Office o;
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        // The file is renamed in capitals while the expected message spells the name fed.mdb, so
        // the refusal must not depend on upper or lower case. The hash is taken after the rename,
        // from the file that the run is then given.
        QVERIFY(QFile::rename(mdb, o.pf.drive(u'A') + QStringLiteral("/FED.MDB")));
        const QByteArray before = fileHash(o.pf.drive(u'A') + QStringLiteral("/FED.MDB"));
        o.run(o.pf.drive(u'A') + QStringLiteral("/FED.MDB"));
        QCOMPARE(o.pf.prompts().lastText(),
                 QStringLiteral("Sonuç dosyası (fed.mdb) aktarılacak dosya olarak seçilemez ...!"));
        // Same bytes as before: the refusal has to come before anything is copied or written over
        // the chosen file.
        QCOMPARE(fileHash(o.pf.drive(u'A') + QStringLiteral("/FED.MDB")), before);
        QVERIFY(!o.loopStarted);
    }

    // The club must be found exactly once, by name and region as written.
    void clubMustBeFoundOnce_data()
    {
        QTest::addColumn<QString>("officeRegion");
        QTest::addColumn<int>("extraRows");
        QTest::newRow("name found, region not") << QStringLiteral("ANKARA") << 0;
        QTest::newRow("region spelt otherwise") << QStringLiteral("ISTANBUL") << 0;
        QTest::newRow("two rows alike") << QStringLiteral("İSTANBUL") << 1;
    }

    void clubMustBeFoundOnce()
    {
        QFETCH(QString, officeRegion);
        QFETCH(int, extraRows);
        Office o;
        // Changes the region of the fixture's own club only; the package keeps İSTANBUL, which is
        // why the message names that region even in the ANKARA row.
        o.office->exec(QStringLiteral("update C_UYELIKSURESI set E1 = ? where Durum_Key = ?"),
                       {officeRegion, o.clubKey});
        // The extra club takes its name and region from the package, so it matches exactly and the
        // search finds two rows.
        for (int i = 0; i < extraRows; ++i)
            db::addClub(*o.office, o.package->clubName(), o.package->region());
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        const qint64 persons = o.persons();
        o.run(mdb);

        // One prompt in all: the club is checked before the payment question, so no answer is
        // queued for this run.
        QCOMPARE(o.pf.prompts().shown().size(), 1);
        QCOMPARE(o.pf.prompts().lastKind(), MessageKind::Warning);
        QCOMPARE(o.pf.prompts().lastText(),
                 QStringLiteral("KULÜP ADI : KARTAL SPOR KULÜBÜ\rBÖLGE : İSTANBUL\r\rYukarıda Belirtilen Kulüp / Bölge "
                                "Sistemde Kayıtlı Değildir. Aktarma İşlemine Devam Edebilmek için Lütfen Yukarıda "
                                "Belirtilen Ad ve Bölgede Kulüp Tanıtınız.\r\rNOT : Kulüp Adı ve Bölgesi Birebir Aynı "
                                "Olmalıdır ...!"));
        QCOMPARE(o.persons(), persons);
        QVERIFY(!o.loopStarted);
        // A run stopped before the loop leaves an untouched copy of the package.
        QCOMPARE(fileHash(o.resultCopy()), fileHash(mdb));
        // The form must not have been moved to any person when the run stops this early.
        QCOMPARE(o.form->state().personKey, 0);
    }

    // A refusal at the payment question ends the run with nothing written. Two candidates are
    // added so that the number in the question can be checked as a real count.
    void paymentRefusedEndsTheRun()
    {
        Office o;
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        o.package->addCandidate(QStringLiteral("ALİ"), QStringLiteral("CAN"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        const qint64 persons = o.persons();
        o.pf.prompts().answer(false);
        o.run(mdb);

        QCOMPARE(o.pf.prompts().shown().size(), 1);
        // The text puts the region before the club name and counts the candidates: two were added,
        // so it reads "Sporcu Sayısı: 2". The date in it is the exam date.
        const auto& q = o.pf.prompts().shown().first();
        QVERIFY(q.question);
        QCOMPARE(q.text, QStringLiteral("Kulüp Adı: İSTANBUL / KARTAL SPOR KULÜBÜ\rSporcu Sayısı: 2   Tarih: "
                                        "15.12.2026    Lütfen Ödeme Miktarını Kontrol Ediniz.\rDevam Edilsin mi ?"));
        QVERIFY(q.asked.raisePixels > 0);
        QCOMPARE(o.persons(), persons);
        QVERIFY(!o.loopStarted);
        // The headings of the list are not written until the question has been accepted, so a
        // refused run leaves the list empty.
        QVERIFY(o.status->lines().isEmpty());
    }

    // The head of the commission: found once, this year's coach visa, under
    // "028" no beginner's coach grade, and the region asked about.
    void commissionHead_data()
    {
        // An empty message does not by itself mean that the run goes on: the row "other region
        // refused" has no message either, but stops because its one answer is false. The partner
        // works out the outcome from message, head and answers together.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");    // the package's head number
        QTest::addColumn<QVariantMap>("head");  // changes to the office's head
        QTest::addColumn<bool>("twice");
        QTest::addColumn<QList<bool>>("answers");  // after the payment question
        QTest::addColumn<QString>("message");      // empty: the run goes on to the loop

        // The start shared by both visa messages. An empty year is reported with the word BOŞ in
        // the place where the year would stand.
        const QString vis = QStringLiteral("Sistemde Komisyon Başkanının (AHMET KAYA) Antrenörlük Vize Yılının ");
        QTest::newRow("visa of last year") << "049"
                                           << "0000101" << QVariantMap{{"E69", "2025"}} << false << QList<bool>{}
                                           << vis + QStringLiteral("2025 Olduğu Tespit Edilmiştir ...!") + kNotDone;
        QTest::newRow("visa empty") << "049"
                                    << "0000101" << QVariantMap{{"E69", ""}} << false << QList<bool>{}
                                    << vis + QStringLiteral("BOŞ Olduğu Tespit Edilmiştir ...!") + kNotDone;
        QTest::newRow("not found") << "049"
                                   << "0000999" << QVariantMap{} << false << QList<bool>{}
                                   << QStringLiteral(
                                          "Sistemde Komisyon Başkanının Sicil Numarasında (0000999) Kayıta "
                                          "Rastlanmamıştır ...!") +
                                          kNotDone;
        QTest::newRow("no number") << "049"
                                   << "" << QVariantMap{} << false << QList<bool>{}
                                   << QStringLiteral(
                                          "Sistemde Komisyon Başkanının Sicil Numarasında () Kayıta "
                                          "Rastlanmamıştır ...!") +
                                          kNotDone;
        QTest::newRow("found twice") << "049"
                                     << "0000101" << QVariantMap{} << true << QList<bool>{}
                                     << QStringLiteral(
                                            "Sistemde Komisyon Başkanının Sicil Numarasında (0000101) Birden "
                                            "Çok Kayıta Rastlanmıştır ...!") +
                                            kNotDone;
        // The grade is refused under "028" only. The row "049 monitor passes" uses the same value
        // with the other code and expects the loop to start, so the two rows together pin the
        // check to the code.
        QTest::newRow("028 monitor") << "028"
                                     << "0000101" << QVariantMap{{"E52", "MONİTÖR"}} << false << QList<bool>{}
                                     << QStringLiteral(
                                            "Sistemde Komisyon Başkanının Antrenörlük Durumunun MONİTÖR "
                                            "Olduğu Tespit Edilmiştir ...!") +
                                            kNotDone;
        QTest::newRow("028 first grade coach")
            << "028"
            << "0000101" << QVariantMap{{"E52", "1.KADEME ANTRENÖR"}} << false << QList<bool>{}
            << QStringLiteral(
                   "Sistemde Komisyon Başkanının Antrenörlük Durumunun 1.KADEME ANTRENÖR Olduğu Tespit "
                   "Edilmiştir ...!") +
                   kNotDone;
        QTest::newRow("049 monitor passes")
            << "049"
            << "0000101" << QVariantMap{{"E52", "MONİTÖR"}} << false << QList<bool>{} << QString();
        QTest::newRow("other region refused")
            << "049"
            << "0000101" << QVariantMap{{"Vergi_Dairesi", "ANKARA"}} << false << QList<bool>{false} << QString();
        QTest::newRow("other region accepted")
            << "049"
            << "0000101" << QVariantMap{{"Vergi_Dairesi", "ANKARA"}} << false << QList<bool>{true} << QString();
    }

    // Runs one row: changes the registry's head of commission, builds a package that names the
    // wanted number, and derives from the row whether the loop should start.
    void commissionHead()
    {
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(QVariantMap, head);
        QFETCH(bool, twice);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, message);
        Office o(code);
        // Code "028" writes its belts without the word KUŞAK, so the candidate needs belt names
        // that suit the code. Otherwise a row that goes on to the loop could fail on the belt and
        // not on the head.
        const bool e028 = code == QLatin1String("028");
        // A column name cannot be bound as a parameter, so it is placed in the text with arg(),
        // while the value is bound. The names come from the table above.
        for (auto it = head.begin(); it != head.end(); ++it)
            o.office->exec(QStringLiteral("update C_MUSTERI set %1 = ? where Vergi_Numarasi = '0000101'").arg(it.key()),
                           {it.value()});
        // A second person under the same number 0000101 makes the search for the head find two.
        // This is done before persons is counted, so the addition does not upset the comparison at
        // the end.
        if (twice)
            o.addRegistryPerson({{"Adi", "AHMET"}, {"Soyadi", "KARA"}, {"Vergi_Numarasi", "0000101"}});
        // The head's number comes first and may be empty or unknown; member 1 stays 0000102, so
        // that the head is the only thing in doubt.
        o.package->setCommission(number, QStringLiteral("0000102"));
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                                e028 ? QStringLiteral("BEYAZ") : QStringLiteral("BEYAZ KUŞAK"),
                                e028 ? QStringLiteral("SARI") : QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        const qint64 persons = o.persons();
        // The first answer accepts the payment question, which is asked before the commission is
        // looked at. The row's own answers follow it; in another order they would reach the wrong
        // question.
        o.pf.prompts().answer(true);
        for (bool a : answers)
            o.pf.prompts().answer(a);
        o.run(mdb);

        // Only the rows that change Vergi_Dairesi expect the region question. It is the second
        // prompt, at index 1, because the payment question came first.
        const bool regionAsked = head.contains(QStringLiteral("Vergi_Dairesi"));
        if (regionAsked) {
            const auto& q = o.pf.prompts().shown().at(1);
            QVERIFY(q.question);
            QCOMPARE(q.text, QStringLiteral("Sistemde Komisyon Başkanının Bölgesinin ANKARA Olduğu Tespit Edilmiştir "
                                            "...!\rDevam Edilsin mi?"));
        }
        // answers is empty in rows without a region question, so first() may be read only after
        // regionAsked is known to be true; the && sees to that. For "other region refused" this
        // gives true && !(true && true), so false; for "other region accepted" it gives true &&
        // !(true && false), so true.
        const bool goesOn = message.isEmpty() && !(regionAsked && !answers.first());
        if (!message.isEmpty()) {
            // Two prompts: the accepted payment question and then the message that stops the run.
            // That message is a plain one, not a question.
            QCOMPARE(o.pf.prompts().shown().size(), 2);
            QCOMPARE(o.pf.prompts().lastText(), message);
            QCOMPARE(o.pf.prompts().lastKind(), MessageKind::Plain);
            QVERIFY(!o.pf.prompts().lastWasQuestion());
        }
        QCOMPARE(o.loopStarted, goesOn);
        QCOMPARE(o.persons(), goesOn ? persons + 1 : persons);
        // An answer left over would mean that the run stopped, or passed on, without asking a
        // question that the row expects.
        QVERIFY(o.pf.prompts().allAnswersUsed());
    }

    // The members: each one found once and holding a dan grade; "038" needs
    // members 1 and 2 and a second dan at least.
    void commissionMembers_data()
    {
        // The rows vary two things: which numbers the package gives for members 1 to 3, and the
        // belt that the registry holds for member 1. The checks differ by code, so similar values
        // appear under both "049" and "038" with different results.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("numbers");  // members 1, 2, 3 in the package
        QTest::addColumn<QString>("belt");         // member 1's belt in the registry
        QTest::addColumn<QString>("message");      // empty: the run goes on

        const QString m1 = QStringLiteral("Sistemde 1.Komisyon Üyesinin (MERT ŞAHİN) ");
        // The usual package leaves member 3 empty, so the rows that use it and pass also show that
        // the third member may be missing under either code.
        const QStringList usual = {QStringLiteral("0000102"), QStringLiteral("0000103"), QString()};
        QTest::newRow("049 first dan passes") << "049" << usual << "1.DAN" << QString();
        // Three belts fail under "049", each with its own message: DAN with no grade before it, a
        // belt that is no dan at all, and an empty one.
        QTest::newRow("049 DAN alone") << "049" << usual << "DAN"
                                       << m1 + QStringLiteral("Kuşak Durumunun UYUMSUZ Olduğu Tespit Edilmiştir ...!") +
                                              kNotDone;
        QTest::newRow("049 no dan") << "049" << usual << "K.KAHVERENGİ KUŞAK"
                                    << m1 + QStringLiteral("Kuşak Durumunun DAN Olmadığı Tespit Edilmiştir ...!") +
                                           kNotDone;
        QTest::newRow("049 empty belt") << "049" << usual << ""
                                        << m1 + QStringLiteral("Kuşak Durumunun BOŞ Olduğu Tespit Edilmiştir ...!") +
                                               kNotDone;
        // Under "049" an empty number for member 2 or 3 is skipped. Under "038" the same empty
        // member 2 is reported as not found, with nothing between the brackets.
        QTest::newRow("049 members 2 and 3 not given")
            << "049" << QStringList{QStringLiteral("0000102"), QString(), QString()} << "1.DAN" << QString();
        // Member 2 is empty here and member 3 is still looked up: an empty number skips that one
        // member, not those after it.
        QTest::newRow("049 member 3 unknown")
            << "049" << QStringList{QStringLiteral("0000102"), QString(), QStringLiteral("0000999")} << "1.DAN"
            << QStringLiteral("Sistemde 3.Komisyon Üyesinin Sicil Numarasında (0000999) Kayıta Rastlanmamıştır ...!") +
                   kNotDone;
        QTest::newRow("049 member 2 twice")
            << "049" << QStringList{QStringLiteral("0000102"), QStringLiteral("0000104"), QString()} << "1.DAN"
            << QStringLiteral(
                   "Sistemde 2.Komisyon Üyesinin Sicil Numarasında (0000104) Birden Çok Kayıta "
                   "Rastlanmıştır ...!") +
                   kNotDone;
        QTest::newRow("038 member 2 missing")
            << "038" << QStringList{QStringLiteral("0000102"), QString(), QString()} << "3.DAN"
            << QStringLiteral("Sistemde 2.Komisyon Üyesinin Sicil Numarasında () Kayıta Rastlanmamıştır ...!") +
                   kNotDone;
        // "038" asks for a second dan or higher, so 1.DAN is too low and 2.DAN, the lowest that
        // passes, has its own row below. X.DAN, with no number in front, is reported as too low,
        // not as unsuitable.
        QTest::newRow("038 first dan too low") << "038" << usual << "1.DAN"
                                               << m1 +
                                                      QStringLiteral(
                                                          "DAN Durumunun YETERSİZ Olduğu Tespit Edilmiştir "
                                                          "...!") +
                                                      kNotDone;
        QTest::newRow("038 no number first") << "038" << usual << "X.DAN"
                                             << m1 +
                                                    QStringLiteral(
                                                        "DAN Durumunun YETERSİZ Olduğu Tespit Edilmiştir "
                                                        "...!") +
                                                    kNotDone;
        QTest::newRow("038 second dan passes") << "038" << usual << "2.DAN" << QString();
    }

    void commissionMembers()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, numbers);
        QFETCH(QString, belt);
        QFETCH(QString, message);
        Office o(code);
        o.office->exec(QStringLiteral("update C_MUSTERI set E25 = ? where Vergi_Numarasi = '0000102'"), {belt});
        // Two people share the number 0000104 in every row, but only "049 member 2 twice" refers
        // to it. Both hold 3.DAN, so the double number is the one thing that can stop that run.
        for (const char* first : {"ONUR", "OĞUZ"})
            o.addRegistryPerson(
                {{"Adi", QString::fromUtf8(first)}, {"Soyadi", "ER"}, {"Vergi_Numarasi", "0000104"}, {"E25", "3.DAN"}});
        o.package->setCommission(QStringLiteral("0000101"), numbers.at(0), numbers.at(1), numbers.at(2));
        // Under "038" the grades are written as 10.GIP and 9.GIP, so the candidate must be given
        // grades of that kind to be written when the commission passes.
        const bool e038 = code == QLatin1String("038");
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                                e038 ? QStringLiteral("10.GIP") : QStringLiteral("BEYAZ KUŞAK"),
                                e038 ? QStringLiteral("9.GIP") : QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);
        // A row without a message must go all the way: the candidate is entered as a new record
        // with the number 0001001. A row with a message must stop after two prompts, with the
        // candidate absent from the registry.
        if (message.isEmpty()) {
            QVERIFY(o.loopStarted);
            QCOMPARE(o.candidateLines(),
                     QStringList{QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")});
        } else {
            QVERIFY(!o.loopStarted);
            QCOMPARE(o.pf.prompts().shown().size(), 2);
            QCOMPARE(o.pf.prompts().lastText(), message);
            QVERIFY(!o.personNamed(QStringLiteral("EMRE ÇELİK")));
        }
    }

    // With three candidates the bar shows 33, 66 and 100; the list carries
    // the three navy headings, is saved in the package folder, and the form
    // keeps the last person written.
    void completedRun()
    {
        // Three candidates do not divide 100 evenly, which makes the rounding of the progress
        // visible, and the names start with C, Ç and D to make the sorting visible.
        Office o;
        for (const char* name : {"CEYDA", "ÇAĞLA", "DENİZ"})
            o.package->addCandidate(QString::fromUtf8(name), QStringLiteral("AK"), QStringLiteral("BEYAZ KUŞAK"),
                                    QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);

        // The bar starts at 0 and then shows whole percentages cut off, not rounded: 100 / 3 gives
        // 33, 200 / 3 gives 66 (rounding would give 67), and 300 / 3 gives 100.
        QCOMPARE(o.progress, (QList<int>{0, 33, 66, 100}));
        const QList<reports::StatusLine>& lines = o.status->lines();
        // Three headings and one line for each of the three candidates.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.at(0).text, QStringLiteral("Kulüp : KARTAL SPOR KULÜBÜ"));
        QCOMPARE(lines.at(1).text, QStringLiteral("Bölge : İSTANBUL"));
        // This is the day of the import, not the exam date 15.12.2026 that the payment question
        // shows; the two must not be mixed up.
        QCOMPARE(lines.at(2).text, QStringLiteral("Sisteme Aktarma Tarihi : 21.12.2026"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(lines.at(i).colour, reports::StatusColour::Navy);
        // Turkish order: C before Ç before D.
        QCOMPARE(o.candidateLines(),
                 (QStringList{QStringLiteral("CEYDA AK (0001001) --> Yeni Kayıt Olarak Girildi."),
                              QStringLiteral("ÇAĞLA AK (0001002) --> Yeni Kayıt Olarak Girildi."),
                              QStringLiteral("DENİZ AK (0001003) --> Yeni Kayıt Olarak Girildi.")}));
        QCOMPARE(o.candidateColours(), QList<reports::StatusColour>(3, reports::StatusColour::DarkGreen));

        QCOMPARE(
            o.pf.prompts().lastText(),
            QStringLiteral("İşlem Tamamlandı. Hatalı Durumları Tespit Etmek için Lütfen Hatalı Listesini Alınız !"));
        // The file name carries the key of the club, and the file lies beside the package on drive
        // A. The list must also report that same path as its own file name.
        const QString rtf = o.pf.drive(u'A') + QStringLiteral("/Rapor%1.rtf").arg(o.clubKey);
        QVERIFY(QFile::exists(rtf));
        QCOMPARE(o.status->fileName(), rtf);
        QFile f(rtf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray body = f.readAll();
        // An RTF file opens with these characters. The number 0001003 belongs to the last
        // candidate, so finding it shows that the list was saved after the loop had finished.
        QVERIFY(body.startsWith("{\\rtf1"));
        QVERIFY(body.contains("0001003"));
        QVERIFY(!o.status->smsVisible());

        // The journals the run kept between its commits are gone with it:
        // beside the registry, its log and the result copy lies nothing.
        QCOMPARE(QDir(o.pf.drive(u'C') + QStringLiteral("/CO/TRN_PROG"))
                     .entryList({QStringLiteral("*-journal"), QStringLiteral("*-mj*"), QStringLiteral("*.kilit")},
                                QDir::Files | QDir::Hidden),
                 QStringList{});
        // Only journals are looked for here, because this folder rightly holds the package and the
        // saved list. Hidden files are included so that none is missed.
        QCOMPARE(QDir(o.pf.drive(u'A')).entryList({QStringLiteral("*-journal")}, QDir::Files | QDir::Hidden),
                 QStringList{});

        // The form shows the last person written, under that person's key.
        QVERIFY(!o.form->importRunning());
        QVERIFY(!o.form->state().importMode);
        const auto last = o.personNamed(QStringLiteral("DENİZ AK"));
        // Checked before it is dereferenced below: if the person was not found, the test ends here
        // with a failure.
        QVERIFY(last);
        QCOMPARE(o.form->state().personKey, db::integer(*last, QStringLiteral("Musteri_Key")));
        QCOMPARE(o.form->state().field(QStringLiteral("Ad_Soyad")), QStringLiteral("DENİZ AK"));
    }

    // Every candidate's line says what was done and why: one without an
    // exam date, or with one that is no date, is not promoted; one without
    // a name is named by its key in the package.
    void candidateValuesThatPromoteNobody_data()
    {
        // columns replaces values of the candidate in the package. A missing or blank M7 counts as
        // not given, while any other text that is no date is repeated in the line: "2026-13-45"
        // has the shape of a date, but no month 13.
        QTest::addColumn<QVariantMap>("columns");
        QTest::addColumn<QString>("line");
        QTest::newRow("no exam date") << QVariantMap{{"M7", QVariant()}}
                                      << QStringLiteral("EMRE ÇELİK --> Sınav Tarihi Belirtilmemiş.");
        QTest::newRow("blank exam date") << QVariantMap{{"M7", "   "}}
                                         << QStringLiteral("EMRE ÇELİK --> Sınav Tarihi Belirtilmemiş.");
        QTest::newRow("exam date that is no date")
            << QVariantMap{{"M7", "2026-13-45"}} << QStringLiteral("EMRE ÇELİK --> Sınav Tarihi (2026-13-45) Hatalı.");
        QTest::newRow("exam date of words") << QVariantMap{{"M7", "GEÇEN HAFTA"}}
                                            << QStringLiteral("EMRE ÇELİK --> Sınav Tarihi (GEÇEN HAFTA) Hatalı.");
        // The key is not known until the candidate has been added, so %1 holds its place and the
        // partner fills it in. A single blank counts as no name, as the next row shows.
        QTest::newRow("no name") << QVariantMap{{"Adi", ""}, {"Soyadi", ""}, {"Ad_Soyad", ""}}
                                 << QStringLiteral(
                                        "(Adı Soyadı Boş Aday, Paketteki Kayıt No: %1) --> Adı Soyadı "
                                        "Belirtilmemiş.");
        QTest::newRow("a blank for a name")
            << QVariantMap{{"Adi", " "}, {"Soyadi", ""}, {"Ad_Soyad", " "}}
            << QStringLiteral("(Adı Soyadı Boş Aday, Paketteki Kayıt No: %1) --> Adı Soyadı Belirtilmemiş.");
    }

    void candidateValuesThatPromoteNobody()
    {
        QFETCH(QVariantMap, columns);
        QFETCH(QString, line);
        Office o;
        // A good candidate first, so that the exam date of the payment
        // question is a date.
        o.package->addCandidate(QStringLiteral("AHMET"), QStringLiteral("AK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        // Keeps the key in the package, which serves both to complete the expected line and to
        // find the row in the result copy.
        const qint64 key =
            o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                    QStringLiteral("SARI KUŞAK"), columns);
        const QString mdb = o.packageOnA();
        const qint64 persons = o.persons();
        o.pf.prompts().answer(true);
        o.run(mdb);
        // The good candidate's line is taken out first, so that what remains must be exactly the
        // one line of the row. arg() is called only where %1 occurs, since Qt prints a warning
        // when there is no place to fill.
        QStringList lines = o.candidateLines();
        lines.removeAll(QStringLiteral("AHMET AK (0001001) --> Yeni Kayıt Olarak Girildi."));
        QCOMPARE(lines, QStringList{line.contains(QStringLiteral("%1")) ? line.arg(key) : line});
        // Only the good candidate is added: 1 more, not 2. The faulty one does not stop the run,
        // it is just left out of the registry.
        QCOMPARE(o.persons(), persons + 1);
        // Read from the result copy, not from the package: the candidate who was left out has
        // Terfi 1 there.
        QCOMPARE(packageRow(o.resultCopy(), key, {"Terfi"}).value("Terfi").toInt(), 1);
    }

    // Every end of the run drops the connections to the package and the
    // result copy: after a stop, after the loop, and after a database error.
    void connectionsDroppedAtTheEnd_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("payment refused") << "stop";
        QTest::newRow("completed") << "completed";
        QTest::newRow("database error in the loop") << "error";
    }

    void connectionsDroppedAtTheEnd()
    {
        QFETCH(QString, ending);
        Office o;
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        // Dropping E42 makes the writing of the candidate fail inside the loop, after all earlier
        // steps have passed. The index goes first because a column cannot be dropped while an
        // index still uses it.
        if (ending == QLatin1String("error")) {
            o.office->exec(QStringLiteral("drop index IX_MUSTERI_TC"));
            o.office->exec(QStringLiteral("alter table C_MUSTERI drop column E42"));
        }
        // Counted once the fixture and the package are set up, so connections that the fixture
        // holds open are part of the number and only those left by the run would make a
        // difference.
        const int connections = int(QSqlDatabase::connectionNames().size());
        // Only "stop" refuses the payment; the other two endings need a yes to reach the loop.
        o.pf.prompts().answer(ending != QLatin1String("stop"));
        o.run(mdb);
        QCOMPARE(int(QSqlDatabase::connectionNames().size()), connections);
        QVERIFY(!o.form->state().importMode);
        QVERIFY(!o.form->importRunning());
        if (ending == QLatin1String("error")) {
            // The candidate's red lines say what went wrong; the run goes on
            // to its end.
            QCOMPARE(o.candidateColours(), QList<reports::StatusColour>(2, reports::StatusColour::Red));
            // The first red line gives the general failure and the last one names the column E42,
            // so the cause reaches the user. The person must not be left in the registry half
            // written.
            QCOMPARE(o.candidateLines().first(), QStringLiteral("EMRE ÇELİK --> Kayıtta Problem Oluştu."));
            QVERIFY(o.candidateLines().last().contains(QStringLiteral("E42")));
            QVERIFY(!o.personNamed(QStringLiteral("EMRE ÇELİK")));
        }
    }

    // The import-running mark keeps the form from reloading itself when it
    // becomes active again, unless import mode is on; the first moment
    // without import mode clears it.
    void importRunningMark()
    {
        // Uses an unsaved edit as the probe. The person is added without an address, so a reload
        // brings the field back to empty, while an activation that does not reload leaves the
        // typed text standing.
        Office o;
        const qint64 key = o.addRegistryPerson({{"Adi", "NAZ"}, {"Soyadi", "TAN"}});
        o.form->setPersonKey(key);
        o.form->load();
        o.form->edit(QStringLiteral("Adres"), QStringLiteral("YENİ ADRES"));
        o.form->setImportRunning(true);
        o.form->setImportMode(true);
        o.form->activated();  // import mode on: the form reloads
        QCOMPARE(o.form->state().field(QStringLiteral("Adres")), QString());
        // Reloading in import mode does not use up the mark; it is still set for the next
        // activation.
        QVERIFY(o.form->importRunning());
        // The reload wiped the first edit, so it is typed again; without this the next check could
        // not tell a kept edit from a reloaded field.
        o.form->edit(QStringLiteral("Adres"), QStringLiteral("YENİ ADRES"));
        o.form->setImportMode(false);
        o.form->activated();  // without import mode: only the mark goes
        QCOMPARE(o.form->state().field(QStringLiteral("Adres")), QStringLiteral("YENİ ADRES"));
        QVERIFY(!o.form->importRunning());
        o.form->activated();  // and the next time the form reloads as usual
        QCOMPARE(o.form->state().field(QStringLiteral("Adres")), QString());
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// after it, as the next line does; otherwise the program would not link.
ZEP_TEST_BOTH(ImportRunSteps)
#include "tst_run.moc"

// The demo office registry takes the demo club's exam package as it comes.
#include "core/dates.h"
#include "data/clubs.h"
#include "data/reference.h"
#include "data/schema.h"
#include "demo.h"
#include "demooffice.h"
#include "import/importrun.h"
#include "packagefixture.h"
#include "person/personform.h"
#include "reports/status.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QTest>

using namespace zep;
using namespace zep::test;

// One slot plays both sides: the demo tools fill an office registry and a club database for the
// same day, the club database is edited until it holds an exam, and the import then runs with its
// prompt answers queued in advance. The candidates are not fixed by key but searched for, so the
// test relies on office and club agreeing on some members' registry numbers and belts.
class DemoImport : public QObject {
    Q_OBJECT
private slots:
    void demoClubsPackageImportsInTheDemoOffice()
    {
        ProgramFolder pf;
        pf.edition().sportCode = QStringLiteral("049");
        pf.edition().regionMode = false;
        db::Connection& office = pf.createClubDatabase(true, false);
        const QDate today = pf.clock().today();
        tools::addDemoOffice(office, today);
        // The counter stands on the highest number the demo registered.
        QCOMPARE(office.scalar(QStringLiteral("select SonSicil from C_SAYI")).toString(), QStringLiteral("0005009"));

        const QString clubFolder = pf.drive(u'D') + QStringLiteral("/club");
        QVERIFY(QDir().mkpath(clubFolder));
        auto club = db::Connection::open(clubFolder + QStringLiteral("/PLT.MDB"), db::OpenMode::Create);
        db::schema::ensureClub(*club);
        db::fillReference(*club);
        tools::addDemoClub(*club, 40, today);
        // The lowest Durum_Key above 1 later gives the package its file name, BG<key>.mdb.
        const qint64 clubKey =
            club->scalar(QStringLiteral("select Durum_Key from C_UYELIKSURESI where Durum_Key > 1 order by Durum_Key"))
                .toLongLong();

        // The commission: dan holders of the club, the first as its head.
        QStringList dans;
        // Ordering by Musteri_Key keeps the choice of head and members the same from run to run.
        for (const QSqlRecord& r : club->rows(
                 QStringLiteral("select Vergi_Numarasi from C_MUSTERI where E25 like '%DAN' order by Musteri_Key")))
            dans << db::text(r, QStringLiteral("Vergi_Numarasi"));
        // The update below reads dans[0] to dans[3], so fewer than four must end the test here.
        QVERIFY(dans.size() >= 4);
        QCOMPARE(club->exec(QStringLiteral("update C_UYELIKSURESI set Sokak = ?, Cadde = ?, No1 = ?, Ilce = ? "
                                           "where Durum_Key = ?"),
                            {dans[0], dans[1], dans[2], dans[3], db::kFederationLinkKey}),
                 1);

        // Three members one belt up, as the registry still holds them, and a
        // beginner the registry does not know yet.
        const QStringList belts = {QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"),
                                   QStringLiteral("YEŞİL KUŞAK"), QStringLiteral("MAVİ KUŞAK")};
        QList<qint64> candidates;
        QStringList lines;
        for (const QSqlRecord& r :
             club->rows(QStringLiteral("select Musteri_Key, Ad_Soyad, Vergi_Numarasi, E25 from C_MUSTERI "
                                       "order by Musteri_Key"))) {
            const qint64 key = db::integer(r, QStringLiteral("Musteri_Key"));
            const QString belt = db::text(r, QStringLiteral("E25"));
            // Gives -1 for a belt outside the four, such as a dan grade. SARI KUŞAK is at 1, so
            // its holder moves to index 2, YEŞİL KUŞAK.
            const qsizetype at = belts.indexOf(belt);
            const QString held = office
                                     .scalar(QStringLiteral("select E25 from C_MUSTERI where Vergi_Numarasi = ?"),
                                             {db::text(r, QStringLiteral("Vergi_Numarasi"))})
                                     .toString();
            // Skips belts not in the list, the last one because it has no successor, and members
            // whose office belt differs. An empty office answer never equals a listed belt, so it
            // is skipped too.
            if (at < 0 || at + 1 >= belts.size() || held != belt || candidates.size() == 3)
                continue;
            // SQL reads the right-hand sides from the row as it was, so E75 receives the old belt
            // although the same statement overwrites E25.
            club->exec(
                QStringLiteral("update C_MUSTERI set Terfi = 1, E75 = E25, E25 = ?, M7 = ? where Musteri_Key = ?"),
                {belts[at + 1], dates::toStored(today.addDays(-6)), key});
            candidates << key;
            lines << db::text(r, QStringLiteral("Ad_Soyad")) + QStringLiteral(" (") +
                         db::text(r, QStringLiteral("Vergi_Numarasi")) + QStringLiteral(") --> Güncellendi.");
        }
        // With fewer than three, the run would still pass through but test less than intended.
        QCOMPARE(candidates.size(), 3);
        const qint64 beginner = club->scalar(QStringLiteral("select max(Musteri_Key) + 1 from C_MUSTERI")).toLongLong();
        // Keeps the club's member counter level with the key taken for the beginner, one above the
        // highest.
        club->exec(QStringLiteral("update C_SAYI set sayi_uye = ?"), {beginner});
        // Vergi_Numarasi is left out on purpose of the columns: the office has to allot it, and
        // from a counter at 0005009 the next number is 0005010, as expected below.
        club->exec(QStringLiteral("insert into C_MUSTERI (Musteri_Key, Adi, Soyadi, Ad_Soyad, Vergi_Dairesi, E50, E53, "
                                  "E15, E38, E16, E49, E75, E25, Terfi, M7, Tip) values (?, 'ZEYNEP', 'ACAR', "
                                  "'ZEYNEP ACAR', 'ANKARA', 'SPORCU', 'KATA', 'BAYAN', '30', 'ZORVAN GENÇLİK SPOR "
                                  "KULÜBÜ', 'ZORVAN GENÇLİK SPOR KULÜBÜ', 'BEYAZ KUŞAK', 'SARI KUŞAK', 1, ?, 1)"),
                   {beginner, dates::toStored(today.addDays(-6))});
        // Added only after the count check, so that the photo loop covers four keys.
        candidates << beginner;

        const QString a = pf.drive(u'A');
        const QString mdb = a + QStringLiteral("/BG%1.mdb").arg(clubKey);
        // Copied after the last edit, since later changes to the club database would not be in the
        // package.
        club->copyTo(mdb);
        for (qint64 key : candidates)
            QVERIFY(test::writeFile(a + QStringLiteral("/R%1.jpg").arg(key), ExamPackage::photoBytes(key)));

        person::FormView view;
        person::PersonForm form(pf.context(), office, view);
        reports::StatusReport status(pf.prompts());
        // Both answers have to be queued before run.run(), which consumes them: first the package
        // file, then the yes.
        pf.prompts().answerFile(mdb);
        pf.prompts().answer(true);  // the payment
        import::ImportRun run(pf.context(), office, form, status);
        run.run();

        QVERIFY2(run.loopRan(), qPrintable(pf.prompts().texts().join(u'\n')));
        QStringList got;
        // Navy lines are left out of the comparison, which covers only the candidates' results.
        for (const reports::StatusLine& l : status.lines())
            if (l.colour != reports::StatusColour::Navy)
                got << l.text;
        // Turkish order of the names, the beginner among them.
        QStringList expected = lines;
        expected << QStringLiteral("ZEYNEP ACAR (0005010) --> Yeni Kayıt Olarak Girildi.");
        // Equal sizes together with the lookups below rule out surplus lines; the order is not
        // compared.
        QCOMPARE(got.size(), expected.size());
        for (const QString& l : expected)
            QVERIFY2(got.contains(l), qPrintable(l));
        // An answer left over would mean that the import never asked one of its questions.
        QVERIFY(pf.prompts().allAnswersUsed());
    }
};

ZEP_TEST(DemoImport)

#include "tst_demoimport.moc"

/*
 * These tests check what becomes of a registry person when a candidate is merged: which values
 * win, which questions are asked, which lines appear and what the result copy records. Most go
 * through the complete import with run(), while one calls the merger directly to look at a single
 * update inside a transaction of its own. In the full runs the first queued answer belongs to the
 * payment question, and any further answers go to the questions about single persons, so the order
 * of queuing is part of each test. Afterwards the registry is read back from the database, because
 * the report lines alone do not prove what was stored.
 */
#include "import/merge.h"
#include "import/photos.h"
#include "officefixture.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDir>
#include <QTest>

using namespace zep;
using namespace zep::test;

// Writing a candidate through the person record form: the photo rule, the
// columns taken from the package, the result copy and the coloured line.
class Merge : public QObject {
    Q_OBJECT
private slots:
    void newCandidateWithoutPhoto()
    {
        Office o;
        // The last argument leaves the photo out of the package. The returned key is the person's
        // key in the package, needed later to find the same row in the result copy.
        const qint64 pkgKey =
            o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                    QStringLiteral("SARI KUŞAK"), {}, false);
        const QString mdb = o.packageOnA();
        const qint64 persons = o.persons();
        o.pf.prompts().answer(true);
        o.run(mdb);
        QCOMPARE(o.candidateLines(),
                 QStringList{QStringLiteral("EMRE ÇELİK --> Sporcuya Ait Fotoğraf Dosyası Bulunamadı.")});
        // A missing photo is reported in black, unlike a save that the form refuses, which gives
        // red lines.
        QCOMPARE(o.candidateColours(), QList<reports::StatusColour>{reports::StatusColour::Black});
        // The number of persons is unchanged, and the result copy still has Terfi at 1, so the
        // candidate was passed over without being entered.
        QCOMPARE(o.persons(), persons);
        QCOMPARE(packageRow(o.resultCopy(), pkgKey, {"Terfi"}).value("Terfi").toInt(), 1);
    }

    // An archiver that keeps folders leaves the photos in "Resim".
    void photoInTheStagingSubfolder()
    {
        Office o;
        const qint64 pkgKey = o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                                                      QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        const QString a = o.pf.drive(u'A');
        QVERIFY(QDir(a).mkdir(QStringLiteral("RESIM")));
        // The file changes its folder and also the letter case of its prefix and extension. On a
        // file system that tells cases apart, a search for the exact name R<key>.jpg would miss
        // it.
        QVERIFY(QFile::rename(a + QStringLiteral("/R%1.jpg").arg(pkgKey),
                              a + QStringLiteral("/RESIM/r%1.JPG").arg(pkgKey)));
        o.pf.prompts().answer(true);
        o.run(mdb);
        QCOMPARE(o.candidateLines(),
                 QStringList{QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")});
        const auto made = o.personNamed(QStringLiteral("EMRE ÇELİK"));
        QVERIFY(made);
        // The photo is looked up under the key the registry gave the new person, not under the
        // package's key, and must hold the same bytes the package brought.
        QCOMPARE(test::readAll(o.photoOf(db::integer(*made, "Musteri_Key"))), ExamPackage::photoBytes(pkgKey));
    }

    // The registry's photo is enough for an update and stays when the
    // package brings none; a package photo replaces it.
    void updatePhotos_data()
    {
        // The third column is true whenever at least one of the two photos exists; the rows cover
        // all four combinations.
        QTest::addColumn<bool>("packagePhoto");
        QTest::addColumn<bool>("registryPhoto");
        QTest::addColumn<bool>("written");
        QTest::newRow("registry photo only") << false << true << true;
        QTest::newRow("package photo replaces") << true << true << true;
        QTest::newRow("package photo only") << true << false << true;
        QTest::newRow("no photo at all") << false << false << false;
    }

    void updatePhotos()
    {
        QFETCH(bool, packagePhoto);
        QFETCH(bool, registryPhoto);
        QFETCH(bool, written);
        Office o;
        // This person has no registry number, which is why the expected green line shows empty
        // brackets.
        const qint64 key = o.addRegistryPerson({{"Adi", "EMRE"}, {"Soyadi", "ÇELİK"}, {"E25", "SARI KUŞAK"}});
        // The length is given explicitly: four escaped bytes and three letters make 7. The escape
        // \xE0 ends before the O because O is not a hexadecimal digit.
        const QByteArray old("\xFF\xD8\xFF\xE0OLD", 7);
        if (registryPhoto)
            QVERIFY(test::writeFile(o.photoOf(key), old));
        const qint64 pkgKey =
            o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("SARI KUŞAK"),
                                    QStringLiteral("YEŞİL KUŞAK"), {}, packagePhoto);
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);
        QCOMPARE(o.candidateLines(), QStringList{written ? QStringLiteral("EMRE ÇELİK () --> Güncellendi.")
                                                         : QStringLiteral("EMRE ÇELİK --> Sporcuya Ait Fotoğraf "
                                                                          "Dosyası Bulunamadı.")});
        const QByteArray now = test::readAll(o.photoOf(key));
        // A photo from the package wins even over one already there; without it the old file must
        // stay byte for byte; with neither, no file may appear.
        if (packagePhoto)
            QCOMPARE(now, ExamPackage::photoBytes(pkgKey));
        else if (registryPhoto)
            QCOMPARE(now, old);
        else
            QVERIFY(!QFile::exists(o.photoOf(key)));
        // Without any photo the belt must not move either, so the missing photo stops the whole
        // update and not just the copying of the picture.
        QCOMPARE(o.office->scalar(QStringLiteral("select E25 from C_MUSTERI where Musteri_Key = ?"), {key}).toString(),
                 written ? QStringLiteral("YEŞİL KUŞAK") : QStringLiteral("SARI KUŞAK"));
    }

    // An updated person keeps its name, region, branch and athlete kind; the
    // rest of what the club knows comes from the package.
    void updateTakesThePackagesColumns()
    {
        Office o;
        // The two sides split the same full name differently: "AYŞE NUR" + "KARA" here, "AYŞE" +
        // "NUR KARA" in the package. Joined they are equal, and the registry's split has to
        // survive the update.
        const qint64 key = o.addRegistryPerson({{"Adi", "AYŞE NUR"},
                                                {"Soyadi", "KARA"},
                                                {"Vergi_Dairesi", "ANKARA"},
                                                {"Vergi_Numarasi", "0001234"},
                                                {"E53", "YILDIZLAR KUMITE"},
                                                {"E50", "MİLLİ SPORCU"},
                                                {"E15", "BAYAN"},
                                                {"E25", "SARI KUŞAK"},
                                                {"E43", "YÖNETİCİ"},
                                                {"Adres", "ESKİ ADRES"},
                                                {"E62", "0555 000 00 00"}});
        const qint64 pkgKey = o.package->addCandidate(QStringLiteral("AYŞE"), QStringLiteral("NUR KARA"),
                                                      QStringLiteral("SARI KUŞAK"), QStringLiteral("YEŞİL KUŞAK"),
                                                      {{"E53", "KATA"},
                                                       {"E15", "BAYAN"},
                                                       {"E26", "L765432"},
                                                       {"E48", "YENİ ANTRENÖR"},
                                                       {"E42", "12345678950"},
                                                       {"E43", "BAŞKAN"},
                                                       {"Ferdi", 1},
                                                       {"M3", "2013-02-03"}});
        // The candidate row is read with all its columns, since the update takes many of them from
        // it. The registry person is handed over with just four.
        const auto candidate =
            o.package->club().first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {pkgKey});
        const auto found = o.office->first(
            QStringLiteral("select Musteri_Key, Tip, E16, Client_Key from C_MUSTERI where Musteri_Key = ?"), {key});
        // Called for its effect alone: it puts the package's files on drive A, where the photo
        // source created next looks for them.
        o.packageOnA();
        const auto photos = import::PhotoSource::inFolder(o.pf.drive(u'A'));
        import::Merger merger(o.pf.context(), *o.office, *o.form, *photos, {o.clubKey, o.package->clubName()});
        import::Lines lines;
        {
            // The update runs inside this transaction. A failing QVERIFY leaves the test method at
            // once, so commit() is reached only after a save that succeeded.
            db::Transaction tx(*o.office);
            merger.KayitGuncelle(*candidate, *found, lines);
            QVERIFY(merger.take().saved);
            tx.commit();
        }

        QCOMPARE(lines.list.size(), 1);
        QCOMPARE(lines.list.first().text, QStringLiteral("AYŞE NUR KARA (0001234) --> Güncellendi."));
        const auto p = o.office->first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {key});
        // The two lists belong together by index and need the same length. E53 and E43 are the
        // telling entries: the package sends KATA and BAŞKAN for them, yet the registry's values
        // remain.
        const QStringList kept = {"Adi", "Soyadi", "Ad_Soyad", "Vergi_Dairesi", "E53", "E50", "Vergi_Numarasi", "E43"};
        const QStringList keptValues = {"AYŞE NUR",         "KARA",         "AYŞE NUR KARA", "ANKARA",
                                        "YILDIZLAR KUMITE", "MİLLİ SPORCU", "0001234",       "YÖNETİCİ"};
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(db::text(*p, kept.at(i)), keptValues.at(i));
        // The test passes no address or phone for the candidate, so these two are the values
        // addCandidate() fills in itself. They must replace the old ones of the registry person.
        QCOMPARE(db::text(*p, "Adres"), QStringLiteral("BAĞDAT CAD. 12"));
        QCOMPARE(db::text(*p, "E62"), QStringLiteral("0532 123 45 67"));
        QCOMPARE(db::text(*p, "E26"), QStringLiteral("L765432"));
        QCOMPARE(db::text(*p, "E48"), QStringLiteral("YENİ ANTRENÖR"));
        QCOMPARE(db::text(*p, "E42"), QStringLiteral("12345678950"));
        // The belt moves on by one: E25 receives the new belt, and E75 keeps the one the candidate
        // had before.
        QCOMPARE(db::text(*p, "E25"), QStringLiteral("YEŞİL KUŞAK"));
        QCOMPARE(db::text(*p, "E75"), QStringLiteral("SARI KUŞAK"));
        // db::date() gives day, month and year, while the database is queried with year first:
        // 2013-02-03 reads back as 03.02.2013. M7 is the same day under which the belt is recorded
        // below.
        QCOMPARE(db::date(*p, "M7"), QStringLiteral("15.12.2026"));
        QCOMPARE(db::date(*p, "M3"), QStringLiteral("03.02.2013"));
        QCOMPARE(db::text(*p, "Ferdi"), QStringLiteral("1"));
        // Import mode records the imported belt and the gym with its coach.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from F_KUSAK where Musteri_Key = ? and Tarih = ?"),
                                 {key, QStringLiteral("2026-12-15")}),
                 1);
        // The gym row must carry the coach the package brought, so the new coach reaches this
        // table as well as column E48.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from F_GOR where Musteri_Key = ? and Gorev = ? and "
                                                "Antrenor = ?"),
                                 {key, QStringLiteral("KARTAL SPOR KULÜBÜ"), QStringLiteral("YENİ ANTRENÖR")}),
                 1);

        // The form belongs to the office and outlives the merger, so import mode must be switched
        // off again after the save.
        QVERIFY(!o.form->state().importMode);
    }

    // A save the form's checks refuse shows the check's message, writes
    // nothing to the registry, adds the red line and leaves the candidate
    // unpromoted in the result copy.
    void refusedSave_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("line");
        QTest::newRow("new") << false << QStringLiteral("EMRE ÇELİK --> Kayıtta Problem Oluştu.");
        QTest::newRow("update") << true << QStringLiteral("EMRE ÇELİK --> Güncellemede Problem Oluştu.");
    }

    void refusedSave()
    {
        QFETCH(bool, update);
        QFETCH(QString, line);
        Office o;
        // The key stays 0 for a new candidate, since there is no registry person to look up; the
        // check of the belt below is therefore made for updates alone.
        qint64 key = 0;
        if (update)
            key = o.addRegistryPerson({{"Adi", "EMRE"}, {"Soyadi", "ÇELİK"}, {"E25", "SARI KUŞAK"}, {"E15", ""}});
        // A sex neither the package nor the registry knows: the athlete's sex
        // is a check every mode makes.
        const qint64 pkgKey = o.package->addCandidate(
            QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
            update ? QStringLiteral("SARI KUŞAK") : QStringLiteral("BEYAZ KUŞAK"),
            update ? QStringLiteral("YEŞİL KUŞAK") : QStringLiteral("SARI KUŞAK"), {{"E15", ""}});
        const QString mdb = o.packageOnA();
        // Six columns are read from the package before the run. The result copy must later show
        // the same values in all of them, so a refused save may not leave even a partial mark
        // there.
        const QVariantMap before = packageRow(mdb, pkgKey, {"Terfi", "E75", "E25", "Vergi_Numarasi", "User", "M1"});
        const qint64 persons = o.persons();
        // The belt table is counted across all persons, so a belt row written before the refusal
        // and left behind would be noticed.
        const qint64 belts = o.office->count(QStringLiteral("select count(*) from F_KUSAK"));
        o.pf.prompts().answer(true);
        o.run(mdb);

        QVERIFY(o.pf.prompts().texts().contains(QStringLiteral("Sporcunun Cinsiyetinin Girmeniz Gerekmektedir ...!")));
        // The red line says why: the check's own message follows it.
        QCOMPARE(
            o.candidateLines(),
            (QStringList{line, QStringLiteral("EMRE ÇELİK --> Sporcunun Cinsiyetinin Girmeniz Gerekmektedir ...!")}));
        // The line about the failure and the one giving its reason are both red.
        QCOMPARE(o.candidateColours(), QList<reports::StatusColour>(2, reports::StatusColour::Red));
        QCOMPARE(o.persons(), persons);
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from F_KUSAK")), belts);
        if (update)
            QCOMPARE(
                o.office->scalar(QStringLiteral("select E25 from C_MUSTERI where Musteri_Key = ?"), {key}).toString(),
                QStringLiteral("SARI KUŞAK"));
        QCOMPARE(packageRow(o.resultCopy(), pkgKey, {"Terfi", "E75", "E25", "Vergi_Numarasi", "User", "M1"}), before);
        // The candidate's photo must not be stored when the save is refused: no file may exist
        // under the person's key, or under key 0 for a new candidate.
        QVERIFY(!QFile::exists(o.photoOf(key)));
    }

    // Under "028" an inactive person or one with a penalty is updated only
    // after a question.
    void updateQuestionsUnder028_data()
    {
        // One of the first two columns is set in each row, so a single question is expected. The
        // answer decides between the green line and a line that repeats the question's statement.
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<bool>("penalty");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("line");
        // The question separates its two sentences with a bare carriage return. The text is
        // compared exactly, so a line feed in its place would fail.
        QTest::newRow("inactive, Hayır") << true << false << false
                                         << "EMRE ÇELİK Sistemde Faal Olarak Kayıtlı Değildir.\rDevam Edilsinmi ?"
                                         << "EMRE ÇELİK --> Sistemde Faal Olarak Kayıtlı Değildir.";
        QTest::newRow("inactive, Evet") << true << false << true
                                        << "EMRE ÇELİK Sistemde Faal Olarak Kayıtlı Değildir.\rDevam Edilsinmi ?"
                                        << "EMRE ÇELİK () --> Güncellendi.";
        QTest::newRow("penalty, Hayır") << false << true << false
                                        << "EMRE ÇELİK Sistemde Ceza Bilgisi Bulunmaktadır.\rDevam Edilsinmi ?"
                                        << "EMRE ÇELİK --> Sistemde Ceza Bilgisi Bulunmaktadır.";
        QTest::newRow("penalty, Evet") << false << true << true
                                       << "EMRE ÇELİK Sistemde Ceza Bilgisi Bulunmaktadır.\rDevam Edilsinmi ?"
                                       << "EMRE ÇELİK () --> Güncellendi.";
    }

    void updateQuestionsUnder028()
    {
        QFETCH(bool, inactive);
        QFETCH(bool, penalty);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QFETCH(QString, line);
        Office o(QStringLiteral("028"));
        // An inactive person is one whose Tip is null; an active one has 1. The belts are named
        // without KUŞAK in this test, in the registry and the package alike.
        const qint64 key = o.addRegistryPerson(
            {{"Adi", "EMRE"}, {"Soyadi", "ÇELİK"}, {"E25", "SARI"}, {"Tip", inactive ? QVariant() : QVariant(1)}});
        // A single row for the person in F_DER is enough to raise the penalty question.
        if (penalty)
            o.office->exec(QStringLiteral("insert into F_DER (Der_Key, Musteri_Key, Turnuva_Key) values (900, ?, 1)"),
                           {key});
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("SARI"),
                                QStringLiteral("TURUNCU"));
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        // The second answer is for the question about the person. It has to be queued after the
        // payment answer, because answers are used in the order they were given.
        o.pf.prompts().answer(answer);
        o.run(mdb);
        // Index 0 is the payment question, so the question about the person is found at index 1.
        QCOMPARE(o.pf.prompts().shown().at(1).text, question);
        QCOMPARE(o.candidateLines(), QStringList{line});
        // The belt in the registry shows whether the answer was obeyed: after a "Hayır" the person
        // keeps the old one.
        QCOMPARE(o.office->scalar(QStringLiteral("select E25 from C_MUSTERI where Musteri_Key = ?"), {key}).toString(),
                 answer ? QStringLiteral("TURUNCU") : QStringLiteral("SARI"));
    }

    // A package updates persons of its own club, or of none; a person of
    // another club only after a question that names both (Enter: "Hayır"),
    // and the list says what happened.
    void personOfAnotherClub_data()
    {
        // The person can point to a club in two ways, by the name in E16 and by the key in
        // Client_Key. The rows let the two agree, contradict each other or be missing, and an
        // empty answers list means that no question may come up.
        QTest::addColumn<QString>("registryClub");  // E16 of the registry person
        QTest::addColumn<bool>("byKey");            // Client_Key names that club's row
        QTest::addColumn<QString>("keyedClub");     // the club Client_Key names, if not registryClub
        QTest::addColumn<QList<bool>>("answers");   // after the payment question
        QTest::addColumn<QStringList>("lines");
        const QString izmir = QStringLiteral("İZMİR SPOR KULÜBÜ");
        const QString updated = QStringLiteral("KEREM AKSOY (0007000) --> Güncellendi.");
        QTest::newRow("another club, Hayır")
            << izmir << true << QString() << QList<bool>{false}
            << QStringList{QStringLiteral(
                   "KEREM AKSOY (Sistemde: İZMİR SPOR KULÜBÜ) --> Başka Bir Kulübün Kaydı Olduğundan Güncellenmedi.")};
        // The club row the person is linked to says whose the person is,
        // whatever the club name beside it says.
        QTest::newRow("another club by key, no club name")
            << QString() << true << izmir << QList<bool>{false}
            << QStringList{QStringLiteral(
                   "KEREM AKSOY (Sistemde: İZMİR SPOR KULÜBÜ) --> Başka Bir Kulübün Kaydı Olduğundan Güncellenmedi.")};
        QTest::newRow("another club by key, the package's club name")
            << QStringLiteral("KARTAL SPOR KULÜBÜ") << true << izmir << QList<bool>{false}
            << QStringList{QStringLiteral(
                   "KEREM AKSOY (Sistemde: İZMİR SPOR KULÜBÜ) --> Başka Bir Kulübün Kaydı Olduğundan Güncellenmedi.")};
        // The key names the package's club, so there is no question although the name says İZMİR.
        // The name is brought into line with the key by the update.
        QTest::newRow("the package's club by key, another club name")
            << izmir << true << QStringLiteral("KARTAL SPOR KULÜBÜ") << QList<bool>{} << QStringList{updated};
        // Agreeing gives two lines: the normal green one, then one that names the old and the new
        // club.
        QTest::newRow("another club, Evet")
            << izmir << true << QString() << QList<bool>{true}
            << QStringList{updated, QStringLiteral("KEREM AKSOY --> Kulübü İZMİR SPOR KULÜBÜ İken KARTAL SPOR KULÜBÜ "
                                                   "Olarak Değiştirildi.")};
        // With no usable key the name decides, and a foreign name is enough to ask.
        QTest::newRow("another club by name only, Hayır")
            << izmir << false << QString() << QList<bool>{false}
            << QStringList{QStringLiteral(
                   "KEREM AKSOY (Sistemde: İZMİR SPOR KULÜBÜ) --> Başka Bir Kulübün Kaydı Olduğundan Güncellenmedi.")};
        QTest::newRow("no club") << QString() << false << QString() << QList<bool>{} << QStringList{updated};
        QTest::newRow("the package's club")
            << QStringLiteral("KARTAL SPOR KULÜBÜ") << true << QString() << QList<bool>{} << QStringList{updated};
    }

    void personOfAnotherClub()
    {
        QFETCH(QString, registryClub);
        QFETCH(bool, byKey);
        QFETCH(QString, keyedClub);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, lines);
        Office o;
        // This club is added in every row, even where it is not used, and before the person, whose
        // Client_Key may need its key.
        const qint64 izmir = db::addClub(*o.office, QStringLiteral("İZMİR SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        QVariantMap person{{"Adi", "KEREM"},
                           {"Soyadi", "AKSOY"},
                           {"Vergi_Numarasi", "0007000"},
                           {"E25", "SARI KUŞAK"},
                           {"E16", registryClub}};
        // The club for the key is keyedClub if the row gives one, else registryClub. For the row
        // with no club name, registryClub is empty and keyedClub is İZMİR, so the person is linked
        // to that club's row.
        if (byKey)
            person.insert("Client_Key",
                          (keyedClub.isEmpty() ? registryClub : keyedClub) == QStringLiteral("KARTAL SPOR KULÜBÜ")
                              ? o.clubKey
                              : izmir);
        else
            person.insert("Client_Key", 1);
        const qint64 key = o.addRegistryPerson(person);
        // The three columns are taken before the run so that a refused update can be compared with
        // them as a whole.
        const QVariantMap before = packageRow(o.office->path(), key, {"E16", "Client_Key", "E25"});
        o.package->addCandidate(QStringLiteral("KEREM"), QStringLiteral("AKSOY"), QStringLiteral("SARI KUŞAK"),
                                QStringLiteral("YEŞİL KUŞAK"), {{"Vergi_Numarasi", "0007000"}});
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        // These answers follow the payment answer; a row whose list is empty queues nothing more.
        for (bool a : answers)
            o.pf.prompts().answer(a);
        o.run(mdb);

        // If the expected question were not asked, its answer would be left over and the test
        // would fail here, before the lines are compared.
        QVERIFY(o.pf.prompts().allAnswersUsed());
        QCOMPARE(o.candidateLines(), lines);
        const QVariantMap after = packageRow(o.office->path(), key, {"E16", "Client_Key", "E25"});
        const bool asked = !answers.isEmpty();
        if (asked) {
            const auto& q = o.pf.prompts().shown().at(1);
            QVERIFY(q.question);
            QCOMPARE(q.text, QStringLiteral("KEREM AKSOY (Sistemde: İZMİR SPOR KULÜBÜ)\rSistemdeki Kişi Başka Bir "
                                            "Kulübe (İZMİR SPOR KULÜBÜ) Kayıtlıdır; Paket KARTAL SPOR KULÜBÜ "
                                            "Kulübünden Gelmiştir.\rKişi Bu Paketle Güncellensin ve Kulübü "
                                            "Değiştirilsin mi?"));
            // Pressing Enter must mean "Hayır", so a person is not moved to another club by a
            // hasty keystroke.
            QVERIFY(q.asked.noByDefault);
        }
        // A refusal must leave club name, club key and belt alone. In all other rows, those
        // without a question included, the person ends up with both the name and the key of the
        // package's club.
        if (asked && !answers.first()) {
            QCOMPARE(after, before);
        } else {
            QCOMPARE(after.value("E25").toString(), QStringLiteral("YEŞİL KUŞAK"));
            QCOMPARE(after.value("E16").toString(), QStringLiteral("KARTAL SPOR KULÜBÜ"));
            QCOMPARE(after.value("Client_Key").toLongLong(), o.clubKey);
        }
    }

    // An identity or licence number another person holds is never stored by
    // an update, in whatever letter case the package writes it; the list
    // says so, and the person is updated otherwise.
    void ownNumbersOfAnotherPerson_data()
    {
        // The expected line names the number as the package wrote it, apart from blanks around it,
        // and then the person who holds it with name and registry number.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("held");  // the other person's
        QTest::addColumn<QString>("sent");  // the package's
        QTest::addColumn<QString>("line");
        QTest::newRow("identity number")
            << "E42"
            << "12345678950"
            << "12345678950"
            << " --> T.C. Kimlik Numarası (12345678950) Sistemde Başka Bir Kişiye (GÜLŞEN AYDIN,0004000) Ait "
               "Olduğundan Aktarılmadı.";
        // The comparison ignores letter case, but the message keeps the small letter that was
        // sent.
        QTest::newRow("passport number in small letters")
            << "E42"
            << "U1234567"
            << "u1234567"
            << " --> T.C. Kimlik Numarası (u1234567) Sistemde Başka Bir Kişiye (GÜLŞEN AYDIN,0004000) Ait Olduğundan "
               "Aktarılmadı.";
        // A passport's letters are Latin ones: a small "i" is the capital "I"
        // of the number held, not the Turkish "İ".
        QTest::newRow("passport number with a small i")
            << "E42"
            << "I1234567"
            << "i1234567"
            << " --> T.C. Kimlik Numarası (i1234567) Sistemde Başka Bir Kişiye (GÜLŞEN AYDIN,0004000) Ait Olduğundan "
               "Aktarılmadı.";
        // The blanks are dropped before the comparison, and the message shows the bare number too.
        QTest::newRow("licence number sent with blanks around")
            << "E26"
            << "L7000"
            << " L7000 "
            << " --> Lisans Numarası (L7000) Sistemde Başka Bir Kişiye (GÜLŞEN AYDIN,0004000) Ait Olduğundan "
               "Aktarılmadı.";
        QTest::newRow("licence number") << "E26"
                                        << "L7000"
                                        << "l7000"
                                        << " --> Lisans Numarası (l7000) Sistemde Başka Bir Kişiye (GÜLŞEN "
                                           "AYDIN,0004000) Ait Olduğundan Aktarılmadı.";
    }

    void ownNumbersOfAnotherPerson()
    {
        QFETCH(QString, column);
        QFETCH(QString, held);
        QFETCH(QString, sent);
        QFETCH(QString, line);
        Office o;
        // This person holds the number throughout and takes no part in the package.
        o.addRegistryPerson({{"Adi", "GÜLŞEN"}, {"Soyadi", "AYDIN"}, {"Vergi_Numarasi", "0004000"}, {column, held}});
        QList<qint64> keys;
        // Two persons send the same held number. Each must be refused it separately, and the
        // second refusal must still name GÜLŞEN as the holder, not the first of the two.
        for (const char* first : {"AHU", "BORA"}) {
            const QString number = QString::fromLatin1(first) == QLatin1String("AHU") ? QStringLiteral("0005001")
                                                                                      : QStringLiteral("0005002");
            keys << o.addRegistryPerson({{"Adi", QString::fromLatin1(first)},
                                         {"Soyadi", "YENİ"},
                                         {"Vergi_Numarasi", number},
                                         {"E25", "SARI KUŞAK"}});
            QVariantMap sentColumns{{"Vergi_Numarasi", number}, {column, sent}};
            // An identity value that does not begin with a digit is a passport number here, and
            // the candidate also gets it in capitals in E24. The plain identity number and the
            // licence numbers go without this column.
            if (column == QLatin1String("E42") && !sent.front().isDigit())
                sentColumns.insert("E24", sent.toUpper());
            o.package->addCandidate(QString::fromLatin1(first), QStringLiteral("YENİ"), QStringLiteral("SARI KUŞAK"),
                                    QStringLiteral("YEŞİL KUŞAK"), sentColumns);
        }
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);

        QCOMPARE(
            o.candidateLines(),
            (QStringList{QStringLiteral("AHU YENİ (0005001) --> Güncellendi."), QStringLiteral("AHU YENİ") + line,
                         QStringLiteral("BORA YENİ (0005002) --> Güncellendi."), QStringLiteral("BORA YENİ") + line}));
        // The refused column stays empty for both persons, but their new belts are stored, so the
        // refusal is limited to that one value.
        for (qint64 k : keys) {
            const QVariantMap p = packageRow(o.office->path(), k, {column, "E25"});
            QCOMPARE(p.value(column).toString(), QString());
            QCOMPARE(p.value("E25").toString(), QStringLiteral("YEŞİL KUŞAK"));
        }
        // Capitals are compared on both sides, so a copy stored in small letters would be counted
        // as well. The one match allowed is the original holder.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from C_MUSTERI where upper(%1) = ?").arg(column),
                                 {held.toUpper()}),
                 1);
    }

    // A number is stored without the blanks a package puts around it, so
    // that the next person to bring it finds it held.
    void numbersStoredWithoutBlanks_data()
    {
        // The label is a column of its own because the line names the number by its kind, and the
        // test builds the rest of the line itself.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sent");  // by the first candidate; the second sends it bare
        QTest::addColumn<QString>("what");
        QTest::newRow("licence number, a blank after") << "E26"
                                                       << "L7000 "
                                                       << "Lisans Numarası";
        QTest::newRow("licence number, blanks before") << "E26"
                                                       << "  L7000"
                                                       << "Lisans Numarası";
    }

    void numbersStoredWithoutBlanks()
    {
        QFETCH(QString, column);
        QFETCH(QString, sent);
        QFETCH(QString, what);
        Office o;
        // The bare form is derived from the row, so both candidates send the same number and
        // differ only in the blanks.
        const QString bare = sent.trimmed();
        QList<qint64> keys;
        int n = 0;
        for (const QString& number : {sent, bare}) {
            const QString first = n == 0 ? QStringLiteral("AHU") : QStringLiteral("BORA");
            // The first name is chosen while n is still 0, and ++n then gives the matching number:
            // AHU gets 0005001, and the second pass gives BORA 0005002.
            const QString registry = QStringLiteral("000500%1").arg(++n);
            keys << o.addRegistryPerson(
                {{"Adi", first}, {"Soyadi", "YENİ"}, {"Vergi_Numarasi", registry}, {"E25", "SARI KUŞAK"}});
            o.package->addCandidate(first, QStringLiteral("YENİ"), QStringLiteral("SARI KUŞAK"),
                                    QStringLiteral("YEŞİL KUŞAK"), {{"Vergi_Numarasi", registry}, {column, number}});
        }
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);

        // AHU is handled first and keeps the number without any remark. BORA then brings the same
        // number and is refused it, with AHU named as the holder, which works only if the number
        // was already stored when BORA's turn came.
        QCOMPARE(o.candidateLines(),
                 (QStringList{QStringLiteral("AHU YENİ (0005001) --> Güncellendi."),
                              QStringLiteral("BORA YENİ (0005002) --> Güncellendi."),
                              QStringLiteral("BORA YENİ --> ") + what + QStringLiteral(" (") + bare +
                                  QStringLiteral(") Sistemde Başka Bir Kişiye (AHU YENİ,0005001) Ait Olduğundan "
                                                 "Aktarılmadı.")}));
        // The column is compared untrimmed, so a stored blank before or after the number would
        // fail here.
        QCOMPARE(packageRow(o.office->path(), keys[0], {column}).value(column).toString(), bare);
        QCOMPARE(packageRow(o.office->path(), keys[1], {column}).value(column).toString(), QString());
        // Trimming inside the query also finds a copy that still carries blanks, so a count of 1
        // proves that there is no second holder in either form.
        QCOMPARE(
            o.office->count(QStringLiteral("select count(*) from C_MUSTERI where trim(%1) = ?").arg(column), {bare}),
            1);
    }
};

ZEP_TEST_BOTH(Merge)
#include "tst_merge.moc"

#include "import/merge.h"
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
        const qint64 pkgKey =
            o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                    QStringLiteral("SARI KUŞAK"), {}, false);
        const QString mdb = o.packageOnA();
        const qint64 persons = o.persons();
        o.pf.prompts().answer(true);
        o.run(mdb);
        QCOMPARE(o.candidateLines(),
                 QStringList{QStringLiteral("EMRE ÇELİK --> Sporcuya Ait Fotoğraf Dosyası Bulunamadı.")});
        QCOMPARE(o.candidateColours(), QList<reports::StatusColour>{reports::StatusColour::Black});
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
        QVERIFY(QFile::rename(a + QStringLiteral("/R%1.jpg").arg(pkgKey),
                              a + QStringLiteral("/RESIM/r%1.JPG").arg(pkgKey)));
        o.pf.prompts().answer(true);
        o.run(mdb);
        QCOMPARE(o.candidateLines(),
                 QStringList{QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")});
        const auto made = o.personNamed(QStringLiteral("EMRE ÇELİK"));
        QVERIFY(made);
        QCOMPARE(test::readAll(o.photoOf(db::integer(*made, "Musteri_Key"))), ExamPackage::photoBytes(pkgKey));
    }

    // The registry's photo is enough for an update and stays when the
    // package brings none; a package photo replaces it.
    void updatePhotos_data()
    {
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
        const qint64 key = o.addRegistryPerson({{"Adi", "EMRE"}, {"Soyadi", "ÇELİK"}, {"E25", "SARI KUŞAK"}});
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
        if (packagePhoto)
            QCOMPARE(now, ExamPackage::photoBytes(pkgKey));
        else if (registryPhoto)
            QCOMPARE(now, old);
        else
            QVERIFY(!QFile::exists(o.photoOf(key)));
        QCOMPARE(o.office->scalar(QStringLiteral("select E25 from C_MUSTERI where Musteri_Key = ?"), {key}).toString(),
                 written ? QStringLiteral("YEŞİL KUŞAK") : QStringLiteral("SARI KUŞAK"));
    }

    // An updated person keeps its name, region, branch and athlete kind; the
    // rest of what the club knows comes from the package.
    void updateTakesThePackagesColumns()
    {
        Office o;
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
        const auto candidate =
            o.package->club().first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {pkgKey});
        const auto found =
            o.office->first(QStringLiteral("select Musteri_Key, Tip from C_MUSTERI where Musteri_Key = ?"), {key});
        const QString mdb = o.packageOnA();
        import::RunFiles files(*o.office, mdb, import::RunFiles::logFileFor(o.office->path()));
        import::Merger merger(o.pf.context(), *o.office, *o.form, *o.status, o.pf.drive(u'A'), files, {});
        merger.KayitGuncelle(*candidate, *found);

        QCOMPARE(o.candidateLines(), QStringList{QStringLiteral("AYŞE NUR KARA (0001234) --> Güncellendi.")});
        const auto p = o.office->first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {key});
        const QStringList kept = {"Adi", "Soyadi", "Ad_Soyad", "Vergi_Dairesi", "E53", "E50", "Vergi_Numarasi", "E43"};
        const QStringList keptValues = {"AYŞE NUR",         "KARA",         "AYŞE NUR KARA", "ANKARA",
                                        "YILDIZLAR KUMITE", "MİLLİ SPORCU", "0001234",       "YÖNETİCİ"};
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(db::text(*p, kept.at(i)), keptValues.at(i));
        QCOMPARE(db::text(*p, "Adres"), QStringLiteral("BAĞDAT CAD. 12"));
        QCOMPARE(db::text(*p, "E62"), QStringLiteral("0532 123 45 67"));
        QCOMPARE(db::text(*p, "E26"), QStringLiteral("L765432"));
        QCOMPARE(db::text(*p, "E48"), QStringLiteral("YENİ ANTRENÖR"));
        QCOMPARE(db::text(*p, "E42"), QStringLiteral("12345678950"));
        QCOMPARE(db::text(*p, "E25"), QStringLiteral("YEŞİL KUŞAK"));
        QCOMPARE(db::text(*p, "E75"), QStringLiteral("SARI KUŞAK"));
        QCOMPARE(db::date(*p, "M7"), QStringLiteral("15.12.2026"));
        QCOMPARE(db::date(*p, "M3"), QStringLiteral("03.02.2013"));
        QCOMPARE(db::text(*p, "Ferdi"), QStringLiteral("1"));
        // Import mode records the imported belt and the gym with its coach.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from F_KUSAK where Musteri_Key = ? and Tarih = ?"),
                                 {key, QStringLiteral("2026-12-15")}),
                 1);
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from F_GOR where Musteri_Key = ? and Gorev = ? and "
                                                "Antrenor = ?"),
                                 {key, QStringLiteral("KARTAL SPOR KULÜBÜ"), QStringLiteral("YENİ ANTRENÖR")}),
                 1);

        // The result copy: the registry number, the new belt as current, the office's stamp.
        auto result = db::Connection::open(mdb, db::OpenMode::ReadOnly);
        const auto r = result->first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {pkgKey});
        QCOMPARE(db::text(*r, "Vergi_Numarasi"), QStringLiteral("0001234"));
        QCOMPARE(db::integer(*r, "Terfi"), 2);
        QCOMPARE(db::text(*r, "E75"), db::text(*r, "E25"));
        QCOMPARE(db::text(*r, "E25"), QStringLiteral("YEŞİL KUŞAK"));
        QCOMPARE(db::text(*r, "User"), QStringLiteral("FEDERASYON, 21.12.2026"));
        QCOMPARE(db::date(*r, "M1"), QStringLiteral("21.12.2026"));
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
        const QVariantMap before = packageRow(mdb, pkgKey, {"Terfi", "E75", "E25", "Vergi_Numarasi", "User", "M1"});
        const qint64 persons = o.persons();
        const qint64 belts = o.office->count(QStringLiteral("select count(*) from F_KUSAK"));
        o.pf.prompts().answer(true);
        o.run(mdb);

        QVERIFY(o.pf.prompts().texts().contains(QStringLiteral("Sporcunun Cinsiyetinin Girmeniz Gerekmektedir ...!")));
        QCOMPARE(o.candidateLines(), QStringList{line});
        QCOMPARE(o.candidateColours(), QList<reports::StatusColour>{reports::StatusColour::Red});
        QCOMPARE(o.persons(), persons);
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from F_KUSAK")), belts);
        if (update)
            QCOMPARE(
                o.office->scalar(QStringLiteral("select E25 from C_MUSTERI where Musteri_Key = ?"), {key}).toString(),
                QStringLiteral("SARI KUŞAK"));
        QCOMPARE(packageRow(o.resultCopy(), pkgKey, {"Terfi", "E75", "E25", "Vergi_Numarasi", "User", "M1"}), before);
        QVERIFY(!QFile::exists(o.photoOf(key)));
    }

    // Under "028" an inactive person or one with a penalty is updated only
    // after a question.
    void updateQuestionsUnder028_data()
    {
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<bool>("penalty");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("line");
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
        const qint64 key = o.addRegistryPerson(
            {{"Adi", "EMRE"}, {"Soyadi", "ÇELİK"}, {"E25", "SARI"}, {"Tip", inactive ? QVariant() : QVariant(1)}});
        if (penalty)
            o.office->exec(QStringLiteral("insert into F_DER (Der_Key, Musteri_Key, Turnuva_Key) values (900, ?, 1)"),
                           {key});
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("SARI"),
                                QStringLiteral("TURUNCU"));
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.pf.prompts().answer(answer);
        o.run(mdb);
        QCOMPARE(o.pf.prompts().shown().at(1).text, question);
        QCOMPARE(o.candidateLines(), QStringList{line});
        QCOMPARE(o.office->scalar(QStringLiteral("select E25 from C_MUSTERI where Musteri_Key = ?"), {key}).toString(),
                 answer ? QStringLiteral("TURUNCU") : QStringLiteral("SARI"));
    }
};

ZEP_TEST_BOTH(Merge)
#include "tst_merge.moc"

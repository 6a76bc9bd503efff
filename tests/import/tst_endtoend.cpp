/*
 * Drives one exam package from club to office and checks each place the import leaves a trace:
 * status lines, registry rows, photos, result copy and package folder. All candidates must be in
 * the package before the archive is written, and the prompt's answer must be queued before the
 * import runs. The archive's hash and the person count are taken in between, as the baseline for
 * the later comparisons.
 */
#include "officefixture.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QTest>

using namespace zep;
using namespace zep::test;

// A club's exam travels as its archive F<key>.zip to the office, which
// imports it: the registry holds the promoted persons with their new belts,
// registry numbers and photos, and the status list lies in the package folder.
class EndToEnd : public QObject {
    Q_OBJECT
private slots:
    void archiveToRegistry_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("belts");  // white old, white new, other old, other new
        QTest::newRow("049") << "049" << QStringList{"BEYAZ KUŞAK", "SARI KUŞAK", "SARI KUŞAK", "YEŞİL KUŞAK"};
        QTest::newRow("028 with its list document") << "028" << QStringList{"BEYAZ", "SARI", "SARI", "TURUNCU"};
    }

    void archiveToRegistry()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, belts);
        Office o(code);
        // The candidate EMRE below carries this name and number, so the import must update this
        // row instead of adding one. ZEYNEP comes without a number and is expected to get the one
        // after it, 0005001.
        const qint64 known = o.addRegistryPerson(
            {{"Adi", "EMRE"}, {"Soyadi", "ÇELİK"}, {"Vergi_Numarasi", "0005000"}, {"E25", belts.at(2)}});

        // The club's side.
        const qint64 white = o.package->addCandidate(QStringLiteral("ZEYNEP"), QStringLiteral("ARSLAN"), belts.at(0),
                                                     belts.at(1), {{"E15", "BAYAN"}});
        const qint64 promoted = o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), belts.at(2),
                                                        belts.at(3), {{"Vergi_Numarasi", "0005000"}});
        // With both belts empty this candidate must be refused, with one status line for each
        // missing belt.
        const qint64 faulty =
            o.package->addCandidate(QStringLiteral("BURAK"), QStringLiteral("YILDIZ"), QString(), QString());
        o.package->addMember(QStringLiteral("KEMAL"), QStringLiteral("ER"));
        const QString zip = o.package->writeArchive(o.pf.drive(u'A'));
        QVERIFY(!zip.isEmpty());
        if (code == QLatin1String("028"))
            QVERIFY(zipEntries(zip).contains(QStringLiteral("Liste.rtf")));
        const QByteArray zipHash = fileHash(zip);
        const qint64 persons = o.persons();

        // The office's side.
        o.pf.prompts().answer(true);
        o.run(zip);

        const QString staging = o.importRun->stagingFolder();
        QVERIFY(!staging.isEmpty());
        QCOMPARE(QFileInfo(staging).absolutePath(), QFileInfo(zip).absolutePath());
        QCOMPARE(o.importRun->packageFile(), QFileInfo(zip).absoluteFilePath());
        QCOMPARE(fileHash(zip), zipHash);

        // Three candidates give four lines, as BURAK has two faults. They come in name order, not
        // in the order of adding, which began with ZEYNEP.
        QCOMPARE(o.candidateLines(),
                 (QStringList{QStringLiteral("BURAK YILDIZ --> Eski Kuşağı Belirtilmemiş."),
                              QStringLiteral("BURAK YILDIZ --> Yeni Kuşağı Belirtilmemiş."),
                              QStringLiteral("EMRE ÇELİK (0005000) --> Güncellendi."),
                              QStringLiteral("ZEYNEP ARSLAN (0005001) --> Yeni Kayıt Olarak Girildi.")}));
        // Only ZEYNEP adds a row: EMRE is updated, BURAK refused, and KEMAL is a member but no
        // candidate.
        QCOMPARE(o.persons(), persons + 1);

        const auto made = o.personNamed(QStringLiteral("ZEYNEP ARSLAN"));
        QVERIFY(made);
        QCOMPARE(db::text(*made, "E25"), belts.at(1));
        QCOMPARE(db::text(*made, "E75"), belts.at(0));
        QCOMPARE(db::text(*made, "Vergi_Numarasi"), QStringLiteral("0005001"));
        QCOMPARE(db::text(*made, "E15"), QStringLiteral("BAYAN"));
        QCOMPARE(db::date(*made, "M7"), QStringLiteral("15.12.2026"));
        // The office files the photo under its own Musteri_Key, while the package's picture goes
        // by the club's key, so each side is looked up with its own.
        QCOMPARE(fileHash(o.photoOf(db::integer(*made, "Musteri_Key"))),
                 QCryptographicHash::hash(ExamPackage::photoBytes(white), QCryptographicHash::Sha256));
        const auto updated = o.office->first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {known});
        QCOMPARE(db::text(*updated, "E25"), belts.at(3));
        QCOMPARE(db::text(*updated, "Vergi_Numarasi"), QStringLiteral("0005000"));
        QVERIFY(!o.personNamed(QStringLiteral("BURAK YILDIZ")));
        QVERIFY(!o.personNamed(QStringLiteral("KEMAL ER")));

        // The package folder holds the result copy and the status list.
        const QString result = QDir(staging).filePath(QStringLiteral("fed.mdb"));
        // E75 differs between the two databases: for "049" the registry keeps the old BEYAZ KUŞAK
        // there, the result copy holds the new SARI KUŞAK.
        QCOMPARE(packageRow(result, white, {"Terfi", "Vergi_Numarasi", "E75"}),
                 (QVariantMap{{"Terfi", 2}, {"Vergi_Numarasi", "0005001"}, {"E75", belts.at(1)}}));
        QCOMPARE(packageRow(result, promoted, {"Terfi", "Vergi_Numarasi"}),
                 (QVariantMap{{"Terfi", 2}, {"Vergi_Numarasi", "0005000"}}));
        // A refused candidate has Terfi 1, a promoted one 2.
        QCOMPARE(packageRow(result, faulty, {"Terfi"}).value("Terfi").toInt(), 1);
        // Nothing of the club's files is unpacked there: the photos were
        // read from the archive, its database from a private copy.
        QStringList left = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // This sort is case-sensitive, so "Rapor" comes before "fed.mdb" as the exact comparison
        // expects; entryList by default ignores case and would put them the other way round.
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("Rapor%1.rtf").arg(o.clubKey), QStringLiteral("fed.mdb")}));
    }
};

ZEP_TEST_BOTH(EndToEnd)
#include "tst_endtoend.moc"

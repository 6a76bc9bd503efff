/*
 * Runs the import whole against a fresh Office and compares what it leaves behind: the registry,
 * the result copy, the status list, the photos, the run log and the prompts. Most tests follow one
 * path: add candidates, put the package on drive A, queue the prompt's answer, call run, then read
 * the results. The answer has to be queued before the run that asks for it. Failures and stops are
 * thrown from the office's two hooks, beforeCommit inside a candidate's writing and onProgress
 * after it. The archive limits at the end are tested without an Office.
 */
#include "import/progress.h"
#include "officefixture.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;
using namespace zep::test;

namespace {

// A package of 20 candidates, every one of them written: half new white
// belts, half promoted persons the registry knows by their registry numbers,
// whose licence numbers the package leaves empty (a black note each).
QString twentyCandidates(Office& o)
{
    // Odd numbers give the ten new white belts, even ones the ten known persons. The zero fill to
    // two digits makes KİŞİ01 to KİŞİ20; for i = 2 the registry number is 0006002 and the licence
    // L602.
    for (int i = 1; i <= 20; ++i) {
        const QString first = QStringLiteral("ADAY");
        const QString last = QStringLiteral("KİŞİ%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 2) {
            o.package->addCandidate(first, last, QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"));
        } else {
            const QString number = QStringLiteral("00060%1").arg(i, 2, 10, QLatin1Char('0'));
            o.addRegistryPerson({{"Adi", first},
                                 {"Soyadi", last},
                                 {"Vergi_Numarasi", number},
                                 {"E25", "SARI KUŞAK"},
                                 {"E26", QStringLiteral("L60%1").arg(i)}});
            // The package carries the same registry number and starts from the belt the registry
            // holds in E25, but says nothing of E26. That gap is what adds a second line for each
            // of these ten candidates.
            o.package->addCandidate(first, last, QStringLiteral("SARI KUŞAK"), QStringLiteral("YEŞİL KUŞAK"),
                                    {{"Vergi_Numarasi", number}});
        }
    }
    // The package is written last, once every candidate is in it.
    return o.packageOnA();
}

// Thrown from a hook to break a run off. It is unrelated to db::DbError, which the import catches
// and turns into lines of the list, so it passes through run and reaches the test.
struct Stop {};

}  // namespace

// What a run of the import may do to the files around it: nothing through a
// link, nothing left half-done by a stop, nothing wrong in the registry.
class ImportSafety : public QObject {
    Q_OBJECT
private slots:
    // A link where the import writes would send the result copy or the
    // status list onto whatever it points at: the registry, a file outside.
    void linkInTheChosenFolder_data()
    {
        // Qt Test runs the slot without the suffix _data once for each row added here. QFETCH
        // finds a column by its name and type, so both must agree with what the test fetches.
        QTest::addColumn<QString>("name");  // %1: the office's club key
        QTest::addColumn<bool>("toRegistry");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("status list onto the registry") << QStringLiteral("Rapor%1.rtf") << true << false;
        QTest::newRow("result copy onto a file outside") << QStringLiteral("fed.mdb") << false << false;
        // With a dangling link the target does not exist, so a plain check for an existing file
        // would miss it, while opening the link for writing would create the target.
        QTest::newRow("dangling result copy") << QStringLiteral("fed.mdb") << false << true;
        // SQLite keeps the rollback journal beside the database under its name with -journal
        // added, so this name is written to although the import never chooses it itself.
        QTest::newRow("journal onto the registry") << QStringLiteral("fed.mdb-journal") << true << false;
    }

    void linkInTheChosenFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, toRegistry);
        QFETCH(bool, dangling);
        Office o;
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        const QString outside = o.pf.drive(u'D') + QStringLiteral("/outside.txt");
        // For the dangling row the outside file must not be made, or the link would point at
        // something. In the other rows it is read-only, so that a change of its permissions
        // through the link shows as well.
        if (!dangling) {
            QVERIFY(test::writeFile(outside, "kept"));
            QVERIFY(QFile::setPermissions(outside, QFileDevice::ReadOwner));
        }
        const QString target = toRegistry ? o.office->path() : outside;
        // Only the status list's name holds %1, and the other names pass through unchanged. With a
        // club key of 7 the link would be called Rapor7.rtf.
        name.replace(QStringLiteral("%1"), QString::number(o.clubKey));
        const QString link = o.pf.drive(u'A') + u'/' + name;
        QVERIFY(QFile::link(target, link));
        // The hashes are taken just before the run, after everything the test itself changes, so
        // any difference later comes from the import.
        const QByteArray registry = fileHash(o.office->path());
        const QByteArray outsideBefore = dangling ? QByteArray() : fileHash(outside);
        const qint64 persons = o.persons();
        // The yes stands ready so that a run that ends early can be put down to the link, not to a
        // declined payment.
        o.pf.prompts().answer(true);
        o.run(mdb);

        QCOMPARE(o.pf.prompts().lastText(),
                 QStringLiteral("Seçilen klasördeki %1 bir bağlantı (kısayol) olduğundan aktarma yapılamaz ...!\r"
                                "Lütfen bağlantıyı kaldırınız veya paketi başka bir klasöre alınız.")
                     .arg(name));
        QVERIFY(!o.loopStarted);
        QCOMPARE(fileHash(o.office->path()), registry);
        QCOMPARE(o.persons(), persons);
        // A dangling target proves itself by still not existing; the other rows compare the
        // content and then the permissions.
        if (dangling) {
            QVERIFY(!QFileInfo::exists(outside));
        } else {
            QCOMPARE(fileHash(outside), outsideBefore);
            // Masking with WriteOwner leaves nothing when the file is still read-only. Content
            // alone would not tell if the import had made the file writable through the link.
            QCOMPARE(QFileInfo(outside).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions{});
        }
        // The link itself has to survive too: removing or replacing it would also keep the target
        // whole, but the user is asked to do that.
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A photo that is a link would copy what it points at into the photo
    // folder under a person's name.
    void photoLinkIsNoPhoto()
    {
        Office o;
        // The returned key is part of the photo's name, R followed by the key. The final false has
        // to leave that name free, since QFile::link fails where a file already exists.
        const qint64 pkgKey =
            o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                    QStringLiteral("SARI KUŞAK"), {}, false);
        const QString mdb = o.packageOnA();
        const QString secret = o.pf.drive(u'D') + QStringLiteral("/secret.txt");
        QVERIFY(test::writeFile(secret, "gizli"));
        QVERIFY(QFile::link(secret, o.pf.drive(u'A') + QStringLiteral("/R%1.jpg").arg(pkgKey)));
        const qint64 persons = o.persons();
        o.pf.prompts().answer(true);
        o.run(mdb);
        // The link is reported just like a missing photo, and the candidate is not written at all:
        // this is the only line, and the number of persons stays the same.
        QCOMPARE(o.candidateLines(),
                 QStringList{QStringLiteral("EMRE ÇELİK --> Sporcuya Ait Fotoğraf Dosyası Bulunamadı.")});
        QCOMPARE(o.persons(), persons);
    }

    // A run stopped while it wrote the result copy leaves its journal; the
    // next run makes its result copy afresh and goes on.
    void staleJournalOfTheResultCopy_data()
    {
        QTest::addColumn<bool>("hot");
        QTest::newRow("journal of another copy") << true;
        QTest::newRow("empty journal") << false;
    }

    void staleJournalOfTheResultCopy()
    {
        QFETCH(bool, hot);
        Office o;
        const qint64 pkgKey = o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                                                      QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        // An old result copy has to lie beside the journal, as after a real stop. SQLite would
        // otherwise have no database to apply the journal to.
        QVERIFY(QFile::copy(mdb, o.resultCopy()));
        QByteArray journal;
        // The hot row writes 8 + 504 = 512 bytes, the other row a file of no bytes. The length 8
        // is given so that the array does not depend on finding a terminator.
        if (hot)
            journal = QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + QByteArray(504, '\x01');
        QVERIFY(test::writeFile(o.resultCopy() + QStringLiteral("-journal"), journal));
        o.pf.prompts().answer(true);
        o.run(mdb);

        // Unlike a link, leftovers of an earlier run must not stop this one.
        QVERIFY(o.loopStarted);
        QCOMPARE(o.candidateLines(),
                 QStringList{QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")});
        // Terfi is 2 in the result copy once a candidate is written and stays 1 when the candidate
        // fails. Reading 2 here shows the old journal was not played back over the new copy.
        QCOMPARE(packageRow(o.resultCopy(), pkgKey, {"Terfi"}).value("Terfi").toInt(), 2);
        QVERIFY(!QFileInfo::exists(o.resultCopy() + QStringLiteral("-journal")));
    }

    // Runs stopped again and again, each time ten candidates further on, end
    // exactly as one run that was never stopped: the registry, the result
    // copy and the photos hold the same, and the last run's list names every
    // candidate as the uninterrupted one does.
    void rerunsAfterStopsEndAsOneRun_data()
    {
        QTest::addColumn<bool>("insideACandidate");
        QTest::newRow("between two candidates") << false;
        QTest::newRow("inside a candidate's writing") << true;
    }

    void rerunsAfterStopsEndAsOneRun()
    {
        QFETCH(bool, insideACandidate);
        // The yardstick: the same twenty candidates in an Office of their own, imported in one go.
        // Both offices must be filled by the same function, or the dumps below could not be equal.
        Office whole;
        const QString wholeMdb = twentyCandidates(whole);
        whole.pf.prompts().answer(true);
        whole.run(wholeMdb);
        QVERIFY(whole.pf.prompts().allAnswersUsed());

        Office o;
        const QString mdb = twentyCandidates(o);
        int run = 0;
        // It is set back to 0 before every run, while run itself grows; the hooks below see both
        // by reference.
        int index = 0;  // the candidates of this run done so far
        // Called once a candidate is finished, also for those an earlier run had written. Run 1
        // therefore stops after candidate 10 and run 2 after candidate 20; run 3 would need a
        // thirtieth and goes through.
        o.onProgress = [&] {
            ++index;
            if (!insideACandidate && index == 10 * run)
                throw Stop{};
        };
        // Here the candidate is still being written and not yet counted, hence index + 1. In run 1
        // the hook throws with index 9, so candidate 10 is taken back and left for run 2, which in
        // turn stops inside candidate 20.
        o.beforeCommit = [&](qint64) {
            if (insideACandidate && index + 1 == 10 * run)
                throw Stop{};
        };
        int stops = 0;
        // Three runs are enough; the bound of six only keeps a run that stops every time from
        // looping without end.
        for (run = 1; run <= 6; ++run) {
            index = 0;
            // Each run asks again, so each needs its own answer. The check after the loop that all
            // answers were used shows that no run skipped the question.
            o.pf.prompts().answer(true);
            try {
                o.run(mdb);
                // Reached only when run returns without a Stop, so the office is left as the
                // finished run made it.
                break;
            } catch (const Stop&) {
                ++stops;
                // The stopped run left its list as far as it got.
                const QByteArray rtf = test::readAll(o.pf.drive(u'A') + QStringLiteral("/Rapor%1.rtf").arg(o.clubKey));
                // Both texts are plain ASCII on purpose, because RTF writes other letters as
                // escapes and a search for them in the raw bytes would fail.
                QVERIFY(rtf.contains("KARTAL SPOR K"));
                QVERIFY(rtf.contains("Girildi."));
            }
        }
        // Two stops and a finished third run. Fewer would mean the hooks did not fire where
        // planned, and the comparisons below would prove little.
        QCOMPARE(stops, 2);
        QVERIFY(o.pf.prompts().allAnswersUsed());
        // Twenty green lines, one for each candidate, and ten notes about the licence numbers the
        // package left empty for the known persons.
        QCOMPARE(whole.candidateLines().size(), 30);

        // The last run's list must also name the candidates written by the stopped runs, with the
        // same lines as if this run had written them.
        QCOMPARE(o.candidateLines(), whole.candidateLines());
        QCOMPARE(dump(o.office->path()), dump(whole.office->path()));
        QCOMPARE(dump(o.resultCopy()), dump(whole.resultCopy()));
        // Lists each photo found for the keys 1 to 200 as key and content hash, so that a photo
        // missing, left over or filed under another person's key makes the lists differ. Keys
        // above 200 are not looked at.
        auto photos = [](Office& x) {
            QStringList out;
            for (int k = 1; k <= 200; ++k)
                if (QFileInfo::exists(x.photoOf(k)))
                    out << QStringLiteral("%1:").arg(k) + QString::fromLatin1(fileHash(x.photoOf(k)).toHex());
            return out;
        };
        QCOMPARE(photos(o), photos(whole));
        // The log holds what one run would have left: a note of every
        // candidate with its lines, and the run's end.
        const QStringList log = dump(import::RunFiles::logFileFor(o.office->path()));
        QCOMPARE(log, dump(import::RunFiles::logFileFor(whole.office->path())));
        // Three runs touched the log, yet it holds one note for each of the twenty candidates and
        // a single end of run; a candidate noted twice would give 21.
        QCOMPARE(log.filter(QStringLiteral("C_AKTARILAN|")).size(), 20);
        QCOMPARE(log.filter(QStringLiteral("C_AKTARIM|")).size(), 1);
    }

    // A failure after the registry was written (the result copy refusing its
    // mark) takes the candidate back whole: registry, result copy and log
    // agree, the list says so in red, and the run goes on to the end.
    void failureAfterTheRegistryWasWritten()
    {
        Office o;
        const qint64 first = o.package->addCandidate(QStringLiteral("AHU"), QStringLiteral("YENİ"),
                                                     QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"));
        const qint64 second = o.package->addCandidate(QStringLiteral("BORA"), QStringLiteral("YENİ"),
                                                      QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"));
        const qint64 third = o.package->addCandidate(QStringLiteral("CEM"), QStringLiteral("YENİ"),
                                                     QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        const qint64 persons = o.persons();
        const qint64 belts = o.office->count(QStringLiteral("select count(*) from F_KUSAK"));
        // The hook gets the package's key of the candidate, by which the test picks the second
        // one. Its error arrives when the registry rows are written but not yet committed.
        o.beforeCommit = [&](qint64 key) {
            if (key == second)
                throw db::DbError(QStringLiteral("CHECK constraint failed: Terfi"));
        };
        o.pf.prompts().answer(true);
        o.run(mdb);

        // The failed candidate gets two lines, the general one and the error's own text, and no
        // number. The third candidate receives 0001002, the number the second would have had, so
        // the counter was taken back as well. The extra parentheses keep the macro from splitting
        // the list at its commas.
        QCOMPARE(o.candidateLines(),
                 (QStringList{QStringLiteral("AHU YENİ (0001001) --> Yeni Kayıt Olarak Girildi."),
                              QStringLiteral("BORA YENİ --> Kayıtta Problem Oluştu."),
                              QStringLiteral("BORA YENİ --> CHECK constraint failed: Terfi"),
                              QStringLiteral("CEM YENİ (0001002) --> Yeni Kayıt Olarak Girildi.")}));
        // Index 1 is the failed candidate's first line, after the one line of the first candidate.
        QCOMPARE(o.candidateColours().at(1), reports::StatusColour::Red);
        QCOMPARE(o.persons(), persons + 2);
        QVERIFY(!o.personNamed(QStringLiteral("BORA YENİ")));
        // Two belts for two persons: the failed candidate leaves no belt row without its owner.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from F_KUSAK")), belts + 2);
        QCOMPARE(packageRow(o.resultCopy(), first, {"Terfi"}).value("Terfi").toInt(), 2);
        // The result copy is back to the package's state for this candidate: not promoted, and
        // without the registry number the import had been about to hand out.
        QCOMPARE(packageRow(o.resultCopy(), second, {"Terfi", "Vergi_Numarasi"}),
                 (QVariantMap{{"Terfi", 1}, {"Vergi_Numarasi", QString()}}));
        QCOMPARE(packageRow(o.resultCopy(), third, {"Terfi"}).value("Terfi").toInt(), 2);
        QVERIFY(QFile::exists(o.pf.drive(u'A') + QStringLiteral("/Rapor%1.rtf").arg(o.clubKey)));
        // The closing message appears exactly once, so the failure neither cut the run short nor
        // ended it twice.
        QCOMPARE(o.pf.prompts().texts().count(
                     QStringLiteral("İşlem Tamamlandı. Hatalı Durumları Tespit Etmek için Lütfen Hatalı Listesini "
                                    "Alınız !")),
                 1);
    }

    // A candidate that failed (the registry locked at that moment) is put
    // right by running the package again: the new result copy shows every
    // candidate the first run promoted as well, and their lines.
    void rerunAfterAFailureKeepsEveryonePromoted()
    {
        Office o;
        QList<qint64> keys;
        for (const char* first : {"AHU", "BORA", "CEM"})
            keys << o.package->addCandidate(QLatin1String(first), QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                            QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        // Only the second candidate fails, so the rerun finds a finished one on either side of it.
        o.beforeCommit = [&](qint64 key) {
            if (key == keys[1])
                throw db::DbError(db::lockedText());
        };
        o.pf.prompts().answer(true);
        o.run(mdb);
        QCOMPARE(o.candidateLines().at(1), QStringLiteral("BORA YENİ --> Kayıtta Problem Oluştu."));

        // Before the loop, and after it.
        for (bool payment : {false, true}) {
            // The hook has to be emptied, or the second candidate would fail again in both reruns.
            o.beforeCommit = nullptr;
            // With false the run ends at the payment question, before the loop. The new result
            // copy must show the first and third candidates as promoted even then, so their marks
            // are carried over before the question is settled.
            o.pf.prompts().answer(payment);
            o.run(mdb);
            QCOMPARE(packageRow(o.resultCopy(), keys[0], {"Terfi"}).value("Terfi").toInt(), 2);
            QCOMPARE(packageRow(o.resultCopy(), keys[2], {"Terfi"}).value("Terfi").toInt(), 2);
            // Still 1 after the declined run, since nobody wrote this candidate yet; 2 once the
            // paid run has.
            QCOMPARE(packageRow(o.resultCopy(), keys[1], {"Terfi"}).value("Terfi").toInt(), payment ? 2 : 1);
        }
        const QString earlier = QStringLiteral(
            " --> Bu Paketin 21.12.2026 Tarihli Aktarımında Yazılmıştı; Yeniden "
            "Yazılmadı.");
        // The first run had finished, so its candidates get a second line saying they were not
        // written again; after a stopped run that line does not appear. The second candidate now
        // gets 0001003, because 0001001 and 0001002 went to the other two in the first run.
        QCOMPARE(o.candidateLines(), (QStringList{QStringLiteral("AHU YENİ (0001001) --> Yeni Kayıt Olarak Girildi."),
                                                  QStringLiteral("AHU YENİ") + earlier,
                                                  QStringLiteral("BORA YENİ (0001003) --> Yeni Kayıt Olarak Girildi."),
                                                  QStringLiteral("CEM YENİ (0001002) --> Yeni Kayıt Olarak Girildi."),
                                                  QStringLiteral("CEM YENİ") + earlier}));
        // Three and not five: neither of the two already written was entered a second time.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from C_MUSTERI where Ad_Soyad like '% YENİ'")), 3);
    }

    // A registry number that turns up on a second person while the
    // candidate is written: the candidate goes back whole, the list says
    // why, and the run goes on.
    void registryNumberTakenDuringTheCandidate()
    {
        Office o;
        const qint64 first = o.package->addCandidate(QStringLiteral("AHU"), QStringLiteral("YENİ"),
                                                     QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"));
        o.package->addCandidate(QStringLiteral("BORA"), QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        const qint64 persons = o.persons();
        // The hook gives another person the very number the first candidate has just received. The
        // import has to look for a second holder after this point, just before the commit, to
        // notice it.
        o.beforeCommit = [&](qint64 key) {
            if (key == first)
                o.addRegistryPerson({{"Adi", "ZEKİ"}, {"Soyadi", "ESKİ"}, {"Vergi_Numarasi", "0001001"}});
        };
        o.pf.prompts().answer(true);
        o.run(mdb);

        QCOMPARE(
            o.candidateLines(),
            (QStringList{QStringLiteral("AHU YENİ --> Kayıtta Problem Oluştu."),
                         QStringLiteral("AHU YENİ --> Sicil numarası 0001001 sistemde başka bir kişide de kayıtlı."),
                         QStringLiteral("BORA YENİ (0001001) --> Yeni Kayıt Olarak Girildi.")}));
        // Only the second candidate is added. The person put in by the hook went in on the same
        // open transaction and disappears with the rollback, which is also why 0001001 is free
        // again for the second candidate.
        QCOMPARE(o.persons(), persons + 1);
        QVERIFY(!o.personNamed(QStringLiteral("AHU YENİ")));
        QVERIFY(!o.personNamed(QStringLiteral("ZEKİ ESKİ")));
        QCOMPARE(packageRow(o.resultCopy(), first, {"Terfi"}).value("Terfi").toInt(), 1);
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = '0001001'")), 1);
    }

    // The file system's reasons are said in Turkish.
    void resultCopyThatIsAFolder()
    {
        Office o;
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        // A folder under the result copy's name cannot be replaced by a file. The run must say so
        // and end before any candidate is written.
        QVERIFY(QDir(o.pf.drive(u'A')).mkdir(QStringLiteral("fed.mdb")));
        o.pf.prompts().answer(true);
        o.run(mdb);
        QCOMPARE(o.pf.prompts().lastText(), QStringLiteral("Sonuç dosyası (fed.mdb) hazırlanamadı ...!\rbu ad bir "
                                                           "klasöre ait, dosya değil"));
        QVERIFY(!o.loopStarted);
    }

    // A value longer than the form's field takes is cut to it, and the list
    // says which.
    void longValuesCutToTheFormsLengths()
    {
        Office o;
        // Eleven characters times 455 make the 5005 named in the list. The cut at 100 falls after
        // nine whole repeats and one letter, so it does not end in a space that trimming could
        // take away.
        const QString address = QStringLiteral("UZUN CADDE ").repeated(455);
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"),
                                {{"Adres", address},
                                 {"E62", QStringLiteral("0532 123 45 67")},
                                 {"E17", QStringLiteral("İSTANBUL-KADIKÖY-MODA-ÇAMLICA")}});
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);
        // Cutting does not stop the candidate: the green line comes first, then one line naming
        // every shortened field with its old and new length. The phone number fits and is not
        // named.
        QCOMPARE(o.candidateLines(),
                 (QStringList{QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi."),
                              QStringLiteral("EMRE ÇELİK --> Form Alanına Sığmayan Bilgiler Kısaltıldı: Posta Adresi "
                                             "(5005 karakterden 100), Doğum Yeri (29 karakterden 20).")}));
        const auto p = o.personNamed(QStringLiteral("EMRE ÇELİK"));
        QVERIFY(p);
        QCOMPARE(db::text(*p, "Adres"), address.left(100));
        // Twenty characters of 29: İSTANBUL-KADIKÖY- takes 17 and three letters of the next word
        // follow. The letters outside ASCII count as one each, so the limit is in characters, not
        // bytes.
        QCOMPARE(db::text(*p, "E17"), QStringLiteral("İSTANBUL-KADIKÖY-MOD"));
        QCOMPARE(db::text(*p, "E62"), QStringLiteral("0532 123 45 67"));
    }

    // A run log that cannot be used stops the run before the loop and leaves
    // nothing attached to the registry's connection: the next run, with the
    // log put right, goes through.
    void unusableRunLog()
    {
        Office o;
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        const QString log = import::RunFiles::logFileFor(o.office->path());
        // 4096 times the letter x is no database, so the log exists but cannot be used as one.
        QVERIFY(test::writeFile(log, QByteArray(4096, 'x')));
        const qint64 persons = o.persons();
        o.pf.prompts().answer(true);
        o.run(mdb);
        QVERIFY(o.pf.prompts().lastText().startsWith(QStringLiteral("Aktarma sırasında veritabanı hatası oluştu")));
        QCOMPARE(o.persons(), persons);
        // SQLite lists one row for each database on the connection. A log still attached after the
        // error would make it 2 and get in the way of the next run.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from pragma_database_list")), 1);

        QVERIFY(QFile::remove(log));
        // The same Office runs again on purpose: a fresh one would have a new connection and hide
        // anything left attached.
        o.pf.prompts().answer(true);
        o.run(mdb);
        QCOMPARE(o.candidateLines(),
                 QStringList{QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")});
        // A finished run must detach the log as well, not only one that failed.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from pragma_database_list")), 1);
    }

    // The notes of a stopped run name persons of the registry; one the
    // registry no longer holds (a copy put back since) is imported afresh.
    void noteOfAPersonTheRegistryLost()
    {
        Office o;
        o.package->addCandidate(QStringLiteral("AHU"), QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        o.package->addCandidate(QStringLiteral("BORA"), QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        // Throws at the very first progress call, when the first candidate is committed and noted
        // in the log and the second has not been begun.
        o.onProgress = [] { throw Stop{}; };
        o.pf.prompts().answer(true);
        QVERIFY_THROWS_EXCEPTION(Stop, o.run(mdb));
        const auto written = o.personNamed(QStringLiteral("AHU YENİ"));
        QVERIFY(written);
        // Takes away the person while the log's note of that person stays, as when an older
        // registry is put back under a newer log.
        o.office->exec(QStringLiteral("delete from C_MUSTERI where Musteri_Key = ?"),
                       {db::integer(*written, "Musteri_Key")});

        o.onProgress = nullptr;
        o.pf.prompts().answer(true);
        o.run(mdb);
        // The first candidate is entered again under 0001002, not 0001001: deleting the person did
        // not turn the counter back. Had the note been believed, the list would name a person who
        // is not there.
        QCOMPARE(o.candidateLines(),
                 (QStringList{QStringLiteral("AHU YENİ (0001002) --> Yeni Kayıt Olarak Girildi."),
                              QStringLiteral("BORA YENİ (0001003) --> Yeni Kayıt Olarak Girildi.")}));
        QVERIFY(o.personNamed(QStringLiteral("AHU YENİ")));
    }

    // A new person's registry number lies above every number the registry
    // holds, whatever the counter says, and the counter follows it.
    void registryNumbersAboveEveryHeldOne_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("given");
        // The start is the higher of the counter and the highest number held, plus one: here 9000
        // beats 4099 and gives 0009001. The gaps between the held numbers are not filled.
        QTest::newRow("counter below held numbers")
            << QStringLiteral("0004099") << QStringList{"0004100", "0004102", "0009000"}
            << QStringList{"0009001", "0009002", "0009003"};
        QTest::newRow("counter just below")
            << QStringLiteral("0008999") << QStringList{"0009000"} << QStringList{"0009001", "0009002", "0009003"};
        QTest::newRow("counter on the highest")
            << QStringLiteral("0009000") << QStringList{"0009000"} << QStringList{"0009001", "0009002", "0009003"};
        // Here the counter is the higher one, 9500 against 9000, so the first number given is
        // 0009501.
        QTest::newRow("counter above") << QStringLiteral("0009500") << QStringList{"0009000"}
                                       << QStringList{"0009501", "0009502", "0009503"};
        // A999999 is not a number and takes no part in the comparison, so 4200 is the highest.
        // Compared as text it would have come out on top.
        QTest::newRow("letters among the numbers") << QStringLiteral("0004099") << QStringList{"0004200", "A999999"}
                                                   << QStringList{"0004201", "0004202", "0004203"};
        // A counter that cannot be read as a number counts for nothing, and the held numbers alone
        // decide: 4200 gives 0004201.
        QTest::newRow("counter not a number")
            << QStringLiteral("YOK") << QStringList{"0004200"} << QStringList{"0004201", "0004202", "0004203"};
    }

    void registryNumbersAboveEveryHeldOne()
    {
        QFETCH(QString, counter);
        QFETCH(QStringList, held);
        QFETCH(QStringList, given);
        Office o;
        // The counter and the held numbers must both stand before the run, which works out the
        // next number from the two.
        o.office->exec(QStringLiteral("update C_SAYI set SonSicil = ?"), {counter});
        for (int i = 0; i < held.size(); ++i)
            o.addRegistryPerson(
                {{"Adi", "ESKİ"}, {"Soyadi", QStringLiteral("ÜYE%1").arg(i)}, {"Vergi_Numarasi", held[i]}});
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
        // The counter ends on the last number handed out, even where it started below the held
        // numbers or was no number.
        QCOMPARE(o.office->scalar(QStringLiteral("select SonSicil from C_SAYI")).toString(), given.last());
        // Counts the numbers held by more than one person. Empty ones are left out, since several
        // persons may have none.
        QCOMPARE(o.office->count(QStringLiteral("select count(*) from (select Vergi_Numarasi from C_MUSTERI where "
                                                "Vergi_Numarasi <> '' group by Vergi_Numarasi having count(*) > 1)")),
                 0);
    }

    // What the package leaves empty, and an identity number that fails its
    // checksum, never replace what the registry holds; the list says what
    // was kept.
    void keptValues_data()
    {
        QTest::addColumn<QVariantMap>("registry");  // empty: a new person
        QTest::addColumn<QVariantMap>("package");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("after");  // the lines after the green one
        // The last digit of an identity number is the sum of the first ten, modulo 10: for
        // 1234567895 the sum is 50, so it must be 0. The failing number further down differs only
        // in ending in 1.
        const QString valid = QStringLiteral("12345678950");
        const QString valid2 = QStringLiteral("10000000146");
        // The identity number is the same on both sides, so the licence number is the only value
        // kept and the only one named.
        QTest::newRow("empty licence number")
            << QVariantMap{{"E26", "L1234"}, {"E42", valid}} << QVariantMap{{"E26", ""}, {"E42", valid}}
            << QVariantMap{{"E26", "L1234"}, {"E42", valid}}
            << QStringList{" --> Pakette Boş Gelen Bilgilerin Sistemdeki Değerleri Korundu: Lisans No."};
        QTest::newRow("empty licence, phone and identity")
            << QVariantMap{{"E26", "L1234"}, {"E62", "0212 000 00 00"}, {"E42", valid}}
            << QVariantMap{{"E26", ""}, {"E62", ""}, {"E42", ""}}
            << QVariantMap{{"E26", "L1234"}, {"E62", "0212 000 00 00"}, {"E42", valid}}
            << QStringList{
                   " --> Pakette Boş Gelen Bilgilerin Sistemdeki Değerleri Korundu: Lisans No, TC Kimlik No, "
                   "Cep Tel."};
        // The opposite case: filled values win over the registry's, also where the registry had
        // none, and no extra line is written.
        QTest::newRow("filled values replace")
            << QVariantMap{{"E26", "L1234"}, {"E42", ""}} << QVariantMap{{"E26", "L9999"}, {"E42", valid2}}
            << QVariantMap{{"E26", "L9999"}, {"E42", valid2}} << QStringList{};
        // A wrong number is treated differently from an empty one: the old value stays, but the
        // line quotes the rejected number instead of listing a kept field.
        QTest::newRow("identity number failing its checksum")
            << QVariantMap{{"E42", valid}} << QVariantMap{{"E42", "12345678951"}} << QVariantMap{{"E42", valid}}
            << QStringList{" --> T.C. Kimlik Numarası (12345678951) Hatalı Olduğundan Aktarılmadı."};
        // With no older value to fall back on, the field stays empty; the bad number is not
        // stored, and the person is entered all the same.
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
        // An empty registry column means the person is new, which decides the belts, the expected
        // first line and the number below.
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
        // Without the number in the package the candidate would not be tied to the person already
        // held. It must equal the one inserted above.
        if (update)
            p.insert("Vergi_Numarasi", "0003000");
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                                update ? QStringLiteral("SARI KUŞAK") : QStringLiteral("BEYAZ KUŞAK"),
                                update ? QStringLiteral("YEŞİL KUŞAK") : QStringLiteral("SARI KUŞAK"), p);
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);

        // The first line shows which way the import took: an update keeps 0003000, a new person
        // gets the first free number.
        QStringList lines{update ? QStringLiteral("EMRE ÇELİK (0003000) --> Güncellendi.")
                                 : QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")};
        for (const QString& l : after)
            lines << QStringLiteral("EMRE ÇELİK") + l;
        QCOMPARE(o.candidateLines(), lines);
        const auto person = o.personNamed(QStringLiteral("EMRE ÇELİK"));
        QVERIFY(person);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            QCOMPARE(db::text(*person, it.key()), it.value().toString());
        // Whatever was kept or rejected, the belt must move on to the one the package promotes to.
        QCOMPARE(db::text(*person, "E25"), update ? QStringLiteral("YEŞİL KUŞAK") : QStringLiteral("SARI KUŞAK"));
    }

    // An archive's staging folder: gone after a run that ended before the
    // loop, and after a finished run holding only what the office needs.
    void stagingFolders()
    {
        Office o;
        const qint64 pkgKey = o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                                                      QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"));
        const QString zip = o.package->writeArchive(o.pf.drive(u'A'));
        QVERIFY(!zip.isEmpty());
        const QDir a(o.pf.drive(u'A'));
        // Reads the drive afresh at each call. Only folders count, so the archives lying beside
        // them do not disturb the result.
        auto folders = [&] { return a.entryList(QDir::Dirs | QDir::NoDotAndDotDot); };

        o.pf.prompts().answer(false);  // the payment
        o.run(zip);
        QVERIFY(!o.loopStarted);
        QCOMPARE(folders(), QStringList{});

        // A commission the import refuses ends the run although the payment is answered with yes,
        // which gives a second way of stopping before the loop.
        o.package->setCommission(QStringLiteral("0009999"), QString());
        const QString refused = o.package->writeArchive(o.pf.drive(u'A'));
        o.pf.prompts().answer(true);
        o.run(refused);
        QVERIFY(!o.loopStarted);
        QCOMPARE(folders(), QStringList{});

        o.package->setCommission(QStringLiteral("0000101"), QStringLiteral("0000102"), QStringLiteral("0000103"));
        const QString good = o.package->writeArchive(o.pf.drive(u'A'));
        o.pf.prompts().answer(true);
        // The accepted archive has to come last: its folder stays on the drive, and the two checks
        // above expect none.
        o.run(good);
        QVERIFY(o.loopStarted);
        QCOMPARE(folders().size(), 1);
        QStringList left = QDir(a.filePath(folders().first())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Sorting by character code puts the capital R before the small f, whatever order the
        // folder gives. The package and the photo must be gone by now; only the list and the
        // result copy remain.
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("Rapor%1.rtf").arg(o.clubKey), QStringLiteral("fed.mdb")}));
        // The result copy of an archive lies in the staging folder, so its path is built from
        // there.
        QCOMPARE(packageRow(a.filePath(folders().first() + QStringLiteral("/fed.mdb")), pkgKey, {"Terfi"})
                     .value("Terfi")
                     .toInt(),
                 2);
    }

    // A large club's exam fits in one archive; the bound lies past it.
    void archiveOfALargeExam_data()
    {
        QTest::addColumn<int>("candidates");
        QTest::addColumn<bool>("taken");
        // Two entries come on top of the photos, so 999 candidates make 1001 entries.
        QTest::newRow("one more than a thousand entries") << 999 << true;
        QTest::newRow("the most candidates") << import::kMaxPackageCandidates << true;
        // Together with the row above it this pins the bound from both sides, and both rows move
        // along when the constant is changed.
        QTest::newRow("one past") << import::kMaxPackageCandidates + 1 << false;
    }

    void archiveOfALargeExam()
    {
        QFETCH(int, candidates);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        QList<archive::Entry> entries;
        const QString photo = dir.filePath(QStringLiteral("R.jpg"));
        QVERIFY(test::writeFile(photo, QByteArray(2000, 'x')));
        // Every entry is packed from the same small file, the database and the list included. The
        // outcome therefore rests on names, number and sizes, not on what the entries hold.
        entries.append({QStringLiteral("BG2.mdb"), photo});
        entries.append({QStringLiteral("Liste.rtf"), photo});
        for (int i = 1; i <= candidates; ++i)
            entries.append({QStringLiteral("R%1.jpg").arg(i), photo});
        const QString zip = dir.filePath(QStringLiteral("F2.zip"));
        QVERIFY(archive::pack(zip, entries).ok);
        // The result is turned into a plain bool because QCOMPARE wants the same type on both
        // sides.
        QCOMPARE(bool(archive::inspect(zip, import::packageLimits())), taken);
    }
};

ZEP_TEST(ImportSafety)
#include "tst_safety.moc"

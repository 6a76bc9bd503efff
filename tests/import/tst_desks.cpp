#include "import/progress.h"
#include "officefixture.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

using namespace zep;
using namespace zep::test;

namespace {

// The office's second desk: the same registry, imported into by a process of
// its own (tests/import/desk), which stops where it is told until it is let
// go on, or is killed there.
class Desk {
public:
    Desk(Office& o, const QString& package, const QStringList& extra = {}, const QString& tempFolder = {})
    {
        process.setProgram(QStringLiteral(ZEP_DESK_BINARY));
        if (!tempFolder.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TMPDIR"), tempFolder);
            process.setProcessEnvironment(env);
        }
        process.setArguments(QStringList{QStringLiteral("--root"), o.pf.drive(u'C').section(u'/', 0, -2),
                                         QStringLiteral("--package"), package} +
                             extra);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
        process.waitForStarted(30000);
    }
    ~Desk()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

    // Reads its output until a line begins with the text (true), or it ends.
    bool waitFor(const QString& prefix)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                lines.append(line);
                if (line.startsWith(prefix))
                    return true;
            }
            if (process.state() == QProcess::NotRunning || clock.elapsed() > 120000)
                return false;
            process.waitForReadyRead(1000);
        }
    }
    void goOn()
    {
        process.write("\n");
        process.waitForBytesWritten(30000);
    }
    // Lets it run to its end; true when it ended well.
    bool finish()
    {
        process.closeWriteChannel();
        const bool done = waitFor(QStringLiteral("done"));
        process.waitForFinished(120000);
        return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    void kill()
    {
        process.kill();
        process.waitForFinished(30000);
    }
    qint64 pid() const { return process.processId(); }

    QStringList statusLines() const
    {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(QStringLiteral("line: ")) && !l.contains(QStringLiteral(" : ")))
                out.append(l.mid(6));
        return out;
    }

    QProcess process;
    QStringList lines;
};

qint64 duplicateRegistryNumbers(Office& o)
{
    return o.office->count(
        QStringLiteral("select count(*) from (select Vergi_Numarasi from C_MUSTERI where "
                       "Vergi_Numarasi <> '' group by Vergi_Numarasi having count(*) > 1)"));
}

QStringList photos(Office& o)
{
    QStringList out;
    for (int k = 1; k <= 200; ++k)
        if (QFileInfo::exists(o.photoOf(k)))
            out << QStringLiteral("%1:").arg(k) + QString::fromLatin1(fileHash(o.photoOf(k)).toHex());
    return out;
}

const QStringList kNames = {QStringLiteral("AHU"), QStringLiteral("BORA"), QStringLiteral("CEM"),
                            QStringLiteral("DERYA"), QStringLiteral("EFE")};

}  // namespace

// Two desks of the office on one registry, the second a process of its own:
// a package is imported by one of them at a time, and what one desk writes
// between another's lookups and its write is seen by the other.
class TwoDesks : public QObject {
    Q_OBJECT
private slots:
    // The other desk waits for a write lock far longer than the test needs.
    void init() { db::setBusyTimeout(60000); }
    void cleanup() { db::setBusyTimeout(5000); }

    // The same package chosen at a second desk while the first imports it:
    // refused with the first desk's name, nothing read or written; once the
    // first is through, the second sees what it wrote.
    void samePackageIsImportedOnce()
    {
        Office o;
        QList<qint64> keys;
        for (int i = 0; i < 3; ++i)
            keys << o.package->addCandidate(kNames[i], QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                            QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        Desk desk(o, mdb, {QStringLiteral("--pause-before-commit"), QString::number(keys[1])});
        QVERIFY(desk.waitFor(QStringLiteral("paused")));

        o.run(mdb);
        QVERIFY(!o.loopStarted);
        const QString refusal = o.pf.prompts().lastText();
        QVERIFY2(refusal.startsWith(QStringLiteral("Bu paket şu anda başka bir masada aktarılıyor ...!\rAktaran: "
                                                   "İKİNCİ MASA (bilgisayar ")),
                 qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("süreç %1,").arg(desk.pid())), qPrintable(refusal));
        QCOMPARE(o.pf.prompts().shown().size(), 1);

        desk.goOn();
        QVERIFY(desk.finish());
        const QStringList written = {QStringLiteral("AHU YENİ (0001001) --> Yeni Kayıt Olarak Girildi."),
                                     QStringLiteral("BORA YENİ (0001002) --> Yeni Kayıt Olarak Girildi."),
                                     QStringLiteral("CEM YENİ (0001003) --> Yeni Kayıt Olarak Girildi.")};
        QCOMPARE(desk.statusLines(), written);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(o.office->count(QStringLiteral("select count(*) from C_MUSTERI where Ad_Soyad = ?"),
                                     {kNames[i] + QStringLiteral(" YENİ")}),
                     1);
        QCOMPARE(duplicateRegistryNumbers(o), 0);

        // Now this desk takes the package: what the other wrote stands.
        const qint64 persons = o.persons();
        o.pf.prompts().answer(true);
        o.run(mdb);
        QVERIFY(o.loopStarted);
        QCOMPARE(o.candidateLines(), writtenBefore(written));
        QCOMPARE(o.persons(), persons);
    }

    // Two packages bringing the same new athlete, imported at two desks at
    // once: the second desk's lookup happens in the transaction that would
    // write him, so it waits for the first desk's write and finds him.
    void lookupsWaitForTheOtherDesksWrite()
    {
        Office o;
        const qint64 ahu = o.package->addCandidate(kNames[0], QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                                   QStringLiteral("SARI KUŞAK"));
        const qint64 bora = o.package->addCandidate(kNames[1], QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                                    QStringLiteral("SARI KUŞAK"));
        const QString first = o.packageOnA();
        // The club's next package: without AHU, with CEM.
        o.package->club().exec(QStringLiteral("update C_MUSTERI set Terfi = null where Musteri_Key = ?"), {ahu});
        o.package->addCandidate(kNames[2], QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString second = o.package->writeDatabase(o.pf.drive(u'D') + QStringLiteral("/ikinci"));

        Desk desk(o, first, {QStringLiteral("--pause-before-commit"), QString::number(bora)});
        QVERIFY(desk.waitFor(QStringLiteral("paused")));
        // The other desk holds BORA's write while this desk gets to BORA.
        bool released = false;
        o.beforeTransaction = [&](qint64 key) {
            if (key == bora && !released) {
                released = true;
                desk.goOn();
            }
        };
        o.pf.prompts().answer(true);
        o.run(second);
        QVERIFY(released);
        QVERIFY(desk.finish());

        QCOMPARE(o.candidateLines(),
                 (QStringList{QStringLiteral("BORA YENİ --> Aynı Ad Soyad, Bölge ve Kuşaklı (SARI KUŞAK,15.12.2026,"
                                             "KARTAL SPOR KULÜBÜ) Kayıt Sistemde Bulunmaktadır."),
                              QStringLiteral("CEM YENİ (0001003) --> Yeni Kayıt Olarak Girildi.")}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(o.office->count(QStringLiteral("select count(*) from C_MUSTERI where Ad_Soyad = ?"),
                                     {kNames[i] + QStringLiteral(" YENİ")}),
                     1);
        QCOMPARE(duplicateRegistryNumbers(o), 0);
    }

    // A desk killed inside a candidate's transaction, or between its commit
    // and its photo: the next run (another process) is not refused, and it
    // ends exactly as one run that was never killed. The killed run left its
    // status list as far as it got.
    void killedDeskThenRerun_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("inside a candidate's transaction") << "--pause-before-commit";
        QTest::newRow("after the commit, before the photo") << "--pause-after-commit";
    }

    void killedDeskThenRerun()
    {
        QFETCH(QString, where);
        auto fill = [](Office& x) {
            QList<qint64> keys;
            for (int i = 0; i < kNames.size(); ++i)
                keys << x.package->addCandidate(kNames[i], QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                                QStringLiteral("SARI KUŞAK"));
            return keys;
        };
        Office whole;
        fill(whole);
        Desk once(whole, whole.packageOnA());
        QVERIFY(once.finish());

        Office o;
        const QList<qint64> keys = fill(o);
        const QString mdb = o.packageOnA();
        {
            Desk killed(o, mdb, {where, QString::number(keys[2])});
            QVERIFY(killed.waitFor(QStringLiteral("paused")));
            killed.kill();
        }
        const QString rtf = o.pf.drive(u'A') + QStringLiteral("/Rapor%1.rtf").arg(o.clubKey);
        QVERIFY(QFile::exists(rtf));
        QVERIFY(test::readAll(rtf).contains("KARTAL SPOR K"));

        Desk rerun(o, mdb);
        QVERIFY(rerun.finish());
        QCOMPARE(rerun.statusLines(), once.statusLines());
        QCOMPARE(dump(o.office->path()), dump(whole.office->path()));
        QCOMPARE(dump(o.resultCopy()), dump(whole.resultCopy()));
        QCOMPARE(dump(import::RunFiles::logFileFor(o.office->path())),
                 dump(import::RunFiles::logFileFor(whole.office->path())));
        QCOMPARE(photos(o), photos(whole));
        QCOMPARE(photos(o).size(), kNames.size());
    }

    // A desk killed while it imports an archive leaves nothing of the club's
    // files: no unpacked photos or database beside the archive, no working
    // copy in the temporary folder; only what the run wrote so far.
    void killedArchiveRunLeavesNothingOfTheClubs()
    {
        Office o;
        QList<qint64> keys;
        for (const QString& n : kNames)
            keys << o.package->addCandidate(n, QStringLiteral("YENİ"), QStringLiteral("BEYAZ KUŞAK"),
                                            QStringLiteral("SARI KUŞAK"));
        const QString zip = o.package->writeArchive(o.pf.drive(u'A'));
        QVERIFY(!zip.isEmpty());
        const QString temp = o.pf.drive(u'D') + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(temp));
        {
            Desk killed(o, zip, {QStringLiteral("--pause-before-commit"), QString::number(keys[3])}, temp);
            QVERIFY(killed.waitFor(QStringLiteral("paused")));
            killed.kill();
        }
        // (The toolkit keeps a runtime folder of its own there.)
        QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList{});
        const QStringList folders = QDir(o.pf.drive(u'A')).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        QStringList left = QDir(o.pf.drive(u'A') + u'/' + folders.first())
                               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("fed.mdb-journal"));
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("Rapor%1.rtf").arg(o.clubKey), QStringLiteral("fed.mdb")}));
    }
};

ZEP_TEST(TwoDesks)
#include "tst_desks.moc"

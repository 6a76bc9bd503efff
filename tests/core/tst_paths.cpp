/*
 * Checks the way from a drive-letter path to a file on the host, and the file and password helpers
 * beside it. A database path or setting decides the data folder, Volumes maps each drive letter to
 * a host folder, and toHost walks the rest of the path below that folder without regard to case.
 * Lookups share remembered folder listings, which the program's own copies and removals keep up to
 * date. The tests work in temporary folders, so the drives here are plain subfolders.
 */
#include "core/context.h"
#include "core/files.h"
#include "core/password.h"
#include "core/paths.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>
#include <ctime>

using namespace zep;

class PathsTest : public QObject {
    Q_OBJECT
private slots:
    // Only the drive of the database path counts; its folders are dropped, so D:\VERI\PLT.MDB
    // gives D:\TRN_PROG\. Drive C has the extra CO folder, and a path too short to name a drive
    // falls back to that same folder on C.
    void dataFolderRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << ""
                               << "C:\\CO\\TRN_PROG\\";
        QTest::newRow("one character") << "D"
                                       << "C:\\CO\\TRN_PROG\\";
        QTest::newRow("drive D") << "D:\\VERI\\PLT.MDB"
                                 << "D:\\TRN_PROG\\";
        QTest::newRow("drive M") << "M:\\PLT.MDB"
                                 << "M:\\TRN_PROG\\";
        QTest::newRow("drive C") << "C:\\BASKA\\PLT.MDB"
                                 << "C:\\CO\\TRN_PROG\\";
        // The comparison is case-sensitive: a lower-case c is not drive C here.
        QTest::newRow("lower-case c as given") << "c:\\x.mdb"
                                               << "c:\\TRN_PROG\\";
    }
    void dataFolderRule()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(dataFolder(path), folder);
    }

    // Region mode overrides the setting: with a database on drive D the folder is still the one on
    // C. Outside region mode the answer follows each change of the setting, so it must not be
    // remembered from an earlier call.
    void dataFolderFollowsRoleAndSetting()
    {
        test::ProgramFolder pf;
        Context& ctx = pf.context();
        pf.userSettings().setOdbcDbq(QStringLiteral("vud"), QStringLiteral("D:\\DATA\\PLT.MDB"));
        ctx.edition.regionMode = true;
        QCOMPARE(ctx.dataFolder(), QStringLiteral("C:\\CO\\TRN_PROG\\"));
        ctx.edition.regionMode = false;
        QCOMPARE(ctx.dataFolder(), QStringLiteral("D:\\TRN_PROG\\"));
        // A setting on drive c written in lower case is upper-cased first.
        pf.userSettings().setOdbcDbq(QStringLiteral("vud"), QStringLiteral("c:\\data\\plt.mdb"));
        QCOMPARE(ctx.dataFolder(), QStringLiteral("C:\\CO\\TRN_PROG\\"));
        pf.userSettings().setOdbcDbq(QStringLiteral("vud"), QStringLiteral("x"));
        QCOMPARE(ctx.dataFolder(), QStringLiteral("C:\\CO\\TRN_PROG\\"));
        pf.userSettings().remove(QStringLiteral("odbc/vud/DBQ"));
        QCOMPARE(ctx.dataFolder(), QStringLiteral("C:\\CO\\TRN_PROG\\"));
    }

    void logicalToHostIgnoresCase()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + QStringLiteral("/C/CO/TRN_PROG"));
        QFile f(dir.path() + QStringLiteral("/C/CO/TRN_PROG/PLT.MDB"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Volumes v;
        // Letters may be given in either case and in any order; they are kept in upper case and
        // listed sorted, so c and then A come back as A, C.
        v.set(u'c', dir.path() + QStringLiteral("/C"));
        v.set(u'A', dir.path() + QStringLiteral("/A"));
        const QString want = dir.path() + QStringLiteral("/C/CO/TRN_PROG/PLT.MDB");
        QCOMPARE(toHost(QStringLiteral("C:\\CO\\TRN_PROG\\PLT.MDB"), v), want);
        QCOMPARE(toHost(QStringLiteral("c:\\co\\trn_prog\\plt.mdb"), v), want);
        QCOMPARE(toHost(QStringLiteral("C:\\CO\\TRN_PROG\\plt.mdb"), v), want);
        QCOMPARE(toHost(QStringLiteral("C:/co/Trn_Prog/PLT.mdb"), v), want);
        // A file not there yet keeps its spelling below the matched folders.
        QCOMPARE(toHost(QStringLiteral("c:\\co\\trn_prog\\Vud.zip"), v),
                 dir.path() + QStringLiteral("/C/CO/TRN_PROG/Vud.zip"));
        QCOMPARE(toHost(QStringLiteral("a:\\Vud.zip"), v), dir.path() + QStringLiteral("/A/Vud.zip"));
        // An empty result means there is no host path. It covers a drive without a volume, a path
        // whose .. steps climb above the drive's root, and a name without a drive, so callers must
        // check for it before opening anything.
        QVERIFY(toHost(QStringLiteral("Q:\\x"), v).isEmpty());
        QVERIFY(toHost(QStringLiteral("C:\\CO\\..\\..\\etc\\passwd"), v).isEmpty());
        QVERIFY(toHost(QStringLiteral("PLT.MDB"), v).isEmpty());
        // The way back gives upper-case drive letters, backslashes and the spelling found on disk.
        QCOMPARE(toLogical(want, v), QStringLiteral("C:\\CO\\TRN_PROG\\PLT.MDB"));
        QCOMPARE(v.letters(), (QList<QChar>{u'A', u'C'}));
    }

    // A name looked up in a folder of many files does not read the folder
    // again each time; the program's own writes keep what is remembered
    // right, and a change by someone else is seen once the folder is checked
    // again (a small folder at once, below).
    void caseBlindLookupRemembersAFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/C/CO/TRN_PROG");
        QVERIFY(QDir().mkpath(folder));
        // The names run from R1 to R2500, so R5000, R5001 and R9000 below are missing at first.
        for (int i = 1; i <= 2500; ++i)
            QVERIFY(test::writeFile(folder + QStringLiteral("/R%1.jpg").arg(i), "x"));
        // Last changed a minute ago.
        auto age = [&] {
            // Writing the files moved the folder's modification time to now. This sets both its
            // access and modification time back by 60 seconds, so the folder looks settled before
            // the first lookup.
            const struct timeval past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
            return ::utimes(QFile::encodeName(folder).constData(), past) == 0;
        };
        QVERIFY(age());
        Volumes v;
        v.set(u'C', dir.path() + QStringLiteral("/C"));
        auto host = [&](const char* name) {
            // Only the last part of the host path is kept, so the checks compare the spelling of
            // the file name alone.
            return toHost(QStringLiteral("C:\\CO\\TRN_PROG\\") + QLatin1String(name), v).section(u'/', -1);
        };
        // The counter keeps running across lookups, so the tests compare its growth since this
        // point and not its absolute value.
        const qint64 before = folderReadings();
        QCOMPARE(host("R5000.jpg"), QStringLiteral("R5000.jpg"));
        QCOMPARE(host("r5001.JPG"), QStringLiteral("r5001.JPG"));
        QCOMPARE(host("r7.JPG"), QStringLiteral("R7.jpg"));
        // One reading served all three lookups, including the two names that don't exist: a miss
        // must be answered from the remembered listing too.
        QCOMPARE(folderReadings() - before, 1);

        // Written and removed by the program: known at once, nothing read.
        QVERIFY(files::copyOver(folder + QStringLiteral("/R1.jpg"), folder + QStringLiteral("/R9000.jpg")));
        // The new name is matched without regard to case although the count stays at 1, so
        // copyOver must have entered it in the remembered listing. A plain QFile copy would not do
        // that.
        QCOMPARE(host("r9000.jpg"), QStringLiteral("R9000.jpg"));
        QVERIFY(files::remove(folder + QStringLiteral("/R7.jpg")));
        QCOMPARE(host("r7.JPG"), QStringLiteral("r7.JPG"));
        QCOMPARE(folderReadings() - before, 1);

        // Put there by someone else: found once the folder is looked at again.
        setFolderRecheck(std::chrono::milliseconds(0));
        // This write goes past the files helpers, so only a fresh reading can find the name; with
        // the recheck time at zero the next lookup makes one.
        QVERIFY(test::writeFile(folder + QStringLiteral("/Yeni.TXT"), "x"));
        QCOMPARE(host("yeni.txt"), QStringLiteral("Yeni.TXT"));
        QCOMPARE(folderReadings() - before, 2);
        QVERIFY(QFile::remove(folder + QStringLiteral("/Yeni.TXT")));
        QCOMPARE(host("yeni.txt"), QStringLiteral("yeni.txt"));
        // The recheck time is not tied to v, so it is set back for the lookups that follow.
        setFolderRecheck(std::chrono::seconds(1));

        // A small folder changed by someone else is read again at once.
        const QString small = dir.path() + QStringLiteral("/C/KUCUK");
        QVERIFY(QDir().mkpath(small));
        // This first lookup finds nothing and keeps the spelling asked for. The file written next
        // must turn up although the recheck time is one second again, because a remembered miss
        // would send the caller to a second file differing only in case.
        QCOMPARE(toHost(QStringLiteral("C:\\KUCUK\\VIO.MDB"), v), small + QStringLiteral("/VIO.MDB"));
        QVERIFY(test::writeFile(small + QStringLiteral("/Vio.MDB"), "x"));
        QCOMPARE(toHost(QStringLiteral("C:\\KUCUK\\VIO.MDB"), v), small + QStringLiteral("/Vio.MDB"));
    }

    // The root of drive C comes from the first argument, the others from the settings, where a key
    // in lower case counts as well: volumes/m is drive M.
    void volumesFromSettings()
    {
        QTemporaryDir dir;
        Settings s(dir.path() + QStringLiteral("/u.ini"));
        s.setValue(QStringLiteral("volumes/A"), dir.path() + QStringLiteral("/floppy"));
        s.setValue(QStringLiteral("volumes/m"), dir.path() + QStringLiteral("/m"));
        const Volumes v = Volumes::discover(dir.path() + QStringLiteral("/C"), s);
        QCOMPARE(v.root(u'C'), dir.path() + QStringLiteral("/C"));
        QCOMPARE(v.root(u'A'), dir.path() + QStringLiteral("/floppy"));
        QCOMPARE(v.root(u'M'), dir.path() + QStringLiteral("/m"));
    }

    // The removable volumes the start read beforehand get letters after the
    // settings' ones; a refresh then reads the volumes mounted by then.
    void volumesWithRemovablesReadBefore()
    {
        QTemporaryDir dir;
        Settings s(dir.path() + QStringLiteral("/u.ini"));
        s.setValue(QStringLiteral("volumes/D"), dir.path() + QStringLiteral("/d"));
        const QString stick = dir.path() + QStringLiteral("/stick");
        const QString other = dir.path() + QStringLiteral("/other");
        // The second removable folder is already drive D through the settings, so it gets no
        // second letter; only the stick takes the next free one, E.
        Volumes v = Volumes::discover(dir.path() + QStringLiteral("/C"), s, QStringList{stick, dir.path() + "/d"});
        QCOMPARE(v.letters(), (QList<QChar>{u'C', u'D', u'E'}));
        QCOMPARE(v.root(u'E'), stick);
        v.setRemovableSource([other] { return QStringList{other}; });
        // A refresh replaces the removable volumes and does not add to them: the stick gives up E
        // to the new folder, while D from the settings stays.
        v.refreshRemovable();
        QCOMPARE(v.letters(), (QList<QChar>{u'C', u'D', u'E'}));
        QCOMPARE(v.root(u'E'), other);
        QCOMPARE(v.root(u'D'), dir.path() + QStringLiteral("/d"));
    }

    void fileHelpers()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.txt");
        const QString b = dir.path() + QStringLiteral("/b.txt");
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("new");
        // Closing writes out the buffered bytes; without it the copy below could read an empty
        // file.
        f.close();
        QFile g(b);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("old");
        g.close();
        QVERIFY(QFile::setPermissions(b, QFileDevice::ReadOwner));
        QVERIFY(files::copyOver(a, b));  // a read-only target is replaced
        QFile r(b);
        QVERIFY(r.open(QIODevice::ReadOnly));
        QCOMPARE(r.readAll(), QByteArray("new"));
        // Removal must also cope with a file that is read-only.
        QVERIFY(QFile::setPermissions(a, QFileDevice::ReadOwner));
        QVERIFY(files::remove(a));
        QVERIFY(!QFile::exists(a));
        QVERIFY(files::remove(a));  // missing is no error
        QCOMPARE(files::size(b), 3);
        // A missing file has size -1, which keeps it apart from an empty one with size 0.
        QCOMPARE(files::size(a), -1);
    }

    void passwords()
    {
        const QString h = password::hash(QStringLiteral("GİZLİ1"));
        QVERIFY(password::isHash(h));
        QVERIFY(!h.contains(QStringLiteral("GİZLİ1")));
        QVERIFY(password::verify(h, QStringLiteral("GİZLİ1")));
        QVERIFY(!password::verify(h, QStringLiteral("gizli1")));
        // A stored value that is not a hash never matches, even when it equals the typed password.
        QVERIFY(!password::verify(QStringLiteral("GİZLİ1"), QStringLiteral("GİZLİ1")));
        // Two hashes of one password differ, so passwords must be compared with verify and not by
        // hashing again.
        QVERIFY(h != password::hash(QStringLiteral("GİZLİ1")));  // salted
    }
};

ZEP_TEST(PathsTest)
#include "tst_paths.moc"

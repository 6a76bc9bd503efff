// The federation's release key: keygen and sign as zepadmin runs them.
#include "releasekey.h"
#include "site/server.h"
#include "sitefixture.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "web/exchange.h"
#include "web/surface.h"
#include "web/update.h"

#include <sys/stat.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

// Gives the permission bits alone: the mask drops the file type, so a regular file with mode 0600
// compares equal to mode_t(0600).
mode_t modeOf(const QString& path)
{
    // Zeroed first, because the result of ::stat is not looked at and the mode must not come from
    // leftover stack bytes.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// Makes content that is the same on every run, so a test can compare files byte by byte. With seed
// 3 the bytes begin 3, 34, 65; as 31 is odd, the pattern repeats after 256 bytes. Another seed
// gives another content even at the same size.
QByteArray programBytes(int size, int seed)
{
    QByteArray p;
    for (int i = 0; i < size; ++i)
        p.append(char((i * 31 + seed) % 256));
    return p;
}

// Stands in for the program's surface during an update and counts how often the update asks the
// program to end.
struct EndCount final : web::Surface {
    int ended = 0;
    void endProgram() override { ++ended; }
};

}  // namespace

// Each test makes its own temporary folder and its own key, so no test depends on what another has
// signed.
class ReleaseKeyTest : public QObject {
    Q_OBJECT
private slots:
    void keygenSignAndVerify()
    {
        QTemporaryDir dir;
        // The folder "keys" does not exist yet, so generateKey has to create it as well as the
        // file.
        const QString key = dir.filePath(QStringLiteral("keys/release.key"));
        const tools::KeyResult made = tools::generateKey(key);
        QVERIFY2(made.ok, qPrintable(made.error));
        QCOMPARE(modeOf(key), mode_t(0600));
        // The public key as the installations' setting takes it: base64 of 32 bytes.
        QCOMPARE(QByteArray::fromBase64(made.publicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(), 32);
        // The public key is handed back in the result; its base64 text must not stand in the
        // private key's file.
        QVERIFY(!test::readAll(key).contains(made.publicKey.toLatin1()));

        const QString program = dir.filePath(QStringLiteral("zep.exe"));
        QVERIFY(test::writeFile(program, QByteArray(100000, 'Z') + "sürüm 2.1"));
        const tools::KeyResult signedFile = tools::signFile(key, program);
        QVERIFY2(signedFile.ok, qPrintable(signedFile.error));
        // Signing reports the public half of the key it used, which must be the one keygen gave
        // out.
        QCOMPARE(signedFile.publicKey, made.publicKey);
        const QByteArray sig = test::readAll(program + QStringLiteral(".sig"));
        // The signature file holds the 64 raw bytes, neither base64 text nor a trailing newline.
        QCOMPARE(sig.size(), 64);
        QVERIFY(tools::verify(made.publicKey, test::readAll(program), sig));

        // One changed byte, another key, a cut signature: not verified.
        QByteArray changed = test::readAll(program);
        // Index 500 lies within the 100000 letters Z, so writing Y there is sure to change a byte.
        changed[500] = 'Y';
        QVERIFY(!tools::verify(made.publicKey, changed, sig));
        const QString other = dir.filePath(QStringLiteral("other.key"));
        const tools::KeyResult otherKey = tools::generateKey(other);
        QVERIFY(otherKey.ok);
        QVERIFY(otherKey.publicKey != made.publicKey);
        QVERIFY(!tools::verify(otherKey.publicKey, test::readAll(program), sig));
        // With 63 of its 64 bytes the signature must be turned down for its length alone.
        QVERIFY(!tools::verify(made.publicKey, test::readAll(program), sig.left(63)));
    }

    // Takes one key file through three refusals: a second keygen on the same path, signing while
    // the mode is too open, and signing with contents that are no key. After each refused signing
    // no .sig file may exist.
    void keyFileIsNeverOverwrittenNorUsedWhenOthersCanReadIt()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("release.key"));
        QVERIFY(tools::generateKey(key).ok);
        const QByteArray secret = test::readAll(key);
        const tools::KeyResult again = tools::generateKey(key);
        QVERIFY(!again.ok);
        // Comparing the bytes matters as much as the failed result: a key lost here could not be
        // made again, and the installations hold its public half.
        QCOMPARE(test::readAll(key), secret);

        const QString file = dir.filePath(QStringLiteral("copy.zip"));
        QVERIFY(test::writeFile(file, "animation"));
        // The contents are still the good key, so the mode 0644 is all that can cause the refusal.
        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0644) == 0);
        const tools::KeyResult refused = tools::signFile(key, file);
        QVERIFY(!refused.ok);
        // The message has to tell the administrator the command that mends it.
        QVERIFY(refused.error.contains(QStringLiteral("chmod 600")));
        QVERIFY(!QFile::exists(file + QStringLiteral(".sig")));

        // The mode goes back first, so that the 0644 set above is not the reason for the next
        // refusal.
        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0600) == 0);
        QVERIFY(test::writeFile(key, "bm90IGEga2V5\n"));
        QVERIFY(!tools::signFile(key, file).ok);
        QVERIFY(!QFile::exists(file + QStringLiteral(".sig")));
    }

    // Signs a release once and checks the three files that appear beside the program, then signs
    // again without a version.
    void releaseFiles()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("release.key"));
        const tools::KeyResult made = tools::generateKey(key);
        QVERIFY(made.ok);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("destek"))));
        const QString program = dir.filePath(QStringLiteral("destek/zep.exe"));
        const QByteArray bytes = programBytes(70000, 3);
        QVERIFY(test::writeFile(program, bytes));

        const tools::KeyResult r = tools::signRelease(key, program, QStringLiteral("2.1"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.publicKey, made.publicKey);
        // The file's own signature, for installations that know only that.
        QVERIFY(tools::verify(made.publicKey, bytes, test::readAll(program + QStringLiteral(".sig"))));
        // The manifest is read as raw bytes because its signature covers exactly these; it is
        // verified before it is parsed.
        const QByteArray text = test::readAll(program + QStringLiteral(".manifest"));
        QVERIFY(tools::verify(made.publicKey, text, test::readAll(program + QStringLiteral(".manifest.sig"))));
        const std::optional<web::ReleaseManifest> m = web::readManifest(text);
        QVERIFY(m);
        // The manifest carries the bare file name, without the folder "destek" the program lies
        // in.
        QCOMPARE(m->file, QStringLiteral("zep.exe"));
        QCOMPARE(m->version, QStringLiteral("2.1"));
        QCOMPARE(m->size, qint64(bytes.size()));
        QCOMPARE(m->sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        // entryList sorts by name, so the fixed order is dependable. Comparing the whole list also
        // shows that no working file stays behind.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("destek"))).entryList(QDir::Files),
                 (QStringList{QStringLiteral("zep.exe"), QStringLiteral("zep.exe.manifest"),
                              QStringLiteral("zep.exe.manifest.sig"), QStringLiteral("zep.exe.sig")}));

        // Without a version the build's own is written.
        QVERIFY(QFile::remove(program + QStringLiteral(".manifest")));
        // The 2.1 manifest had to go first: signRelease refuses a version older than the published
        // one, and the build's own version might be older than 2.1.
        QVERIFY(tools::signRelease(key, program, QString()).ok);
        QCOMPARE(web::readManifest(test::readAll(program + QStringLiteral(".manifest")))->version,
                 web::programVersion());
    }

    // Each row signs over a published 3.0, except the row named "zep", where nothing can be
    // published beforehand.
    void releasesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("ok");
        QTest::newRow("the same version again") << "zep.exe"
                                                << "3.0" << true;
        QTest::newRow("a newer one") << "zep.exe"
                                     << "3.0.1" << true;
        // Versions compare number by number from the left: 2 is less than 3, so the two nines
        // after it do not help.
        QTest::newRow("one step older than the published") << "zep.exe"
                                                           << "2.9.9" << false;
        QTest::newRow("a version with a letter") << "zep.exe"
                                                 << "3.0b" << false;
        QTest::newRow("another file name") << "zep"
                                           << "3.0" << false;
        QTest::newRow("name in capitals") << "ZEP.EXE"
                                          << "3.0" << true;
    }
    // Publishes 3.0, replaces the program with other bytes and signs again under the row's
    // version. The manifest then shows whether the second signing took effect.
    void releasesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("release.key"));
        QVERIFY(tools::generateKey(key).ok);
        const QString program = dir.filePath(name);
        QVERIFY(test::writeFile(program, programBytes(5000, 1)));
        // A file called "zep" is refused at its first signing already, so the first release is
        // made just for names that equal zep.exe without regard to case.
        if (name.compare(QLatin1String("zep.exe"), Qt::CaseInsensitive) == 0)
            QVERIFY(tools::signRelease(key, program, QStringLiteral("3.0")).ok);
        const QByteArray manifestBefore = test::readAll(program + QStringLiteral(".manifest"));
        // The new program has 6000 bytes against 5000 before, so the size in the manifest tells
        // the second release from the first even when the version stays 3.0.
        QVERIFY(test::writeFile(program, programBytes(6000, 2)));

        const tools::KeyResult r = tools::signRelease(key, program, version);
        QCOMPARE(r.ok, ok);
        const QByteArray manifest = test::readAll(program + QStringLiteral(".manifest"));
        if (ok) {
            QCOMPARE(web::readManifest(manifest)->version, version);
            QCOMPARE(web::readManifest(manifest)->size, qint64(6000));
        } else {
            QVERIFY(!r.error.isEmpty());
            // A refusal must leave the published manifest byte for byte as it was.
            QCOMPARE(manifest, manifestBefore);
        }
        // No working file is left.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QVERIFY2(!f.endsWith(QLatin1String(".new")) && !f.endsWith(QLatin1String(".new.sig")), qPrintable(f));
    }
};

// What the demo does: zepadmin publishes the release, zepsite serves it and
// the installed program updates itself from it, or refuses an older one.
class ReleaseUpdateTest : public QObject {
    Q_OBJECT
private slots:
    void publishedServedInstalled_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("installs");
        QTest::newRow("newer release") << "2.1" << true;
        QTest::newRow("older release") << "1.9" << false;
    }
    // Runs the whole path with real parts: sign into the site's release folder, start the site,
    // point an installation at it and let it update over HTTP.
    void publishedServedInstalled()
    {
        QFETCH(QString, version);
        QFETCH(bool, installs);
        test::SiteFixture f;
        const QDir release(site::releaseFolder(f.data()));
        QVERIFY(QDir().mkpath(release.path()));
        const QString key = QDir(f.root()).filePath(QStringLiteral("release.key"));
        const tools::KeyResult made = tools::generateKey(key);
        QVERIFY(made.ok);
        const QByteArray bytes = programBytes(120000, 5);
        QVERIFY(test::writeFile(release.filePath(QStringLiteral("zep.exe")), bytes));
        QVERIFY(tools::signRelease(key, release.filePath(QStringLiteral("zep.exe")), version).ok);
        QVERIFY(f.start());

        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), f.url(QString()));
        // The installation takes the public key from its settings; without the matching one it
        // could not verify what the site serves.
        pf.installSettings().setValue(web::kUpdateKeySetting, made.publicKey);
        QVERIFY(test::writeFile(pf.programFile(QStringLiteral("ZEP.EXE")), "ELF installed 2.0"));
        QVERIFY(test::writeFile(pf.programFile(QStringLiteral("copy.avi")), "RIFF"));
        web::Exchange ex;
        ex.timing = {0, 5000, 30000};
        EndCount surface;
        web::UpdateExchange update(pf.context(), ex, surface);
        // Set by hand, so that 2.1 is newer and 1.9 older whatever version the build itself
        // carries.
        update.installedVersion = QStringLiteral("2.0");

        // The page's text is KODX followed by the size of the program on offer, here KODX120000.
        // The checks follow without a wait, so the download and the install must be finished when
        // this call returns.
        update.pageArrived(QStringLiteral("KODX") + QString::number(bytes.size()));

        using namespace web::texts;
        // An older release is announced too, but then refused with a text that names both
        // versions, 1.9 and 2.0; no download is reported.
        QCOMPARE(pf.prompts().texts(),
                 installs ? (QStringList{kUpdateAnnounce, kUpdateDownloaded, kUpdateDoneLoginAgain})
                          : (QStringList{kUpdateAnnounce,
                                         kUpdateRefused.arg(kRefusedOlder.arg(version, QStringLiteral("2.0")))}));
        QCOMPARE(test::readAll(pf.programFile(QStringLiteral("ZEP.EXE"))),
                 installs ? bytes : QByteArray("ELF installed 2.0"));
        // The program is asked to end once after an install, and not at all after a refusal, when
        // the old file stays in place.
        QCOMPARE(surface.ended, installs ? 1 : 0);
    }
};

// Q_OBJECT classes defined in a .cpp file need the moc output included after them, hence the last
// line.
ZEP_TEST(ReleaseKeyTest)
ZEP_TEST(ReleaseUpdateTest)

#include "tst_release.moc"

/*
 * Drives the update check from a page title such as KODX3000 to the result on disk, against a test
 * HTTP server and a program folder set up for the test. The server-backed tests build a new
 * Installation, publish a signed release in it, spoil one part or change one setting, and call
 * pageArrived. Whatever is served or set has to be in place before that call, because prompts,
 * files, requests and surface state are checked right after it. The last three tests use no server
 * and pass key, manifest and version texts straight to their functions. Rows come from a _data
 * slot and are fetched by the slot of the same name.
 */
#include "exchangesupport.h"
#include "loopback.h"
#include "support/fixture.h"
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/exchange.h"
#include "web/update.h"

#include <sodium.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace zep;

namespace {

// The two texts differ so that a test can tell which program ended up in which file: after an
// install ZEP1.EXE must hold kInstalled, after a refusal it must still hold kPrevious. The length
// of kInstalled, 25 bytes, also serves as the page size that means no update.
const QByteArray kInstalled = "ELF the installed program";
const QByteArray kPrevious = "ELF the program before it";

// An Ed25519 key pair, new for each object. A second Keys in a test therefore stands for a foreign
// signer, whose signatures are well formed but do not verify against the installation's public
// key.
struct Keys {
    // Both buffers get their full length before the constructor body runs, because
    // crypto_sign_keypair writes through bare pointers and cannot check the space: 32 bytes for
    // the public key, 64 for the secret one.
    QByteArray pk{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray sk{crypto_sign_SECRETKEYBYTES, '\0'};
    Keys()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
    // Returns the 64 signature bytes alone, without the message. They cover the exact bytes of m,
    // so a manifest that changes by one character needs a new signature.
    QByteArray sign(const QByteArray& m) const
    {
        QByteArray sig(crypto_sign_BYTES, '\0');
        // The null pointer declines the signature length, which is fixed at crypto_sign_BYTES and
        // already the size of the buffer.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(m.constData()), quint64(m.size()),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }
};

// The same size gives the same bytes, so a test can rebuild the expected content instead of
// keeping it. The first bytes are 7, 38 and 69. As 31 is odd, 256 bytes in a row hold each byte
// value once, zero and line ends included, which would show up a transfer that treats the file as
// text.
QByteArray program(int size)
{
    QByteArray p;
    for (int i = 0; i < size; ++i)
        p.append(char((i * 31 + 7) % 256));
    return p;
}

// An installation with its program file, the previous one and the site.
struct Installation {
    test::ProgramFolder pf;
    test::HttpServer site;
    test::RecordingSurface surface;
    web::Exchange ex;
    // Members are initialised in the order of declaration, and this one is built from the three
    // named in its braces, so it has to stay below them.
    web::UpdateExchange update{pf.context(), ex, surface};
    Keys keys;

    // Leaves version 2.0 installed, both program files in place and the public key set, but
    // nothing published yet. A test calls publish itself and then makes its changes.
    Installation()
    {
        // A repeated sodium_init returns 1, so a negative value alone means failure. qFatal is
        // used because QVERIFY would merely return from the constructor, and the test would go on
        // with a half-built installation.
        if (sodium_init() < 0)
            qFatal("libsodium could not be initialised");
        // Started first, because the address stored by the next line is asked of the running
        // server.
        site.start();
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        // Stored as 64 hex digits here; genuineUpdate overwrites it with base64 to cover the other
        // accepted form.
        pf.installSettings().setValue(web::kUpdateKeySetting, QString::fromLatin1(keys.pk.toHex()));
        ex.timing = {0, 500, 20000};
        // Older than the 2.1 that publish offers by default, so a plain publish is a newer
        // release.
        update.installedVersion = QStringLiteral("2.0");
        test::writeFile(file(QStringLiteral("ZEP.EXE")), kInstalled);
        test::writeFile(file(QStringLiteral("ZEP1.EXE")), kPrevious);
    }
    QString file(const QString& name) const { return pf.programFile(name); }
    QString folder() const { return pf.drive(u'C') + QStringLiteral("/CO/TRN_PROG"); }
    // The release as zepadmin makes it: the file, its detached signature, the
    // manifest and the manifest's signature.
    void publish(const QByteArray& program, const QString& version = QStringLiteral("2.1"))
    {
        // Signed with the key pair whose public half is in the settings, so the release verifies
        // as published. Tests spoil it afterwards by serving another body for one path, and rely
        // on that replacing the answer set here.
        serve(web::release::kProgram, program);
        serve(web::release::kSignature, keys.sign(program));
        publishManifest(web::manifestText(manifestOf(program, version)));
    }
    // Size and hash are both taken from the bytes passed in, so the manifest fits that file and no
    // other. The hash is kept as 32 raw bytes, not as hex text.
    static web::ReleaseManifest manifestOf(const QByteArray& program, const QString& version)
    {
        return {QStringLiteral("zep.exe"), version, program.size(),
                QCryptographicHash::hash(program, QCryptographicHash::Sha256)};
    }
    // Signs whatever text it is given, even a malformed one. That lets a test get past the
    // signature check and show that a later check does the refusing.
    void publishManifest(const QByteArray& text)
    {
        serve(web::release::kManifest, text);
        serve(web::release::kManifestSignature, keys.sign(text));
    }
    // Shows how far an update got: 0 means it was decided before the program file was asked for.
    int programRequests() const { return site.requestsFor(web::release::kProgram).size(); }
    void serve(const QString& path, const QByteArray& body, int status = 200)
    {
        test::HttpServer::Response r;
        r.status = status;
        r.contentType = "application/octet-stream";
        r.body = body;
        site.setResponse(path, r);
    }
    // Compares the whole list of files, sorted by name, so one extra file fails it. Tests that put
    // copy.avi in the folder cannot call this and compare the two programs themselves. A failing
    // check here returns from this helper only; the calling test is marked as failed but runs on.
    void unchanged() const
    {
        QCOMPARE(test::readAll(file(QStringLiteral("ZEP.EXE"))), kInstalled);
        QCOMPARE(test::readAll(file(QStringLiteral("ZEP1.EXE"))), kPrevious);
        // Nothing half-downloaded is left beside them.
        QCOMPARE(QDir(folder()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("ZEP.EXE"), QStringLiteral("ZEP.INI"), QStringLiteral("ZEP1.EXE")}));
        // The program was not asked to end. The animation must have stopped too, although a
        // refused or failed update has started it once.
        QCOMPARE(surface.ended, 0);
        QVERIFY(!surface.animating);
    }
};

// Puts the reason into the common refusal text. A reason with placeholders of its own, such as
// kRefusedOlder, must have them filled before it is passed in.
QString refusal(const QString& reason)
{
    return web::texts::kUpdateRefused.arg(reason);
}

}  // namespace

class UpdateTest : public QObject {
    Q_OBJECT
private slots:
    // Runs ahead of the test slots, so libsodium is ready before an Installation creates its Keys
    // member, which happens before that constructor's body.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    // The release as served differs from what the federation signed: the
    // user is told in one line, the program stays as it was.
    void refusedReleases_data()
    {
        // The downloaded column tells where the refusal comes. With false the signed manifest or
        // its signature already gives it away and the program file is never requested; with true
        // it takes the file itself to find out.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("downloaded");
        using namespace web::texts;
        QTest::newRow("program file with one flipped byte") << "flipped" << kRefusedContent << true;
        QTest::newRow("program file one byte short") << "truncated" << kRefusedSize << true;
        QTest::newRow("manifest changed after signing") << "manifestchanged" << kRefusedSignature << false;
        QTest::newRow("manifest signed with another key") << "otherkey" << kRefusedSignature << false;
        QTest::newRow("signature of another manifest") << "othermanifest" << kRefusedSignature << false;
        QTest::newRow("garbage signature") << "garbage" << kRefusedSignature << false;
        QTest::newRow("signature one byte short") << "shortsig" << kRefusedSignature << false;
        QTest::newRow("signature one byte long") << "longsig" << kRefusedSignature << false;
        QTest::newRow("only the file's own signature, none of the manifest")
            << "filesigonly" << kRefusedSignature << false;
        // From this row on the manifests are correctly signed, so the refusal has to come from
        // what they say and not from the signature.
        QTest::newRow("signed manifest of another file") << "otherfile" << kRefusedManifest << false;
        QTest::newRow("signed manifest in another layout") << "layout" << kRefusedManifest << false;
        QTest::newRow("signed manifest of another size than the page") << "othersize" << kRefusedSize << false;
    }
    void refusedReleases()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(bool, downloaded);
        Installation in;
        const QByteArray genuine = program(3000);
        in.publish(genuine);
        // Has to equal, byte for byte, the text publish has just served. Otherwise the rows that
        // sign it anew would fail because of a different text and not because of the fault they
        // are meant to show.
        const QByteArray manifest = web::manifestText(Installation::manifestOf(genuine, QStringLiteral("2.1")));
        // Each branch replaces one piece of the release published above. A misspelt kind would
        // leave the release genuine, and the test would then fail for want of a refusal.
        if (kind == QLatin1String("flipped")) {
            QByteArray served = genuine;
            // Flips the lowest bit of one byte, here 117 into 116. The size stays 3000, so the
            // hash is what must catch it.
            served[1234] = char(served[1234] ^ 0x01);
            in.serve(web::release::kProgram, served);
        } else if (kind == QLatin1String("truncated")) {
            in.serve(web::release::kProgram, genuine.chopped(1));
        } else if (kind == QLatin1String("manifestchanged")) {
            QByteArray changed = manifest;
            // The result is a well-formed manifest of the same length, still served with the
            // signature of the 2.1 text, so nothing but the signature check can object.
            changed.replace("version=2.1", "version=2.2");
            in.serve(web::release::kManifest, changed);
        } else if (kind == QLatin1String("otherkey")) {
            in.serve(web::release::kManifestSignature, Keys().sign(manifest));
        } else if (kind == QLatin1String("othermanifest")) {
            // A valid signature by the right key, but over the manifest for 2.2 while the one for
            // 2.1 is served.
            in.serve(web::release::kManifestSignature,
                     in.keys.sign(web::manifestText(Installation::manifestOf(genuine, QStringLiteral("2.2")))));
        } else if (kind == QLatin1String("garbage")) {
            in.serve(web::release::kManifestSignature, QByteArray(crypto_sign_BYTES, 'g'));
        } else if (kind == QLatin1String("shortsig")) {
            // Leaves 63 of the 64 bytes. The next branch makes 65, whose first 64 are a correct
            // signature, so the length has to match exactly.
            in.serve(web::release::kManifestSignature, in.keys.sign(manifest).chopped(1));
        } else if (kind == QLatin1String("longsig")) {
            in.serve(web::release::kManifestSignature, in.keys.sign(manifest) + '\n');
        } else if (kind == QLatin1String("filesigonly")) {
            // A site that knows only the file's detached signature serves it for the manifest's too.
            in.serve(web::release::kManifestSignature, in.keys.sign(genuine));
        } else if (kind == QLatin1String("otherfile")) {
            web::ReleaseManifest m = Installation::manifestOf(genuine, QStringLiteral("2.1"));
            m.file = QStringLiteral("copy.zip");
            in.publishManifest(web::manifestText(m));
        } else if (kind == QLatin1String("layout")) {
            QByteArray crlf = manifest;
            // The text is signed after its line ends have changed, so the signature holds and the
            // refusal comes from reading the layout.
            crlf.replace('\n', "\r\n");
            in.publishManifest(crlf);
        } else if (kind == QLatin1String("othersize")) {
            // The manifest states 2999 bytes while the page below announces 3000; the two are
            // compared before the program is fetched.
            in.publishManifest(web::manifestText(Installation::manifestOf(program(2999), QStringLiteral("2.1"))));
        }

        // The page announces the size of the genuine file.
        in.update.pageArrived(QStringLiteral("KODX") + QString::number(genuine.size()));

        using namespace web::texts;
        // The prompt about the finished download appears just in the rows where the file was
        // fetched; the check of its content follows that prompt.
        const QStringList expected = downloaded ? QStringList{kUpdateAnnounce, kUpdateDownloaded, refusal(reason)}
                                                : QStringList{kUpdateAnnounce, refusal(reason)};
        QCOMPARE(in.pf.prompts().texts(), expected);
        QCOMPARE(in.pf.prompts().lastKind(), MessageKind::Warning);
        // One line.
        QVERIFY(!in.pf.prompts().lastText().contains(u'\r') && !in.pf.prompts().lastText().contains(u'\n'));
        QCOMPARE(in.programRequests(), downloaded ? 1 : 0);
        in.unchanged();
        // A refusal does not clear the flag, and a page that comes while it is set is ignored, as
        // the "update already running" row elsewhere shows. The surface keeps its waiting look,
        // and the single start shows that the animation was not begun again.
        QVERIFY(in.ex.updateRunning);
        QCOMPARE(in.surface.look.width, 211);
        QCOMPARE(in.surface.look.caption, QStringLiteral("Lütfen Bekleyiniz"));
        QCOMPARE(in.surface.animationStarts, 1);
    }

    // The key is read before anything is asked of the site: without a usable
    // one nothing is downloaded, nothing is shown and the merge may still run.
    void noUsableKey_data()
    {
        QTest::addColumn<QString>("key");
        // 32 bytes are the right length for a key, which makes 64 hex digits. In base64, 31, 32
        // and 33 bytes all give 44 characters, so those rows can be told apart only by the decoded
        // length.
        const QByteArray k(32, '\x5a');
        QTest::newRow("no key set") << QString();
        QTest::newRow("not a key") << "FEDERASYON";
        QTest::newRow("hex one digit short") << QString::fromLatin1(k.toHex().left(63));
        QTest::newRow("hex one digit long") << QString::fromLatin1(k.toHex() + "a");
        QTest::newRow("base64 of 31 bytes") << QString::fromLatin1(k.left(31).toBase64());
        QTest::newRow("base64 of 33 bytes") << QString::fromLatin1((k + 'x').toBase64());
    }
    void noUsableKey()
    {
        QFETCH(QString, key);
        Installation in;
        in.publish(program(3000));
        // The empty row removes the setting altogether instead of storing an empty text.
        if (key.isEmpty())
            in.pf.installSettings().remove(web::kUpdateKeySetting);
        else
            in.pf.installSettings().setValue(web::kUpdateKeySetting, key);
        // Must be announced before the call that logs it. Qt Test also fails the test if no such
        // warning comes, so this checks that the user of the log learns why there was no update.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("update/publicKey")));

        in.update.pageArrived(QStringLiteral("KODX3000"));

        // Runs the event loop for 50 ms, so that a request started late would reach the server
        // before the list is checked for being empty.
        QTest::qWait(50);
        QVERIFY(in.site.requests().isEmpty());
        QVERIFY(in.pf.prompts().shown().isEmpty());
        QVERIFY(!in.ex.updateRunning);
        QVERIFY(in.surface.looks.isEmpty());
        QCOMPARE(in.surface.animationStarts, 0);
        in.unchanged();
    }

    // The version is the one the federation signed: a genuine older release
    // served again is refused before the program file is fetched.
    void versions_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("installs");
        QTest::newRow("one step older") << "2.0.1"
                                        << "2.0.0" << false;
        QTest::newRow("older major") << "2.0"
                                     << "1.9" << false;
        // An equal version is not refused; the offer has to be strictly older for that. An
        // installed program whose size differs from the page can thus be replaced by the same
        // version.
        QTest::newRow("same version") << "2.0"
                                      << "2.0" << true;
        QTest::newRow("same version, written longer") << "2.0"
                                                      << "2.0.0" << true;
        QTest::newRow("one step newer") << "2.0.0"
                                        << "2.0.1" << true;
        // Compared as text, "10.0" would sort below "9.9" and be refused. The row after it is the
        // reverse case, where text order would let 2.9 replace 2.10.
        QTest::newRow("10 is above 9") << "9.9"
                                       << "10.0" << true;
        QTest::newRow("9 is below 10") << "2.10"
                                       << "2.9" << false;
    }
    void versions()
    {
        QFETCH(QString, installed);
        QFETCH(QString, offered);
        QFETCH(bool, installs);
        Installation in;
        in.update.installedVersion = installed;
        // With an animation already there, the update fetches none and ends with one closing
        // prompt instead of two, which keeps the expected list short.
        QVERIFY(test::writeFile(in.file(QStringLiteral("copy.avi")), "OWN ANIMATION"));
        const QByteArray p = program(3000);
        in.publish(p, offered);

        in.update.pageArrived(QStringLiteral("KODX3000"));

        using namespace web::texts;
        if (installs) {
            QCOMPARE(in.pf.prompts().texts(), (QStringList{kUpdateAnnounce, kUpdateDownloaded, kUpdateDoneLoginAgain}));
            QCOMPARE(test::readAll(in.file(QStringLiteral("ZEP.EXE"))), p);
            QCOMPARE(in.surface.ended, 1);
        } else {
            // The announcement still comes first, since the offered version is known only once the
            // manifest has been fetched. The reason names the offered version, then the installed
            // one.
            QCOMPARE(in.pf.prompts().texts(),
                     (QStringList{kUpdateAnnounce, refusal(kRefusedOlder.arg(offered, installed))}));
            QCOMPARE(in.programRequests(), 0);
            QCOMPARE(test::readAll(in.file(QStringLiteral("ZEP.EXE"))), kInstalled);
            QCOMPARE(test::readAll(in.file(QStringLiteral("ZEP1.EXE"))), kPrevious);
            QCOMPARE(in.surface.ended, 0);
        }
    }

    // A program the package manager installed is updated by it: a signed
    // newer release is told of in one line, and nothing is fetched or changed.
    void packagedProgram_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("signedRight");
        QTest::addColumn<bool>("told");
        QTest::newRow("newer release") << "2.1" << true << true;
        QTest::newRow("one step newer") << "2.0.1" << true << true;
        // Unlike an unpackaged program, where the same version installs again, a packaged one says
        // nothing unless the offer is newer.
        QTest::newRow("the same version") << "2.0" << true << false;
        QTest::newRow("older release") << "1.9" << true << false;
        QTest::newRow("newer, signed by somebody else") << "2.1" << false << false;
    }
    void packagedProgram()
    {
        QFETCH(QString, offered);
        QFETCH(bool, signedRight);
        QFETCH(bool, told);
        Installation in;
        in.update.packaged = true;
        const QByteArray p = program(3000);
        in.publish(p, offered);
        if (!signedRight) {
            // The manifest stays as published and its signature comes from another key pair. A
            // packaged program is expected to keep silent here, without even a refusal.
            const Keys other;
            const QByteArray text = web::manifestText(Installation::manifestOf(p, offered));
            in.serve(web::release::kManifestSignature, other.sign(text));
        }

        in.update.pageArrived(QStringLiteral("KODX3000"));

        QCOMPARE(in.pf.prompts().texts(), told ? QStringList{web::texts::kUpdatePackaged.arg(offered)} : QStringList{});
        QCOMPARE(in.programRequests(), 0);
        QVERIFY(!in.ex.updateRunning);
        in.unchanged();
    }

    // The program's cap on a program file, whatever the page or the manifest say.
    void programFileCap_data()
    {
        QTest::addColumn<qint64>("capBelowFile");
        QTest::addColumn<bool>("installs");
        QTest::newRow("file as large as the cap") << qint64(0) << true;
        QTest::newRow("file one byte over the cap") << qint64(1) << false;
    }
    void programFileCap()
    {
        QFETCH(qint64, capBelowFile);
        QFETCH(bool, installs);
        Installation in;
        // An animation in place also keeps the request count at three for the allowed file:
        // manifest, manifest signature and program.
        QVERIFY(test::writeFile(in.file(QStringLiteral("copy.avi")), "OWN ANIMATION"));
        const QByteArray p = program(3000);
        in.publish(p);
        // Moves the cap and not the file: 3000 - 0 lets the 3000 bytes through, 3000 - 1 = 2999
        // does not. The cap itself is still allowed.
        in.ex.caps.programFile = p.size() - capBelowFile;

        in.update.pageArrived(QStringLiteral("KODX3000"));

        using namespace web::texts;
        QCOMPARE(in.pf.prompts().texts(), installs
                                              ? (QStringList{kUpdateAnnounce, kUpdateDownloaded, kUpdateDoneLoginAgain})
                                              : (QStringList{kUpdateAnnounce, kUpdateDownloadFailed}));
        // Over the cap nothing is asked for.
        QCOMPARE(in.site.requests().size(), installs ? 3 : 0);
        QCOMPARE(test::readAll(in.file(QStringLiteral("ZEP.EXE"))), installs ? p : kInstalled);
    }

    // A page that announces a size far over the program's cap, and a site that
    // then sends without end: nothing is asked for, nothing written.
    void hugeAnnouncedProgram()
    {
        Installation in;
        test::HttpServer::Response r;
        r.contentType = "application/octet-stream";
        r.endlessBytes = 8 * 1024 * 1024;
        // Answers whatever path is asked for, so the empty request list below means that the
        // announced size alone stopped the update. That size does not fit in 32 bits.
        in.site.setHandler([r](const test::HttpServer::Request&) { return r; });
        in.update.pageArrived(QStringLiteral("KODX999999999999"));
        using namespace web::texts;
        QCOMPARE(in.pf.prompts().texts(), (QStringList{kUpdateAnnounce, kUpdateDownloadFailed}));
        QTest::qWait(50);
        QVERIFY(in.site.requests().isEmpty());
        in.unchanged();
    }

    void pagesThatChangeNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("situation");
        QTest::newRow("KODX alone") << "KODX"
                                    << "";
        QTest::newRow("not KODX") << "KODY3000"
                                  << "";
        // The title becomes KODX25, the length of the installed file. An equal size is taken as
        // nothing to do, whatever the release contains.
        QTest::newRow("same size") << "KODX" + QString::number(kInstalled.size()) << "";
        QTest::newRow("installed program missing") << "KODX3000"
                                                   << "missing";
        QTest::newRow("records merge started") << "KODX3000"
                                               << "merge";
        QTest::newRow("update already running") << "KODX3000"
                                                << "running";
        // The fourth character of the size is the letter O in place of a zero.
        QTest::newRow("size not a number") << "KODX30O0"
                                           << "";
    }
    void pagesThatChangeNothing()
    {
        QFETCH(QString, title);
        QFETCH(QString, situation);
        Installation in;
        in.publish(program(3000));
        if (situation == QLatin1String("missing"))
            QFile::remove(in.file(QStringLiteral("ZEP.EXE")));
        // Both flags are assigned for each row, so they are true only in the row that is about
        // them.
        in.ex.recordsMergeStarted = situation == QLatin1String("merge");
        in.ex.updateRunning = situation == QLatin1String("running");
        in.update.pageArrived(title);
        QVERIFY(in.pf.prompts().shown().isEmpty());
        QCOMPARE(in.ex.updateRunning, situation == QLatin1String("running"));
        QVERIFY(in.surface.looks.isEmpty());
        QTest::qWait(50);
        QVERIFY(in.site.requests().isEmpty());
        // unchanged expects ZEP.EXE in the folder, which the "missing" row has removed.
        if (situation != QLatin1String("missing"))
            in.unchanged();
    }

    void failedOrWrongDownloads_data()
    {
        // An empty refusedFor stands for the plain message of a failed download; a text stands for
        // a refusal with that reason, shown as a warning.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusedFor");
        QTest::addColumn<int>("programRequests");
        using namespace web::texts;
        QTest::newRow("server error") << "500" << QString() << 1;
        QTest::newRow("no connection") << "closed" << QString() << 0;
        // A release that cannot be checked is refused, with the reason: no failed download.
        QTest::newRow("no manifest") << "nomanifest" << kRefusedNoManifest << 0;
        QTest::newRow("manifest gone") << "gonemanifest" << kRefusedNoManifest << 0;
        QTest::newRow("no manifest signature") << "nomanifestsig" << kRefusedNoSignature << 0;
        QTest::newRow("manifest over its cap") << "hugemanifest" << kRefusedManifest << 0;
        QTest::newRow("manifest signature over its cap") << "hugesig" << kRefusedSignature << 0;
        // The site fails to send it: a failed download.
        QTest::newRow("manifest: server error") << "manifest500" << QString() << 0;
        QTest::newRow("manifest signature: server error") << "sig500" << QString() << 0;
        // The site sends 3001 bytes where 3000 are signed. This counts as a failed download and
        // not as a refusal over the size.
        QTest::newRow("longer than signed") << "longer" << QString() << 1;
        QTest::newRow("endless body") << "endless" << QString() << 1;
        QTest::newRow("server stops answering") << "stall" << QString() << 1;
        QTest::newRow("page announces one byte more") << "pagelonger" << kRefusedSize << 0;
        // "03000" is the same number as the signed 3000 and is refused all the same, so the size
        // must be written without leading zeros.
        QTest::newRow("size with a leading zero") << "zero" << kRefusedSize << 0;
    }
    void failedOrWrongDownloads()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusedFor);
        QFETCH(int, programRequests);
        Installation in;
        const QByteArray p = program(3000);
        in.publish(p);
        QString size = QString::number(p.size());
        test::HttpServer::Response r;
        r.contentType = "application/octet-stream";
        r.body = p;
        if (kind == QLatin1String("500"))
            r.status = 500;
        else if (kind == QLatin1String("longer"))
            r.body.append('!');
        else if (kind == QLatin1String("pagelonger"))
            size = QString::number(p.size() + 1);
        else if (kind == QLatin1String("zero"))
            size = u'0' + size;
        else if (kind == QLatin1String("endless"))
            r.endlessBytes = 4 * 1024 * 1024;
        else if (kind == QLatin1String("stall"))
            r.stall = true;
        // Set for each row. Where the fault lies in the manifest or its signature, r still carries
        // the genuine program, so the program cannot be the cause.
        in.site.setResponse(web::release::kProgram, r);
        // The oversized signature is one byte over the cap. The oversized manifest is the real
        // text followed by as many bytes as the cap, and it is signed as a whole, so its signature
        // is not what fails.
        if (kind == QLatin1String("nomanifest"))
            in.serve(web::release::kManifest, "Not Found", 404);
        else if (kind == QLatin1String("gonemanifest"))
            in.serve(web::release::kManifest, "Gone", 410);
        else if (kind == QLatin1String("manifest500"))
            in.serve(web::release::kManifest, "Internal Server Error", 500);
        else if (kind == QLatin1String("nomanifestsig"))
            in.serve(web::release::kManifestSignature, "Not Found", 404);
        else if (kind == QLatin1String("sig500"))
            in.serve(web::release::kManifestSignature, "Internal Server Error", 500);
        else if (kind == QLatin1String("hugesig"))
            in.serve(web::release::kManifestSignature, QByteArray(web::release::kManifestCap + 1, 's'));
        else if (kind == QLatin1String("hugemanifest"))
            in.publishManifest(web::manifestText(Installation::manifestOf(p, QStringLiteral("2.1"))) +
                               QByteArray(web::release::kManifestCap, '#'));
        // The second server lives only inside this block. Its address is stored while it runs and
        // has nobody behind it afterwards. The count of 0 is taken at the first server, which is
        // no longer asked.
        if (kind == QLatin1String("closed")) {
            test::HttpServer closed;
            QVERIFY(closed.start());
            in.pf.installSettings().setValue(QStringLiteral("site/049"), closed.base());
        }
        // Created after the setup has written its files and before the update starts, so that the
        // growth measured is that of the update alone.
        test::FolderWatch watch(in.folder());
        in.update.pageArrived(QStringLiteral("KODX") + size);
        watch.check();
        // Never more on the disk than the signed size and the small files of the release.
        QVERIFY2(watch.peakGrowth() <= p.size() + web::release::kManifestCap + 64,
                 qPrintable(QString::number(watch.peakGrowth())));
        using namespace web::texts;
        QCOMPARE(in.pf.prompts().texts(),
                 (QStringList{kUpdateAnnounce, refusedFor.isEmpty() ? kUpdateDownloadFailed : refusal(refusedFor)}));
        QCOMPARE(in.pf.prompts().lastKind(), refusedFor.isEmpty() ? MessageKind::Plain : MessageKind::Warning);
        QCOMPARE(in.programRequests(), programRequests);
        in.unchanged();
        QVERIFY(in.ex.updateRunning);
        // After a failed update "Giriş" keeps its waiting look; it still logs in.
        QCOMPARE(in.surface.look.caption, QStringLiteral("Lütfen Bekleyiniz"));
        QCOMPARE(in.surface.animationStarts, 1);
    }

    void genuineUpdate_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("animation");
        using namespace web::texts;
        // The title is KODX5, the shortest form a size can take.
        QTest::newRow("one-digit size, animation fetched") << 5 << "fetch";
        QTest::newRow("animation present") << 3000 << "present";
        QTest::newRow("animation download fails") << 3000 << "fails";
    }
    void genuineUpdate()
    {
        QFETCH(int, size);
        QFETCH(QString, animation);
        Installation in;
        const QByteArray p = program(size);
        in.publish(p);
        const QByteArray avi = "RIFF....AVI LIST";
        // The bytes served as copy.zip are expected unaltered in copy.avi; nothing is unpacked.
        // The failing row sends the same body with status 500, and that body must not be saved.
        in.serve(QStringLiteral("/destek/copy.zip"), avi, animation == QLatin1String("fails") ? 500 : 200);
        const QString aviFile = in.file(QStringLiteral("copy.avi"));
        if (animation == QLatin1String("present"))
            QVERIFY(test::writeFile(aviFile, "OWN ANIMATION"));
        // The key may be given in base64 as well.
        in.pf.installSettings().setValue(web::kUpdateKeySetting, QString::fromLatin1(in.keys.pk.toBase64()));

        in.update.pageArrived(QStringLiteral("KODX") + QString::number(size));

        using namespace web::texts;
        // A failed animation download does not undo the update: its prompts are the same as after
        // a successful one, and the new program stays installed.
        const QStringList expected =
            animation == QLatin1String("present")
                ? QStringList{kUpdateAnnounce, kUpdateDownloaded, kUpdateDoneLoginAgain}
                : QStringList{kUpdateAnnounce, kUpdateDownloaded, kUpdateDone, kUpdateLoginAgain};
        QCOMPARE(in.pf.prompts().texts(), expected);
        QCOMPARE(test::readAll(in.file(QStringLiteral("ZEP.EXE"))), p);
        QVERIFY(QFileInfo(in.file(QStringLiteral("ZEP.EXE"))).isExecutable());
        // The program that was running moves to ZEP1.EXE, so the older kPrevious is gone and one
        // step back is kept.
        QCOMPARE(test::readAll(in.file(QStringLiteral("ZEP1.EXE"))), kInstalled);
        // Nothing of the release is left beside the program.
        QStringList left = QDir(in.folder()).entryList(QDir::Files);
        // Taken out because it exists in two of the three rows; its content is checked separately
        // below.
        left.removeAll(QStringLiteral("copy.avi"));
        QCOMPARE(left, (QStringList{QStringLiteral("ZEP.EXE"), QStringLiteral("ZEP.INI"), QStringLiteral("ZEP1.EXE")}));
        // The file's own detached signature is for installations that know only that.
        QCOMPARE(in.site.requestsFor(web::release::kSignature).size(), 0);
        if (animation == QLatin1String("fetch"))
            QCOMPARE(test::readAll(aviFile), avi);
        else if (animation == QLatin1String("present"))
            QCOMPARE(test::readAll(aviFile), QByteArray("OWN ANIMATION"));
        else
            QVERIFY(!QFile::exists(aviFile));
        QCOMPARE(in.surface.ended, 1);
        QVERIFY(!in.surface.animating);
        QCOMPARE(in.site.requestsFor(QStringLiteral("/destek/copy.zip")).size(),
                 animation == QLatin1String("present") ? 0 : 1);
    }

    void keyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const QByteArray k(32, '\x5a');
        QTest::newRow("hex") << QString::fromLatin1(k.toHex()) << true;
        // Capitals are accepted in the key, which a person may type in, but not in the hash of a
        // manifest, as the manifest rows show.
        QTest::newRow("hex upper case") << QString::fromLatin1(k.toHex().toUpper()) << true;
        QTest::newRow("base64") << QString::fromLatin1(k.toBase64()) << true;
        QTest::newRow("hex one digit short") << QString::fromLatin1(k.toHex().left(63)) << false;
        QTest::newRow("base64 of 31 bytes") << QString::fromLatin1(k.left(31).toBase64()) << false;
        QTest::newRow("empty") << QString() << false;
    }
    void keyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // An empty result is how publicKeyFromText reports text it cannot use.
        const QByteArray k = web::publicKeyFromText(text);
        QCOMPARE(!k.isEmpty(), valid);
        if (valid)
            QCOMPARE(k, QByteArray(32, '\x5a'));
    }

    void manifestText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        const QByteArray hash = QByteArray(32, '\xab').toHex();
        // A correct manifest; the other rows change one thing in it. QByteArray::replace works in
        // place, so they edit a copy and leave this text whole.
        const QByteArray good = "ZEP-RELEASE 1\nfile=zep.exe\nversion=2.1\nsize=3000\nsha256=" + hash + "\n";
        QTest::newRow("as written") << good << true;
        QTest::newRow("lines in another order")
            << QByteArray("ZEP-RELEASE 1\nsha256=" + hash + "\nsize=3000\nversion=2.1\nfile=zep.exe\n") << true;
        // The last line needs its line feed too, so a text cut off by a single byte is not
        // accepted.
        QTest::newRow("no last line feed") << good.chopped(1) << false;
        QTest::newRow("another first line") << QByteArray(good).replace("RELEASE 1", "RELEASE 2") << false;
        QTest::newRow("a line missing") << QByteArray(good).replace("version=2.1\n", "") << false;
        QTest::newRow("a line twice") << QByteArray(good + "size=3000\n") << false;
        QTest::newRow("an unknown line") << QByteArray(good + "note=x\n") << false;
        QTest::newRow("an empty line") << QByteArray(good + "\n") << false;
        QTest::newRow("size with a leading zero") << QByteArray(good).replace("size=3000", "size=03000") << false;
        QTest::newRow("size not a number") << QByteArray(good).replace("size=3000", "size=3e3") << false;
        // A lone 0 is a valid size, while 03000 above is not: the rule is against leading zeros,
        // not against zero.
        QTest::newRow("size 0") << QByteArray(good).replace("size=3000", "size=0") << true;
        QTest::newRow("hash one digit short") << QByteArray(good).replace(hash, hash.chopped(1)) << false;
        QTest::newRow("hash in capitals") << QByteArray(good).replace(hash, hash.toUpper()) << false;
        QTest::newRow("version with a letter") << QByteArray(good).replace("version=2.1", "version=2.1a") << false;
        // Four parts are the most a version may have, as this row and the next show.
        QTest::newRow("version of five parts") << QByteArray(good).replace("version=2.1", "version=2.1.0.0.1") << false;
        QTest::newRow("version of four parts") << QByteArray(good).replace("version=2.1", "version=2.1.0.1") << true;
    }
    void manifestText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const std::optional<web::ReleaseManifest> m = web::readManifest(text);
        QCOMPARE(m.has_value(), valid);
        // Reading from an empty optional would be undefined, so the rows for invalid texts end
        // here.
        if (!valid)
            return;
        QCOMPARE(m->file, QStringLiteral("zep.exe"));
        QCOMPARE(m->sha256, QByteArray(32, '\xab'));
        // What is written reads back the same.
        const std::optional<web::ReleaseManifest> again = web::readManifest(web::manifestText(*m));
        QVERIFY(again);
        QCOMPARE(again->version, m->version);
        QCOMPARE(again->size, m->size);
        QCOMPARE(again->sha256, m->sha256);
    }

    void versionOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");  // 2: no version
        QTest::newRow("equal") << "2.0"
                               << "2.0" << 0;
        // A shorter version is filled up with zeros, so 2 and 2.0.0 are equal and neither counts
        // as older.
        QTest::newRow("missing parts are 0") << "2"
                                             << "2.0.0" << 0;
        QTest::newRow("last part one less") << "2.0.0"
                                            << "2.0.1" << -1;
        QTest::newRow("last part one more") << "2.0.2"
                                            << "2.0.1" << 1;
        QTest::newRow("numbers, not text") << "2.10"
                                           << "2.9" << 1;
        QTest::newRow("empty") << ""
                               << "2.0" << 2;
        QTest::newRow("empty part") << "2..0"
                                    << "2.0" << 2;
        // An ordinary number conversion would read -1 without complaint; a part may hold digits
        // only.
        QTest::newRow("signed number") << "2.-1"
                                       << "2.0" << 2;
    }
    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const std::optional<int> got = web::compareVersions(a, b);
        // A result must be there exactly when the row does not say 2, so a bad version yields no
        // order at all instead of counting as equal or older.
        QCOMPARE(got.has_value(), order != 2);
        if (got)
            QCOMPARE(*got, order);
        // This build's own version is one.
        QVERIFY(web::compareVersions(web::programVersion(), web::programVersion()) == 0);
    }
};

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled here, where the full definition is visible.
ZEP_TEST(UpdateTest)
#include "tst_update.moc"

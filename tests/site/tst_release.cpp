// The federation's release key: keygen and sign as zepadmin runs them.
#include "releasekey.h"
#include "support/files.h"
#include "support/testmain.h"

#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

}  // namespace

class ReleaseKeyTest : public QObject {
    Q_OBJECT
private slots:
    void keygenSignAndVerify()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("keys/release.key"));
        const tools::KeyResult made = tools::generateKey(key);
        QVERIFY2(made.ok, qPrintable(made.error));
        QCOMPARE(modeOf(key), mode_t(0600));
        // The public key as the installations' setting takes it: base64 of 32 bytes.
        QCOMPARE(QByteArray::fromBase64(made.publicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(), 32);
        QVERIFY(!test::readAll(key).contains(made.publicKey.toLatin1()));

        const QString program = dir.filePath(QStringLiteral("zep.exe"));
        QVERIFY(test::writeFile(program, QByteArray(100000, 'Z') + "sürüm 2.1"));
        const tools::KeyResult signedFile = tools::signFile(key, program);
        QVERIFY2(signedFile.ok, qPrintable(signedFile.error));
        QCOMPARE(signedFile.publicKey, made.publicKey);
        const QByteArray sig = test::readAll(program + QStringLiteral(".sig"));
        QCOMPARE(sig.size(), 64);
        QVERIFY(tools::verify(made.publicKey, test::readAll(program), sig));

        // One changed byte, another key, a cut signature: not verified.
        QByteArray changed = test::readAll(program);
        changed[500] = 'Y';
        QVERIFY(!tools::verify(made.publicKey, changed, sig));
        const QString other = dir.filePath(QStringLiteral("other.key"));
        const tools::KeyResult otherKey = tools::generateKey(other);
        QVERIFY(otherKey.ok);
        QVERIFY(otherKey.publicKey != made.publicKey);
        QVERIFY(!tools::verify(otherKey.publicKey, test::readAll(program), sig));
        QVERIFY(!tools::verify(made.publicKey, test::readAll(program), sig.left(63)));
    }

    void keyFileIsNeverOverwrittenNorUsedWhenOthersCanReadIt()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("release.key"));
        QVERIFY(tools::generateKey(key).ok);
        const QByteArray secret = test::readAll(key);
        const tools::KeyResult again = tools::generateKey(key);
        QVERIFY(!again.ok);
        QCOMPARE(test::readAll(key), secret);

        const QString file = dir.filePath(QStringLiteral("copy.zip"));
        QVERIFY(test::writeFile(file, "animation"));
        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0644) == 0);
        const tools::KeyResult refused = tools::signFile(key, file);
        QVERIFY(!refused.ok);
        QVERIFY(refused.error.contains(QStringLiteral("chmod 600")));
        QVERIFY(!QFile::exists(file + QStringLiteral(".sig")));

        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0600) == 0);
        QVERIFY(test::writeFile(key, "bm90IGEga2V5\n"));
        QVERIFY(!tools::signFile(key, file).ok);
        QVERIFY(!QFile::exists(file + QStringLiteral(".sig")));
    }
};

ZEP_TEST(ReleaseKeyTest)

#include "tst_release.moc"

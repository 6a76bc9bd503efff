/*
 * Runs one save under a lowered process file-size limit, then repeats it with the limit lifted.
 * The row count and the counter are read before the limit drops, so the checks after the failed
 * save can compare against them. The same form state and view serve both saves.
 */
#include "person/personfixture.h"
#include "person/save.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QFileInfo>
#include <QTest>

#ifdef __linux__
#include <sys/resource.h>
#include <csignal>
#endif

using namespace zep;

// A save that meets a full disk or a file-size limit fails with its message,
// the process lives on, and the club database holds what it held before.
class SaveLimitTest : public QObject {
    Q_OBJECT
private slots:
    void fileSizeLimitFailsTheSaveWhole()
    {
#ifdef __linux__
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        const qint64 before = c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"));
        const qint64 counter = c.scalar(QStringLiteral("SELECT sayi_uye FROM C_SAYI")).toLongLong();

        person::FormState s = test::regionPerson();
        // Ş takes two bytes in UTF-8 or UTF-16, so the address alone is about 600000 bytes, far
        // beyond the 65536 bytes of room left below.
        s.set(QStringLiteral("Adres"), QString(300000, QChar(u'Ş')));
        test::RecordingView view;
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // The default action of SIGXFSZ ends the process; when ignored, the oversized write
        // returns EFBIG instead.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit drops; the unchanged hard limit lets an unprivileged process raise
        // it again.
        small.rlim_cur = rlim_t(QFileInfo(file).size() + 65536);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = person::savePerson(pf.context(), c, s, view);
        // Limit and handler go back before the checks, because a failing QVERIFY or QCOMPARE
        // returns at once and would leave both in force for later code.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);

        QVERIFY(!saved);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY2(pf.prompts().lastText().startsWith(QStringLiteral("Bilgiler kaydedilemedi ...!\r")),
                 qPrintable(pf.prompts().lastText()));
        QVERIFY(!pf.prompts().texts().contains(QStringLiteral("Bilgiler Kaydedildi ...!")));
        // The form carries no key from the failed save, and the retry with it must add exactly one
        // row.
        QCOMPARE(s.personKey, 0);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), before);
        QCOMPARE(c.scalar(QStringLiteral("SELECT sayi_uye FROM C_SAYI")).toLongLong(), counter);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

        // Room again: the same person saves.
        QVERIFY(person::savePerson(pf.context(), c, s, view));
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), before + 1);
#else
        QSKIP("needs a file-size limit");
#endif
    }
};

ZEP_TEST(SaveLimitTest)
#include "tst_savelimits.moc"

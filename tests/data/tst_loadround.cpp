// The load round: four programs on one registry at once, two saving new
// persons and changes, one deleting persons into the recycle bin and bringing
// them back, one opening (the login's checks) and searching in a loop, with
// kill -9 among them: a killed program is started again. Afterwards every
// confirmed save and deletion is there, every person once, the counters right
// and the companion in step (test::verifyRegistry).
//
// ZEP_LOAD_SECONDS sets how long it runs (a short round by default, for the
// test suite; scripts/load-round.sh runs the long one), ZEP_LOAD_SEED the
// order of the kills. The figures go to the test's output.
#include "processfixture.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>

using namespace zep;
using test::Driver;

class LoadRoundTest : public QObject {
    Q_OBJECT
private slots:
    void fourProgramsWithKills()
    {
        const int seconds =
            qEnvironmentVariableIsSet("ZEP_LOAD_SECONDS") ? qEnvironmentVariableIntValue("ZEP_LOAD_SECONDS") : 6;
        const quint32 seed =
            qEnvironmentVariableIsSet("ZEP_LOAD_SEED") ? quint32(qEnvironmentVariableIntValue("ZEP_LOAD_SEED")) : 2026;
        const int seeds = 20;
        test::ProgramFolder pf;
        test::prepareRegistry(pf, seeds);
        QRandomGenerator random(seed);

        // What each slot runs; a saver started again takes a new tag, so that
        // every name of the round is its own.
        int generation = 0;
        auto argsFor = [&](int slot) {
            ++generation;
            switch (slot) {
                case 0:
                case 1:
                    return QStringList{QStringLiteral("save"), QStringLiteral("Y%1S").arg(generation)};
                case 2:
                    return QStringList{QStringLiteral("bin"), QString::number(random.bounded(1000))};
                default:
                    return QStringList{QStringLiteral("open")};
            }
        };
        std::unique_ptr<Driver> programs[4];
        for (int i = 0; i < 4; ++i) {
            programs[i] = std::make_unique<Driver>(pf, argsFor(i));
            QVERIFY(programs[i]->started());
        }
        test::Confirmed confirmed;
        int kills = 0;
        int opens = 0;
        auto count = [&](const QStringList& lines) {
            confirmed.add(lines);
            for (const QString& l : lines)
                if (l.startsWith(QStringLiteral("opened")))
                    ++opens;
        };

        QElapsedTimer round;
        round.start();
        const qint64 length = qint64(seconds) * 1000;
        // Kills at moments spread over the round, each on a slot at random.
        const int killsPlanned = std::max(2, seconds / 3);
        qint64 nextKill = length / (killsPlanned + 1);
        while (round.elapsed() < length) {
            // Whatever the programs say meanwhile is read as it comes.
            for (auto& d : programs)
                d->next(20);
            if (round.elapsed() >= nextKill && kills < killsPlanned) {
                const int slot = int(random.bounded(4));
                // The bin's program is killed while it deletes or brings back
                // (its action announced, not yet confirmed), the others
                // wherever they are.
                if (slot == 2)
                    for (QString l = programs[slot]->next(10000);
                         !l.isEmpty() && !l.startsWith(QStringLiteral("deleting")) &&
                         !l.startsWith(QStringLiteral("restoring"));
                         l = programs[slot]->next(10000)) {
                    }
                programs[slot]->kill();
                count(programs[slot]->lines());
                ++kills;
                programs[slot] = std::make_unique<Driver>(pf, argsFor(slot));
                QVERIFY(programs[slot]->started());
                nextKill += length / (killsPlanned + 1);
            }
        }
        for (auto& d : programs) {
            QVERIFY(d->stop());
            count(d->lines());
        }

        int inBinAtEnd = 0;
        for (auto it = confirmed.inBin.begin(); it != confirmed.inBin.end(); ++it)
            inBinAtEnd += it.value() ? 1 : 0;
        std::printf(
            "load round: %d s, seed %u, %lld persons saved, %lld persons changed, %d deletions into the bin, "
            "%d brought back (%d seeds in the bin at the end), %d actions cut off by kills, %d openings, "
            "%d kills, %lld refusals\n",
            seconds, seed, qint64(confirmed.saved.size()), qint64(confirmed.phone.size()), confirmed.deletions,
            confirmed.restores, inBinAtEnd, confirmed.cutOff, opens, kills, qint64(confirmed.refusals.size()));
        for (const QString& r : confirmed.refusals)
            std::printf("  %s\n", qPrintable(r));
        std::fflush(stdout);
        QVERIFY(!confirmed.saved.isEmpty());
        QVERIFY(opens > 0);
        // A refusal may only be another program's lock held past the wait,
        // never a file called damaged.
        for (const QString& r : confirmed.refusals)
            QVERIFY2(!r.contains(QStringLiteral("bozuk")), qPrintable(r));
        test::verifyRegistry(pf, confirmed, seeds);
    }
};

ZEP_TEST_BOTH(LoadRoundTest)
#include "tst_loadround.moc"

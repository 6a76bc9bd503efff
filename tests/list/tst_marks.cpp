/*
 * Drives the person list through marking, searching and key collecting, then reads the mark column
 * back from the database to see what was really written. Persons are stored with a chosen mark,
 * the list is opened or searched, and marks change by row number, so a search has to come before
 * any click that should count. Opening resets the marks, which is why tests that need a given mark
 * write it after the opening or search without one. The second class follows the same keys one
 * step further, into the person set, which turns criteria or marked keys into a query with bound
 * values.
 */
#include "core/files.h"
#include "list/texts.h"
#include "listfixture.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>

using namespace zep;
using test::ListFixture;

namespace {
// The two values the list itself writes to Klup_Yetkilisi. The column may also hold null, an empty
// text or a title, and tests below rely on these counting as not marked.
const QString kMarked = QStringLiteral("ş");
const QString kUnmarked = QStringLiteral("o");
}  // namespace

// Each test builds its own fixture, so marks, criteria and prompts of one test cannot reach the
// next.
class MarksTest : public QObject {
    Q_OBJECT
private slots:
    // Whatever the last visit left, opening lists everybody with no mark.
    void openingClearsMarksAndCriteria()
    {
        ListFixture f;
        // The three persons start with a mark, with null and with a foreign text, so the reset is
        // shown to cover every starting state and not just rows holding the mark.
        const qint64 a = f.person(QStringLiteral("ALİ VELİ"), {}, kMarked);
        const qint64 b = f.person(QStringLiteral("CAN DEMİR"), {}, QVariant());
        const qint64 c = f.person(QStringLiteral("EMRE KAYA"), {}, QStringLiteral("X"));
        // Both criteria are set without a search and would leave one person at most. A count of 3
        // after opening shows that they were dropped before the rows were read.
        f.list->setNameCriterion(QStringLiteral("ALİ"));
        f.list->setNumberCriterion(QStringLiteral("06"));
        f.list->open();
        QVERIFY(f.list->criteria().name.isEmpty());
        QVERIFY(f.list->criteria().number.isEmpty());
        QCOMPARE(f.list->count(), 3);
        QCOMPARE(f.list->currentRow(), 0);
        for (qint64 k : {a, b, c})
            QCOMPARE(f.mark(k), kUnmarked);
        QCOMPARE(f.list->selectAllCaption(), QStringLiteral("Hepsini Seç"));
        QCOMPARE(f.list->photoFolder(), QStringLiteral("C:\\CO\\TRN_PROG\\"));
    }

    void toggle_data()
    {
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QString>("after");
        // Only the exact unmarked value turns into a mark; anything else falls back to unmarked. A
        // title such as "BAŞKAN" is therefore replaced by "o" on the first click, and a second
        // click is needed to mark that person.
        QTest::newRow("unmarked") << QVariant(kUnmarked) << kMarked;
        QTest::newRow("marked") << QVariant(kMarked) << kUnmarked;
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << kUnmarked;
        QTest::newRow("null") << QVariant() << kUnmarked;
        QTest::newRow("other text") << QVariant(QStringLiteral("BAŞKAN")) << kUnmarked;
    }

    void toggle()
    {
        QFETCH(QVariant, before);
        QFETCH(QString, after);
        ListFixture f;
        f.person(QStringLiteral("ALİ VELİ"));
        const qint64 key = f.person(QStringLiteral("CAN DEMİR"));
        f.person(QStringLiteral("EMRE KAYA"));
        f.list->search();  // not open(): that would clear the mark under test
        // Written by a plain statement because some of the values, null among them, cannot be
        // reached by clicking. The search after it makes the list read the new value.
        f.c.exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = ? WHERE Musteri_Key = ?"), {before, key});
        f.list->search();
        const int row = f.rowOf(key);
        // CAN stands between ALİ and EMRE in name order, hence row 1. A neighbour on each side
        // would show a toggle that hits the wrong row or a reread that moves the selection.
        QCOMPARE(row, 1);
        f.list->toggleMark(row);
        QCOMPARE(f.mark(key), after);
        // The list was read again and stays on the same person.
        QCOMPARE(f.list->currentKey(), key);
        QCOMPARE(f.list->model().textAt(row, list::PersonResultModel::Sec), after);
        // The model gives the mark twice, as the stored text and as a flag under MarkedRole; both
        // have to follow the new value.
        QCOMPARE(
            f.list->model()
                .data(f.list->model().index(row, list::PersonResultModel::Sec), list::PersonResultModel::MarkedRole)
                .toBool(),
            after == kMarked);
    }

    // A toggle far down a long list keeps the rows read so far and the person.
    void toggleDownTheListKeepsPlace()
    {
        ListFixture f;
        // One transaction around the 350 inserts, committed before the list reads them. The
        // numbers are padded to three digits so that text order equals number order and "SPORCU
        // 320" stands in row 320.
        db::Transaction tx(f.c);
        for (int i = 0; i < 350; ++i)
            f.person(QStringLiteral("SPORCU %1").arg(i, 3, 10, QChar(u'0')));
        tx.commit();
        f.list->open();
        // The model reads its rows page by page, so row 320 has to be fetched before its key can
        // be asked for. The toggle rereads the list and must bring back all 350 rows, not just the
        // first page.
        f.list->model().fetchAll();
        const qint64 key = f.list->model().keyAt(320);
        f.list->toggleMark(320);
        QCOMPARE(f.list->model().rowCount(), 350);
        QCOMPARE(f.list->currentRow(), 320);
        QCOMPARE(f.list->currentKey(), key);
        QCOMPARE(f.mark(key), kMarked);
    }

    void markedKeysInNameOrder()
    {
        ListFixture f;
        // Stored and clicked in an order that differs from the names: ZEKİ has the lowest key and
        // is marked first, yet comes last in the result. That rules out key order and click order.
        const qint64 zeki = f.person(QStringLiteral("ZEKİ TAN"));
        const qint64 ali = f.person(QStringLiteral("ALİ VELİ"));
        f.person(QStringLiteral("BURAK ER"));
        const qint64 mert = f.person(QStringLiteral("MERT ÖZ"));
        f.person(QStringLiteral("OSMAN SU"));
        f.list->open();
        QCOMPARE(f.list->UretKey_Hesapla(), QString());
        // The row is looked up anew for every key, since each toggle reads the list again.
        for (qint64 k : {zeki, mert, ali})
            f.list->toggleMark(f.rowOf(k));
        QCOMPARE(f.list->UretKey_Hesapla(), QStringLiteral("%1,%2,%3").arg(ali).arg(mert).arg(zeki));
        QCOMPARE(f.list->markedKeys(), QStringLiteral("%1,%2,%3").arg(ali).arg(mert).arg(zeki));
        // Only the marked persons of the current result count.
        f.list->setNameCriterion(QStringLiteral("E"));
        // "E" occurs in all three marked names, so the same keys come back, but only once
        // UretKey_Hesapla has run again. markedKeys just returns what that call last stored.
        f.list->search();
        QVERIFY(f.list->markedKeys().isEmpty());  // emptied by every search
        QCOMPARE(f.list->UretKey_Hesapla(), QStringLiteral("%1,%2,%3").arg(ali).arg(mert).arg(zeki));
        // "SU" leaves OSMAN SU alone, who has no mark. The result is empty although three marks
        // are still in the database.
        f.list->setNameCriterion(QStringLiteral("SU"));
        f.list->search();
        QCOMPARE(f.list->count(), 1);
        QCOMPARE(f.list->UretKey_Hesapla(), QString());
    }

    void selectAllWithCriterion()
    {
        ListFixture f;
        const qint64 ali = f.person(QStringLiteral("ALİ VELİ"));
        const qint64 alkan = f.person(QStringLiteral("MEHMET ALKAN"));
        const qint64 can = f.person(QStringLiteral("CAN DEMİR"));
        const qint64 emre = f.person(QStringLiteral("EMRE KAYA"));
        f.list->open();
        // "AL" matches ALİ VELİ and MEHMET ALKAN, at the start of a name and inside one; the other
        // two persons must keep their "o".
        f.list->setNameCriterion(QStringLiteral("AL"));
        f.list->search();
        QVERIFY(f.list->setAllMarks(true));
        QCOMPARE(f.list->selectAllCaption(), QStringLiteral("Seçimi Kaldır"));
        QCOMPARE(f.mark(ali), kMarked);
        QCOMPARE(f.mark(alkan), kMarked);
        QCOMPARE(f.mark(can), kUnmarked);
        QCOMPARE(f.mark(emre), kUnmarked);
        // A search without criteria shows the others still unmarked.
        f.list->setNameCriterion({});
        f.list->search();
        QCOMPARE(f.list->count(), 4);
        QCOMPARE(f.list->UretKey_Hesapla(), QStringLiteral("%1,%2").arg(ali).arg(alkan));
        // Clearing acts on the listed persons only, too.
        f.c.exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = ? WHERE Musteri_Key = ?"), {kMarked, can});
        // CAN is now marked but not listed, and ALİ is marked but does not match "ALKAN". Clearing
        // must reach one person and leave those two marks alone.
        f.list->setNameCriterion(QStringLiteral("ALKAN"));
        f.list->search();
        QVERIFY(f.list->setAllMarks(false));
        QCOMPARE(f.list->selectAllCaption(), QStringLiteral("Hepsini Seç"));
        QCOMPARE(f.mark(alkan), kUnmarked);
        QCOMPARE(f.mark(ali), kMarked);
        QCOMPARE(f.mark(can), kMarked);
    }

    void marksNeedAListedPerson()
    {
        ListFixture f;
        const qint64 ali = f.person(QStringLiteral("ALİ VELİ"));
        // Before the first search there is no row 0. The click is ignored without a message, and
        // marking everybody reports false.
        f.list->toggleMark(0);  // no result yet
        QVERIFY(!f.list->setAllMarks(true));
        QCOMPARE(f.mark(ali), kUnmarked);
        f.list->open();
        f.list->setNameCriterion(QStringLiteral("YOK"));
        f.list->search();
        // The same holds for a search that finds nobody: false comes back and the caption stays on
        // "Hepsini Seç", because nothing was marked that could be cleared.
        QVERIFY(!f.list->setAllMarks(true));
        QCOMPARE(f.list->selectAllCaption(), QStringLiteral("Hepsini Seç"));
        f.list->toggleMark(0);
        QCOMPARE(f.mark(ali), kUnmarked);
        QVERIFY(f.pf.prompts().shown().isEmpty());
    }

    // A file that cannot be written: the list opens without an error and
    // with the marks it had, the first click on a mark says once that marks
    // are not kept, and nothing is written.
    void readOnlyFileWritesNothingAndSaysSoOnce()
    {
        ListFixture f;
        const qint64 ali = f.person(QStringLiteral("ALİ VELİ"), {}, kMarked);
        const qint64 can = f.person(QStringLiteral("CAN DEMİR"));
        // The hash is taken after the last insert and compared at the end, so any byte changed
        // through the second connection would show, not just a changed mark.
        const QByteArray before = test::fileHash(f.c.path());
        auto ro = db::Connection::open(f.c.path(), db::OpenMode::ReadOnly);
        QVERIFY(ro->readOnly());
        list::PersonList l(f.pf.context(), *ro);
        l.open();
        QCOMPARE(l.count(), 2);
        QVERIFY2(f.pf.prompts().shown().isEmpty(), qPrintable(f.pf.prompts().texts().join(u'\n')));

        l.toggleMark(1);
        QCOMPARE(f.pf.prompts().texts(), QStringList{list::texts::kMarksReadOnly});
        QCOMPARE(f.pf.prompts().lastKind(), MessageKind::Plain);
        // The second click, the refused marking of everybody and the reopening add no further
        // message; the count of one below covers all three.
        l.toggleMark(0);
        QVERIFY(!l.setAllMarks(true));
        QCOMPARE(l.selectAllCaption(), QStringLiteral("Hepsini Seç"));
        l.open();
        QCOMPARE(f.pf.prompts().shown().size(), 1);
        QCOMPARE(f.mark(ali), kMarked);
        QCOMPARE(f.mark(can), kUnmarked);
        // Collecting keys needs no writing, so the mark ALİ had before is still found.
        QCOMPARE(l.UretKey_Hesapla(), QString::number(ali));
        QCOMPARE(test::fileHash(f.c.path()), before);
    }

    // Club installations keep their second titles in the mark column.
    void clubModeKeepsTitles()
    {
        ListFixture f;
        // Has to be set before the list is opened, since opening is the step that would overwrite
        // "BAŞKAN" with "o".
        f.pf.edition().regionMode = false;
        const qint64 ali = f.person(QStringLiteral("ALİ VELİ"), {}, QStringLiteral("BAŞKAN"));
        f.list->open();
        QCOMPARE(f.mark(ali), QStringLiteral("BAŞKAN"));
        QCOMPARE(f.list->count(), 1);
    }
};

class PersonSetTest : public QObject {
    Q_OBJECT
private slots:
    // The set follows the criteria until UretKey_Hesapla finds marked persons; from then on it
    // holds those keys alone.
    void setOfTheSearch()
    {
        ListFixture f;
        const qint64 ali = f.person(QStringLiteral("ALİ VELİ"), QStringLiteral("06-1"));
        const qint64 alkan = f.person(QStringLiteral("MEHMET ALKAN"), QStringLiteral("06-2"));
        const qint64 kal = f.person(QStringLiteral("VEYSEL KAL"), QStringLiteral("34-3"));
        f.person(QStringLiteral("CAN DEMİR"), QStringLiteral("06-4"));
        f.list->open();
        f.list->setNameCriterion(QStringLiteral("AL"));
        f.list->setNumberCriterion(QStringLiteral("06"));
        f.list->search();
        // Runs the set's own statement with its own parameters and keeps the order of the rows, so
        // the comparisons below check order as well as content.
        auto keysOf = [&](const db::PersonSet& s) {
            QList<qint64> out;
            for (const QSqlRecord& r : f.c.rows(s.select(), s.params))
                out << db::integer(r, QStringLiteral("Musteri_Key"));
            return out;
        };
        // VEYSEL KAL matches "AL" but not "06", and CAN DEMİR matches "06" but not "AL". Both
        // criteria have to hold, which leaves two persons.
        QCOMPARE(keysOf(f.list->personSet()), (QList<qint64>{ali, alkan}));
        // A marked person outside the criteria stays out.
        f.c.exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = ? WHERE Musteri_Key IN (?, ?)"),
                 {kMarked, alkan, kal});
        f.list->UretKey_Hesapla();
        QCOMPARE(keysOf(f.list->personSet()), QList<qint64>{alkan});
        // In Turkish order: ÇAĞRI before DEMİR, though Ç comes after D in code points.
        const qint64 cagri = f.person(QStringLiteral("ÇAĞRI ALP"), QStringLiteral("06-5"), kMarked);
        const qint64 demir = f.person(QStringLiteral("DEMİR ALP"), QStringLiteral("06-6"), kMarked);
        // The two new persons are not in the earlier result, so the search must run before the
        // keys are collected again. ALİ matches as well but has no mark and stays out.
        f.list->search();
        f.list->UretKey_Hesapla();
        QCOMPARE(keysOf(f.list->personSet()), (QList<qint64>{cagri, demir, alkan}));
    }

    // Marking a whole big registry must not exceed what one statement can bind.
    void manyMarkedKeys()
    {
        ListFixture f;
        db::Transaction tx(f.c);
        for (int i = 0; i < list::kMaxKeyParams + 5; ++i)
            f.person(QStringLiteral("SPORCU %1").arg(i, 5, 10, QChar(u'0')));
        // Matches no "SPORCU" search and stays unmarked, so a set that took in everybody would
        // count one person too many.
        f.person(QStringLiteral("BAŞKA"));
        tx.commit();
        f.list->open();
        f.list->setNameCriterion(QStringLiteral("SPORCU"));
        f.list->search();
        QVERIFY(f.list->setAllMarks(true));
        f.list->setNameCriterion({});
        f.list->search();
        const QString keys = f.list->UretKey_Hesapla();
        QCOMPARE(keys.count(u',') + 1, list::kMaxKeyParams + 5);
        const db::PersonSet set = f.list->personSet();
        // Above the cap the set binds a single value in place of one per key, and still has to
        // select every marked person.
        QCOMPARE(set.params.size(), 1);
        QCOMPARE(f.c.rows(set.select(), set.params).size(), list::kMaxKeyParams + 5);
        // Just under the cap, each key is a bound value of its own.
        const db::PersonSet few = list::personSet({}, QStringLiteral("1,2,3"), f.c.engine());
        QCOMPARE(few.params, (db::Params{1, 2, 3}));
        QCOMPARE(f.c.rows(few.select(), few.params).size(), 3);
    }
};

ZEP_TEST_BOTH(MarksTest)
ZEP_TEST_BOTH(PersonSetTest)

#include "tst_marks.moc"

#include "list/engine.h"
#include "list/sortorder.h"
#include "list/texts.h"
#include "listfixture.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QTest>

using namespace zep;
using test::ListFixture;
using M = list::PersonResultModel;

namespace {

QList<qint64> keysOf(list::PersonList& l)
{
    l.model().fetchAll();
    QList<qint64> keys;
    for (int r = 0; r < l.model().rowCount(); ++r)
        keys << l.model().keyAt(r);
    return keys;
}

// Six persons whose Turkish order differs from the byte order (C Ç, I İ,
// S Ş), numbers of different lengths and with leading zeros, dates across
// years in an order that dd.mm.yyyy text would not give, and one empty
// (null) value in each column.
struct Registry {
    ListFixture f;
    qint64 k[7] = {};
    Registry()
    {
        const auto add = [&](int i, QVariantMap m) { k[i] = test::addPerson(f.c, m); };
        add(1, {{"Ad_Soyad", "ÇAĞLA DEMİR"},
                {"Vergi_Numarasi", "100"},
                {"E26", "7"},
                {"E23", "İSMAİL"},
                {"M3", "2001-03-05"},
                {"E42", "12345678901"},
                {"E48", "SEDAT"}});
        add(2, {{"Ad_Soyad", "CEREN AK"},
                {"Vergi_Numarasi", "9"},
                {"E26", "0012"},
                {"E23", "IŞIK"},
                {"M3", "1999-12-31"},
                {"E42", "98765432109"},
                {"E48", "ŞAHİN"}});
        add(3, {{"Ad_Soyad", "İPEK SU"},
                {"Vergi_Numarasi", "10"},
                {"E26", "12"},
                {"E23", "CEMAL"},
                {"M3", "2001-01-20"},
                {"E48", "SUAT"}});
        add(4,
            {{"Ad_Soyad", "IŞIL ER"}, {"E26", "100"}, {"E23", "ÇETİN"}, {"M3", "1987-06-15"}, {"E42", "23456789012"}});
        add(5, {{"Ad_Soyad", "SUNA TAŞ"},
                {"Vergi_Numarasi", "1000"},
                {"E26", "7"},
                {"E23", "SAMİ"},
                {"E42", "34567890123"},
                {"E48", "ŞENOL"}});
        add(6, {{"Ad_Soyad", "ŞULE AY"},
                {"Vergi_Numarasi", "99"},
                {"E23", "ŞAKİR"},
                {"M3", "2010-02-01"},
                {"E42", "10000000001"},
                {"E48", "CANER"}});
        f.list->open();
    }
    QList<qint64> keys(std::initializer_list<int> at)
    {
        QList<qint64> out;
        for (int i : at)
            out << k[i];
        return out;
    }
};

}  // namespace

class SortTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ListFixture> big_;
private slots:
    void cleanupTestCase() { big_.reset(); }

    void everyColumnKind_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("ascending");  // the persons' numbers A to Z
        QTest::newRow("name") << int(M::AdSoyad) << QList<int>{2, 1, 4, 3, 5, 6};
        QTest::newRow("registry number") << int(M::SicilNumarasi) << QList<int>{4, 2, 3, 6, 1, 5};
        QTest::newRow("licence number, leading zeros") << int(M::LisansNumarasi) << QList<int>{6, 1, 5, 2, 3, 4};
        QTest::newRow("father's name") << int(M::BabaAdi) << QList<int>{3, 4, 2, 1, 5, 6};
        QTest::newRow("birth date") << int(M::DogumTarihi) << QList<int>{5, 4, 2, 3, 1, 6};
        QTest::newRow("identity number") << int(M::TcKimlikNo) << QList<int>{3, 6, 1, 4, 5, 2};
        QTest::newRow("coach") << int(M::Antrenoru) << QList<int>{4, 6, 1, 3, 2, 5};
    }

    // A first click sorts A to Z, a second reverses, a third sorts A to Z
    // again; the count stays.
    void everyColumnKind()
    {
        QFETCH(int, column);
        QFETCH(QList<int>, ascending);
        Registry r;
        QList<qint64> up;
        for (int i : ascending)
            up << r.k[i];
        QList<qint64> down(up.rbegin(), up.rend());
        if (column == M::AdSoyad) {
            QCOMPARE(keysOf(*r.f.list), up);  // the list opens in name order
            r.f.list->sortBy(column);
            QCOMPARE(keysOf(*r.f.list), down);
            r.f.list->sortBy(column);
            QCOMPARE(keysOf(*r.f.list), up);
            return;
        }
        r.f.list->sortBy(column);
        QCOMPARE(keysOf(*r.f.list), up);
        QCOMPARE(r.f.list->countText(), QStringLiteral("Kayıt Sayısı : 6"));
        r.f.list->sortBy(column);
        QVERIFY(r.f.list->sortOrder().descending);
        QCOMPARE(keysOf(*r.f.list), down);
        r.f.list->sortBy(column);
        QCOMPARE(keysOf(*r.f.list), up);
    }

    // The mark column and the hidden columns do not sort.
    void markColumnDoesNotSort()
    {
        Registry r;
        r.f.list->sortBy(M::SicilNumarasi);
        r.f.list->sortBy(M::Sec);
        r.f.list->sortBy(M::Klup);
        QCOMPARE(r.f.list->sortOrder().column, int(M::SicilNumarasi));
        QCOMPARE(keysOf(*r.f.list), r.keys({4, 2, 3, 6, 1, 5}));
    }

    // The order holds over a new search, a mark and a criterion; the marks
    // stay when the order changes; opening the list again sorts by name.
    void orderHoldsOverRefreshAndMarks()
    {
        Registry r;
        list::PersonList& l = *r.f.list;
        l.sortBy(M::DogumTarihi);
        l.sortBy(M::DogumTarihi);  // newest first: 6 1 3 2 4 5
        const QList<qint64> order = r.keys({6, 1, 3, 2, 4, 5});
        QCOMPARE(keysOf(l), order);
        l.toggleMark(2);  // person 3
        QCOMPARE(r.f.mark(r.k[3]), QStringLiteral("ş"));
        QCOMPARE(keysOf(l), order);
        QCOMPARE(l.currentKey(), r.k[3]);
        l.search();
        QCOMPARE(keysOf(l), order);
        l.setNameCriterion(QStringLiteral("A"));  // not İPEK SU and IŞIL ER
        l.search();
        QCOMPARE(keysOf(l), r.keys({6, 1, 2, 5}));
        l.setNameCriterion({});
        l.sortBy(M::SicilNumarasi);
        QCOMPARE(r.f.mark(r.k[3]), QStringLiteral("ş"));
        QCOMPARE(l.markedCount(), 1);
        l.open();
        QVERIFY(l.sortOrder().isDefault());
        QCOMPARE(keysOf(l), r.keys({2, 1, 4, 3, 5, 6}));
    }

    // Many persons over several pages, with ties, null values and a name
    // criterion both on the trigram path (few matches) and the scan: the
    // grid's pages give exactly the rows of one unpaged statement in the
    // same order, each person once.
    void pagesFollowTheOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("name");
        for (int col : {int(M::AdSoyad), int(M::SicilNumarasi), int(M::LisansNumarasi), int(M::BabaAdi),
                        int(M::DogumTarihi), int(M::TcKimlikNo), int(M::Antrenoru)}) {
            for (bool desc : {false, true}) {
                for (const char* name : {"", "KAYA", "AY"}) {
                    const QByteArray tag = M::columnName(col).toLatin1() + (desc ? " desc " : " asc ") + name;
                    QTest::newRow(tag.constData()) << col << desc << QString::fromLatin1(name);
                }
            }
        }
    }
    void pagesFollowTheOrder()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QString, name);
        std::unique_ptr<ListFixture>& big = big_;
        if (!big) {
            big = std::make_unique<ListFixture>();
            const QStringList first{"CAN", "ÇAĞRI", "IŞIK", "İLKER", "SUNA", "ŞULE", "UĞUR", "ÜMİT"};
            db::Transaction tx(big->c);
            for (int i = 0; i < 330; ++i) {
                QVariantMap m{{"Ad_Soyad", first[i % 8] + (i % 3 ? " KAYA" : " AYDIN")}};
                if (i % 7)
                    m.insert("Vergi_Numarasi", QString::number((i * 37) % 50));
                if (i % 5)
                    m.insert("E26", (i % 2 ? "0" : "") + QString::number(i % 40));
                if (i % 6)
                    m.insert("E23", first[(i / 8) % 8]);
                if (i % 4)
                    m.insert("M3", QDate(1980 + i % 30, 1 + i % 12, 1 + i % 28).toString(Qt::ISODate));
                if (i % 9)
                    m.insert("E42", QString::number(10000000000LL + (i * 7919) % 1000));
                if (i % 3)
                    m.insert("E48", first[(i / 3) % 8]);
                if (i % 11 == 0)
                    m.insert("Ad_Soyad", QVariant());  // a name left empty
                test::addPerson(big->c, m);
            }
            tx.commit();
            big->list->open();
        }
        list::PersonList& l = *big->list;
        l.open();
        l.setNameCriterion(name);
        if (column != M::AdSoyad || descending)
            l.sortBy(column);
        if (column == M::AdSoyad && descending)
            QVERIFY(l.sortOrder().descending);
        if (column != M::AdSoyad && descending)
            l.sortBy(column);
        l.search();
        QCOMPARE(l.sortOrder(), (list::SortOrder{column, descending}));
        const QList<qint64> got = keysOf(l);
        QString sql = QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI");
        db::Params params;
        if (!name.isEmpty()) {
            sql += QStringLiteral(" WHERE Ad_Soyad LIKE ?");
            params << u'%' + name + u'%';
        }
        sql += QStringLiteral(" ORDER BY ") + list::orderByClause(l.sortOrder(), big->c.engine());
        QList<qint64> want;
        for (const QSqlRecord& rec : big->c.rows(sql, params))
            want << rec.value(0).toLongLong();
        QVERIFY(want.size() > M::kPageSize || !name.isEmpty());
        QCOMPARE(l.count(), qint64(want.size()));
        QCOMPARE(got, want);
    }

    // Each order is read along an index, with no sort of the rows, for the
    // first page and the pages after it.
    void ordersUseTheirIndexes_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        for (int col : {int(M::AdSoyad), int(M::SicilNumarasi), int(M::LisansNumarasi), int(M::BabaAdi),
                        int(M::DogumTarihi), int(M::TcKimlikNo), int(M::Antrenoru)})
            for (bool desc : {false, true})
                QTest::newRow(
                    (M::columnName(col) + (desc ? QStringLiteral(" desc") : QString())).toLatin1().constData())
                    << col << desc;
    }
    void ordersUseTheirIndexes()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        if (test::serverRun())
            QSKIP("the file's query plans; the server plans its statements itself");
        ListFixture f;
        const list::SortOrder order{column, descending};
        using S = M::OrderedStart;
        for (S start : {S::First, S::After, S::Nulls, S::AfterNull, S::NonNull}) {
            const QString sql = M::orderedPageStatement({}, order, start, f.c.engine());
            const int marks = int(sql.count(u'?'));
            db::Params params;
            for (int i = 0; i < marks; ++i)
                params << (i + 1 == marks ? QVariant(100) : QVariant(QStringLiteral("M")));
            QString plan;
            for (const QSqlRecord& rec : f.c.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params))
                plan += rec.value(3).toString() + u'\n';
            QVERIFY2(plan.contains(QStringLiteral("USING INDEX IX_MUSTERI_")) ||
                         plan.contains(QStringLiteral("USING COVERING INDEX IX_MUSTERI_")),
                     qPrintable(plan));
            QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan));
        }
    }
};

ZEP_TEST_BOTH(SortTest)

class MarkedCountTest : public QObject {
    Q_OBJECT
private slots:
    // The marked persons of the result are counted beside the unchanged
    // record count, and follow the toggles, the select-all box and the
    // criteria.
    void countsTheResultsMarks()
    {
        Registry r;
        list::PersonList& l = *r.f.list;
        QCOMPARE(l.countText(), QStringLiteral("Kayıt Sayısı : 6"));
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 0"));
        l.toggleMark(0);
        l.toggleMark(3);
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 2"));
        QCOMPARE(l.countText(), QStringLiteral("Kayıt Sayısı : 6"));
        l.toggleMark(3);
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 1"));
        // IŞIL ER, SUNA TAŞ, ŞULE AY and, its letter folded, İPEK SU; CEREN AK is marked.
        l.setNameCriterion(QStringLiteral("Ş"));
        l.search();
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 0"));
        QVERIFY(l.setAllMarks(true));
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 4"));
        l.setNameCriterion({});
        l.search();
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 5"));
        QCOMPARE(l.countText(), QStringLiteral("Kayıt Sayısı : 6"));
        // With the trigram path too.
        l.setNameCriterion(QStringLiteral("ŞULE"));
        l.search();
        QCOMPARE(l.countText(), QStringLiteral("Kayıt Sayısı : 1"));
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 1"));
        l.close();
        QCOMPARE(l.markedText(), QString());
    }

    // A mark set by another connection (another window, another program) is
    // counted at the next search, on the scan and on the trigram path.
    void marksOfAnotherConnectionAreSeen()
    {
        Registry r;
        list::PersonList& l = *r.f.list;
        QCOMPARE(l.markedCount(), 0);
        auto other = r.f.pf.openRegistry();
        other->exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = 'ş' WHERE Musteri_Key = ?"), {r.k[6]});
        l.search();
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 1"));
        other->exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = 'ş' WHERE Musteri_Key = ?"), {r.k[1]});
        l.setNameCriterion(QStringLiteral("DEMİR"));
        l.search();
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 1"));
        other->exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = 'o' WHERE Musteri_Key = ?"), {r.k[1]});
        l.search();
        QCOMPARE(l.markedText(), QStringLiteral("İşaretli : 0"));
    }
};

ZEP_TEST_BOTH(MarkedCountTest)

class TypingTest : public QObject {
    Q_OBJECT
private slots:
    // Keys typed faster than the delay make one search, with the last
    // criteria, when the wait ends.
    void fastKeysMakeOneSearch()
    {
        Registry r;
        list::PersonList& l = *r.f.list;
        l.setTypingDelay(3600 * 1000);  // ends only when the test says so
        QSignalSpy searched(&l, &list::PersonList::resultChanged);
        for (const char* typed : {"Ş", "ŞU", "ŞUL"})
            l.typed({QString::fromUtf8(typed), {}});
        QVERIFY(l.searchPending());
        QCOMPARE(searched.count(), 0);
        QCOMPARE(l.count(), 6);  // the shown result is untouched meanwhile
        l.runPendingSearch();
        QCOMPARE(searched.count(), 1);
        QVERIFY(!l.searchPending());
        QCOMPARE(l.criteria().name, QStringLiteral("ŞUL"));
        QCOMPARE(r.f.names(), QStringList{QStringLiteral("ŞULE AY")});
        l.runPendingSearch();  // nothing waits any more
        QCOMPARE(searched.count(), 1);
    }

    // The wait ends by itself; a search at once (Enter) drops it.
    void delayEndsItselfAndEnterDropsIt()
    {
        Registry r;
        list::PersonList& l = *r.f.list;
        QCOMPARE(l.typingDelay(), list::PersonList::kTypingDelayMs);
        l.setTypingDelay(20);
        QSignalSpy searched(&l, &list::PersonList::resultChanged);
        l.typed({QStringLiteral("C"), {}});
        l.typed({QStringLiteral("CE"), {}});
        QTRY_VERIFY(!l.searchPending());
        QCOMPARE(searched.count(), 1);
        QCOMPARE(r.f.names(), QStringList{QStringLiteral("CEREN AK")});

        l.setTypingDelay(3600 * 1000);
        l.typed({QStringLiteral("SU"), {}});
        l.setNameCriterion(QStringLiteral("İPEK"));
        l.search();
        QVERIFY(!l.searchPending());
        QCOMPARE(searched.count(), 2);
        QCOMPARE(r.f.names(), QStringList{QStringLiteral("İPEK SU")});
    }

    // A launch acts on the criteria as typed: a waiting search runs first.
    void launchRunsTheWaitingSearch()
    {
        Registry r;
        list::PersonList& l = *r.f.list;
        db::PersonSet handed;
        list::ListHooks hooks;
        hooks.generalReport = [&](const db::PersonSet& set, const QString&, const QString&) { handed = set; };
        l.setHooks(hooks);
        l.setTypingDelay(3600 * 1000);
        l.typed({{}, QStringLiteral("10")});
        r.f.pf.prompts().answerTitle({});
        l.generalReport();
        QVERIFY(!l.searchPending());
        QCOMPARE(l.criteria().number, QStringLiteral("10"));
        QCOMPARE(l.count(), 3);  // 10, 100, 1000
        QStringList names;
        for (const QSqlRecord& rec : r.f.c.rows(handed.select(QStringLiteral("Ad_Soyad")), handed.params))
            names << rec.value(0).toString();
        QCOMPARE(names, (QStringList{"ÇAĞLA DEMİR", "İPEK SU", "SUNA TAŞ"}));
    }
};

ZEP_TEST_BOTH(TypingTest)

#include "tst_sorting.moc"

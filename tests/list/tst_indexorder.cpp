#include "list/matches.h"
#include "list/search.h"
#include "listfixture.h"
#include "support/testmain.h"

#include <QSet>
#include <QTest>

#include <memory>

using namespace zep;
using test::ListFixture;

namespace {

using M = list::PersonResultModel;

// The keys of the result in the grid's order, every page read.
QList<qint64> keysOf(list::PersonList& l)
{
    l.model().fetchAll();
    QList<qint64> keys;
    for (int r = 0; r < l.model().rowCount(); ++r)
        keys << l.model().keyAt(r);
    return keys;
}

QList<qint64> searchKeys(list::PersonList& l, const QString& name, const QString& number = {})
{
    l.setNameCriterion(name);
    l.setNumberCriterion(number);
    l.search();
    return keysOf(l);
}

}  // namespace

// The trigram index's path (matches sorted by each person's place in the name
// order) lists exactly the rows of the walk along the name order, in its
// order, over every page, whatever the number of matches.
class IndexOrderTest : public QObject {
    Q_OBJECT

    // Names where Turkish order and byte order part (Ç after C, İ after I,
    // Ö after O, ...), small letters (after the capitals), equal names (by
    // key) and a criterion at the start, in the middle and at the end. They
    // go in shuffled, so that the keys' order is not the names' order.
    std::unique_ptr<ListFixture> registry_;

    ListFixture& registry()
    {
        if (registry_)
            return *registry_;
        registry_ = std::make_unique<ListFixture>();
        ListFixture& f = *registry_;
        const QStringList first{"ALİ",  "ÇAĞRI", "CEM",  "CZ",   "İLKER", "IŞIL", "ÖMER", "OSMAN",
                                "ŞULE", "SUNA",  "ÜMİT", "UĞUR", "ayşe",  "Zeki", "ÂDEM", "ÎLKNUR"};
        QStringList names;
        // More than the page limit hold "KAYA", so that name walks the order.
        for (int i = 0; i < int(list::kIndexPageLimit) + 40; ++i)
            names << first[i % first.size()] + (i % 3 ? QStringLiteral(" KAYA") : QStringLiteral(" KAYALI"));
        // Some hundreds hold "ÖZT", three pages of the grid; a few of them
        // twice over under the same name.
        for (int i = 0; i < 260; ++i)
            names << first[i % first.size()] + (i % 2 ? QStringLiteral(" ÖZTÜRK") : QStringLiteral(" Öztürk"));
        for (int i = 0; i < 30; ++i)
            names << QStringLiteral("ÖZTÜRK ") + first[i % 4];
        names << QStringLiteral("YILMAZ ÇETİN") << QStringLiteral("ÇETİN YILMAZ") << QStringLiteral("ÇETİNKAYA");
        // A fixed shuffle.
        quint32 seed = 17;
        for (qsizetype i = names.size() - 1; i > 0; --i) {
            seed = seed * 1103515245u + 12345u;
            names.swapItemsAt(i, qsizetype((seed >> 8) % quint32(i + 1)));
        }
        db::Transaction tx(f.c);
        for (qsizetype i = 0; i < names.size(); ++i)
            f.person(names[i], QStringLiteral("%1-%2").arg(i % 2 ? "06" : "34").arg(i));
        tx.commit();
        return f;
    }

private slots:
    void sameRowsAsTheScan_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("byKeys");  // the matches sorted here, or the order walked
        const qint64 kaya = list::kIndexPageLimit + 40;
        QTest::newRow("nobody") << "XQW" << QString() << qint64(0) << true;
        QTest::newRow("one") << "ÇETİNK" << QString() << qint64(1) << true;
        QTest::newRow("three, at the start and the end") << "ÇETİN" << QString() << qint64(3) << true;
        QTest::newRow("three pages by key") << "ÖZT" << QString() << qint64(290) << true;
        // Small Turkish letters are found by their capitals: "Öztürk" holds "ÖZTÜRK".
        QTest::newRow("small letters found") << "ÖZTÜRK" << QString() << qint64(290) << true;
        // Folded: OZTURK finds every ÖZTÜRK, none of them with its own letters.
        QTest::newRow("folded") << "OZTURK" << QString() << qint64(290) << true;
        QTest::newRow("by key with a number") << "ÖZT"
                                              << "06-" << qint64(-1) << true;
        QTest::newRow("walked") << "KAYA" << QString() << kaya + 1 << false;
        QTest::newRow("walked with a number") << "KAYA"
                                              << "34-" << qint64(-1) << false;
        QTest::newRow("by key past a walked count") << "KAYALI" << QString() << qint64(-1) << true;
    }
    void sameRowsAsTheScan()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(qint64, count);
        QFETCH(bool, byKeys);
        ListFixture& f = registry();
        f.list->setUseNameIndex(false);
        const QList<qint64> scanned = searchKeys(*f.list, name, number);
        if (count >= 0)
            QCOMPARE(scanned.size(), count);
        const std::vector<qint64> matches = list::indexMatches(f.c, name);
        QCOMPARE(list::pagePathFor(qint64(matches.size())) == list::NamePath::Index, byKeys);

        f.list->setUseNameIndex(true);
        const QList<qint64> indexed = searchKeys(*f.list, name, number);
        QCOMPARE(f.list->count(), scanned.size());
        QCOMPARE(indexed, scanned);
        QCOMPARE(QSet<qint64>(indexed.begin(), indexed.end()).size(), indexed.size());
        // Each row shows its own person.
        if (!indexed.isEmpty()) {
            const int last = int(indexed.size()) - 1;
            const QString stored =
                f.c.scalar(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE Musteri_Key = ?"), {indexed.last()})
                    .toString();
            QCOMPARE(f.list->model().textAt(last, M::AdSoyad), stored);
        }
    }

    // A name changed just before the search is listed in its new place: by
    // this connection, by another one, and by another one whose own list
    // applied the index notes already (so nothing is left pending here).
    void renamedJustBefore()
    {
        ListFixture f;
        const qint64 ali = f.person(QStringLiteral("ALİ KAYA"));
        const qint64 bora = f.person(QStringLiteral("BORA KAYA"));
        const qint64 cem = f.person(QStringLiteral("CEM KAYA"));
        QCOMPARE(searchKeys(*f.list, QStringLiteral("KAYA")), (QList<qint64>{ali, bora, cem}));
        QCOMPARE(searchKeys(*f.list, QStringLiteral("KAYA")), (QList<qint64>{ali, bora, cem}));

        f.c.exec(QStringLiteral("UPDATE C_MUSTERI SET Ad_Soyad = 'DENİZ KAYA' WHERE Musteri_Key = ?"), {ali});
        QCOMPARE(searchKeys(*f.list, QStringLiteral("KAYA")), (QList<qint64>{bora, cem, ali}));

        auto other = db::Connection::open(f.c.path(), db::OpenMode::ReadWrite);
        other->exec(QStringLiteral("UPDATE C_MUSTERI SET Ad_Soyad = 'ZEKİ KAYA' WHERE Musteri_Key = ?"), {bora});
        QCOMPARE(searchKeys(*f.list, QStringLiteral("KAYA")), (QList<qint64>{cem, ali, bora}));

        // The other side's list applies the notes: nothing is left pending for
        // this one, which still sees the index change.
        other->exec(QStringLiteral("UPDATE C_MUSTERI SET Ad_Soyad = 'BEKİR KAYA' WHERE Musteri_Key = ?"), {bora});
        list::PersonList theirs(f.pf.context(), *other);
        QCOMPARE(searchKeys(theirs, QStringLiteral("KAYA")), (QList<qint64>{bora, cem, ali}));
        QCOMPARE(f.c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI_ARAMA_BEKLEYEN")), 0);
        QCOMPARE(searchKeys(*f.list, QStringLiteral("KAYA")), (QList<qint64>{bora, cem, ali}));

        const qint64 can = test::addPerson(*other, {{QStringLiteral("Ad_Soyad"), QStringLiteral("CAN KAYA")}});
        QCOMPARE(searchKeys(theirs, QStringLiteral("KAYA")), (QList<qint64>{bora, can, cem, ali}));
        QCOMPARE(searchKeys(*f.list, QStringLiteral("KAYA")), (QList<qint64>{bora, can, cem, ali}));
        QCOMPARE(f.list->count(), 4);
    }

    // The order is read once and kept while no name changes: marks do not
    // change it, a new name does.
    void orderReadAgainOnlyAfterANameChanged()
    {
        ListFixture f;
        list::ListOrder order;
        const qint64 b = f.person(QStringLiteral("BORA KAYA"));
        const qint64 a = f.person(QStringLiteral("ALİ KAYA"));
        QVERIFY(list::refreshNameIndex(f.c));
        std::vector<qint64> keys{b, a};
        order.sort(f.c, keys);
        QCOMPARE(keys, (std::vector<qint64>{a, b}));
        QCOMPARE(order.reads(), 1);
        f.c.exec(QStringLiteral("UPDATE C_MUSTERI SET Klup_Yetkilisi = 'ş'"));
        keys = {b, a};
        order.sort(f.c, keys);
        QCOMPARE(order.reads(), 1);
        const qint64 c = f.person(QStringLiteral("AAA KAYA"));
        QVERIFY(list::refreshNameIndex(f.c));
        keys = {b, c, a};
        order.sort(f.c, keys);
        QCOMPARE(keys, (std::vector<qint64>{c, a, b}));
        QCOMPARE(order.reads(), 2);
    }

    // A person removed by another program after the search is left out of
    // the pages still to come; the others keep their order.
    void removedWhileScrolling()
    {
        ListFixture f;
        QList<qint64> keys;
        {
            db::Transaction tx(f.c);
            for (int i = 0; i < 250; ++i)
                keys << f.person(QStringLiteral("EMRE KAYA %1").arg(i, 3, 10, QChar(u'0')));
            tx.commit();
        }
        f.list->setNameCriterion(QStringLiteral("KAYA"));
        f.list->search();
        QCOMPARE(f.list->model().rowCount(), M::kPageSize);
        {
            auto other = db::Connection::open(f.c.path(), db::OpenMode::ReadWrite);
            other->exec(QStringLiteral("DELETE FROM C_MUSTERI WHERE Musteri_Key = ?"), {keys[150]});
        }
        keys.removeAt(150);
        QCOMPARE(keysOf(*f.list), keys);
        QVERIFY(f.pf.prompts().shown().isEmpty());
    }
};

ZEP_TEST(IndexOrderTest)

#include "tst_indexorder.moc"

#include "data/nameorder.h"
#include "list/matches.h"
#include "list/nameindex.h"
#include "list/search.h"
#include "list/texts.h"
#include "listfixture.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;
using test::ListFixture;

// The search, run both ways: through the trigram index and by a plain scan.
// Both must list exactly the same persons.
class SearchTest : public QObject {
    Q_OBJECT
private slots:
    void nameCriterion_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QStringList>("expected");
        // Two letters: at the start, in the middle and at the end of the name.
        QTest::newRow("two letters") << QStringLiteral("AL") << QStringList{"ALİ VELİ", "MEHMET ALKAN", "VEYSEL KAL"};
        QTest::newRow("three letters") << QStringLiteral("ALİ") << QStringList{"ALİ VELİ"};
        QTest::newRow("dotted capital") << QStringLiteral("VELİ") << QStringList{"ALİ VELİ"};
        QTest::newRow("dotless and dotted differ") << QStringLiteral("YIL") << QStringList{"OSMAN YILDIZ"};
        QTest::newRow("apostrophe alone") << QStringLiteral("'") << QStringList{"AYŞE O'NEİL"};
        QTest::newRow("apostrophe in a word") << QStringLiteral("O'NE") << QStringList{"AYŞE O'NEİL"};
        QTest::newRow("underscore is a letter") << QStringLiteral("A_B") << QStringList{"A_B"};
        QTest::newRow("underscore alone") << QStringLiteral("_") << QStringList{"A_B"};
        QTest::newRow("percent is a letter") << QStringLiteral("%5") << QStringList{"YÜZDE %50"};
        QTest::newRow("backslash") << QStringLiteral("C\\D") << QStringList{"C\\D"};
        QTest::newRow("quote") << QStringLiteral("\"K\"") << QStringList{"\"KAPTAN\" \"K\""};
        QTest::newRow("nobody") << QStringLiteral("ZZZ") << QStringList{};
        QTest::newRow("empty lists all") << QString() << QStringList{"\"KAPTAN\" \"K\"", "ALİ VELİ",     "AXB",
                                                                     "AYŞE O'NEİL",      "A_B",          "C\\D",
                                                                     "MEHMET ALKAN",     "OSMAN YILDIZ", "VEYSEL KAL",
                                                                     "YÜZDE %50"};
    }

    void nameCriterion()
    {
        QFETCH(QString, criterion);
        QFETCH(QStringList, expected);
        ListFixture f;
        for (const char* n : {"OSMAN YILDIZ", "VEYSEL KAL", "MEHMET ALKAN", "ALİ VELİ", "AYŞE O'NEİL", "A_B", "AXB",
                              "YÜZDE %50", "C\\D", "\"KAPTAN\" \"K\""})
            f.person(QString::fromUtf8(n));
        for (bool indexed : {true, false}) {
            f.list->setUseNameIndex(indexed);
            QCOMPARE(f.search(criterion), expected);
            QCOMPARE(f.list->count(), expected.size());
            QCOMPARE(f.list->countText(), QStringLiteral("Kayıt Sayısı : %1").arg(expected.size()));
        }
        // Every way of searching the name lists the same persons (the window
        // picks the index paths by the number of matches).
        QVERIFY(list::refreshNameIndex(f.c));
        if (list::nameCanUseIndex(criterion))
            QCOMPARE(qsizetype(list::indexMatches(f.c, criterion).size()), expected.size());
        for (auto path : {list::NamePath::Scan, list::NamePath::Index}) {
            const list::Condition cond = list::searchCondition({criterion, {}}, path, f.c.engine());
            QStringList names;
            for (const QSqlRecord& r : f.c.rows(list::PersonResultModel::pageStatement(
                                                    cond.sql, list::PersonResultModel::PageStart::First, f.c.engine()),
                                                cond.params + db::Params{100}))
                names << db::text(r, QStringLiteral("Ad_Soyad"));
            QCOMPARE(names, expected);
        }
    }

    // Letters are folded, I İ ı i as one letter and c ç, g ğ, o ö, s ş, u ü
    // as one each, whatever their case, in the criterion and in the names;
    // the persons with the criterion's own letters come first, each part in
    // name order. The index and the walk along the names agree, for
    // criteria long and short.
    void folding_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QStringList>("expected");
        const QString isik = QStringLiteral("IŞIK ÇAĞLAR"), isikPlain = QStringLiteral("ISIK CAGLAR"),
                      isikSmall = QStringLiteral("ışık çağlar"), ozgur = QStringLiteral("ÖZGÜR ŞİMŞEK"),
                      ozgurPlain = QStringLiteral("OZGUR SIMSEK"), ozgurMixed = QStringLiteral("Özgür Şimşek"),
                      ince = QStringLiteral("İNCE ÜNAL"), kamil = QStringLiteral("KÂMİL DOĞAN");
        QTest::newRow("I for Ş and I") << "ISIK" << QStringList{isikPlain, isik, isikSmall};
        QTest::newRow("İ for I (the filter's i)") << "İSİK" << QStringList{isikPlain, isik, isikSmall};
        QTest::newRow("own letters first") << "IŞIK" << QStringList{isik, isikSmall, isikPlain};
        QTest::newRow("small criterion") << "ışık" << QStringList{isik, isikSmall, isikPlain};
        QTest::newRow("c for ç, g for ğ") << "caglar" << QStringList{isikPlain, isik, isikSmall};
        QTest::newRow("ç and ğ first") << "ÇAĞ" << QStringList{isik, isikSmall, isikPlain};
        QTest::newRow("o for ö, u for ü") << "ozgur" << QStringList{ozgurPlain, ozgur, ozgurMixed};
        QTest::newRow("s for ş") << "simsek" << QStringList{ozgurPlain, ozgur, ozgurMixed};
        QTest::newRow("ş first") << "şimşek" << QStringList{ozgur, ozgurMixed, ozgurPlain};
        QTest::newRow("U for Ü") << "UNAL" << QStringList{ince};
        QTest::newRow("I for İ") << "INCE" << QStringList{ince};
        QTest::newRow("small i is İ") << "ince" << QStringList{ince};
        QTest::newRow("a for â") << "kamil" << QStringList{kamil};
        QTest::newRow("g for ğ") << "DOGAN" << QStringList{kamil};
        // Two letters and one: the walk along the names.
        QTest::newRow("one letter Ş") << "Ş" << QStringList{isik, isikSmall, ozgur, ozgurMixed, isikPlain, ozgurPlain};
        QTest::newRow("two letters ÖZ") << "ÖZ" << QStringList{ozgur, ozgurMixed, ozgurPlain};
        QTest::newRow("two small letters gü") << "gü" << QStringList{ozgur, ozgurMixed, ozgurPlain};
        QTest::newRow("one small ğ") << "ğ"
                                     << QStringList{isik, isikSmall, kamil, isikPlain, ozgurPlain, ozgur, ozgurMixed};
        QTest::newRow("one small ı") << "ı" << QStringList{QStringLiteral("AHMET YILMAZ"),
                                                           isikPlain,
                                                           isik,
                                                           isikSmall,
                                                           ozgurPlain,
                                                           ince,
                                                           kamil,
                                                           ozgur,
                                                           ozgurMixed};
        QTest::newRow("nobody") << "ÇÇÇ" << QStringList{};
    }
    void folding()
    {
        QFETCH(QString, criterion);
        QFETCH(QStringList, expected);
        ListFixture f;
        for (const QString& n :
             {QStringLiteral("IŞIK ÇAĞLAR"), QStringLiteral("ISIK CAGLAR"), QStringLiteral("ışık çağlar"),
              QStringLiteral("ÖZGÜR ŞİMŞEK"), QStringLiteral("OZGUR SIMSEK"), QStringLiteral("Özgür Şimşek"),
              QStringLiteral("İNCE ÜNAL"), QStringLiteral("KÂMİL DOĞAN"), QStringLiteral("AHMET YILMAZ")})
            f.person(n);
        f.list->open();
        for (bool indexed : {true, false}) {
            f.list->setUseNameIndex(indexed);
            QCOMPARE(f.search(criterion), expected);
            QCOMPARE(f.list->count(), expected.size());
        }
        // The reports print the same persons in name order.
        QStringList printed;
        const db::PersonSet set = list::personSet({criterion, {}}, {}, f.c.engine());
        for (const QSqlRecord& r : f.c.rows(set.select(QStringLiteral("Ad_Soyad")), set.params))
            printed << r.value(0).toString();
        QStringList inOrder = expected;
        db::sortNames(inOrder);
        QCOMPARE(printed, inOrder);
        // So does the condition on the index.
        QVERIFY(list::refreshNameIndex(f.c));
        if (list::nameCanUseIndex(criterion))
            QCOMPARE(qsizetype(list::indexMatches(f.c, criterion).size()), expected.size());
    }

    // In another column's order the grid follows that column alone.
    void otherOrderIgnoresTheRank()
    {
        ListFixture f;
        f.person(QStringLiteral("IŞIK ÇAĞLAR"), QStringLiteral("3"));
        f.person(QStringLiteral("ISIK CAGLAR"), QStringLiteral("1"));
        f.person(QStringLiteral("IŞIK ÖZ"), QStringLiteral("2"));
        f.list->open();
        f.list->sortBy(list::PersonResultModel::SicilNumarasi);
        for (bool indexed : {true, false}) {
            f.list->setUseNameIndex(indexed);
            QCOMPARE(f.search(QStringLiteral("IŞIK")), (QStringList{"ISIK CAGLAR", "IŞIK ÖZ", "IŞIK ÇAĞLAR"}));
        }
        f.list->sortBy(list::PersonResultModel::AdSoyad);  // back to A to Z
        QVERIFY(f.list->sortOrder().isDefault());
        QCOMPARE(f.search(QStringLiteral("IŞIK")), (QStringList{"IŞIK ÇAĞLAR", "IŞIK ÖZ", "ISIK CAGLAR"}));
    }

    void bothCriteria()
    {
        ListFixture f;
        f.person(QStringLiteral("ALİ VELİ"), QStringLiteral("06-100"));
        f.person(QStringLiteral("ALİ KAYA"), QStringLiteral("34-200"));
        f.person(QStringLiteral("VELİ ALİOĞLU"), QStringLiteral("06-300"));
        f.person(QStringLiteral("OSMAN KAYA"), QStringLiteral("06-400"));
        for (bool indexed : {true, false}) {
            f.list->setUseNameIndex(indexed);
            QCOMPARE(f.search(QStringLiteral("ALİ"), QStringLiteral("06")), (QStringList{"ALİ VELİ", "VELİ ALİOĞLU"}));
            QCOMPARE(f.search({}, QStringLiteral("06")), (QStringList{"ALİ VELİ", "OSMAN KAYA", "VELİ ALİOĞLU"}));
            QCOMPARE(f.search(QStringLiteral("KA"), QStringLiteral("-2")), (QStringList{"ALİ KAYA"}));
            // An apostrophe in the registry number is searched as typed, too.
            QCOMPARE(f.search(QStringLiteral("ALİ"), QStringLiteral("'")), QStringList{});
        }
    }

    // The engine takes LIKE patterns up to a limit; a longer criterion gets a
    // message of ours, not the engine's text with the statement.
    void criterionAtTheLimit_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        // The pattern is the criterion between two "%": 2 bytes more.
        QTest::newRow("name at the limit") << true << "A" << list::kMaxPatternBytes - 2 << true;
        QTest::newRow("name one past") << true << "A" << list::kMaxPatternBytes - 1 << false;
        QTest::newRow("two-byte letters at the limit") << true << "Ş" << (list::kMaxPatternBytes - 2) / 2 << true;
        QTest::newRow("two-byte letters one past") << true << "Ş" << (list::kMaxPatternBytes - 2) / 2 + 1 << false;
        QTest::newRow("number at the limit") << false << "7" << list::kMaxPatternBytes - 2 << true;
        QTest::newRow("number one past") << false << "7" << list::kMaxPatternBytes - 1 << false;
    }
    void criterionAtTheLimit()
    {
        QFETCH(bool, byName);
        QFETCH(QString, letter);
        QFETCH(int, count);
        QFETCH(bool, accepted);
        ListFixture f;
        const QString text = letter.repeated(count);
        f.person(byName ? text : QStringLiteral("ALİ"), byName ? QString() : text);
        f.list->open();
        for (bool indexed : {true, false}) {
            f.list->setUseNameIndex(indexed);
            const QStringList found = byName ? f.search(text) : f.search({}, text);
            if (accepted) {
                QCOMPARE(found.size(), 1);
                QVERIFY(f.pf.prompts().texts().isEmpty());
            } else {
                QVERIFY(found.isEmpty());
                QCOMPARE(f.pf.prompts().texts(), QStringList{list::texts::kCriterionTooLong});
                f.pf.prompts().clear();
            }
        }
    }

    // SQLite's LIKE folds ASCII letters; the index holds upper(Ad_Soyad) so the
    // indexed search finds a name stored in small letters just as the scan does.
    void smallLettersFoundBothWays()
    {
        ListFixture f;
        f.person(QStringLiteral("mehmet kaya"));
        f.person(QStringLiteral("MEHMET KAYA"));
        for (bool indexed : {true, false}) {
            f.list->setUseNameIndex(indexed);
            QCOMPARE(f.search(QStringLiteral("MEHMET")).size(), 2);
        }
    }

    // The triggers note every change; the search applies the notes first.
    void indexKeptInStep()
    {
        ListFixture f;
        if (f.c.onServer())
            QSKIP("the file's notes of the trigram index; the server keeps its index itself");
        const qint64 ali = f.person(QStringLiteral("ALİ VELİ"));
        const qint64 can = f.person(QStringLiteral("CAN DEMİR"));
        QCOMPARE(f.search(QStringLiteral("DEMİR")), QStringList{"CAN DEMİR"});
        f.c.exec(QStringLiteral("UPDATE C_MUSTERI SET Ad_Soyad = 'CAN ÇELİK' WHERE Musteri_Key = ?"), {can});
        f.c.exec(QStringLiteral("DELETE FROM C_MUSTERI WHERE Musteri_Key = ?"), {ali});
        f.person(QStringLiteral("EMRE DEMİRCİ"));
        QCOMPARE(f.search(QStringLiteral("DEMİR")), QStringList{"EMRE DEMİRCİ"});
        QCOMPARE(f.search(QStringLiteral("ÇELİK")), QStringList{"CAN ÇELİK"});
        QCOMPARE(f.search(QStringLiteral("VELİ")), QStringList{});
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI_ARAMA_BEKLEYEN")), 0);
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI_ARAMA")), 2);
        // The indexed form really goes through the index.
        QVERIFY(list::refreshNameIndex(f.c));
        const list::Condition cond =
            list::searchCondition({QStringLiteral("DEMİR"), {}}, list::NamePath::Index, f.c.engine());
        QVERIFY(cond.sql.contains(QStringLiteral("MATCH")));
        QVERIFY(!list::searchCondition({QStringLiteral("DE"), {}}, list::NamePath::Index, f.c.engine())
                     .sql.contains(QStringLiteral("MATCH")));
    }

    // Another program on the same file renames and adds persons; the list,
    // which found the notes applied before, sees the file move and applies
    // the new notes before it trusts the index.
    void notesOfAnotherConnectionApplied()
    {
        ListFixture f;
        if (f.c.onServer())
            QSKIP("the file's notes of the trigram index; the server keeps its index itself");
        const qint64 can = f.person(QStringLiteral("CAN DEMİR"));
        QCOMPARE(f.search(QStringLiteral("DEMİR")), QStringList{"CAN DEMİR"});
        QCOMPARE(f.search(QStringLiteral("DEMİR")), QStringList{"CAN DEMİR"});
        {
            auto other = db::Connection::open(f.c.path(), db::OpenMode::ReadWrite);
            other->exec(QStringLiteral("UPDATE C_MUSTERI SET Ad_Soyad = 'CAN ÇELİK' WHERE Musteri_Key = ?"), {can});
            test::addPerson(*other, {{QStringLiteral("Ad_Soyad"), QStringLiteral("EMRE DEMİRCİ")}});
        }
        QCOMPARE(f.search(QStringLiteral("DEMİR")), QStringList{"EMRE DEMİRCİ"});
        QCOMPARE(f.list->count(), 1);
        QCOMPARE(f.search(QStringLiteral("ÇELİK")), QStringList{"CAN ÇELİK"});
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI_ARAMA_BEKLEYEN")), 0);
    }

    // A row keeps its shown texts packed; every column, shown or hidden, reads
    // back as stored, whatever its length or letters.
    void rowTextsAsStored_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << QString();
        QTest::newRow("short") << QStringLiteral("ÖZGÜR ŞAHİN");
        QTest::newRow("127 bytes") << QString(127, u'A');
        QTest::newRow("128 bytes") << QString(128, u'A');
        QTest::newRow("long Turkish") << QStringLiteral("ĞÜŞİÖÇ").repeated(1500);
    }
    void rowTextsAsStored()
    {
        QFETCH(QString, value);
        ListFixture f;
        using M = list::PersonResultModel;
        QVariantMap columns;
        for (int col = 0; col < M::ColumnCount; ++col)
            if (col != M::DogumTarihi && col != M::Sec)
                columns.insert(M::columnName(col),
                               value.isEmpty() ? QVariant() : QVariant(value + QString::number(col)));
        columns.insert(M::columnName(M::Sec), QStringLiteral("ş"));
        columns.insert(M::columnName(M::DogumTarihi), QStringLiteral("1990-03-04"));
        f.person(QStringLiteral("AAA"));
        const qint64 key = test::addPerson(f.c, columns);
        f.list->search();
        const int row = f.rowOf(key);
        QVERIFY(row >= 0);
        auto& m = f.list->model();
        for (int col = 0; col < M::ColumnCount; ++col) {
            QString expected = value.isEmpty() ? QString() : value + QString::number(col);
            if (col == M::Sec)
                expected = QStringLiteral("ş");
            else if (col == M::DogumTarihi)
                expected = QStringLiteral("04.03.1990");
            QCOMPARE(m.textAt(row, col), expected);
            QCOMPARE(m.data(m.index(row, col)).toString(), expected);
        }
        QVERIFY(m.data(m.index(row, M::Sec), M::MarkedRole).toBool());
        // The row before it reads its own hidden columns, not the last ones asked for.
        QCOMPARE(m.textAt(f.rowOf(key) == 0 ? 1 : 0, M::Klup), QString());
    }

    // Past kIndexPageLimit matches the page walks the name order while the
    // count still comes from the index; the result is the same.
    void manyMatches()
    {
        ListFixture f;
        const int many = int(list::kIndexPageLimit) + 5;
        {
            db::Transaction tx(f.c);
            for (int i = 0; i < many; ++i)
                f.person(QStringLiteral("AYŞE KAYA %1").arg(i, 4, 10, QChar(u'0')),
                         i % 2 ? QStringLiteral("06-%1").arg(i) : QStringLiteral("34-%1").arg(i));
            for (int i = 0; i < 20; ++i)
                f.person(QStringLiteral("CAN DEMİR %1").arg(i));
            tx.commit();
        }
        QCOMPARE(list::pagePathFor(many), list::NamePath::Scan);
        QCOMPARE(list::pagePathFor(5), list::NamePath::Index);
        QStringList scanned;
        for (bool indexed : {false, true}) {
            f.list->setUseNameIndex(indexed);
            const QStringList names = f.search(QStringLiteral("KAYA"));
            QCOMPARE(f.list->count(), many);
            QCOMPARE(names.size(), many);
            if (!indexed)
                scanned = names;
            else
                QCOMPARE(names, scanned);
            f.search(QStringLiteral("KAYA"), QStringLiteral("06-"));
            QCOMPARE(f.list->count(), many / 2);
        }
    }

    // A database whose index cannot be brought in step (read only) is searched
    // by a scan, and still finds the persons added since.
    void readOnlyFileScans()
    {
        ListFixture f;
        if (f.c.onServer())
            QSKIP("a file that cannot be written; the server's index needs no writer");
        f.person(QStringLiteral("CAN DEMİR"));
        auto ro = db::Connection::open(f.c.path(), db::OpenMode::ReadOnly);
        QVERIFY(!list::refreshNameIndex(*ro));
        list::PersonList l(f.pf.context(), *ro);
        l.setNameCriterion(QStringLiteral("DEMİR"));
        l.search();
        QCOMPARE(l.count(), 1);
        QVERIFY(f.pf.prompts().shown().isEmpty());
    }

    // The grid reads a page at a time; every person comes exactly once, in
    // name order, also across pages of equal names and names left empty.
    void pagesReadEveryPersonOnce()
    {
        ListFixture f;
        QList<qint64> expected;  // in insertion order, which is the list's order here
        db::Transaction tx(f.c);
        for (int i = 0; i < 105; ++i)  // a page ends among the names left null
            expected << f.person(QStringLiteral("-"));
        f.c.exec(QStringLiteral("UPDATE C_MUSTERI SET Ad_Soyad = NULL WHERE Ad_Soyad = '-'"));
        for (int i = 0; i < 2; ++i)
            expected << f.person(QStringLiteral(""));
        for (int i = 0; i < 150; ++i)
            expected << f.person(QStringLiteral("AYNI AD"));
        for (int i = 0; i < 60; ++i)
            expected << f.person(QStringLiteral("BAŞKA %1").arg(i, 3, 10, QChar(u'0')));
        tx.commit();
        f.list->search();
        auto& m = f.list->model();
        QCOMPARE(f.list->count(), 317);
        QCOMPARE(m.rowCount(), list::PersonResultModel::kPageSize);
        QVERIFY(m.canFetchMore());
        m.fetchMore();
        QCOMPARE(m.rowCount(), 2 * list::PersonResultModel::kPageSize);
        m.fetchAll();
        QVERIFY(!m.canFetchMore());
        QList<qint64> keys;
        for (int r = 0; r < m.rowCount(); ++r)
            keys << m.keyAt(r);
        QCOMPARE(keys, expected);
    }
};

ZEP_TEST_BOTH(SearchTest)

#include "tst_search.moc"

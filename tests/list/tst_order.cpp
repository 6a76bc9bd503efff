#include "data/nameorder.h"
#include "data/personset.h"
#include "data/schema.h"
#include "list/matches.h"
#include "list/nameindex.h"
#include "listfixture.h"
#include "support/testmain.h"

#include <QSqlRecord>
#include <QTest>

#include <algorithm>

using namespace zep;
using test::ListFixture;

namespace {

// One name for every letter of the Turkish alphabet, and the pairs where code
// point order and Turkish order part: "CZ" before "Ç", "IZ" before "İ", a
// blank before a letter, a digit before a letter.
const QStringList kTurkishOrder = {
    QStringLiteral("1. SIRA"), QStringLiteral("ALİ"),     QStringLiteral("ALİ VELİ"), QStringLiteral("ALİCAN"),
    QStringLiteral("BORA"),    QStringLiteral("CZAR"),    QStringLiteral("ÇAĞLA"),    QStringLiteral("ÇİĞDEM"),
    QStringLiteral("DENİZ"),   QStringLiteral("EMRE"),    QStringLiteral("FATMA"),    QStringLiteral("GÜL"),
    QStringLiteral("GZ"),      QStringLiteral("ĞANİ"),    QStringLiteral("HASAN"),    QStringLiteral("IŞIK"),
    QStringLiteral("IZGİN"),   QStringLiteral("İBRAHİM"), QStringLiteral("İZZET"),    QStringLiteral("JALE"),
    QStringLiteral("KAYA"),    QStringLiteral("LEVENT"),  QStringLiteral("MERT"),     QStringLiteral("NUR"),
    QStringLiteral("OZAN"),    QStringLiteral("ÖMER"),    QStringLiteral("ÖZGE"),     QStringLiteral("PINAR"),
    QStringLiteral("RIZA"),    QStringLiteral("SUZAN"),   QStringLiteral("ŞAHİN"),    QStringLiteral("ŞÜKRÜ"),
    QStringLiteral("TUNA"),    QStringLiteral("UZUN"),    QStringLiteral("ÜMİT"),     QStringLiteral("VEDAT"),
    QStringLiteral("YAVUZ"),   QStringLiteral("ZEKİ"),
};

QStringList reversed(QStringList l)
{
    std::reverse(l.begin(), l.end());
    return l;
}

}  // namespace

class NameOrderTest : public QObject {
    Q_OBJECT
private slots:
    void pairs_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("C < Ç") << "CZ"
                               << "ÇA";
        QTest::newRow("Ç < D") << "ÇZ"
                               << "DA";
        QTest::newRow("G < Ğ") << "GZ"
                               << "ĞA";
        QTest::newRow("Ğ < H") << "ĞZ"
                               << "HA";
        QTest::newRow("I < İ") << "IZ"
                               << "İA";
        QTest::newRow("İ < J") << "İZ"
                               << "JA";
        QTest::newRow("O < Ö") << "OZ"
                               << "ÖA";
        QTest::newRow("Ö < P") << "ÖZ"
                               << "PA";
        QTest::newRow("S < Ş") << "SZ"
                               << "ŞA";
        QTest::newRow("Ş < T") << "ŞZ"
                               << "TA";
        QTest::newRow("U < Ü") << "UZ"
                               << "ÜA";
        QTest::newRow("Ü < V") << "ÜZ"
                               << "VA";
        QTest::newRow("letter by letter") << "KOÇ"
                                          << "KOÇAK";
        QTest::newRow("second letter") << "AÇ"
                                       << "AD";
        QTest::newRow("blank first") << "ALİ VELİ"
                                     << "ALİCAN";
        QTest::newRow("digit first") << "9"
                                     << "A";
        QTest::newRow("hat read as its letter") << "KÂMİL"
                                                << "KANAT";
        // Small letters take their place among the capitals.
        QTest::newRow("ı < i") << "ılgın"
                               << "ipek";
        QTest::newRow("small ı < İ") << "ırmak"
                                     << "İLKER";
        QTest::newRow("I < small i") << "IZGİN"
                                     << "ipek";
        QTest::newRow("small i < J") << "izzet"
                                     << "JALE";
        QTest::newRow("small before Z") << "ayşe"
                                        << "BORA";
        QTest::newRow("Z after small") << "yavuz"
                                       << "ZEKİ";
        QTest::newRow("C < small ç") << "CZ"
                                     << "çağla";
        QTest::newRow("small ç < D") << "çiğdem"
                                     << "DENİZ";
        QTest::newRow("G < small ğ") << "GZ"
                                     << "ğani";
        QTest::newRow("O < small ö") << "OZAN"
                                     << "ömer";
        QTest::newRow("S < small ş") << "SUZAN"
                                     << "şahin";
        QTest::newRow("U < small ü") << "UZUN"
                                     << "ümit";
        QTest::newRow("small ü < V") << "üzüm"
                                     << "VEDAT";
        QTest::newRow("mixed within a word") << "Çağla Demir"
                                             << "ÇAĞLA DENİZ";
        QTest::newRow("small hat") << "kâmil"
                                   << "KANAT";
    }

    // The same letters in either case have one key: neither comes first.
    void caseMakesNoDifference_data()
    {
        QTest::addColumn<QString>("small");
        QTest::addColumn<QString>("capitals");
        QTest::newRow("dotted i") << "ipek"
                                  << "İPEK";
        QTest::newRow("dotless ı") << "ışık"
                                   << "IŞIK";
        QTest::newRow("every Turkish letter") << "çğıiöşü"
                                              << "ÇĞIİÖŞÜ";
        QTest::newRow("mixed") << "Çağrı Öztürk"
                               << "ÇAĞRI ÖZTÜRK";
        QTest::newRow("hats") << "âîû"
                              << "ÂÎÛ";
    }
    void caseMakesNoDifference()
    {
        QFETCH(QString, small);
        QFETCH(QString, capitals);
        QCOMPARE(db::nameSortKey(small), db::nameSortKey(capitals));
        QCOMPARE(db::nameCapitals(small), capitals);
        QVERIFY(!db::nameLess(small, capitals));
        QVERIFY(!db::nameLess(capitals, small));
        ListFixture f;
        const QString key = db::nameOrderKey(QStringLiteral("?"));
        QCOMPARE(f.c.scalar(QStringLiteral("select (") + key + QStringLiteral(") = (") + key + u')', {small, capitals})
                     .toInt(),
                 1);
    }

    // The engine's forms of a name are the program's, letter for letter: the
    // key, the capitals and the folded form the search compares.
    void formsAgreeWithTheEngine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("capitals");
        QTest::addColumn<QString>("folded");
        QTest::newRow("capitals") << "ÇAĞRI IŞIK İNCE ÖZGÜR ŞİMŞEK ÜNAL"
                                  << "ÇAĞRI IŞIK İNCE ÖZGÜR ŞİMŞEK ÜNAL"
                                  << "CAGRI ISIK INCE OZGUR SIMSEK UNAL";
        QTest::newRow("small") << "çağrı ışık ince özgür şimşek ünal"
                               << "ÇAĞRI IŞIK İNCE ÖZGÜR ŞİMŞEK ÜNAL"
                               << "CAGRI ISIK INCE OZGUR SIMSEK UNAL";
        QTest::newRow("mixed") << "Çağrı iŞiK"
                               << "ÇAĞRI İŞİK"
                               << "CAGRI ISIK";
        QTest::newRow("hats") << "Kâmil ÎMRAN Ûmit"
                              << "KÂMİL ÎMRAN ÛMİT"
                              << "KAMIL IMRAN UMIT";
        // Letters of other alphabets and signs stay as they are.
        QTest::newRow("others") << "José O'Neil 2. é"
                                << "JOSé O'NEİL 2. é"
                                << "JOSé O'NEIL 2. é";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void formsAgreeWithTheEngine()
    {
        QFETCH(QString, name);
        QFETCH(QString, capitals);
        QFETCH(QString, folded);
        QCOMPARE(db::nameCapitals(name), capitals);
        QCOMPARE(db::nameFolded(name), folded);
        ListFixture f;
        // As a column of the registry: the server's text columns compare
        // and change case byte by byte ("C"), whatever the database's own
        // rules say.
        const QString column = f.c.onServer() ? QStringLiteral("(CAST(? AS TEXT) COLLATE \"C\")") : QStringLiteral("?");
        QCOMPARE(f.c.scalar(QStringLiteral("select ") + db::nameCapitalsExpr(column), {name}).toString(), capitals);
        QCOMPARE(f.c.scalar(QStringLiteral("select ") + db::nameFoldedExpr(column), {name}).toString(), folded);
        QCOMPARE(f.c.scalar(QStringLiteral("select ") + db::nameOrderKey(column), {name}).toString(),
                 db::nameSortKey(name));
    }

    // The order computed here and the engine's order by the key agree, and are
    // both Turkish.
    void pairs()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QVERIFY(db::nameLess(before, after));
        QVERIFY(!db::nameLess(after, before));

        ListFixture f;
        const QString key = db::nameOrderKey(QStringLiteral("?"));
        QCOMPARE(f.c.scalar(QStringLiteral("select ") + key, {before}).toString(), db::nameSortKey(before));
        QCOMPARE(f.c.scalar(QStringLiteral("select (") + key + QStringLiteral(") < (") + key + u')', {before, after})
                     .toInt(),
                 1);
    }

    // Names written by a plain statement (no help from the program) come out in
    // Turkish order in the grid, page after page, and in the person set the
    // reports and the exam screen read.
    void gridAndPersonSet()
    {
        ListFixture f;
        // More rows than a page, so that a page ends inside the Ç names and the
        // next page starts after them.
        QStringList fill;
        for (int i = 0; i < 150; ++i)
            fill << QStringLiteral("ÇAKIR %1").arg(i, 3, 10, QChar(u'0'));
        for (const QString& n : reversed(kTurkishOrder + fill))
            f.c.exec(QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Ad_Soyad, Klup_Yetkilisi) "
                                    "VALUES ((SELECT coalesce(max(Musteri_Key), 0) + 1 FROM C_MUSTERI), ?, 'o')"),
                     {n});
        // A rename by a plain statement too.
        f.c.exec(QStringLiteral("UPDATE C_MUSTERI SET Ad_Soyad = 'ÜNAL' WHERE Ad_Soyad = 'ÜMİT'"));
        // ÇAKIR comes after ÇAĞLA (K after Ğ) and before ÇİĞDEM; ÜNAL takes ÜMİT's place.
        QStringList expected = kTurkishOrder;
        expected.replace(expected.indexOf(QStringLiteral("ÜMİT")), QStringLiteral("ÜNAL"));
        const int cagla = int(expected.indexOf(QStringLiteral("ÇAĞLA")));
        for (int i = 0; i < fill.size(); ++i)
            expected.insert(cagla + 1 + i, fill.at(i));

        f.list->open();
        QCOMPARE(f.search(QString()), expected);

        QStringList fromSet;
        const db::PersonSet set;
        for (const QSqlRecord& r : f.c.rows(set.select(QStringLiteral("Ad_Soyad")), set.params))
            fromSet << r.value(0).toString();
        QCOMPARE(fromSet, expected);

        // The file stays sound for any SQLite tool.
        if (!f.c.onServer())
            QCOMPARE(f.c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // Names written in small letters by another program stand among the
    // capitals in the grid and in the person set; equal names by key.
    void smallLettersInTheirPlace()
    {
        ListFixture f;
        QList<qint64> keys;
        for (const char* n : {"zeki öz", "ipek su", "ILGIN AK", "İPEK SU", "çağla er", "CEM AY", "ırmak al", "DENİZ"})
            keys << f.person(QString::fromUtf8(n));
        const QStringList expected{"CEM AY",   "çağla er", "DENİZ",   "ILGIN AK",
                                   "ırmak al", "ipek su",  "İPEK SU", "zeki öz"};
        f.list->open();
        QCOMPARE(f.search(QString()), expected);
        QStringList fromSet;
        const db::PersonSet set;
        for (const QSqlRecord& r : f.c.rows(set.select(QStringLiteral("Ad_Soyad")), set.params))
            fromSet << r.value(0).toString();
        QCOMPARE(fromSet, expected);
        QStringList sorted = expected;
        std::reverse(sorted.begin(), sorted.end());
        db::sortNames(sorted);
        // Equal keys keep the order they came in: the reversed "İPEK SU", "ipek su".
        QCOMPARE(sorted,
                 (QStringList{"CEM AY", "çağla er", "DENİZ", "ILGIN AK", "ırmak al", "İPEK SU", "ipek su", "zeki öz"}));
    }

    // A file of the release before (names in small letters among them, and a
    // name index of capitals alone) gets the new orders and the folded name
    // index when it is opened for writing; one read where it cannot be
    // written is still searched and listed right, by the walk along the names.
    void olderFileUpgraded()
    {
        test::ProgramFolder pf;
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        const int before = 9;  // the version before the folded name index
        {
            auto c = db::Connection::open(file, db::OpenMode::Create);
            db::schema::createClubAt(*c, before);
            for (const char* n : {"zeki öz", "IŞIK ÇAĞLAR", "ipek su", "ILGIN AK", "ışık kaya"})
                test::addPerson(*c, {{QStringLiteral("Ad_Soyad"), QString::fromUtf8(n)}});
            list::refreshNameIndex(*c);  // the release before keeps its index in step too
            QCOMPARE(db::schema::foreignObject(*c), QString());
        }
        const QStringList order{"ILGIN AK", "IŞIK ÇAĞLAR", "ışık kaya", "ipek su", "zeki öz"};
        {
            // Read only: nothing changes in the file, the list walks the names.
            auto ro = db::Connection::open(file, db::OpenMode::ReadOnly);
            QVERIFY(!list::hasNameIndex(*ro));
            list::PersonList l(pf.context(), *ro);
            l.open();
            l.setNameCriterion(QStringLiteral("ISIK"));
            l.search();
            QCOMPARE(l.count(), 2);
            QCOMPARE(ro->scalar(QStringLiteral("PRAGMA user_version")).toInt(), before);
        }
        auto c = db::Connection::open(file, db::OpenMode::ReadWrite);
        db::schema::ensureClub(*c);
        QCOMPARE(c->scalar(QStringLiteral("PRAGMA user_version")).toInt(), db::schema::currentVersion());
        QCOMPARE(db::schema::foreignObject(*c, db::schema::Missing::Refused), QString());
        QVERIFY(list::hasNameIndex(*c));
        QCOMPARE(c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI_ARAMA")), 5);
        QCOMPARE(c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI_ARAMA_BEKLEYEN")), 0);
        list::PersonList l(pf.context(), *c);
        l.open();
        QStringList names;
        for (int r = 0; r < l.model().rowCount(); ++r)
            names << l.model().textAt(r, list::PersonResultModel::AdSoyad);
        QCOMPARE(names, order);
        // The persons stored before are found folded through the index.
        QCOMPARE(qsizetype(list::indexMatches(*c, QStringLiteral("ISIK")).size()), 2);
        QCOMPARE(qsizetype(list::exactIndexMatches(*c, QStringLiteral("IŞIK")).size()), 2);
        QCOMPARE(c->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // The grid is read through the index of the key, not sorted for each page.
    void gridUsesTheIndex()
    {
        ListFixture f;
        if (f.c.onServer())
            QSKIP("the file's query plan; the server plans its statements itself");
        using M = list::PersonResultModel;
        for (M::PageStart start : {M::PageStart::First, M::PageStart::AfterName}) {
            db::Params params;
            if (start == M::PageStart::AfterName)
                params << QStringLiteral("ALİ") << QStringLiteral("ALİ") << 1;
            params << 100;
            QStringList plan;
            for (const QSqlRecord& r : f.c.rows(
                     QStringLiteral("EXPLAIN QUERY PLAN ") + M::pageStatement(QString(), start, f.c.engine()), params))
                plan << r.value(QStringLiteral("detail")).toString();
            const QString text = plan.join(u'\n');
            QVERIFY2(text.contains(QStringLiteral("IX_MUSTERI_SIRA")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(text));
            // A next page starts where the last one ended, not from the top.
            if (start == M::PageStart::AfterName)
                QVERIFY2(text.contains(QStringLiteral("SEARCH")), qPrintable(text));
        }
    }
};

ZEP_TEST_BOTH(NameOrderTest)

#include "tst_order.moc"

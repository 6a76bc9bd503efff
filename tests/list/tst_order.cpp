#include "data/nameorder.h"
#include "data/personset.h"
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

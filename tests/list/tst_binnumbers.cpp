// A person's numbers are its own over the registry and the recycle bin
// together, and the counters stay above every key in use, the bin's too.
#include "data/binnumbers.h"
#include "data/keys.h"
#include "data/reference.h"
#include "list/recyclebin.h"
#include "listfixture.h"
#include "person/personfixture.h"
#include "person/save.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;
using test::ListFixture;

namespace {

// A person deleted into the bin through the list, as the user does it.
qint64 deleteIntoBin(ListFixture& f, qint64 key)
{
    f.list->open();
    f.list->setCurrentRow(f.rowOf(key));
    f.pf.prompts().answer(true);
    f.list->KayitSil();
    const QList<list::DeletedPerson> in = list::RecycleBin(f.pf.context(), f.c).list();
    for (const list::DeletedPerson& d : in)
        if (d.key == key)
            return d.id;
    return 0;
}

}  // namespace

class BinNumbersTest : public QObject {
    Q_OBJECT
private slots:
    // Another person took the deleted person's number meanwhile (also one
    // stored with blanks around it): "Geri Al" refuses, names the holder,
    // and leaves both where they are.
    void restoreRefusesANumberTakenMeanwhile_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("reason");
        QTest::newRow("identity") << "E42"
                                  << "10000000146"
                                  << "10000000146"
                                  << "T.C. Kimlik Numarası";
        QTest::newRow("licence") << "E26"
                                 << "0456789"
                                 << "0456789"
                                 << "lisans numarası";
        QTest::newRow("registry") << "Vergi_Numarasi"
                                  << "0000003"
                                  << "0000003"
                                  << "sicil numarası";
        QTest::newRow("registry with blanks") << "Vergi_Numarasi"
                                              << "0000003"
                                              << " 0000003 "
                                              << "sicil numarası";
        QTest::newRow("licence with blanks") << "E26"
                                             << "0456789"
                                             << "0456789 "
                                             << "lisans numarası";
    }
    void restoreRefusesANumberTakenMeanwhile()
    {
        QFETCH(QString, column);
        QFETCH(QString, own);
        QFETCH(QString, taken);
        QFETCH(QString, reason);
        ListFixture f;
        const qint64 key = test::addPerson(f.c, {{QStringLiteral("Ad_Soyad"), QStringLiteral("SİLİNEN KİŞİ")},
                                                 {QStringLiteral("Klup_Yetkilisi"), QStringLiteral("o")},
                                                 {column, own}});
        const qint64 id = deleteIntoBin(f, key);
        QVERIFY(id > 0);
        // Written behind the checks' back, as an import or another tool may.
        const qint64 holder =
            test::addPerson(f.c, {{QStringLiteral("Ad_Soyad"), QStringLiteral("YENİ SAHİBİ")}, {column, taken}});
        f.pf.prompts().clear();
        f.pf.prompts().answer(true);
        QVERIFY(!list::RecycleBin(f.pf.context(), f.c).restore(id));
        QCOMPARE(f.pf.prompts().lastKind(), MessageKind::Warning);
        QVERIFY2(f.pf.prompts().lastText().contains(reason), qPrintable(f.pf.prompts().lastText()));
        QVERIFY2(f.pf.prompts().lastText().contains(QStringLiteral("YENİ SAHİBİ")),
                 qPrintable(f.pf.prompts().lastText()));
        QCOMPARE(f.c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {key}), 0);
        QCOMPARE(f.c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN WHERE Silinen_Key = ?"), {id}), 1);
        QCOMPARE(f.c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {holder}), 1);

        // Once the holder gives the number up, the person comes back.
        f.c.exec(QStringLiteral("UPDATE C_MUSTERI SET %1 = 'BAŞKA' WHERE Musteri_Key = ?").arg(column), {holder});
        f.pf.prompts().answer(true);
        QVERIFY(list::RecycleBin(f.pf.context(), f.c).restore(id));
        QCOMPARE(
            db::text(*f.c.first(QStringLiteral("SELECT %1 FROM C_MUSTERI WHERE Musteri_Key = ?").arg(column), {key}),
                     column),
            own);
    }

    // A person saved while another with the same number is in the bin is
    // refused (region mode's checks), with the bin's holder named; the number
    // of a person in the bin is not taken.
    void saveRefusesANumberHeldInTheBin_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("registry") << "Vergi_Numarasi"
                                  << "0000042"
                                  << "Aynı Sicil Numarası Silinen Kayıtlar Arasında Bulunmaktadır (ESKİ KİŞİ)";
        QTest::newRow("identity") << "E42" << db::identityNumberFrom("123456789")
                                  << "Aynı T.C. Kimlik Numarası Silinen Kayıtlar Arasında Bulunmaktadır (ESKİ KİŞİ)";
        QTest::newRow("licence") << "E26"
                                 << "1234567"
                                 << "Aynı Lisans Numarası Silinen Kayıtlar Arasında Bulunmaktadır (ESKİ KİŞİ)";
    }
    void saveRefusesANumberHeldInTheBin()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, text);
        ListFixture f;
        const qint64 old = test::addPerson(f.c, {{QStringLiteral("Ad_Soyad"), QStringLiteral("ESKİ KİŞİ")},
                                                 {QStringLiteral("Klup_Yetkilisi"), QStringLiteral("o")},
                                                 {column, value}});
        QVERIFY(deleteIntoBin(f, old) > 0);
        person::FormState s = test::regionPerson();
        test::apply(s, {{column, value}, {QStringLiteral("E67"), QStringLiteral("2026")}});
        test::RecordingView view;
        f.pf.prompts().clear();
        QVERIFY(!person::checkAndSave(f.pf.context(), f.c, s, view));
        QVERIFY2(f.pf.prompts().lastText().startsWith(text), qPrintable(f.pf.prompts().lastText()));
        QCOMPARE(view.lastFocus(), column);
        QCOMPARE(f.c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 0);
    }

    // Club mode (the office's import saves so): the automatic registry
    // number passes over the number of a person in the bin, who can then
    // still be brought back.
    void automaticNumberPassesOverTheBin()
    {
        ListFixture f;
        f.pf.edition().regionMode = false;
        const qint64 old = test::addPerson(f.c, {{QStringLiteral("Ad_Soyad"), QStringLiteral("ESKİ KİŞİ")},
                                                 {QStringLiteral("Vergi_Numarasi"), QStringLiteral("0000042")}});
        const qint64 id = deleteIntoBin(f, old);
        QVERIFY(id > 0);
        f.c.exec(QStringLiteral("UPDATE C_SAYI SET SonSicil = '0000041'"));
        person::FormState s = test::clubPerson();
        test::RecordingView view;
        QVERIFY(person::savePerson(f.pf.context(), f.c, s, view));
        QCOMPARE(s.field(QStringLiteral("Vergi_Numarasi")), QStringLiteral("0000043"));
        QCOMPARE(f.c.scalar(QStringLiteral("SELECT SonSicil FROM C_SAYI")).toString(), QStringLiteral("0000043"));
        f.pf.prompts().answer(true);
        QVERIFY2(list::RecycleBin(f.pf.context(), f.c).restore(id), qPrintable(f.pf.prompts().lastText()));
    }

    // A bin row whose key is above the counters (from a file whose counters
    // fell behind): a new person never takes that key, and bringing it back
    // moves the counter above it.
    void countersEndAboveTheBinsKeys()
    {
        ListFixture f;
        const qint64 high = 99999999;
        test::addPerson(f.c, {{QStringLiteral("Musteri_Key"), high},
                              {QStringLiteral("Ad_Soyad"), QStringLiteral("YÜKSEK ANAHTAR")},
                              {QStringLiteral("Klup_Yetkilisi"), QStringLiteral("o")}});
        const qint64 id = deleteIntoBin(f, high);
        QVERIFY(id > 0);
        db::setCounter(f.c, db::Counter::Person, high - 1);
        // The counter's next key is the bin's: passed over.
        person::FormState s = test::regionPerson();
        test::RecordingView view;
        QVERIFY(person::savePerson(f.pf.context(), f.c, s, view));
        QCOMPARE(s.personKey, high + 1);

        db::setCounter(f.c, db::Counter::Person, 5);
        f.pf.prompts().answer(true);
        QVERIFY(list::RecycleBin(f.pf.context(), f.c).restore(id));
        QVERIFY(db::counterValue(f.c, db::Counter::Person) >= high);
        person::FormState next = test::regionPerson();
        next.set(QStringLiteral("Adi"), QStringLiteral("VELİ"));
        QVERIFY(person::savePerson(f.pf.context(), f.c, next, view));
        QVERIFY(next.personKey > high + 1);
        QCOMPARE(f.c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 3);
    }
};

ZEP_TEST(BinNumbersTest)
#include "tst_binnumbers.moc"

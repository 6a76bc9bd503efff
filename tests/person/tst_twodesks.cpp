#include "data/keys.h"
#include "person/checks.h"
#include "person/personform.h"
#include "person/save.h"
#include "personfixture.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QTest>
#include <atomic>
#include <thread>

using namespace zep;

namespace {

person::FormState saved(test::ProgramFolder& pf, db::Connection& c, qint64& key)
{
    person::FormState s = test::regionPerson();
    test::RecordingView view;
    if (!person::checkAndSave(pf.context(), c, s, view))
        qFatal("the first save failed: %s", qPrintable(pf.prompts().texts().join(u'|')));
    key = s.personKey;
    return s;
}

QString column(db::Connection& c, qint64 key, const char* col)
{
    return c.scalar(QStringLiteral("select %1 from C_MUSTERI where Musteri_Key = ?").arg(QLatin1String(col)), {key})
        .toString();
}

}  // namespace

// Two clerks with the same person open: the later save is told who changed
// the person since it was opened, and writes nothing over the other's save.
class TwoDesksTest : public QObject {
    Q_OBJECT
private slots:
    void laterSaveIsToldAndWritesNothing()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        qint64 key = 0;
        saved(pf, c, key);

        // Both desks open the person.
        test::RecordingView viewA, viewB;
        person::PersonForm a(pf.context(), c, viewA);
        a.setPersonKey(key);
        a.load();
        auto other = pf.openRegistry();
        test::ProgramFolder pfB;  // the second desk's own prompts and user
        pfB.installSettings().setValue(QStringLiteral("registry/url"), pf.registry());
        pfB.session().userName = QStringLiteral("KAYITÇI");
        person::PersonForm b(pfB.context(), *other, viewB);
        b.setPersonKey(key);
        b.load();

        // The second desk saves first.
        b.edit(QStringLiteral("E10"), QStringLiteral("0312 111 22 33"));
        QVERIFY2(b.save(), qPrintable(pfB.prompts().texts().join(u'|')));
        QCOMPARE(column(c, key, "E10"), QStringLiteral("0312 111 22 33"));

        // The first desk's save is refused and names the other clerk.
        a.edit(QStringLiteral("E62"), QStringLiteral("0555 000 00 00"));
        QVERIFY(!a.save());
        const QString told = pf.prompts().lastText();
        QVERIFY2(told.startsWith(QStringLiteral("Bilgiler kaydedilemedi ...!\r")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("siz açtıktan sonra")) && told.contains(QStringLiteral("KAYITÇI")),
                 qPrintable(told));
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        // Nothing of the first desk was written, nothing of the second lost.
        QCOMPARE(column(c, key, "E10"), QStringLiteral("0312 111 22 33"));
        QCOMPARE(column(c, key, "E62"), QStringLiteral("0532 123 45 67"));
        QCOMPARE(c.transactionDepth(), 0);

        // Opened again, the first desk sees the change and saves its own.
        a.load();
        QCOMPARE(a.state().field(QStringLiteral("E10")), QStringLiteral("0312 111 22 33"));
        a.edit(QStringLiteral("E62"), QStringLiteral("0555 000 00 00"));
        QVERIFY2(a.save(), qPrintable(pf.prompts().texts().join(u'|')));
        QCOMPARE(column(c, key, "E62"), QStringLiteral("0555 000 00 00"));
        QCOMPARE(column(c, key, "E10"), QStringLiteral("0312 111 22 33"));
    }

    // What no form writes does not make a change of another's: the list's
    // mark set meanwhile, and the form's own earlier save.
    void ownSavesAndMarksPass()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        qint64 key = 0;
        saved(pf, c, key);
        test::RecordingView view;
        person::PersonForm a(pf.context(), c, view);
        a.setPersonKey(key);
        a.load();
        a.edit(QStringLiteral("E10"), QStringLiteral("1"));
        QVERIFY(a.save());
        a.edit(QStringLiteral("E10"), QStringLiteral("2"));
        QVERIFY2(a.save(), qPrintable(pf.prompts().texts().join(u'|')));
        auto other = pf.openRegistry();
        other->exec(QStringLiteral("update C_MUSTERI set Klup_Yetkilisi = ? where Musteri_Key = ?"),
                    {QStringLiteral("ş"), key});
        a.edit(QStringLiteral("E10"), QStringLiteral("3"));
        QVERIFY2(a.save(), qPrintable(pf.prompts().texts().join(u'|')));
        QCOMPARE(column(c, key, "E10"), QStringLiteral("3"));
        // The exam screen's mark on the person is a change: it is not undone.
        other->exec(QStringLiteral("update C_MUSTERI set Terfi = 1, M7 = '2026-12-20' where Musteri_Key = ?"), {key});
        a.edit(QStringLiteral("E10"), QStringLiteral("4"));
        QVERIFY(!a.save());
        QCOMPARE(column(c, key, "Terfi"), QStringLiteral("1"));
        QCOMPARE(column(c, key, "E10"), QStringLiteral("3"));
    }

    // A person deleted by another desk while open: the save is refused and
    // makes no new row of it.
    void personDeletedMeanwhile()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        qint64 key = 0;
        saved(pf, c, key);
        test::RecordingView view;
        person::PersonForm a(pf.context(), c, view);
        a.setPersonKey(key);
        a.load();
        pf.openRegistry()->exec(QStringLiteral("delete from C_MUSTERI where Musteri_Key = ?"), {key});
        a.edit(QStringLiteral("E10"), QStringLiteral("5"));
        QVERIFY(!a.save());
        QVERIFY(pf.prompts().lastText().contains(QStringLiteral("Kişi kaydı bulunamadı")));
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 0);
    }

    // Another desk saves a person with the same registry, identity or licence
    // number after this desk's checks passed: the save is refused, and the
    // number stays the other person's alone.
    void sameNumberSavedAfterTheChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("another");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("registry number") << "Vergi_Numarasi"
                                         << "0000777"
                                         << "0000778"
                                         << "Aynı Sicil Numarası Kayıtlı Bulunmaktadır";
        QTest::newRow("identity number") << "E42" << db::identityNumberFrom(QStringLiteral("223456789"))
                                         << db::identityNumberFrom(QStringLiteral("323456789"))
                                         << "Aynı T.C. Kimlik Numarası Kayıtlı Bulunmaktadır";
        QTest::newRow("licence number") << "E26"
                                        << "06077701"
                                        << "06077702"
                                        << "Aynı Lisans Numarası Kayıtlı Bulunmaktadır";
    }
    void sameNumberSavedAfterTheChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, number);
        QFETCH(QString, another);
        QFETCH(QString, refusal);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        person::FormState s = test::regionPerson();
        s.set(field, number);
        s.set(QStringLiteral("E67"), QStringLiteral("2027"));
        test::RecordingView view;
        QVERIFY2(person::checkPerson(pf.context(), c, s, view), qPrintable(pf.prompts().texts().join(u'|')));
        auto other = pf.openRegistry();
        test::addPerson(*other, {{"Adi", "BORA"}, {field, number}});
        QVERIFY(!person::savePerson(pf.context(), c, s, view));
        QVERIFY2(pf.prompts().lastText().contains(refusal), qPrintable(pf.prompts().lastText()));
        QCOMPARE(s.personKey, 0);
        const QString holders = QStringLiteral("select count(*) from C_MUSTERI where %1 = ?").arg(field);
        QCOMPARE(c.count(holders, {number}), 1);
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
        // Another number goes through.
        s.set(field, another);
        QVERIFY2(person::savePerson(pf.context(), c, s, view), qPrintable(pf.prompts().lastText()));
        QCOMPARE(c.count(holders, {another}), 1);
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 2);
    }

    // Club mode's checks hold no registry number unique: two persons of an
    // older file that share one are both saved, and the save looks at nothing
    // again.
    void sharedNumbersOfClubModeStay()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        const QVariantMap common = {{"Vergi_Dairesi", "ANKARA"},
                                    {"E43", "BAŞKAN"},
                                    {"E16", "ZORVAN GENÇLİK SPOR KULÜBÜ"},
                                    {"Vergi_Numarasi", "0007777"}};
        QVariantMap bora = common, cem = common;
        bora.insert(QStringLiteral("Adi"), QStringLiteral("BORA"));
        cem.insert(QStringLiteral("Adi"), QStringLiteral("CEM"));
        test::addPerson(c, bora);
        const qint64 key = test::addPerson(c, cem);
        test::RecordingView view;
        person::PersonForm a(pf.context(), c, view);
        a.setPersonKey(key);
        a.load();
        a.edit(QStringLiteral("E10"), QStringLiteral("5"));
        QVERIFY2(a.save(), qPrintable(pf.prompts().texts().join(u'|')));
        QCOMPARE(column(c, key, "E10"), QStringLiteral("5"));
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = '0007777'")), 2);
    }

    // Two desks save the same registry number at the same moment on a
    // server: the second waits for the first's transaction and is refused
    // once it has committed.
    void sameNumberAtTheSameMoment()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        if (!c.onServer())
            QSKIP("a file's write lock keeps two saves apart");
        auto first = pf.openRegistry();
        db::Transaction tx(*first);
        db::lockValue(*first, QStringLiteral("Vergi_Numarasi:0000777"));
        test::addPerson(*first, {{"Adi", "BORA"}, {"Vergi_Numarasi", "0000777"}});

        const QString where = pf.registry();
        std::atomic<int> saved{-1};
        std::thread second([&] {
            auto own = db::Connection::open(where);
            person::FormState s = test::regionPerson();
            s.set(QStringLiteral("Vergi_Numarasi"), QStringLiteral("0000777"));
            test::RecordingView view;
            saved = person::checkAndSave(pf.context(), *own, s, view) ? 1 : 0;
        });
        // The second save waits on the number's lock.
        const bool waits = QTest::qWaitFor(
            [&] {
                return saved != -1 ||
                       c.count(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and not "
                                              "granted")) > 0;
            },
            60000);
        QVERIFY(waits);
        QCOMPARE(saved.load(), -1);
        tx.commit();
        second.join();
        QCOMPARE(saved.load(), 0);
        QVERIFY2(pf.prompts().lastText().contains(QStringLiteral("Aynı Sicil Numarası Kayıtlı Bulunmaktadır")),
                 qPrintable(pf.prompts().lastText()));
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = '0000777'")), 1);
    }
};

ZEP_TEST_BOTH(TwoDesksTest)
#include "tst_twodesks.moc"

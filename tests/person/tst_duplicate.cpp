#include "data/db.h"
#include "data/reference.h"
#include "person/checks.h"
#include "person/duplicate.h"
#include "person/save.h"
#include "personfixture.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QDate>
#include <QTest>

using namespace zep;
using person::FormState;

namespace {

// Everything a refused save could have touched, row by row.
QString tables(db::Connection& c)
{
    QStringList out;
    for (const char* table : {"C_MUSTERI", "C_SAYI", "F_KUSAK", "F_ANT", "F_HAKEM", "F_LNC", "C_VIO_BEKLEYEN"}) {
        out.append(QLatin1String(table));
        for (const QSqlRecord& r : c.rows(QStringLiteral("select * from %1 order by 1").arg(QLatin1String(table)))) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values.append(r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
            out.append(values.join(u'|'));
        }
    }
    return out.join(u'\n');
}

// The person already registered: the name, birth date and parents of
// regionPerson() (ALİ YILMAZ, 01.01.2020, mother AYŞE, father VELİ), another
// identity number, registry number 0000007.
qint64 registered(db::Connection& c, const QVariantMap& overrides = {})
{
    QVariantMap row = {{"Adi", "ALİ"},
                       {"Soyadi", "YILMAZ"},
                       {"M3", "2020-01-01"},
                       {"E22", "AYŞE"},
                       {"E23", "VELİ"},
                       {"Vergi_Numarasi", "0000007"},
                       {"E42", db::identityNumberFrom(QStringLiteral("987654321"))}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        row.insert(it.key(), it.value());
    return test::addPerson(c, row);
}

QString sameNameQuestion(const QString& name, const QString& number)
{
    return QStringLiteral("Aynı Ad Soyad ve Doğum Tarihi ile Kayıtlı Bir Kişi Bulunmaktadır:\r") + name +
           QStringLiteral(" (Sicil No : ") + number + QStringLiteral(")\rBilgiler Yine de Kaydedilsinmi ...?");
}

QString sameParentsQuestion(const QString& name, const QString& number)
{
    return QStringLiteral("Aynı Ana Adı, Baba Adı ve Doğum Tarihi ile Kayıtlı Bir Kişi Bulunmaktadır:\r") + name +
           QStringLiteral(" (Sicil No : ") + number + QStringLiteral(")\rBilgiler Yine de Kaydedilsinmi ...?");
}

}  // namespace

// A new person who may be registered already is asked about before the save.
class DuplicateTest : public QObject {
    Q_OBJECT
private slots:
    // What the registered person shares with the new one decides the
    // question; one value changed at a time from a match is no match.
    void questionBeforeTheSave_data()
    {
        QTest::addColumn<QVariantMap>("registeredRow");  // overrides of the registered person
        QTest::addColumn<QVariantMap>("typed");          // overrides of the new person
        QTest::addColumn<QString>("question");           // empty: none

        const QVariantMap none;
        const QString name = sameNameQuestion(QStringLiteral("ALİ YILMAZ"), QStringLiteral("0000007"));
        const QString parents = sameParentsQuestion(QStringLiteral("HASAN KAYA"), QStringLiteral("0000007"));
        const QVariantMap otherParents = {{"E22", "FATMA"}, {"E23", "AHMET"}};
        const QVariantMap otherName = {{"Adi", "HASAN"}, {"Soyadi", "KAYA"}};

        QTest::newRow("same name and birth date") << otherParents << none << name;
        QTest::newRow("same name, other birth date") << otherParents << QVariantMap{{"M3", "02.01.2020"}} << QString();
        QTest::newRow("same name, other surname") << otherParents << QVariantMap{{"Soyadi", "YILDIZ"}} << QString();
        QTest::newRow("same name, other first name") << otherParents << QVariantMap{{"Adi", "ALİM"}} << QString();

        QTest::newRow("same parents and birth date") << otherName << none << parents;
        QTest::newRow("same parents, other birth date") << otherName << QVariantMap{{"M3", "01.02.2020"}} << QString();
        QTest::newRow("same parents, other mother") << otherName << QVariantMap{{"E22", "AYŞEN"}} << QString();
        QTest::newRow("same parents, other father") << otherName << QVariantMap{{"E23", "VELİT"}} << QString();

        // Everything shared: the name is the first reason given.
        QTest::newRow("name and parents") << none << none << name;
        QTest::newRow("everything but the birth date") << none << QVariantMap{{"M3", "01.01.2021"}} << QString();
        // A registered person without a birth date is no match for anyone.
        QTest::newRow("registered without birth date") << QVariantMap{{"M3", QVariant()}} << none << QString();
        // Names as stored: upper case, and the dotted and dotless I apart.
        QTest::newRow("dotless and dotted I differ") << QVariantMap{{"Adi", "ALI"}, {"E22", "X"}} << none << QString();
        QTest::newRow("no registry number")
            << QVariantMap{{"Vergi_Numarasi", ""}, {"E22", "X"}} << none
            << QStringLiteral(
                   "Aynı Ad Soyad ve Doğum Tarihi ile Kayıtlı Bir Kişi Bulunmaktadır:\rALİ YILMAZ "
                   "(Sicil Numarası Yok)\rBilgiler Yine de Kaydedilsinmi ...?");
    }
    void questionBeforeTheSave()
    {
        QFETCH(QVariantMap, registeredRow);
        QFETCH(QVariantMap, typed);
        QFETCH(QString, question);
        for (const bool yes : {false, true}) {
            test::ProgramFolder pf;
            db::Connection& c = pf.createClubDatabase();
            registered(c, registeredRow);
            FormState s = test::regionPerson();
            test::apply(s, typed);
            test::RecordingView view;
            const QString before = tables(c);
            if (!question.isEmpty())
                pf.prompts().answer(yes);
            const bool saved = person::checkAndSave(pf.context(), c, s, view);

            QStringList expected;
            if (!question.isEmpty())
                expected.append(question);
            if (question.isEmpty() || yes)
                expected.append(QStringLiteral("Bilgiler Kaydedildi ...!"));
            QCOMPARE(pf.prompts().texts(), expected);
            QVERIFY(pf.prompts().allAnswersUsed());
            if (!question.isEmpty()) {
                const auto& asked = pf.prompts().shown().first();
                QVERIFY(asked.question);
                QCOMPARE(asked.asked.yesText, QStringLiteral("Evet"));
                QCOMPARE(asked.asked.noText, QStringLiteral("Hayır"));
            }
            if (question.isEmpty() || yes) {
                QVERIFY(saved);
                QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 2);
                QCOMPARE(s.personKey, 2);
            } else {
                // "Hayır": not a row, not a counter, not a companion note changed.
                QVERIFY(!saved);
                QVERIFY(!s.saved && !s.saveSucceeded);
                QCOMPARE(s.personKey, 0);
                QCOMPARE(tables(c), before);
            }
            if (question.isEmpty())
                break;  // nothing asked: the answer cannot matter
        }
    }

    // The question comes after every check: a person the identity-number
    // check refuses is refused as before, without a question.
    void identityCheckComesFirst()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::regionPerson();
        registered(c, {{"E42", s.field("E42")}});
        test::RecordingView view;
        const QString before = tables(c);
        QVERIFY(!person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().texts(),
                 QStringList{QStringLiteral("Aynı T.C. Kimlik Numarası Kayıtlı Bulunmaktadır ...!")});
        QCOMPARE(tables(c), before);
    }

    // A saved person is never asked about: neither when it is updated while
    // its twin is registered, nor when a new person's form is saved again.
    void updateNeverAsks()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const qint64 twin = registered(c);
        FormState s = test::regionPerson();
        test::RecordingView view;
        pf.prompts().answer(true);
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QVERIFY(pf.prompts().lastWasQuestion() == false);
        QCOMPARE(pf.prompts().shown().size(), 2);
        QVERIFY(s.personKey != twin);

        // The same form again, and after an edit: no question (the scripted
        // prompts would fail the test on one).
        pf.prompts().clear();
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        test::apply(s, {{"E38", "41"}});
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().texts(),
                 (QStringList{QStringLiteral("Bilgiler Kaydedildi ...!"), QStringLiteral("Bilgiler Kaydedildi ...!")}));
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 2);

        // The registered person itself, loaded and saved.
        FormState other = test::regionPerson();
        other.personKey = twin;
        test::apply(other, {{"E42", db::identityNumberFrom(QStringLiteral("987654321"))}});
        pf.prompts().clear();
        QVERIFY(person::checkAndSave(pf.context(), c, other, view));
        QCOMPARE(pf.prompts().texts(), QStringList{QStringLiteral("Bilgiler Kaydedildi ...!")});
    }

    // Club mode asks too, and compares the names as the save stores them: a
    // surname typed with a blank at its end (club mode lets it pass) still
    // names the registered person.
    void clubModeAndTrimmedNames()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        registered(c, {{"Adi", "AHMET"}, {"Soyadi", "KARA"}, {"E22", ""}, {"E23", ""}});
        FormState s = test::clubPerson();
        test::apply(s, {{"Soyadi", "KARA "}, {"M3", "01.01.2020"}});
        test::RecordingView view;
        const QString before = tables(c);
        pf.prompts().answer(false);
        QVERIFY(!person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().texts(),
                 QStringList{sameNameQuestion(QStringLiteral("AHMET KARA"), QStringLiteral("0000007"))});
        QCOMPARE(tables(c), before);

        // Empty parents' names are no shared parents.
        pf.prompts().clear();
        test::apply(s, {{"Soyadi", "KAYA"}});
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().texts(), QStringList{QStringLiteral("Bilgiler Kaydedildi ...!")});
    }

    // The exam import drives the save with nobody at the screen: it asks nothing.
    void importModeAsksNothing()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        registered(c);
        FormState s = test::regionPerson();
        s.importMode = true;
        test::RecordingView view;
        QVERIFY(person::checkPerson(pf.context(), c, s, view));
        QVERIFY(pf.prompts().shown().isEmpty());
    }

    // The look-up is served by an index, not by reading every person.
    void lookUpUsesAnIndex()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // Persons born on many days, so that the statistics show the birth
        // date as the selective value it is.
        for (int i = 0; i < 200; ++i)
            registered(c, {{"Adi", QStringLiteral("KİŞİ%1").arg(i)},
                           {"M3", QDate(2000, 1, 1).addDays(i % 150).toString(Qt::ISODate)},
                           {"Vergi_Numarasi", QString()},
                           {"E42", QString()}});
        if (c.onServer())
            QSKIP("the file's query plan; the server plans its statements itself");
        c.exec(QStringLiteral("ANALYZE"));
        QStringList plan;
        for (const QSqlRecord& r : c.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + person::possibleDuplicateQuery(),
                                          {QStringLiteral("2020-01-01"), QStringLiteral("ALİ YILMAZ"),
                                           QStringLiteral("AYŞE"), QStringLiteral("VELİ")}))
            plan.append(r.value(QStringLiteral("detail")).toString());
        const QString text = plan.join(u'\n');
        QVERIFY2(text.contains(QLatin1String("USING INDEX")) || text.contains(QLatin1String("USING COVERING INDEX")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("SCAN C_MUSTERI")), qPrintable(text));
    }
};

ZEP_TEST_BOTH(DuplicateTest)
#include "tst_duplicate.moc"

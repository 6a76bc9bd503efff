/*
 * Imports one candidate into an office registry and compares what the import asked, reported and
 * wrote with a table of expected results. Each table row gives the sport code, the candidate, the
 * persons already registered and the answers to queue, and the test body builds that office, runs
 * the import once and checks prompts, status lines, registry and result copy. The order matters:
 * registry and candidate have to exist before the package is written, and answers are queued
 * before the run. Two further tests cover importing the same white belt again and the query plans
 * of the lookups.
 */
#include "import/matching.h"
#include "officefixture.h"
#include "support/testmain.h"

#include <QTest>
#include <algorithm>

using namespace zep;
using namespace zep::test;

namespace {

// A registry person for the cascade, by default with the candidate's name
// and region.
QVariantMap reg(const QVariantMap& columns)
{
    // The defaults go in first and the given columns after them, so a column named by a row
    // replaces the default. A row can thus rename the person, as the surname test of stage 1 does
    // with "AHMET".
    QVariantMap r = {{"Adi", "EMRE"}, {"Soyadi", "ÇELİK"}};
    for (auto it = columns.begin(); it != columns.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// What the run should leave behind. Nothing means an untouched registry and Terfi 1 in the result
// copy; Updated and Created both mean Terfi 2, and only Created adds a person.
enum Outcome { Nothing, Updated, Created };

}  // namespace

// Lets the enum travel through a QTest data column and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Outcome)

// The registry lookups of every sport code, with one, several and no persons
// found: the line, the question and what the registry holds afterwards.
class Cascade : public QObject {
    Q_OBJECT
private slots:
    // A digit at the start of a row name is the stage the row is about. The candidate's columns
    // lead there: in the 049 rows a registry number leads to stage 2, a white old belt without a
    // number to 3, a licence number to 5, and a name alone to 6. The 038 rows above the lowest
    // belt use stage 1 with a number and stage 4 without.
    void stages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariantMap>("candidate");  // Vergi_Numarasi, E75, E25, E26 ...
        QTest::addColumn<QVariantList>("registry");  // persons already in the registry
        // Only the answers to the cascade's own question belong here. The test body queues the
        // "Evet" for the payment question itself, so an empty list still means one answer.
        QTest::addColumn<QList<bool>>("answers");    // after the payment question
        // An empty text is a check too: the run must then ask nothing beyond the payment question.
        QTest::addColumn<QString>("question");       // the cascade's question, if any
        // May hold several status lines joined by \n; the test body splits them before comparing.
        QTest::addColumn<QString>("line");           // the candidate's line
        QTest::addColumn<Outcome>("outcome");

        // In a candidate E75 is the belt held before the exam and E25 the one gained. A registry
        // person's current belt is in E25, so the plain case is a registry E25 equal to the
        // candidate's E75.
        const QVariantMap y049 = {{"E75", "SARI KUŞAK"}, {"E25", "YEŞİL KUŞAK"}};
        // The map is taken by value, so the shared base maps stay as they are and can be extended
        // differently in each row. A column given in both takes the second value.
        auto with = [](QVariantMap m, const QVariantMap& more) {
            for (auto it = more.begin(); it != more.end(); ++it)
                m.insert(it.key(), it.value());
            return m;
        };
        const QVariantMap j = with(y049, {{"Vergi_Numarasi", "0005000"}});
        const QString name = QStringLiteral("EMRE ÇELİK");
        // The registry's MAVİ KUŞAK is above the exam's YEŞİL KUŞAK.
        const QString lower =
            QStringLiteral("\rDİKKAT: Yeni Kuşak (YEŞİL KUŞAK) Sistemdeki Kuşaktan (MAVİ KUŞAK) Düşüktür.");

        // Stage 2.
        QTest::newRow("2 one, new belt already")
            << "049" << j
            << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "YEŞİL KUŞAK"}, {"M7", "2026-06-01"}})}
            << QList<bool>{} << QString()
            << name +
                   " --> Aynı Sicil Numarası, Bölge, Ad Soyadlı ve Kuşaklı (YEŞİL KUŞAK,01.06.2026,KARTAL SPOR "
                   "KULÜBÜ) Kayıt Sistemde Bulunmaktadır."
            << Nothing;
        // The registry's belt is the candidate's old belt, SARI KUŞAK, which is what a promotion
        // expects, so it is written without a question.
        QTest::newRow("2 one, old belt") << "049" << j
                                         << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}})}
                                         << QList<bool>{} << QString() << name + " (0005000) --> Güncellendi."
                                         << Updated;
        // The gap between the two commas is the date of the last promotion, empty because these
        // persons have no M7. With M7 2026-06-01, as in the first row, 01.06.2026 stands there.
        const QString q2 = name +
                           " (Sistemde: BEYAZ KUŞAK,,KARTAL SPOR KULÜBÜ)\rSicil Numarası, Adı Soyadı ve "
                           "Bölgesi Uyuşmaktadır.\rAncak Kuşağı Sistemdekinden Farklıdır. Güncellensin mi?";
        // BEYAZ KUŞAK is neither the old nor the new belt, so the user decides. The exam belt is
        // the higher one, and the question therefore carries no warning.
        QTest::newRow("2 one, other belt, Evet")
            << "049" << j << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "BEYAZ KUŞAK"}})}
            << QList<bool>{true} << q2 << name + " (0005000) --> Güncellendi." << Updated;
        // The refusal line keeps only the belt in its brackets, without the date and club the
        // question showed.
        QTest::newRow("2 one, other belt, Hayır")
            << "049" << j << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "BEYAZ KUŞAK"}})}
            << QList<bool>{false} << q2
            << name +
                   " (Sistemde: BEYAZ KUŞAK) --> Sicil Numarası, Adı Soyadı ve Bölgesi Uyuşmaktadır. Ancak Kuşağı "
                   "Sistemdekinden Farklıdır."
            << Nothing;
        // Both persons hold the expected old belt, yet none is chosen: with more than one match
        // the run writes nothing and asks nothing.
        QTest::newRow("2 several")
            << "049" << j
            << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}}),
                            reg({{"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}})}
            << QList<bool>{} << QString()
            << name +
                   " --> Aynı Sicil Numarası, Bölge, Ad Soyadlı ve Kuşaklı Kayıt Sistemde Birden Fazla "
                   "Bulunmaktadır."
            << Nothing;
        // Number 0007777 is not the candidate's 0005000, so stage 2 finds nobody and the search
        // goes on by name. The status line shows the number of the person found, not the one from
        // the package.
        QTest::newRow("2 none, found by name in stage 6")
            << "049" << j << QVariantList{reg({{"Vergi_Numarasi", "0007777"}, {"E25", "SARI KUŞAK"}})} << QList<bool>{}
            << QString() << name + " (0007777) --> Güncellendi." << Updated;
        // The region is part of the match in both stage 2 and stage 6, so equal number and name
        // are not enough. The new person gets 0005001, one above the highest number in the
        // registry, because 0005000 is already taken by the person in ANKARA.
        QTest::newRow("2 other region is nobody")
            << "049" << j
            << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}, {"Vergi_Dairesi", "ANKARA"}})}
            << QList<bool>{true}
            << name +
                   " (Lisans No:)\rAd Soyad ve Bölgesi Uyuşan Kayıt Bulunamamıştır. Yeni "
                   "Kayıt Olarak Girilsin mi ?"
            << name + " (0005001) --> Yeni Kayıt Olarak Girildi." << Created;

        // Stage 3.
        const QVariantMap white = {{"E75", "BEYAZ KUŞAK"}, {"E25", "SARI KUŞAK"}};
        // A candidate whose old belt is white is expected to be new, so no match leads straight to
        // a new record. The namesake in ANKARA does not count as a match.
        QTest::newRow("3 none: new without a question")
            << "049" << white << QVariantList{reg({{"E75", "BEYAZ KUŞAK"}, {"Vergi_Dairesi", "ANKARA"}})}
            << QList<bool>{} << QString() << name + " (0001001) --> Yeni Kayıt Olarak Girildi." << Created;
        // Here the person is already registered with the exam belt. The line gives his belt, M7 as
        // 02.03.2026 and his club, so the office can recognise him.
        QTest::newRow("3 one")
            << "049" << white
            << QVariantList{reg({{"E75", "BEYAZ KUŞAK"}, {"E25", "SARI KUŞAK"}, {"M7", "2026-03-02"}})} << QList<bool>{}
            << QString()
            << name +
                   " --> Aynı Ad Soyad, Bölge ve Kuşaklı (SARI KUŞAK,02.03.2026,KARTAL SPOR KULÜBÜ) Kayıt "
                   "Sistemde Bulunmaktadır."
            << Nothing;
        // Unlike the other stages, several matches are not reported as "Birden Fazla"; the line
        // describes the first person, with E16 as his club. The different clubs and belts of the
        // two show which one was picked.
        QTest::newRow("3 several")
            << "049" << white
            << QVariantList{reg({{"E75", "BEYAZ KUŞAK"}, {"E25", "SARI KUŞAK"}, {"E16", "A SK"}}),
                            reg({{"E75", "BEYAZ KUŞAK"}, {"E25", "BEYAZ KUŞAK"}, {"E16", "B SK"}})}
            << QList<bool>{} << QString()
            << name + " --> Aynı Ad Soyad, Bölge ve Kuşaklı (SARI KUŞAK,,A SK) Kayıt Sistemde Bulunmaktadır."
            << Nothing;
        // Belts under this code are written without the word KUŞAK, so plain BEYAZ has to be
        // recognised as the starting belt as well.
        QTest::newRow("3 under 028") << "028" << QVariantMap{{"E75", "BEYAZ"}, {"E25", "SARI"}} << QVariantList{}
                                     << QList<bool>{} << QString() << name + " (0001001) --> Yeni Kayıt Olarak Girildi."
                                     << Created;
        // Under this code 10.GIP takes the place of the white belt and leads to the same new
        // record without a question.
        QTest::newRow("3 under 038") << "038" << QVariantMap{{"E75", "10.GIP"}, {"E25", "9.GIP"}} << QVariantList{}
                                     << QList<bool>{} << QString() << name + " (0001001) --> Yeni Kayıt Olarak Girildi."
                                     << Created;

        // Stage 5.
        const QVariantMap lic = with(y049, {{"E26", "L123456"}});
        // Two persons share name, region and belt, which by name alone would end as "several". The
        // licence number singles out the first, and the brackets in the line are empty because he
        // has no registry number.
        QTest::newRow("5 one, old belt") << "049" << lic
                                         << QVariantList{reg({{"E26", "L123456"}, {"E25", "SARI KUŞAK"}}),
                                                         reg({{"E25", "SARI KUŞAK"}})}
                                         << QList<bool>{} << QString() << name + " () --> Güncellendi." << Updated;
        QTest::newRow("5 one, new belt already")
            << "049" << lic << QVariantList{reg({{"E26", "L123456"}, {"E25", "YEŞİL KUŞAK"}})} << QList<bool>{}
            << QString()
            << name +
                   " --> Aynı Lisans Numarası, Bölge, Ad Soyadlı ve Kuşaklı (YEŞİL KUŞAK,,KARTAL SPOR KULÜBÜ) "
                   "Kayıt Sistemde Bulunmaktadır."
            << Nothing;
        // The registry's belt is above the exam's, so the warning is appended to the usual
        // question and "Hayır" has to be the default button.
        QTest::newRow("5 one, other belt, Hayır")
            << "049" << lic << QVariantList{reg({{"E26", "L123456"}, {"E25", "MAVİ KUŞAK"}})} << QList<bool>{false}
            << name +
                   " (Sistemde: MAVİ KUŞAK,,KARTAL SPOR KULÜBÜ)\rLisans Numarası, Adı Soyadı ve Bölgesi "
                   "Uyuşmaktadır.\rAncak Kuşağı Sistemdekinden Farklıdır. Güncellensin mi?" +
                   lower
            << name +
                   " (Sistemde: MAVİ KUŞAK) --> Lisans Numarası, Adı Soyadı ve Bölgesi Uyuşmaktadır. Ancak "
                   "Kuşağı Sistemdekinden Farklıdır."
            << Nothing;
        // The expected text names licence number, region and name but no belt, unlike the matching
        // line of stage 2. Texts are compared whole, so such differences in wording count.
        QTest::newRow("5 several")
            << "049" << lic
            << QVariantList{reg({{"E26", "L123456"}, {"E25", "SARI KUŞAK"}}),
                            reg({{"E26", "L123456"}, {"E25", "SARI KUŞAK"}})}
            << QList<bool>{} << QString()
            << name + " --> Aynı Lisans Numarası, Bölge ve Ad Soyadlı Kayıt Sistemde Birden Fazla Bulunmaktadır."
            << Nothing;
        // A different licence number does not rule a person out: stage 5 finds nobody, and stage 6
        // still takes him by name and belt. A different identity number, in the rows further down,
        // does stop the update.
        QTest::newRow("5 none, then 6") << "049" << lic
                                        << QVariantList{reg({{"E26", "L999999"}, {"E25", "SARI KUŞAK"}})}
                                        << QList<bool>{} << QString() << name + " () --> Güncellendi." << Updated;

        // Stage 6.
        QTest::newRow("6 one, old belt: no question")
            << "049" << y049 << QVariantList{reg({{"E25", "SARI KUŞAK"}, {"Vergi_Numarasi", "0001234"}})}
            << QList<bool>{} << QString() << name + " (0001234) --> Güncellendi." << Updated;
        QTest::newRow("6 one, new belt already")
            << "049" << y049 << QVariantList{reg({{"E25", "YEŞİL KUŞAK"}, {"M7", "2025-11-30"}})} << QList<bool>{}
            << QString()
            << name +
                   " --> Aynı Ad Soyad, Bölge ve Kuşaklı (YEŞİL KUŞAK,30.11.2025,KARTAL SPOR KULÜBÜ) Kayıt "
                   "Sistemde Bulunmaktadır."
            << Nothing;
        // Stage 6 has no number to confirm the person, so its question speaks only of name and
        // region.
        const QString q6 = name +
                           " (Sistemde: MAVİ KUŞAK,,KARTAL SPOR KULÜBÜ)\rAdı Soyadı ve Bölgesi "
                           "Uyuşmaktadır.\rAncak Kuşağı Sistemdekinden Farklıdır. Güncellensin mi?" +
                           lower;
        // The refusal line of this stage has a comma before "Ancak", where stages 2 and 5 have a
        // full stop.
        QTest::newRow("6 one, other belt, Hayır")
            << "049" << y049 << QVariantList{reg({{"E25", "MAVİ KUŞAK"}})} << QList<bool>{false} << q6
            << name +
                   " (Sistemde: MAVİ KUŞAK) --> Adı Soyadı ve Bölgesi Uyuşmaktadır, Ancak Kuşağı Sistemdekinden "
                   "Farklıdır."
            << Nothing;
        // "Evet" is carried out even though it lowers the belt from MAVİ KUŞAK to YEŞİL KUŞAK; the
        // warning does not block it.
        QTest::newRow("6 one, other belt, Evet") << "049" << y049 << QVariantList{reg({{"E25", "MAVİ KUŞAK"}})}
                                                 << QList<bool>{true} << q6 << name + " () --> Güncellendi." << Updated;
        QTest::newRow("6 several") << "049" << y049
                                   << QVariantList{reg({{"E25", "SARI KUŞAK"}}), reg({{"E25", "SARI KUŞAK"}})}
                                   << QList<bool>{} << QString()
                                   << name +
                                          " --> Aynı Ad Soyad, Bölge ve Kuşaklı Kayıt Sistemde Birden Fazla "
                                          "Bulunmaktadır."
                                   << Nothing;
        // The brackets would show a licence number; they end after the colon because the
        // candidates using this text have none.
        const QString q6none = name +
                               " (Lisans No:)\rAd Soyad ve Bölgesi Uyuşan Kayıt Bulunamamıştır. Yeni Kayıt "
                               "Olarak Girilsin mi ?";
        // Above the white belt a missing person is unexpected, so a new record needs a "Evet"
        // here, where stage 3 creates it unasked.
        QTest::newRow("6 none, Evet") << "049" << y049 << QVariantList{} << QList<bool>{true} << q6none
                                      << name + " (0001001) --> Yeni Kayıt Olarak Girildi." << Created;
        QTest::newRow("6 none, Hayır") << "049" << y049 << QVariantList{} << QList<bool>{false} << q6none
                                       << name + " --> Ad Soyad ve Bölgesi Uyuşan Kayıt Sistemde Bulunmamaktadır."
                                       << Nothing;
        QTest::newRow("6 under 028") << "028" << QVariantMap{{"E75", "SARI"}, {"E25", "TURUNCU"}}
                                     << QVariantList{reg({{"E25", "SARI"}})} << QList<bool>{} << QString()
                                     << name + " () --> Güncellendi." << Updated;

        // The identity number confirms or refuses a match where both sides
        // have one; a person's own numbers never go to a second person.
        const QString tc = QStringLiteral("12345678950");
        // A second number that also passes the checksum. It has to, because a failing number is
        // dropped before it could be compared.
        const QString tc2 = QStringLiteral("10000000146");
        // Registry number, name, region and old belt all agree, and still the differing identity
        // number stops the update without offering a question.
        QTest::newRow("2 one, identity number differs")
            << "049" << with(j, {{"E42", tc2}})
            << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}, {"E42", tc}})} << QList<bool>{}
            << QString()
            << name + " (Sistemde: EMRE ÇELİK,0005000) --> T.C. Kimlik Numarası Sistemdeki Kayıttan Farklıdır."
            << Nothing;
        QTest::newRow("2 one, identity number agrees")
            << "049" << with(j, {{"E42", tc}})
            << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}, {"E42", tc}})} << QList<bool>{}
            << QString() << name + " (0005000) --> Güncellendi." << Updated;
        // An empty E42 in the package does not clear the registry's number. The kept value is
        // reported in a second status line, hence the \n in the expected text.
        QTest::newRow("2 one, identity number only in the registry")
            << "049" << j << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}, {"E42", tc}})}
            << QList<bool>{} << QString()
            << name + " (0005000) --> Güncellendi.\n" + name +
                   " --> Pakette Boş Gelen Bilgilerin Sistemdeki Değerleri Korundu: TC Kimlik No."
            << Updated;
        // The first nine digits call for the ending 50: (7 * 25 - 20) mod 10 is 5, and (45 + 5)
        // mod 10 is 0. The ending 51 therefore fails. The number counts as not given, so it does
        // not clash with the registry's and the update goes ahead with a note.
        QTest::newRow("2 one, package identity number failing its checksum")
            << "049" << with(j, {{"E42", "12345678951"}})
            << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}, {"E42", tc}})} << QList<bool>{}
            << QString()
            << name + " (0005000) --> Güncellendi.\n" + name +
                   " --> T.C. Kimlik Numarası (12345678951) Hatalı Olduğundan Aktarılmadı."
            << Updated;
        // The person found has no registry number, which leaves nothing after the comma in the
        // brackets.
        QTest::newRow("6 one, identity number differs")
            << "049" << with(y049, {{"E42", tc2}}) << QVariantList{reg({{"E25", "SARI KUŞAK"}, {"E42", tc}})}
            << QList<bool>{} << QString()
            << name + " (Sistemde: EMRE ÇELİK,) --> T.C. Kimlik Numarası Sistemdeki Kayıttan Farklıdır." << Nothing;
        // Someone else who holds the candidate's registry number 0005000. His belt is not the exam
        // belt, so the test body's count of promoted persons stays at one.
        const QVariantMap otherHolder = {
            {"Adi", "AHMET"}, {"Soyadi", "BAŞKA"}, {"Vergi_Numarasi", "0005000"}, {"E25", "MAVİ KUŞAK"}};
        // The belt found is the expected old one and would need no question; it is asked only
        // because of the number's other holder. The words "Başka Bir Kişiye" also tell the test
        // body to expect "Hayır" as the default.
        const QString qHeld = name +
                              " (Sistemde: SARI KUŞAK,,KARTAL SPOR KULÜBÜ)\rAdı Soyadı ve Bölgesi Uyuşmaktadır, "
                              "Ancak Pakette Gelen Sicil Numarası (0005000) Sistemde Başka Bir Kişiye (AHMET BAŞKA) "
                              "Aittir.\rGüncellensin mi?";
        QTest::newRow("6 one, registry number of another person, Hayır")
            << "049" << j << QVariantList{reg({{"Vergi_Numarasi", "0007777"}, {"E25", "SARI KUŞAK"}}), otherHolder}
            << QList<bool>{false} << qHeld
            << name +
                   " (Sistemde: 0007777) --> Adı Soyadı ve Bölgesi Uyuşmaktadır, Ancak Pakette Gelen Sicil "
                   "Numarası Başka Bir Kişiye Aittir."
            << Nothing;
        // The person keeps his own 0007777 after "Evet"; the package's 0005000 stays with its
        // holder.
        QTest::newRow("6 one, registry number of another person, Evet")
            << "049" << j << QVariantList{reg({{"Vergi_Numarasi", "0007777"}, {"E25", "SARI KUŞAK"}}), otherHolder}
            << QList<bool>{true} << qHeld << name + " (0007777) --> Güncellendi." << Updated;
        // An identity number equal on both sides settles who the person is, so the number held by
        // someone else no longer raises a question.
        QTest::newRow("6 one, registry number of another person, identity agrees")
            << "049" << with(j, {{"E42", tc}})
            << QVariantList{reg({{"Vergi_Numarasi", "0007777"}, {"E25", "SARI KUŞAK"}, {"E42", tc}}), otherHolder}
            << QList<bool>{} << QString() << name + " (0007777) --> Güncellendi." << Updated;
        // The surname in plain letters does not match ÇELİK, so the stages that compare names miss
        // this person. Only his numbers can show that he is already registered.
        const QVariantMap misspelt = {
            {"Adi", "EMRE"}, {"Soyadi", "CELIK"}, {"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}};
        // Without this check the run would go on to offer a new record and could enter the same
        // person twice. It ends with a line naming the holder instead, and does not update him.
        QTest::newRow("misspelt name, identity number held")
            << "049" << with(j, {{"E42", tc}}) << QVariantList{with(misspelt, {{"E42", tc}})} << QList<bool>{}
            << QString()
            << name + " (Sistemde: EMRE CELIK,0005000) --> Aynı T.C. Kimlik Numaralı Kayıt Sistemde Bulunmaktadır."
            << Nothing;
        QTest::newRow("misspelt name, licence number held")
            << "049" << with(j, {{"E26", "L555"}}) << QVariantList{with(misspelt, {{"E26", "L555"}})} << QList<bool>{}
            << QString()
            << name + " (Sistemde: EMRE CELIK,0005000) --> Aynı Lisans Numaralı Kayıt Sistemde Bulunmaktadır."
            << Nothing;
        // A white belt needs this check most, since stage 3 would otherwise create him without
        // asking anybody.
        QTest::newRow("misspelt white belt, identity number held")
            << "049" << QVariantMap{{"E75", "BEYAZ KUŞAK"}, {"E25", "SARI KUŞAK"}, {"E42", tc}}
            << QVariantList{with(misspelt, {{"E42", tc}, {"E25", "BEYAZ KUŞAK"}})} << QList<bool>{} << QString()
            << name + " (Sistemde: EMRE CELIK,0005000) --> Aynı T.C. Kimlik Numaralı Kayıt Sistemde Bulunmaktadır."
            << Nothing;
        // The misspelt person holds registry number 0005000, but that alone does not stop a new
        // record. The newcomer gets 0005001 instead of the number he brought.
        QTest::newRow("misspelt name, identity number nobody holds")
            << "049" << with(j, {{"E42", tc2}}) << QVariantList{with(misspelt, {{"E42", tc}})} << QList<bool>{true}
            << q6none << name + " (0005001) --> Yeni Kayıt Olarak Girildi." << Created;
        // A question whose "Evet" would lower the belt says so.
        QTest::newRow("2 one, dan in the registry, Hayır")
            << "049" << j << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "1.DAN"}})} << QList<bool>{false}
            << name +
                   " (Sistemde: 1.DAN,,KARTAL SPOR KULÜBÜ)\rSicil Numarası, Adı Soyadı ve Bölgesi Uyuşmaktadır.\r"
                   "Ancak Kuşağı Sistemdekinden Farklıdır. Güncellensin mi?\rDİKKAT: Yeni Kuşak (YEŞİL KUŞAK) "
                   "Sistemdeki Kuşaktan (1.DAN) Düşüktür."
            << name +
                   " (Sistemde: 1.DAN) --> Sicil Numarası, Adı Soyadı ve Bölgesi Uyuşmaktadır. Ancak Kuşağı "
                   "Sistemdekinden Farklıdır."
            << Nothing;
        // Where only one side has an identity number, the person found is
        // taken, and the number stays or comes from the package.
        QTest::newRow("6 one, identity number only in the package")
            << "049" << with(y049, {{"E42", tc}}) << QVariantList{reg({{"E25", "SARI KUŞAK"}})} << QList<bool>{}
            << QString() << name + " () --> Güncellendi." << Updated;
        // The number missing from the package is no contradiction in stage 6 either: the person is
        // updated, and his number is kept and reported.
        QTest::newRow("6 one, identity number only in the registry")
            << "049" << y049 << QVariantList{reg({{"E25", "SARI KUŞAK"}, {"E42", tc}})} << QList<bool>{} << QString()
            << name + " () --> Güncellendi.\n" + name +
                   " --> Pakette Boş Gelen Bilgilerin Sistemdeki Değerleri Korundu: TC Kimlik No."
            << Updated;
        // The belt the registry holds at the lowest end of the scale: an exam
        // belt above it (8 over 10) is asked about plainly, one below it (9
        // under 8) with the warning and "Hayır" as the default.
        QTest::newRow("2 one, registry white belt, exam green")
            << "049" << j << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "BEYAZ KUŞAK"}})}
            << QList<bool>{true}
            << name +
                   " (Sistemde: BEYAZ KUŞAK,,KARTAL SPOR KULÜBÜ)\rSicil Numarası, Adı Soyadı ve Bölgesi "
                   "Uyuşmaktadır.\rAncak Kuşağı Sistemdekinden Farklıdır. Güncellensin mi?"
            << name + " (0005000) --> Güncellendi." << Updated;
        // The old belt is white, but the registry number takes the candidate to stage 2 first.
        // Stage 3 would not have asked this question.
        QTest::newRow("2 one, registry green belt, exam yellow")
            << "049" << QVariantMap{{"E75", "BEYAZ KUŞAK"}, {"E25", "SARI KUŞAK"}, {"Vergi_Numarasi", "0005000"}}
            << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "YEŞİL KUŞAK"}})} << QList<bool>{false}
            << name +
                   " (Sistemde: YEŞİL KUŞAK,,KARTAL SPOR KULÜBÜ)\rSicil Numarası, Adı Soyadı ve Bölgesi "
                   "Uyuşmaktadır.\rAncak Kuşağı Sistemdekinden Farklıdır. Güncellensin mi?\rDİKKAT: Yeni Kuşak "
                   "(SARI KUŞAK) Sistemdeki Kuşaktan (YEŞİL KUŞAK) Düşüktür."
            << name +
                   " (Sistemde: YEŞİL KUŞAK) --> Sicil Numarası, Adı Soyadı ve Bölgesi Uyuşmaktadır. Ancak Kuşağı "
                   "Sistemdekinden Farklıdır."
            << Nothing;
        // A passport number given for the identity number is the same number
        // in any letter case: a person who holds it is the one found.
        QTest::newRow("misspelt name, passport number held in capitals")
            << "049" << with(j, {{"E42", "u1234567"}, {"E24", "U1234567"}})
            << QVariantList{with(misspelt, {{"E42", "U1234567"}})} << QList<bool>{} << QString()
            << name + " (Sistemde: EMRE CELIK,0005000) --> Aynı T.C. Kimlik Numaralı Kayıt Sistemde Bulunmaktadır."
            << Nothing;

        // The white belt of the registry is found by its belt when its old
        // belt was never written.
        QTest::newRow("3 white belt without old belt")
            << "049" << QVariantMap{{"E75", "BEYAZ KUŞAK"}, {"E25", "SARI KUŞAK"}}
            << QVariantList{reg({{"E25", "BEYAZ KUŞAK"}})} << QList<bool>{} << QString()
            << name +
                   " --> Aynı Ad Soyad, Bölge ve Kuşaklı (BEYAZ KUŞAK,,KARTAL SPOR KULÜBÜ) Kayıt Sistemde "
                   "Bulunmaktadır."
            << Nothing;
        QTest::newRow("3 yellow belt without old belt is someone else")
            << "049" << QVariantMap{{"E75", "BEYAZ KUŞAK"}, {"E25", "SARI KUŞAK"}}
            << QVariantList{reg({{"E25", "SARI KUŞAK"}, {"Vergi_Dairesi", "ANKARA"}})} << QList<bool>{} << QString()
            << name + " (0001001) --> Yeni Kayıt Olarak Girildi." << Created;

        // Stages 1 and 4, and the M7 rule.
        const QVariantMap g = {{"E75", "7.GIP"}, {"E25", "6.GIP"}, {"M7", "2026-12-15"}};
        // Only the number differs from g, and it decides between the two stages: g1 goes to stage
        // 1, g to stage 4.
        const QVariantMap g1 = with(g, {{"Vergi_Numarasi", "0005000"}});
        // The belt equals the candidate's old belt 7.GIP, which stages 1 and 4 require for a
        // match.
        const QVariantMap r1 = {{"Vergi_Numarasi", "0005000"}, {"E25", "7.GIP"}};
        QTest::newRow("1 one, no M7") << "038" << g1 << QVariantList{reg(r1)} << QList<bool>{} << QString()
                                      << name + " (0005000) --> Güncellendi." << Updated;
        // Year and month are compared, not the day: 2026-12-01 and the exam's 2026-12-15 fall in
        // the same month, so a second promotion is refused.
        QTest::newRow("1 one, M7 in the exam's month")
            << "038" << g1 << QVariantList{reg(with(r1, {{"M7", "2026-12-01"}}))} << QList<bool>{} << QString()
            << name + " --> Aynı Yıl ve Ay içerisinde Kuşağı Güncellenmiştir." << Nothing;
        // The last promotion is only 15 days before the exam, but in another month, and so does
        // not block.
        QTest::newRow("1 one, M7 the month before")
            << "038" << g1 << QVariantList{reg(with(r1, {{"M7", "2026-11-30"}}))} << QList<bool>{} << QString()
            << name + " (0005000) --> Güncellendi." << Updated;
        // The same month of another year does not block either, which shows that the year is
        // compared too.
        QTest::newRow("1 one, M7 a year before")
            << "038" << g1 << QVariantList{reg(with(r1, {{"M7", "2025-12-15"}}))} << QList<bool>{} << QString()
            << name + " (0005000) --> Güncellendi." << Updated;
        QTest::newRow("1 several") << "038" << g1 << QVariantList{reg(r1), reg(r1)} << QList<bool>{} << QString()
                                   << name +
                                          " --> Aynı Sicil, Bölge, Soyad ve Kuşaklı Kayıt Sistemde Birden Fazla "
                                          "Bulunmaktadır."
                                   << Nothing;
        // The belt is part of the lookup here, so 8.GIP instead of 7.GIP means nobody is found.
        // The search ends there: no question about the belt, no later stage and no new record,
        // unlike stage 2.
        QTest::newRow("1 none: the registry holds another belt")
            << "038" << g1 << QVariantList{reg({{"Vergi_Numarasi", "0005000"}, {"E25", "8.GIP"}})} << QList<bool>{}
            << QString() << name + " --> Aynı Sicil, Bölge, Soyad ve Kuşaklı Kayıt Sistemde Bulunamadı." << Nothing;
        // Ad_Soyad is set along with Adi so that both name columns say AHMET. The update still
        // happens, and the line shows the candidate's name, not the registry's.
        QTest::newRow("1 matches the surname, not the first name")
            << "038" << g1 << QVariantList{reg(with(r1, {{"Adi", "AHMET"}, {"Ad_Soyad", "AHMET ÇELİK"}}))}
            << QList<bool>{} << QString() << name + " (0005000) --> Güncellendi." << Updated;
        QTest::newRow("4 one") << "038" << g << QVariantList{reg({{"E25", "7.GIP"}, {"Vergi_Numarasi", "0004444"}})}
                               << QList<bool>{} << QString() << name + " (0004444) --> Güncellendi." << Updated;
        // M7 lies after the exam date but in its month, and blocks all the same: the rule does not
        // ask which came first.
        QTest::newRow("4 one, M7 in the exam's month")
            << "038" << g << QVariantList{reg({{"E25", "7.GIP"}, {"M7", "2026-12-31"}})} << QList<bool>{} << QString()
            << name + " --> Aynı Yıl ve Ay içerisinde Kuşağı Güncellenmiştir." << Nothing;
        QTest::newRow("4 several") << "038" << g << QVariantList{reg({{"E25", "7.GIP"}}), reg({{"E25", "7.GIP"}})}
                                   << QList<bool>{} << QString()
                                   << name +
                                          " --> Aynı Ad Soyad, Bölge ve Kuşaklı Kayıt Sistemde Birden Fazla "
                                          "Bulunmaktadır."
                                   << Nothing;
        // Even an empty registry leads to no offer of a new record; under this code that was seen
        // only for the lowest belt.
        QTest::newRow("4 none") << "038" << g << QVariantList{} << QList<bool>{} << QString()
                                << name + " --> Aynı Ad Soyad, Bölge ve Kuşaklı Kayıt Sistemde Bulunamadı." << Nothing;
    }

    // Runs one row of the table. The prompts are checked first, then the status lines, the result
    // copy and last the registry according to the outcome.
    void stages()
    {
        QFETCH(QString, code);
        QFETCH(QVariantMap, candidate);
        QFETCH(QVariantList, registry);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, question);
        QFETCH(QString, line);
        QFETCH(Outcome, outcome);
        Office o(code);
        if (code == QLatin1String("038"))
            o.office->exec(QStringLiteral("update C_MUSTERI set E25 = '3.DAN' where Vergi_Numarasi = '0000102'"));
        // Kept in the order of the registry column, so a key's position leads back to the columns
        // the person was entered with.
        QList<qint64> keys;
        for (const QVariant& p : registry)
            keys.append(o.addRegistryPerson(p.toMap()));
        // The belts are passed as arguments, and the whole map again for the remaining columns
        // such as E26, E42 or M7. The returned key finds the candidate in the result copy later.
        const qint64 pkgKey =
            o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), candidate.value("E75").toString(),
                                    candidate.value("E25").toString(), candidate);
        const QString mdb = o.packageOnA();
        // Counted after the row's persons are entered and before the run, so that any difference
        // comes from the import.
        const qint64 persons = o.persons();
        // The payment question comes before the cascade's, so its answer has to be first in the
        // queue.
        o.pf.prompts().answer(true);
        for (bool a : answers)
            o.pf.prompts().answer(a);
        o.run(mdb);

        // An answer left over means that an expected question was never asked. The count of
        // questions below covers the opposite case, a question too many.
        QVERIFY(o.pf.prompts().allAnswersUsed());
        QStringList questions;
        for (const auto& s : o.pf.prompts().shown())
            if (s.question)
                questions.append(s.text);
        // One is the payment question alone, two adds the cascade's. This also guarantees that the
        // search for the last question finds one.
        QCOMPARE(questions.size(), question.isEmpty() ? 1 : 2);
        if (!question.isEmpty()) {
            QCOMPARE(questions.last(), question);
            // Enter answers "Hayır" where "Evet" would lower a belt or take a
            // person another one's number belongs to.
            const bool noByDefault =
                question.contains(QStringLiteral("DİKKAT")) || question.contains(QStringLiteral("Başka Bir Kişiye"));
            const auto& shown = o.pf.prompts().shown();
            // Searched from the end, because the prompts shown also include plain messages and one
            // of them may follow the question.
            const auto last = std::find_if(shown.rbegin(), shown.rend(), [](const auto& x) { return x.question; });
            QCOMPARE(last->asked.noByDefault, noByDefault);
        }
        QCOMPARE(o.candidateLines(), line.split(u'\n'));
        // Only the first line's colour is looked at, since a note in a second line does not decide
        // whether the candidate was written.
        QCOMPARE(o.candidateColours().first(),
                 outcome == Nothing ? reports::StatusColour::Black : reports::StatusColour::DarkGreen);

        // Read by the candidate's key in the package, not by name, from the copy that goes back
        // with the results.
        const QVariantMap result = packageRow(o.resultCopy(), pkgKey, {"Terfi", "E75", "Vergi_Numarasi"});
        QCOMPARE(o.persons(), outcome == Created ? persons + 1 : persons);
        QCOMPARE(result.value("Terfi").toInt(), outcome == Nothing ? 1 : 2);
        const QString newBelt = candidate.value("E25").toString();
        if (outcome == Updated) {
            // The registry person whose line names it now holds the new belt.
            int promoted = 0;
            for (qint64 k : keys) {
                const auto r =
                    o.office->first(QStringLiteral("select E25, E75 from C_MUSTERI where Musteri_Key = ?"), {k});
                // No Updated row starts with a person already holding the new belt, so finding it
                // here means that this run wrote it.
                if (db::text(*r, "E25") == newBelt) {
                    ++promoted;
                    // The old belt comes from the candidate, not from what the registry held
                    // before: a person found with BEYAZ KUŞAK ends with E75 SARI KUŞAK.
                    QCOMPARE(db::text(*r, "E75"), candidate.value("E75").toString());
                }
            }
            // Exactly one, so an update that also reached a namesake or the other holder of a
            // number would fail here.
            QCOMPARE(promoted, 1);
            // In the result copy the new belt moves into E75, the column of the belt held; a
            // candidate not taken keeps his old one there.
            QCOMPARE(result.value("E75").toString(), newBelt);
        } else if (outcome == Nothing) {
            // Every person of the row is compared with the belt he was entered with, so a refused
            // candidate must not have changed even a person the line does not name.
            for (qint64 k : keys)
                QCOMPARE(o.office->scalar(QStringLiteral("select E25 from C_MUSTERI where Musteri_Key = ?"), {k}),
                         registry.at(keys.indexOf(k)).toMap().value("E25", QString()));
            QCOMPARE(result.value("E75").toString(), candidate.value("E75").toString());
        } else {
            // The number the line names: above every number the registry held.
            const QString number = line.section(u'(', 1, 1).section(u')', 0, 0);
            // From "EMRE ÇELİK (0005001) --> ..." the number is 0005001, the text between the
            // first brackets. Looking for name and number together tells the new person from
            // namesakes already there.
            const auto made =
                o.office->first(QStringLiteral("select * from C_MUSTERI where Ad_Soyad = ? and Vergi_Numarasi = ?"),
                                {QStringLiteral("EMRE ÇELİK"), number});
            QVERIFY(made);
            QCOMPARE(db::text(*made, "E25"), newBelt);
            // The number given by the registry also has to reach the club, replacing any number
            // the package brought.
            QCOMPARE(result.value("Vergi_Numarasi").toString(), number);
        }
    }

    // A white-belt candidate without registry number is taken in once. The
    // same package imported again keeps him promoted in its new result copy
    // (the run's log knows it wrote him); another package bringing him again
    // finds him in the registry.
    void secondImportOfWhiteBelt()
    {
        Office o;
        const qint64 pkgKey = o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                                                      QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(mdb);
        const QString written = QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.");
        QCOMPARE(o.candidateLines(), QStringList{written});
        // Taken after the first run, so the new person is included and both later runs must leave
        // the count alone.
        const qint64 persons = o.persons();

        o.pf.prompts().answer(true);
        o.run(mdb);
        // The earlier line stays in the list, and the note on the second run follows it.
        QCOMPARE(o.candidateLines(),
                 (QStringList{written, QStringLiteral("EMRE ÇELİK --> Bu Paketin 21.12.2026 Tarihli Aktarımında "
                                                      "Yazılmıştı; Yeniden Yazılmadı.")}));
        QCOMPARE(o.persons(), persons);
        // The copy is made anew by the second run, which wrote nobody; promotion and number can
        // only come from what was recorded about the first.
        QCOMPARE(packageRow(o.resultCopy(), pkgKey, {"Terfi", "Vergi_Numarasi"}),
                 (QVariantMap{{"Terfi", 2}, {"Vergi_Numarasi", "0001001"}}));

        // Another package: the club's database changed since.
        o.package->addMember(QStringLiteral("KEMAL"), QStringLiteral("ER"));
        // The added member changes the content of the database, so it no longer counts as the
        // package already imported. The record of the earlier run does not apply, and the registry
        // is searched as usual.
        const QString other = o.packageOnA();
        o.pf.prompts().answer(true);
        o.run(other);
        // This is the stage 3 answer: belt and date are those the first run wrote.
        QCOMPARE(o.candidateLines(),
                 QStringList{QStringLiteral("EMRE ÇELİK --> Aynı Ad Soyad, Bölge ve Kuşaklı (SARI KUŞAK,15.12.2026,"
                                            "KARTAL SPOR KULÜBÜ) Kayıt Sistemde Bulunmaktadır.")});
        QCOMPARE(o.persons(), persons);
        // In this package's copy he counts as not taken, although the registry holds him with the
        // same belt.
        QCOMPARE(packageRow(o.resultCopy(), pkgKey, {"Terfi"}).value("Terfi").toInt(), 1);
    }

    // The lookups of the import read the registry through its indexes.
    void lookupsUseIndexes_data()
    {
        QTest::addColumn<QString>("query");
        // The texts come from the matcher itself, so a changed lookup is tested as it is really
        // run. The list is in stage order, and its first entry becomes "stage 1".
        const QStringList stages = import::Matcher::lookupQueries();
        for (int i = 0; i < stages.size(); ++i)
            QTest::addRow("stage %d", i + 1) << stages.at(i);
        // This query is spelled out here instead of being fetched, so the row tests exactly this
        // text.
        QTest::newRow("commission") << QStringLiteral(
            "select Ad_Soyad, E25 from C_MUSTERI where Vergi_Numarasi = ? order by Musteri_Key");
    }

    void lookupsUseIndexes()
    {
        QFETCH(QString, query);
        Office o;
        db::Params params;
        // Each placeholder needs a bound value for the statement to run. Which one does not
        // matter: EXPLAIN QUERY PLAN describes the search without carrying it out.
        for (int i = 0; i < int(query.count(u'?')); ++i)
            params.append(QStringLiteral("X"));
        const db::Rows plan = o.office->rows(QStringLiteral("EXPLAIN QUERY PLAN ") + query, params);
        QVERIFY(!plan.isEmpty());
        for (const QSqlRecord& step : plan) {
            const QString detail = db::text(step, "detail");
            // Steps that do not name the table, such as a sort, may do as they like. For the table
            // SQLite has to say SEARCH, as SCAN reads through it, and " INDEX " accepts covering
            // indexes as well but not a search by the integer primary key.
            if (detail.contains(QStringLiteral("C_MUSTERI")))
                QVERIFY2(detail.startsWith(QStringLiteral("SEARCH")) && detail.contains(QStringLiteral(" INDEX ")),
                         qPrintable(detail));
        }
    }
};

// The class with Q_OBJECT is declared in a source file, so the code moc generates for it has to be
// included after it, at the end.
ZEP_TEST(Cascade)
#include "tst_cascade.moc"

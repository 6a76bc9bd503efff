/*
 * Writes one made-up club and its athletes into a database within a single transaction. The club
 * row comes first, because its key goes into every person's row as Client_Key. Personal details
 * are worked out from the loop index by modular arithmetic with no random source, so the same
 * count and date give the same names, belts, birth dates and registry numbers again. The office
 * demo builds on these rows and depends on their belt texts, on which names repeat and on the
 * range of registry numbers used here.
 */
#include "demo.h"

#include "core/dates.h"
#include "core/numbers.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/reference.h"
#include "data/rows.h"

#include <QStringList>

namespace zep::tools {

void addDemoClub(db::Connection& c, int persons, const QDate& today)
{
    const QString club = QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ");
    const QString region = QStringLiteral("ANKARA");
    // Both first-name lists are indexed modulo a literal 10, here for the person and again for
    // columns E23 and E22. Each must keep at least ten entries, and a name added after the tenth
    // would not be picked.
    const QStringList men = {QStringLiteral("AHMET"), QStringLiteral("MEHMET"),  QStringLiteral("MUSTAFA"),
                             QStringLiteral("ALİ"),   QStringLiteral("HÜSEYİN"), QStringLiteral("İBRAHİM"),
                             QStringLiteral("EMRE"),  QStringLiteral("YUSUF"),   QStringLiteral("ÖMER"),
                             QStringLiteral("ÇAĞRI")};
    const QStringList women = {QStringLiteral("AYŞE"),   QStringLiteral("FATMA"), QStringLiteral("ZEYNEP"),
                               QStringLiteral("ELİF"),   QStringLiteral("MERVE"), QStringLiteral("ŞEYMA"),
                               QStringLiteral("GÜLŞEN"), QStringLiteral("İREM"),  QStringLiteral("DİLEK"),
                               QStringLiteral("SEVGİ")};
    const QStringList surnames = {QStringLiteral("YILMAZ"),   QStringLiteral("KAYA"),   QStringLiteral("DEMİR"),
                                  QStringLiteral("ŞAHİN"),    QStringLiteral("ÇELİK"),  QStringLiteral("YILDIZ"),
                                  QStringLiteral("YILDIRIM"), QStringLiteral("ÖZTÜRK"), QStringLiteral("AYDIN"),
                                  QStringLiteral("ÖZDEMİR"),  QStringLiteral("ARSLAN"), QStringLiteral("DOĞAN"),
                                  QStringLiteral("KILIÇ"),    QStringLiteral("ASLAN"),  QStringLiteral("ÇETİN")};
    // The order is the rank, lowest first: the loop stores one entry as the belt and the entry
    // before it as the previous belt. The office demo looks these texts up in its own kBelts by
    // exact match and skips a person whose belt it does not find, so the two lists have to change
    // together.
    const QStringList belts = {QStringLiteral("BEYAZ KUŞAK"),        QStringLiteral("SARI KUŞAK"),
                               QStringLiteral("YEŞİL KUŞAK"),        QStringLiteral("MAVİ KUŞAK"),
                               QStringLiteral("TURUNCU KUŞAK"),      QStringLiteral("A.KAHVERENGİ KUŞAK"),
                               QStringLiteral("K.KAHVERENGİ KUŞAK"), QStringLiteral("1.DAN")};
    const QStringList districts = {QStringLiteral("ÇANKAYA"), QStringLiteral("KEÇİÖREN"), QStringLiteral("YENİMAHALLE"),
                                   QStringLiteral("MAMAK"), QStringLiteral("ETİMESGUT")};

    db::Transaction tx(c);
    const qint64 clubKey = db::addClub(c, club, region, QStringLiteral("HASAN ÇELİK"));
    // Adds the contact and address columns to the row addClub has just made, found again by the
    // key it returned.
    db::updateRow(c, QStringLiteral("C_UYELIKSURESI"), QStringLiteral("Durum_Key"), clubKey,
                  {{QStringLiteral("Telefonlar"), QStringLiteral("0312 444 12 34")},
                   {QStringLiteral("Cadde"), QStringLiteral("ATATÜRK BULVARI NO:12")},
                   {QStringLiteral("Ilce"), QStringLiteral("ÇANKAYA")},
                   {QStringLiteral("Il"), QStringLiteral("ANKARA")},
                   {QStringLiteral("PostaKodu"), QStringLiteral("06420")}});

    // With a count of zero the loop does not run and the club is still written, just without
    // athletes.
    for (int i = 0; i < persons; ++i) {
        const bool woman = i % 3 == 1;
        // 7 and 10 share no factor, so ten persons in a row use ten different positions: 0, 7, 4,
        // 1, 8, 5, 2, 9, 6, 3.
        const QString first = (woman ? women : men)[(i * 7) % 10];
        // First names cycle after 10 persons and surnames after 15, so a full name returns after
        // 30: person 30 is called the same as person 0. With 40 persons, 0 to 9 share their names
        // with 30 to 39, and only 10 to 29 have a name of their own.
        const QString last = surnames[(i * 11) % surnames.size()];
        // Runs from 1 to 7 and never 0, so that beltIndex - 1 is a valid entry for the previous
        // belt. Person 4 gives 20 % 7 + 1 = 7, the last belt.
        const int beltIndex = (i * 5) % (belts.size() - 1) + 1;
        // Days stay within 1 to 28, which makes the date valid in every month, February included.
        const QDate birth(2002 + (i % 17), 1 + (i % 12), 1 + (i * 3) % 28);
        // These are eight digits, from 10000000 up; the next line puts a digit from 1 to 9 in
        // front to make the nine that identityNumberFrom is given. Person 1 gets 10007919 and then
        // 210007919.
        const QString nine = QString::number(10000000 + i * 7919 % 90000000).rightJustified(8, u'0');
        const QString tc = db::identityNumberFrom(QString::number(1 + i % 9) + nine);
        const qint64 key = db::takeKey(c, db::Counter::Person);
        const QString district = districts[i % districts.size()];
        // Registry numbers start at 4100, so 40 persons take 0004100 to 0004139. The office demo
        // gives out 4200 and 5000 upwards, which leaves room for 100 persons here before the
        // ranges meet.
        db::insertRow(c, QStringLiteral("C_MUSTERI"),
                      {
                          {QStringLiteral("Musteri_Key"), key},
                          {QStringLiteral("Adi"), first},
                          {QStringLiteral("Soyadi"), last},
                          {QStringLiteral("Ad_Soyad"), first + u' ' + last},
                          {QStringLiteral("Klup_Yetkilisi"), QString()},  // club mode: the second title, none here
                          {QStringLiteral("Vergi_Numarasi"), numbers::zeroPadded(4100 + i, 7)},
                          {QStringLiteral("E26"), QStringLiteral("06") + numbers::zeroPadded(52000 + i, 6)},
                          {QStringLiteral("E67"), today.year()},
                          {QStringLiteral("E50"), QStringLiteral("SPORCU")},
                          {QStringLiteral("E53"), QStringLiteral("KATA")},
                          {QStringLiteral("E25"), belts[beltIndex]},
                          {QStringLiteral("E75"), belts[beltIndex - 1]},
                          {QStringLiteral("E58"), region},
                          {QStringLiteral("Kullanici"), 0},
                          {QStringLiteral("E38"), QString::number(30 + (i * 13) % 50)},
                          {QStringLiteral("Tip"), 1},
                          {QStringLiteral("E16"), club},
                          {QStringLiteral("Client_Key"), clubKey},
                          {QStringLiteral("E49"), club},
                          {QStringLiteral("E48"), QStringLiteral("HASAN ÇELİK")},
                          {QStringLiteral("E42"), tc},
                          {QStringLiteral("E23"), men[(i + 3) % 10]},
                          {QStringLiteral("E22"), women[(i + 5) % 10]},
                          {QStringLiteral("E17"), region},
                          {QStringLiteral("M3"), dates::toStored(birth)},
                          {QStringLiteral("E39"), QStringList{"A RH+", "B RH+", "0 RH+", "AB RH-"}[i % 4]},
                          {QStringLiteral("E18"), QStringLiteral("BEKAR")},
                          {QStringLiteral("E15"), woman ? QStringLiteral("BAYAN") : QStringLiteral("ERKEK")},
                          {QStringLiteral("E27"), region},
                          {QStringLiteral("E28"), district},
                          {QStringLiteral("E29"), QStringLiteral("KIZILAY")},
                          {QStringLiteral("E31"), QString::number(10 + i % 40)},
                          {QStringLiteral("E30"), QString::number(100 + i)},
                          {QStringLiteral("E32"), QString::number(1 + i % 9)},
                          {QStringLiteral("Vergi_Dairesi"), region},
                          {QStringLiteral("Adres"), QStringLiteral("%1. SOKAK NO:%2").arg(1 + i % 30).arg(1 + i % 17)},
                          {QStringLiteral("Sokak"), district + QStringLiteral("/ANKARA")},
                          {QStringLiteral("E62"), QStringLiteral("0532 %1 %2 %3")
                                                      .arg(100 + i, 3, 10, QChar(u'0'))
                                                      .arg(10 + i % 90, 2, 10, QChar(u'0'))
                                                      .arg(10 + (i * 7) % 90, 2, 10, QChar(u'0'))},
                          {QStringLiteral("M1"), dates::toStored(today)},
                          {QStringLiteral("M2"), dates::toStored(today.addDays(-30 - i))},
                          {QStringLiteral("User"), QStringLiteral("YÖNETİCİ, ") + dates::format(today)},
                      });
    }
    // An exception in any step above leaves before this line, so a half-filled club is not
    // committed.
    tx.commit();
}

}  // namespace zep::tools

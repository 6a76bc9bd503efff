/*
 * Builds a demo registry in a fixed order: the demo club first, then promotions and newcomers
 * within it, then two further clubs, and last the updates that read what the earlier steps wrote.
 * The persons added here go through addRegistered, which derives belts, registry number and
 * identity number from one integer, so its callers must hand out distinct integers.
 * issueDemoClubSecret finds the demo club again with the same rule as addDemoOffice, the lowest
 * key above 1, and so has to run after it.
 */
#include "demooffice.h"

#include "site/secrets.h"

#include "demo.h"

#include "core/dates.h"
#include "core/numbers.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/reference.h"
#include "data/rows.h"

#include <QStringList>

namespace zep::tools {

namespace {

// Ordered from the lowest belt to the highest: the promotion below takes the next entry as the
// next belt, so inserting or moving one changes what people are promoted to. The spelling has to
// equal the text in E25, since indexOf compares whole strings.
const QStringList kBelts = {QStringLiteral("BEYAZ KUŞAK"),        QStringLiteral("SARI KUŞAK"),
                            QStringLiteral("YEŞİL KUŞAK"),        QStringLiteral("MAVİ KUŞAK"),
                            QStringLiteral("TURUNCU KUŞAK"),      QStringLiteral("A.KAHVERENGİ KUŞAK"),
                            QStringLiteral("K.KAHVERENGİ KUŞAK"), QStringLiteral("1.DAN")};

// Writes one person whose varying values follow from number. For 4200 the remainder by 3 is 0, so
// E25 becomes SARI KUŞAK and E75 the belt before it, BEYAZ KUŞAK; the registry number is 0004200
// and the identity number is built from 700155400. A repeated number would repeat both.
void addRegistered(db::Connection& c, qint64 club, const QString& clubName, const QString& region, const QString& first,
                   const QString& last, int number, const QDate& today)
{
    const qint64 key = db::takeKey(c, db::Counter::Person);
    db::insertRow(c, QStringLiteral("C_MUSTERI"),
                  {{QStringLiteral("Musteri_Key"), key},
                   {QStringLiteral("Adi"), first},
                   {QStringLiteral("Soyadi"), last},
                   {QStringLiteral("Ad_Soyad"), first + u' ' + last},
                   {QStringLiteral("Klup_Yetkilisi"), QString()},  // club mode: the second title, none here
                   {QStringLiteral("Vergi_Numarasi"), numbers::zeroPadded(number, 7)},
                   {QStringLiteral("E42"), db::identityNumberFrom(QString::number(700000000 + number * 37))},
                   {QStringLiteral("E50"), QStringLiteral("SPORCU")},
                   {QStringLiteral("E53"), QStringLiteral("KATA")},
                   {QStringLiteral("E25"), kBelts[1 + number % 3]},
                   {QStringLiteral("E75"), kBelts[number % 3]},
                   {QStringLiteral("E58"), region},
                   {QStringLiteral("Vergi_Dairesi"), region},
                   {QStringLiteral("E15"), number % 2 ? QStringLiteral("ERKEK") : QStringLiteral("BAYAN")},
                   {QStringLiteral("Tip"), 1},
                   {QStringLiteral("Kullanici"), 0},
                   {QStringLiteral("E16"), clubName},
                   {QStringLiteral("Client_Key"), club},
                   {QStringLiteral("E49"), clubName},
                   {QStringLiteral("M1"), dates::toStored(today)},
                   {QStringLiteral("M2"), dates::toStored(today.addDays(-400))},
                   {QStringLiteral("User"), QStringLiteral("FEDERASYON, ") + dates::format(today)}});
}

}  // namespace

void addDemoOffice(db::Connection& c, const QDate& today)
{
    // The demo command passes the same 40. The two must agree for the office to hold the same
    // persons as the demo club database. The call comes before the transaction opens, so it is not
    // part of it.
    addDemoClub(c, 40, today);
    db::Transaction tx(c);
    const auto club =
        c.first(QStringLiteral("select Durum_Key, Durum, E1 from C_UYELIKSURESI where Durum_Key > 1 "
                               "order by Durum_Key"));
    if (!club)
        throw db::DbError(QStringLiteral("Demo kulübü bulunamadı."));
    const qint64 clubKey = db::integer(*club, QStringLiteral("Durum_Key"));
    const QString clubName = db::text(*club, QStringLiteral("Durum"));
    const QString region = db::text(*club, QStringLiteral("E1"));

    // Promoted at the office's last import: one belt up, the old one kept beside it. Only persons
    // whose name no one else of the club has, since the club's merge finds its persons by name.
    const db::Rows persons = c.rows(
        QStringLiteral("select Musteri_Key, E25 from C_MUSTERI m where Client_Key = ? and (select count(*) from "
                       "C_MUSTERI o where o.Client_Key = m.Client_Key and o.Adi = m.Adi and o.Soyadi = m.Soyadi) = 1 "
                       "order by Musteri_Key"),
        {clubKey});
    int promoted = 0;
    for (const QSqlRecord& p : persons) {
        const qsizetype belt = kBelts.indexOf(db::text(p, QStringLiteral("E25")));
        // A belt not in the list gives -1, and 1.DAN has no entry after it. Both are skipped
        // without counting as a promotion.
        if (belt < 0 || belt + 1 >= kBelts.size())
            continue;
        // E75 takes the belt held until now and E25 the next one: YEŞİL KUŞAK at index 2 becomes
        // MAVİ KUŞAK at index 3. Both dates and the User text name the same day, twenty days back.
        db::updateRow(c, QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key"),
                      db::integer(p, QStringLiteral("Musteri_Key")),
                      {{QStringLiteral("E75"), kBelts[belt]},
                       {QStringLiteral("E25"), kBelts[belt + 1]},
                       {QStringLiteral("M7"), dates::toStored(today.addDays(-20))},
                       {QStringLiteral("M1"), dates::toStored(today.addDays(-20))},
                       {QStringLiteral("User"), QStringLiteral("FEDERASYON, ") + dates::format(today.addDays(-20))}});
        // Counts only the rows really updated; if too few persons qualify, the loop ends with
        // fewer promotions and no error.
        if (++promoted == kDemoOfficePromoted)
            break;
    }

    // Needs at least kDemoOfficeNewPersons names, because the loop indexes it up to that constant.
    const QStringList newcomers = {QStringLiteral("BERK"), QStringLiteral("DENİZ"), QStringLiteral("IŞIL")};
    for (int i = 0; i < kDemoOfficeNewPersons; ++i)
        addRegistered(c, clubKey, clubName, region, newcomers[i], QStringLiteral("KORKMAZ"), 4200 + i, today);

    const QList<std::pair<QString, QString>> others = {
        {QStringLiteral("KARŞIYAKA ZORVAN SPOR KULÜBÜ"), QStringLiteral("İZMİR")},
        {QStringLiteral("TRABZON GENÇLİK SPOR KULÜBÜ"), QStringLiteral("TRABZON")}};
    const QStringList names = {QStringLiteral("KEREM"), QStringLiteral("SELİN"), QStringLiteral("ONUR"),
                               QStringLiteral("ÇİĞDEM"), QStringLiteral("UMUT")};
    // Runs on across both clubs instead of restarting: the first gets 5000 to 5004, the second
    // 5005 to 5009, apart from the newcomers' 4200 to 4202.
    int number = 5000;
    for (const auto& [name, where] : others) {
        const qint64 key = db::addClub(c, name, where);
        for (const QString& first : names)
            addRegistered(c, key, name, where, first, QStringLiteral("AKSOY"), number++, today);
    }

    // The demo club's dan holders can sit on its exam commission, its head
    // among them: a coach with this year's visa, as the import checks.
    c.exec(QStringLiteral("update C_MUSTERI set E52 = ?, E69 = ? where Client_Key = ? and E25 like '%DAN'"),
           {QStringLiteral("ANTRENÖR"), QString::number(today.year()), clubKey});
    // The counter names the highest registry number given out, so that the
    // next person registered here gets a number nobody holds.
    c.exec(
        QStringLiteral("update C_SAYI set SonSicil = (select printf('%07d', max(cast(Vergi_Numarasi as integer))) "
                       "from C_MUSTERI where Vergi_Numarasi <> '' and Vergi_Numarasi not glob '*[^0-9]*')"));
    tx.commit();
}

}  // namespace zep::tools

namespace zep::tools {

QString issueDemoClubSecret(db::Connection& c, const QString& dataFolder)
{
    // Key 1 is passed over, as the club-secret command refuses it too. With no club above it there
    // is nothing to issue a secret for, and the call throws.
    const auto club =
        c.first(QStringLiteral("select Durum_Key from C_UYELIKSURESI where Durum_Key > 1 order by Durum_Key"));
    if (!club)
        throw db::DbError(QStringLiteral("Demo kulübü bulunamadı."));
    return site::issueClubSecret(c, db::integer(*club, QStringLiteral("Durum_Key")), dataFolder);
}

}  // namespace zep::tools

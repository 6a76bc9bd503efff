// The demo office registry: what a demo club sees when it merges the demo site's records file.
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "demo.h"
#include "demooffice.h"
#include "sitefixture.h"
#include "support/testmain.h"
#include "web/clublist.h"
#include "web/clubwebname.h"
#include "web/site.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

class DemoOfficeTest : public QObject {
    Q_OBJECT
private slots:
    void demoClubGetsPersonsUpdatedAndAdded()
    {
        const QDate today(2026, 12, 21);
        test::SiteFixture f;
        tools::addDemoOffice(f.office(), today);
        // The demo's own secret, as zepadmin demo-office gives it to the demo club's installation.
        const QString secret = tools::issueDemoClubSecret(f.office(), f.data());
        QVERIFY(f.start());
        QTemporaryDir dir;
        auto club = db::Connection::open(dir.filePath(QStringLiteral("PLT.MDB")), db::OpenMode::Create);
        db::schema::ensureClub(*club);
        db::fillReference(*club);
        tools::addDemoClub(*club, 40, today);
        // Both demos are club-mode installations: the column is the second
        // title there, and a list's mark would show as one on every person.
        const QString marks = QStringLiteral("select count(*) from C_MUSTERI where Klup_Yetkilisi in ('o', 'ş')");
        QCOMPARE(club->count(QStringLiteral("select count(*) from C_MUSTERI")), 40);
        QCOMPARE(club->count(marks), 0);
        QVERIFY(f.office().count(QStringLiteral("select count(*) from C_MUSTERI")) > 40);
        QCOMPARE(f.office().count(marks), 0);
        const auto identity = club->first(QStringLiteral("select Durum, E1 from C_UYELIKSURESI where Durum_Key > 1"));
        QVERIFY(identity);
        const QString name = db::text(*identity, QStringLiteral("Durum"));
        const QString region = db::text(*identity, QStringLiteral("E1"));

        web::ClubList list;
        const test::Fetched clubs = test::fetchPage(f.url(web::pages::kClubList));
        list.setFromPage(clubs.text, clubs.title);
        QVERIFY(list.check(name, region).matches);
        QCOMPARE(list.lines().size(), 4);

        const QString title =
            test::fetchPage(f.url(web::pages::records(web::clubWebName(name, region, {}))), {}, test::bearer(secret))
                .title;
        QVERIFY(title.startsWith(QLatin1String("KODX")));
        const QByteArray file = test::download(
            f.url(QStringLiteral("/db/Fed") + title.mid(18, 4) + QStringLiteral(".ZIP")), nullptr, secret);
        const QString copy = dir.filePath(QStringLiteral("PLTF.MDB"));
        QFile out(copy);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();

        auto records = db::Connection::open(copy, db::OpenMode::ReadOnly);
        const db::Rows rows = records->rows(QStringLiteral("select Adi, Soyadi, E25 from C_MUSTERI where Terfi >= 2"));
        QCOMPARE(rows.size(), 40 + tools::kDemoOfficeNewPersons);
        // As the club's merge matches: by first name and surname, one person found or none.
        int added = 0, updatedWithNewBelt = 0;
        for (const QSqlRecord& r : rows) {
            const db::Rows same =
                club->rows(QStringLiteral("select E25 from C_MUSTERI where Adi = ? and Soyadi = ?"),
                           {db::text(r, QStringLiteral("Adi")), db::text(r, QStringLiteral("Soyadi"))});
            if (same.isEmpty())
                ++added;
            else if (same.size() == 1 &&
                     db::text(same.first(), QStringLiteral("E25")) != db::text(r, QStringLiteral("E25")))
                ++updatedWithNewBelt;
        }
        QCOMPARE(added, tools::kDemoOfficeNewPersons);
        QCOMPARE(updatedWithNewBelt, tools::kDemoOfficePromoted);
    }
};

ZEP_TEST(DemoOfficeTest)

#include "tst_demo.moc"

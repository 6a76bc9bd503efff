/*
 * Walks one PostgreSQL role from no rights to serving the site. The role is first refused a read,
 * then granted its rights, then checked for reads that work and writes that fail, and at last the
 * site itself is started on it. The order matters: the refusal must be seen before the grant, and
 * the fixture is switched to the role before the site starts.
 */
#include "sitefixture.h"

#include "data/schema.h"
#include "data/server.h"
#include "support/pgserver.h"
#include "support/testmain.h"
#include "web/clublist.h"
#include "web/clubwebname.h"
#include "web/site.h"

#include <QTest>

using namespace zep;

// The site on the office's server registry reads through a role that may
// read the persons and clubs and change none of them.
class SiteRoleTest : public QObject {
    Q_OBJECT
private slots:
    void readsThroughARoleThatWritesNothing()
    {
        test::SiteFixture f;
        test::TestServer& server = test::TestServer::shared();
        // Roles belong to the whole server and not to one database, and CREATE ROLE has no IF NOT
        // EXISTS, so the block looks first and may run again on the shared server.
        server.admin(QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zep_site') "
                                    "THEN CREATE ROLE zep_site LOGIN; END IF; END$$"));
        const qint64 club = f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        f.addPerson(club, QStringLiteral("ALİ"), QStringLiteral("YILMAZ"), QStringLiteral("SARI KUŞAK"),
                    QStringLiteral("0000042"));
        // Before the grant the role reads nothing of the registry.
        {
            auto role = db::Connection::open(server.connectionString(f.databaseName(), QStringLiteral("zep_site")),
                                             db::OpenMode::ReadOnly);
            QVERIFY_THROWS_EXCEPTION(db::DbError, role->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")));
        }
        db::grantSiteReader(f.office(), QStringLiteral("zep_site"));
        // The role name must be a plain name: one carrying a second statement is refused.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::grantSiteReader(f.office(), QStringLiteral("zep_site; DROP")));

        // No open mode is passed here, yet the connection must report itself read-only.
        auto role = db::Connection::open(server.connectionString(f.databaseName(), QStringLiteral("zep_site")));
        QVERIFY(role->readOnly());
        QCOMPARE(role->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 1);
        QCOMPARE(db::schema::foreignObject(*role, db::schema::Missing::Refused), QString());
        for (const QString& write : {QStringLiteral("UPDATE C_MUSTERI SET E10 = 'x'"),
                                     QStringLiteral("DELETE FROM C_SITE_ANAHTAR"),
                                     QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (9, 'X', 'Y')")}) {
            try {
                role->exec(write);
                QFAIL(qPrintable(QStringLiteral("the site's role wrote: ") + write));
            } catch (const db::DbError& e) {
                // The text tells a missing right from other database errors, such as a mistyped
                // statement, which would throw too.
                QVERIFY2(e.text().contains(QStringLiteral("yetkisi yok")), qPrintable(e.text()));
            }
        }

        // The site serves its pages through that role.
        f.readAs(QStringLiteral("zep_site"));
        QVERIFY(f.start());
        const test::Fetched page = test::fetchPage(f.url(web::pages::kClubList));
        QCOMPARE(page.status, 200);
        web::ClubList list;
        list.setFromPage(page.text, page.title);
        QVERIFY(list.check(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR")).matches);
        // Issued while the site is running, so the new secret must count without a restart.
        const QString secret = f.issueSecret(club);
        const QString records = web::pages::records(
            web::clubWebName(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"), QString()));
        QVERIFY(test::fetchPage(f.url(records), {}, test::bearer(secret)).title.startsWith(QLatin1String("KODX")));
    }
};

ZEP_TEST_SERVER(SiteRoleTest)
#include "tst_siterole.moc"

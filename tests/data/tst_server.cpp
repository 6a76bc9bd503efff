#include "data/db.h"
#include "data/keys.h"
#include "data/reference.h"
#include "data/rows.h"
#include "data/schema.h"
#include "data/server.h"
#include "data/serverstring.h"
#include "support/fixture.h"
#include "support/pgserver.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;

// The registry on a PostgreSQL server: the connection string, the schema the
// program makes on an empty database and holds the server's against, and
// what a person at the screen is told when the server cannot be reached.
class ServerSchemaTest : public QObject {
    Q_OBJECT
private slots:
    void emptyDatabaseGetsTheProgramsSchema()
    {
        test::TestServer& server = test::TestServer::shared();
        const QString name = server.createDatabase();
        {
            auto c = db::Connection::open(server.connectionString(name), db::OpenMode::ReadWrite);
            QVERIFY(c->onServer());
            QVERIFY(!c->readOnly());
            db::schema::ensureClub(*c);
            QCOMPARE(c->scalar(QStringLiteral("SELECT max(Surum) FROM C_SURUM")).toInt(), db::schema::currentVersion());
            QCOMPARE(db::schema::foreignObject(*c), QString());
            QVERIFY(db::schema::missingObjects(*c).isEmpty());
            // The names come back as the schema writes them.
            QVERIFY(c->columns(QStringLiteral("C_MUSTERI")).contains(QStringLiteral("Musteri_Key")));
            QVERIFY(c->columns(QStringLiteral("C_MUSTERI")).contains(QStringLiteral("User")));
            // A second opening finds it made and changes nothing.
            db::schema::ensureClub(*c);
            QCOMPARE(db::schema::foreignObject(*c), QString());
        }
        server.dropDatabase(name);
    }

    void foreignObjectsAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("trigger") << "CREATE FUNCTION f() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; "
                                    "END$$; CREATE TRIGGER t_foreign BEFORE INSERT ON c_musteri FOR EACH ROW "
                                    "EXECUTE FUNCTION f()"
                                 << "programın yapmadığı bir tetikleyici var: t_foreign";
        QTest::newRow("rule") << "CREATE RULE r_foreign AS ON INSERT TO c_sifre DO INSTEAD NOTHING"
                              << "programın yapmadığı bir kural var: r_foreign";
        QTest::newRow("column added") << "ALTER TABLE c_musteri ADD COLUMN extra text"
                                      << "c_musteri tablosu programın yaptığından farklı";
        QTest::newRow("type changed") << "ALTER TABLE c_sifre ALTER COLUMN ad TYPE varchar(20)"
                                      << "c_sifre tablosu programın yaptığından farklı";
        QTest::newRow("collation") << "ALTER TABLE c_sifre ALTER COLUMN ad TYPE text COLLATE \"POSIX\""
                                   << "c_sifre tablosu programın yaptığından farklı";
        QTest::newRow("constraint") << "ALTER TABLE c_sifre ADD CONSTRAINT x CHECK (key_no > 0)"
                                    << "c_sifre tablosu programın yaptığından farklı";
        QTest::newRow("unique index") << "CREATE UNIQUE INDEX u_foreign ON c_musteri (ad_soyad)"
                                      << "programın yapmadığı bir dizin var: u_foreign";
        QTest::newRow("view") << "CREATE VIEW v_foreign AS SELECT 1 AS a"
                              << "programın yapmadığı bir görünüm var: v_foreign";
        QTest::newRow("index changed") << "DROP INDEX ix_musteri_tc; CREATE INDEX ix_musteri_tc ON c_musteri (e24)"
                                       << "ix_musteri_tc dizini programın yaptığından farklı";
        QTest::newRow("table gone") << "DROP TABLE f_sem"
                                    << "programın f_sem tablosu yok";
        QTest::newRow("row security") << "ALTER TABLE c_musteri ENABLE ROW LEVEL SECURITY"
                                      << "c_musteri tablosu programın yaptığından farklı";
    }
    void foreignObjectsAreRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        test::TestServer& server = test::TestServer::shared();
        const QString name = server.createDatabase();
        {
            auto c = db::Connection::open(server.connectionString(name));
            db::schema::ensureClub(*c);
            server.admin(change, name);
            auto again = db::Connection::open(server.connectionString(name));
            const QString found = db::schema::foreignObject(*again, db::schema::Missing::Rebuilt);
            QVERIFY2(found.contains(message, Qt::CaseInsensitive), qPrintable(found));
            // ensureClub refuses it too, and changes nothing.
            QVERIFY_THROWS_EXCEPTION(db::DbError, db::schema::ensureClub(*again));
        }
        server.dropDatabase(name);
    }

    void tablesOfOthersAreTolerated()
    {
        test::TestServer& server = test::TestServer::shared();
        const QString name = server.createDatabase();
        {
            auto c = db::Connection::open(server.connectionString(name));
            db::schema::ensureClub(*c);
            server.admin(QStringLiteral("CREATE TABLE notlar (a int); CREATE INDEX notlar_a ON notlar (a); "
                                        "CREATE INDEX diger ON c_musteri (e10)"),
                         name);
            QCOMPARE(db::schema::foreignObject(*c), QString());
        }
        server.dropDatabase(name);
    }

    void missingIndexAndViewAreRebuilt()
    {
        test::TestServer& server = test::TestServer::shared();
        const QString name = server.createDatabase();
        {
            auto c = db::Connection::open(server.connectionString(name));
            db::schema::ensureClub(*c);
            server.admin(QStringLiteral("DROP INDEX ix_musteri_sira; DROP INDEX ix_musteri_arama; DROP VIEW tursorgu"),
                         name);
            QCOMPARE(db::schema::missingObjects(*c),
                     (QStringList{QStringLiteral("ix_musteri_arama"), QStringLiteral("ix_musteri_sira"),
                                  QStringLiteral("tursorgu")}));
            QVERIFY(db::schema::foreignObject(*c, db::schema::Missing::Refused).contains(QStringLiteral("yok")));
            db::schema::ensureClub(*c);
            QVERIFY(db::schema::missingObjects(*c).isEmpty());
            QCOMPARE(db::schema::foreignObject(*c, db::schema::Missing::Refused), QString());
        }
        server.dropDatabase(name);
    }

    void tablesWithoutVersionAreRefused()
    {
        test::TestServer& server = test::TestServer::shared();
        const QString name = server.createDatabase();
        server.admin(QStringLiteral("CREATE TABLE c_musteri (musteri_key bigint)"), name);
        {
            auto c = db::Connection::open(server.connectionString(name));
            try {
                db::schema::ensureClub(*c);
                QFAIL("a registry the program did not make was taken");
            } catch (const db::DbError& e) {
                QVERIFY2(e.text().contains(QStringLiteral("C_SURUM")), qPrintable(e.text()));
            }
        }
        server.dropDatabase(name);
    }
};

// The connection itself: strings, values, transactions and faults.
class ServerConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void stringsWithPasswordsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("uri") << "postgresql://zep:gizli@db.example/zep";
        QTest::newRow("uri query") << "postgresql://db.example/zep?password=gizli";
        QTest::newRow("keywords") << "host=db.example dbname=zep password=gizli";
        QTest::newRow("quoted") << "host=db.example dbname=zep password='gi zli'";
    }
    void stringsWithPasswordsAreRefused()
    {
        QFETCH(QString, text);
        QVERIFY(db::isServerString(text));
        const db::ServerString s = db::parseServerString(text);
        QVERIFY(!s);
        QVERIFY(s.error.contains(QStringLiteral(".pgpass")));
        QVERIFY(!s.error.contains(QStringLiteral("gizli")));
        try {
            db::Connection::open(text);
            QFAIL("opened with a password in the string");
        } catch (const db::DbError& e) {
            QVERIFY(e.text().contains(QStringLiteral("şifre bulunamaz")));
            QVERIFY(!e.text().contains(QStringLiteral("gizli")));
        }
    }

    void serverStringsAreToldFromFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("server");
        QTest::newRow("uri") << "postgresql://db.example/zep" << true;
        QTest::newRow("short uri") << "postgres://db/zep?sslmode=require" << true;
        QTest::newRow("upper case") << "PostgreSQL://db/zep" << true;
        QTest::newRow("service") << "service=zep" << true;
        QTest::newRow("keywords") << "host=/run/postgresql dbname=zep" << true;
        QTest::newRow("file") << "/home/ofis/C/CO/TRN_PROG/PLT.MDB" << false;
        QTest::newRow("file with equals") << "/home/a=b/PLT.MDB" << false;
        QTest::newRow("relative") << "PLT.MDB" << false;
    }
    void serverStringsAreToldFromFiles()
    {
        QFETCH(QString, text);
        QFETCH(bool, server);
        QCOMPARE(db::isServerString(text), server);
    }

    void tlsOptionsPassThrough()
    {
        const db::ServerString s =
            db::parseServerString(QStringLiteral("postgresql://db.example:6432/zep?sslmode=verify-full"));
        QVERIFY(s);
        QCOMPARE(s.options.value(QStringLiteral("sslmode")), QStringLiteral("verify-full"));
        QCOMPARE(s.options.value(QStringLiteral("port")), QStringLiteral("6432"));
        QCOMPARE(s.options.value(QStringLiteral("dbname")), QStringLiteral("zep"));
        QVERIFY(s.conninfo().contains(QStringLiteral("sslmode='verify-full'")));
        QVERIFY(!db::parseServerString(QStringLiteral("postgresql://db/zep?nosuchoption=1")));
        QVERIFY(!db::parseServerString(QStringLiteral("host=db application_name='a;b'")));
    }

    void olderServersAreRefused_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("says");
        QTest::newRow("9.6") << 90624 << "PostgreSQL 9.6";
        QTest::newRow("12") << 120015 << "PostgreSQL 12";
        QTest::newRow("13") << 130000 << "";
        QTest::newRow("15") << 150018 << "";
    }
    void olderServersAreRefused()
    {
        QFETCH(int, version);
        QFETCH(QString, says);
        const QString text = db::serverVersionProblem(version);
        if (says.isEmpty())
            QCOMPARE(text, QString());
        else
            QVERIFY2(text.contains(says) && text.contains(QStringLiteral("en az PostgreSQL 13")), qPrintable(text));
    }

    void unknownDatabaseIsNamed()
    {
        test::TestServer& server = test::TestServer::shared();
        try {
            db::Connection::open(server.connectionString(QStringLiteral("olmayan_kayitlar")));
            QFAIL("opened a database that is not there");
        } catch (const db::DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("\"olmayan_kayitlar\" adlı veritabanı yok")),
                     qPrintable(e.text()));
        }
    }

    void stoppedServerIsNamed()
    {
        // A socket folder where no server listens.
        QTemporaryDir empty;
        try {
            db::Connection::open(QStringLiteral("host=%1 port=5432 dbname=zep").arg(empty.path()));
            QFAIL("opened a server that is not there");
        } catch (const db::DbError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Veritabanı sunucusuna ulaşılamadı")), qPrintable(e.text()));
        }
    }

    void passwordsComeFromThePasswordFile()
    {
        test::TestServer& server = test::TestServer::shared();
        const QString name = server.createDatabase();
        const QString role = QStringLiteral("zep_sifreli");
        server.admin(
            QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zep_sifreli') "
                           "THEN CREATE ROLE zep_sifreli LOGIN PASSWORD 'DOGRU-SIFRE'; END IF; END$$"));
        QTemporaryDir home;
        const QString pass = home.filePath(QStringLiteral("pgpass"));
        const auto writePass = [&](const QString& password) {
            QFile f(pass);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QStringLiteral("*:*:*:zep_sifreli:%1\n").arg(password).toUtf8());
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        };
        const QString where = server.connectionString(name, role) + QStringLiteral(" passfile='%1'").arg(pass);
        // None in the file: the server asks for one.
        writePass(QStringLiteral("x"));
        QFile::remove(pass);
        try {
            db::Connection::open(where);
            QFAIL("opened without a password");
        } catch (const db::DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("şifre istiyor")), qPrintable(e.text()));
        }
        writePass(QStringLiteral("YANLIS"));
        try {
            db::Connection::open(where);
            QFAIL("opened with a wrong password");
        } catch (const db::DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("şifresini kabul etmedi")), qPrintable(e.text()));
        }
        writePass(QStringLiteral("DOGRU-SIFRE"));
        auto c = db::Connection::open(where);
        QCOMPARE(c->scalar(QStringLiteral("SELECT current_user")).toString(), role);
        c.reset();
        server.dropDatabase(name);
    }

    void valuesRoundTrip()
    {
        test::ProgramFolder pf;
        if (!test::serverRun())
            QSKIP("on the server only");
        db::Connection& c = pf.createClubDatabase(false);
        const QByteArray blob("\x00\x01\xff'\\", 5);
        c.exec(
            QStringLiteral("INSERT INTO C_SILINEN (Musteri_Key, Ad_Soyad, Silinme, Satirlar, Foto) VALUES (?, ?, ?, "
                           "?, ?)"),
            {7, QStringLiteral("ÇAĞLAR'; DROP TABLE x; --"), QStringLiteral("2026-12-21"), QStringLiteral("{}"), blob});
        const auto r = c.first(QStringLiteral("SELECT * FROM C_SILINEN"));
        QVERIFY(r);
        QCOMPARE(r->fieldName(0), QStringLiteral("Silinen_Key"));
        QCOMPARE(db::integer(*r, QStringLiteral("Silinen_Key")), 1);
        QCOMPARE(db::text(*r, QStringLiteral("Ad_Soyad")), QStringLiteral("ÇAĞLAR'; DROP TABLE x; --"));
        QCOMPARE(r->value(QStringLiteral("Foto")).toByteArray(), blob);
        QVERIFY(r->value(QStringLiteral("Uye")).isNull());
    }

    void countersAreSequences()
    {
        test::ProgramFolder pf;
        if (!test::serverRun())
            QSKIP("on the server only");
        db::Connection& c = pf.createClubDatabase(false);
        QCOMPARE(db::counterValue(c, db::Counter::Person), 0);
        QCOMPARE(db::takeKey(c, db::Counter::Person), 1);
        QCOMPARE(db::takeKey(c, db::Counter::Person), 2);
        {
            // A number taken in a transaction rolled back stays spent: no two
            // desks ever hold the same one.
            db::Transaction tx(c);
            QCOMPARE(db::takeKey(c, db::Counter::Person), 3);
        }
        QCOMPARE(db::counterValue(c, db::Counter::Person), 3);
        db::setCounter(c, db::Counter::Person, 100);
        QCOMPARE(db::takeKey(c, db::Counter::Person), 101);
        QCOMPARE(db::takeKey(c, db::Counter::Detail), 1);
    }

    void savepointsRollBackTheirPart()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        {
            db::Transaction outer(c);
            c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (1, 'A', 'x')"));
            {
                db::Transaction inner(c);
                c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (2, 'B', 'x')"));
                // A failed statement rolls back to the savepoint, not the whole.
                QVERIFY_THROWS_EXCEPTION(db::DbError,
                                         c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (2, "
                                                               "'C', 'x')")));
            }
            c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (3, 'D', 'x')"));
            outer.commit();
        }
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_SIFRE")), 2);
    }
};

// The session lost and found again.
class ServerFaultTest : public QObject {
    Q_OBJECT
private slots:
    void cutSessionReconnectsAtTheNextAction()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (1, 'A', 'x')"));
        QVERIFY(test::TestServer::shared().cutSessions(pf.databaseName()) >= 1);
        // A read outside a transaction is simply sent again on a new session.
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_SIFRE")), 1);
        QVERIFY(!c.lost());
        // Inside a transaction the cut is told, and nothing of it stays.
        {
            db::Transaction tx(c);
            c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (2, 'B', 'x')"));
            test::TestServer::shared().cutSessions(pf.databaseName());
            try {
                c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (3, 'C', 'x')"));
                tx.commit();
                QFAIL("a save on a cut session passed");
            } catch (const db::DbError& e) {
                QVERIFY2(e.text().contains(QStringLiteral("bağlantı koptu")), qPrintable(e.text()));
            }
        }
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_SIFRE")), 1);
    }

    void stoppedServerIsToldAndFoundAgain()
    {
        auto server = test::TestServer::own();
        const QString name = server->createDatabase();
        auto c = db::Connection::open(server->connectionString(name));
        db::schema::ensureClub(*c);
        server->stop();
        try {
            c->count(QStringLiteral("SELECT count(*) FROM C_SIFRE"));
            QFAIL("a read on a stopped server passed");
        } catch (const db::DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("Veritabanı sunucusu")), qPrintable(e.text()));
        }
        server->start();
        QCOMPARE(c->count(QStringLiteral("SELECT count(*) FROM C_SIFRE")), 0);
    }
};

ZEP_TEST_SERVER(ServerSchemaTest)
ZEP_TEST_SERVER(ServerConnectionTest)
ZEP_TEST_SERVER(ServerFaultTest)
#include "tst_server.moc"

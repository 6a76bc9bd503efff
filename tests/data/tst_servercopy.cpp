#include "data/db.h"
#include "data/filecheck.h"
#include "data/keys.h"
#include "data/reference.h"
#include "data/rows.h"
#include "data/schema.h"
#include "data/servercopy.h"
#include "support/fixture.h"
#include "support/pgserver.h"
#include "support/testmain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

// Every row of a table as text, in key order, each value with its kind, so
// that a null, an empty text and a 0 are told apart.
QStringList dump(db::Connection& c, const QString& table, const QStringList& columns)
{
    QStringList out;
    QStringList quoted;
    for (const QString& col : columns)
        quoted << c.quoted(col);
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(quoted.join(u','), c.quoted(table)))) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = r.value(i);
            if (v.isNull())
                cells << QStringLiteral("<null>");
            else if (v.typeId() == QMetaType::QByteArray)
                cells << QStringLiteral("blob:") + QString::fromLatin1(v.toByteArray().toHex());
            else
                cells << v.toString();
        }
        out << cells.join(u'|');
    }
    return out;
}

// A club database file with the awkward values the registry holds.
void fill(db::Connection& c)
{
    db::fillReference(c);
    db::addClub(c, QStringLiteral("ÇAĞDAŞ SPOR"), QStringLiteral("İZMİR"));
    db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
    for (int i = 0; i < 30; ++i)
        test::addPerson(c, {{"Adi", QStringLiteral("ŞÜKRÜ %1").arg(i)},
                            {"Soyadi", i % 3 ? QStringLiteral("ÖZGÜR") : QString()},
                            {"Vergi_Numarasi", QStringLiteral("%1").arg(i, 7, 10, QChar(u'0'))},
                            {"E10", QStringLiteral("satır\tsekme\nyeni satır \\ ters bölü 'tırnak' \"çift\"")},
                            {"M3", i % 2 ? QVariant(QStringLiteral("2001-02-03")) : db::null()},
                            {"Kullanici", i},
                            {"E67", i % 4 ? QVariant(QStringLiteral("2026")) : QVariant(QString())}});
    c.exec(
        QStringLiteral("INSERT INTO F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key, Tarih, Yer) VALUES (5, 1, 2, "
                       "'2020-05-06', 'ANKARA')"));
    c.exec(QStringLiteral("INSERT INTO C_SILINEN (Musteri_Key, Ad_Soyad, Silinme, Satirlar, Foto) VALUES (99, 'ESKİ', "
                          "'2026-01-01 10:00:00', '{}', ?)"),
           {QByteArray("\x00\x01\x02\xff\\\t\n", 7)});
    db::setCounter(c, db::Counter::Detail, 40);
}

}  // namespace

// The registry copied from a file to the server and back: the same rows, the
// same values, the counters taken over, and a refused copy leaves the server
// as it was.
class ServerCopyTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEveryValue()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("kaynak.mdb"));
        auto file = db::Connection::open(source, db::OpenMode::Create);
        db::schema::ensureClub(*file);
        fill(*file);

        test::TestServer& server = test::TestServer::shared();
        const QString name = server.createDatabase();
        {
            auto office = db::Connection::open(server.connectionString(name));
            db::schema::ensureClub(*office);
            const db::CopyReport in = db::copyFileToServer(*file, *office);
            QCOMPARE(in.persons, 30);
            QCOMPARE(in, db::countRows(*office, db::copiedTables(*file, *office)));
            QCOMPARE(db::disagreements(in, db::countRows(*office, db::copiedTables(*file, *office))), QStringList());
            // A row less on one side is told by table.
            {
                db::CopyReport less = in;
                less.tables.first().rows -= 1;
                QCOMPARE(db::disagreements(in, less).size(), 1);
            }
            // The sequences go on from the file's counters, past every key
            // already given (a deleted person's too: the bin gives it back).
            QCOMPARE(db::takeKey(*office, db::Counter::Person), 100);
            QCOMPARE(db::takeKey(*office, db::Counter::Detail), 41);
            // The bin's own key goes on after the copied one.
            office->exec(
                QStringLiteral("INSERT INTO C_SILINEN (Musteri_Key, Silinme, Satirlar) VALUES (1, 'x', '{}')"));
            QCOMPARE(office->count(QStringLiteral("SELECT max(Silinen_Key) FROM C_SILINEN")), 2);
            office->exec(QStringLiteral("DELETE FROM C_SILINEN WHERE Silinen_Key = 2"));

            const QString back = dir.filePath(QStringLiteral("geri.mdb"));
            const db::CopyReport out = db::copyServerToFile(*office, back);
            QCOMPARE(out.persons, 30);
            {
                auto written = db::Connection::open(back, db::OpenMode::ReadOnly);
                QCOMPARE(db::disagreements(out, db::countRows(*written, db::copiedTables(*office, *written))),
                         QStringList());
            }
            QVERIFY(db::checkDatabaseFile(back, false));
            auto copy = db::Connection::open(back, db::OpenMode::ReadOnly);
            for (const QString& table : db::copiedTables(*file, *copy)) {
                QStringList columns = file->columns(table);
                if (table == QLatin1String("C_SAYI"))
                    continue;
                QCOMPARE(dump(*copy, table, columns), dump(*file, table, columns));
            }
            // The counters of the copy are the sequences', spent keys included.
            QCOMPARE(db::counterValue(*copy, db::Counter::Person), 100);
            QCOMPARE(db::counterValue(*copy, db::Counter::Detail), 41);
            // Its name index finds the copied persons.
            QCOMPARE(copy->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI_ARAMA WHERE C_MUSTERI_ARAMA MATCH "
                                                "'\"ÖZGÜR\"'")),
                     20);
            QCOMPARE(copy->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI_ARAMA_BEKLEYEN")), 0);
        }
        server.dropDatabase(name);
    }

    // A number column of the file holding a text the server cannot keep: the
    // copy is refused by name, and the server keeps what it had.
    void refusedCopyLeavesTheServerAsItWas()
    {
        QTemporaryDir dir;
        auto file = db::Connection::open(dir.filePath(QStringLiteral("a.mdb")), db::OpenMode::Create);
        db::schema::ensureClub(*file);
        fill(*file);
        file->exec(QStringLiteral("UPDATE C_MUSTERI SET Kullanici = 'ÜÇ' WHERE Musteri_Key = 7"));

        test::TestServer& server = test::TestServer::shared();
        const QString name = server.createDatabase();
        {
            auto office = db::Connection::open(server.connectionString(name));
            db::schema::ensureClub(*office);
            test::addPerson(*office, {{"Adi", QStringLiteral("KALAN")}});
            try {
                db::copyFileToServer(*file, *office);
                QFAIL("a text in a number column was copied");
            } catch (const db::DbError& e) {
                QVERIFY2(e.text().contains(QStringLiteral("C_MUSTERI tablosunun Kullanici alanında")),
                         qPrintable(e.text()));
            }
            QCOMPARE(office->transactionDepth(), 0);
            QCOMPARE(office->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 1);
            QCOMPARE(office->scalar(QStringLiteral("SELECT Adi FROM C_MUSTERI")).toString(), QStringLiteral("KALAN"));
        }
        server.dropDatabase(name);
    }
};

ZEP_TEST_SERVER(ServerCopyTest)
#include "tst_servercopy.moc"

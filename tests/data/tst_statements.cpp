// Statements kept prepared by a connection: each use binds its own values,
// leaves nothing open that blocks a schema change, and follows the schema
// and the file when they change underneath.

#include "data/db.h"
#include "data/rows.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

std::unique_ptr<db::Connection> scratch(const QTemporaryDir& dir, const QString& name = QStringLiteral("t.db"))
{
    return db::Connection::open(dir.filePath(name), db::OpenMode::Create);
}

void fillThree(db::Connection& c)
{
    c.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, a TEXT)"));
    c.exec(QStringLiteral("INSERT INTO t (k, a) VALUES (1, 'BİR'), (2, 'İKİ'), (3, 'ÜÇ')"));
}

}  // namespace

class StatementsTest : public QObject {
    Q_OBJECT
private slots:
    // Every reader that stops before the last row must still leave its kept
    // statement reset: otherwise the table stays locked for DROP and ALTER.
    void readersLeaveTheTableFree_data()
    {
        QTest::addColumn<int>("reader");
        QTest::newRow("first") << 0;
        QTest::newRow("scalar") << 1;
        QTest::newRow("locatePrefix") << 2;
        QTest::newRow("rows") << 3;
        QTest::newRow("failed statement") << 4;
    }
    void readersLeaveTheTableFree()
    {
        QFETCH(int, reader);
        QTemporaryDir dir;
        auto c = scratch(dir);
        fillThree(*c);
        const QString q = QStringLiteral("SELECT k, a FROM t ORDER BY k");
        for (int round = 0; round < 2; ++round) {  // the second round uses the kept statement
            switch (reader) {
                case 0:
                    QCOMPARE(c->first(q)->value(1).toString(), QStringLiteral("BİR"));
                    break;
                case 1:
                    QCOMPARE(c->scalar(q).toInt(), 1);
                    break;
                case 2:
                    QCOMPARE(c->locatePrefix(q, {}, QStringLiteral("a"), QStringLiteral("İ"))->value(0).toInt(), 2);
                    break;
                case 3:
                    QCOMPARE(c->rows(q).size(), 3);
                    break;
                case 4:
                    // A unique key broken on the second row: the statement
                    // stops half-way through its work.
                    QVERIFY_THROWS_EXCEPTION(db::DbError,
                                             c->exec(QStringLiteral("UPDATE t SET k = 9 WHERE k >= ?"), {1}));
                    break;
            }
        }
        c->exec(QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"));
        c->exec(QStringLiteral("DROP TABLE t"));
        QVERIFY(!c->hasTable(QStringLiteral("t")));
        // The same text over a table made anew reads the new table.
        c->exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, a TEXT)"));
        c->exec(QStringLiteral("INSERT INTO t (k, a) VALUES (7, 'YEDİ')"));
        QCOMPARE(c->rows(q).size(), 1);
        QCOMPARE(c->first(q)->value(0).toInt(), 7);
    }

    void valuesAreBoundAnewOnEveryUse()
    {
        QTemporaryDir dir;
        auto c = scratch(dir);
        c->exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, a TEXT)"));
        const QString insert = QStringLiteral("INSERT INTO t (k, a) VALUES (?, ?)");
        QCOMPARE(c->exec(insert, {1, QStringLiteral("A")}), 1);
        QCOMPARE(c->exec(insert, {2, db::null()}), 1);
        QCOMPARE(c->exec(insert, {3, QString()}), 1);
        const db::Rows rows = c->rows(QStringLiteral("SELECT k, a, a IS NULL FROM t ORDER BY k"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].value(1).toString(), QStringLiteral("A"));
        QCOMPARE(rows[1].value(2).toInt(), 1);
        QCOMPARE(rows[2].value(0).toInt(), 3);

        // A call with fewer values than marks is refused, never completed
        // with the values of the call before.
        const QString pair = QStringLiteral("SELECT ?, ?");
        QCOMPARE(c->first(pair, {4, 5})->value(1).toInt(), 5);
        QVERIFY_THROWS_EXCEPTION(db::DbError, c->first(pair, {6}));
        QCOMPARE(c->first(pair, {8, 9})->value(0).toInt(), 8);
        QCOMPARE(c->first(pair, {8, 9})->value(1).toInt(), 9);
    }

    // More texts than the connection keeps: the ones pushed out are prepared
    // again and every answer stays right.
    void manyTexts()
    {
        QTemporaryDir dir;
        auto c = scratch(dir);
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 300; ++i)
                QCOMPARE(c->scalar(QStringLiteral("SELECT ? + %1").arg(i), {round}).toInt(), i + round);
    }

    // Closed, replaced by another file and opened again: the same texts read
    // the new file.
    void keptStatementsFollowReopen()
    {
        QTemporaryDir dir;
        auto c = scratch(dir);
        fillThree(*c);
        const QString q = QStringLiteral("SELECT a FROM t WHERE k = ?");
        QCOMPARE(c->scalar(q, {1}).toString(), QStringLiteral("BİR"));
        {
            auto other = scratch(dir, QStringLiteral("other.db"));
            other->exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, a TEXT)"));
            other->exec(QStringLiteral("INSERT INTO t (k, a) VALUES (1, 'BAŞKA')"));
        }
        c->close();
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("t.db"))));
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("other.db")), dir.filePath(QStringLiteral("t.db"))));
        c->reopen();
        QCOMPARE(c->scalar(q, {1}).toString(), QStringLiteral("BAŞKA"));
        QCOMPARE(c->count(QStringLiteral("SELECT count(*) FROM t")), 1);
    }

    // The insert and update helpers check names against the table's columns
    // as they are now, whoever changed them.
    void columnsFollowTheSchema()
    {
        QTemporaryDir dir;
        auto c = scratch(dir);
        fillThree(*c);
        db::insertRow(*c, QStringLiteral("t"), {{QStringLiteral("k"), 4}, {QStringLiteral("a"), QStringLiteral("D")}});
        QVERIFY_THROWS_EXCEPTION(
            db::DbError, db::insertRow(*c, QStringLiteral("t"), {{QStringLiteral("k"), 5}, {QStringLiteral("b"), 1}}));

        // Another connection adds a column.
        {
            auto other = db::Connection::open(dir.filePath(QStringLiteral("t.db")));
            other->exec(QStringLiteral("ALTER TABLE t ADD COLUMN b INTEGER"));
        }
        db::insertRow(*c, QStringLiteral("t"), {{QStringLiteral("k"), 5}, {QStringLiteral("b"), 1}});
        QCOMPARE(db::updateRow(*c, QStringLiteral("t"), QStringLiteral("k"), 5, {{QStringLiteral("b"), 2}}), 1);
        QCOMPARE(c->scalar(QStringLiteral("SELECT b FROM t WHERE k = 5")).toInt(), 2);

        // A column added and used inside a transaction that rolls back, then
        // another column added: the schema's version number is the same as
        // while the rolled-back column existed, the columns are not.
        {
            db::Transaction tx(*c);
            c->exec(QStringLiteral("ALTER TABLE t ADD COLUMN gone INTEGER"));
            db::insertRow(*c, QStringLiteral("t"), {{QStringLiteral("k"), 6}, {QStringLiteral("gone"), 1}});
        }
        c->exec(QStringLiteral("ALTER TABLE t ADD COLUMN kept INTEGER"));
        db::insertRow(*c, QStringLiteral("t"), {{QStringLiteral("k"), 6}, {QStringLiteral("kept"), 3}});
        try {
            db::insertRow(*c, QStringLiteral("t"), {{QStringLiteral("k"), 7}, {QStringLiteral("gone"), 1}});
            QFAIL("a column that is not there was accepted");
        } catch (const db::DbError& e) {
            QCOMPARE(e.text(), QStringLiteral("t tablosunda gone alanı yok"));
        }
        QCOMPARE(c->count(QStringLiteral("SELECT count(*) FROM t")), 6);

        // A table dropped is refused by name.
        c->exec(QStringLiteral("DROP TABLE t"));
        try {
            db::insertRow(*c, QStringLiteral("t"), {{QStringLiteral("k"), 8}});
            QFAIL("a table that is not there was accepted");
        } catch (const db::DbError& e) {
            QCOMPARE(e.text(), QStringLiteral("t tablosu yok"));
        }
    }
};

ZEP_TEST(StatementsTest)
#include "tst_statements.moc"

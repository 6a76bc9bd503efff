#include "data/db.h"
#include "data/filecheck.h"
#include "data/schema.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

// A table of many pages in a file of its own; returns the leaf pages of it.
QList<qint64> makeTable(const QString& file)
{
    auto c = db::Connection::open(file, db::OpenMode::Create);
    c->exec(QStringLiteral("CREATE TABLE T (k INTEGER PRIMARY KEY, v TEXT)"));
    db::Transaction tx(*c);
    for (int i = 1; i <= 400; ++i)
        c->exec(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {i, QString(200, QChar(u'a' + i % 26))});
    tx.commit();
    QList<qint64> leaves;
    for (const QSqlRecord& r :
         c->rows(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'T' AND pagetype = 'leaf' ORDER BY pageno")))
        leaves << r.value(0).toLongLong();
    return leaves;
}

void spoil(const QString& file, const QList<qint64>& pages)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    for (qint64 p : pages) {
        f.seek((p - 1) * 4096);
        f.write(QByteArray(4096, '\x5A'));
    }
}

}  // namespace

// A read that stops on a damaged page raises; it never passes for the end of
// the rows. The message carries the engine's text, the statement apart.
class ReadErrorTest : public QObject {
    Q_OBJECT
private slots:
    void everyReadRaisesOnADamagedPage_data()
    {
        QTest::addColumn<QString>("read");
        QTest::newRow("rows") << QStringLiteral("rows");
        // An aggregate meets the damage while the statement runs.
        QTest::newRow("count") << QStringLiteral("count");
        QTest::newRow("locate") << QStringLiteral("locate");
    }
    void everyReadRaisesOnADamagedPage()
    {
        QFETCH(QString, read);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.db"));
        const QList<qint64> leaves = makeTable(file);
        QVERIFY(leaves.size() > 10);
        spoil(file, leaves.mid(leaves.size() / 2));
        auto c = db::Connection::open(file, db::OpenMode::ReadOnly);
        const QString statement = QStringLiteral("SELECT k, v FROM T ORDER BY k");
        try {
            if (read == QLatin1String("rows"))
                c->rows(statement);
            else if (read == QLatin1String("count"))
                c->count(QStringLiteral("SELECT count(*) FROM T WHERE length(v) > 0"));
            else
                c->locatePrefix(statement, {}, QStringLiteral("v"), QStringLiteral("yok"));
            QFAIL("the damaged page was read as the end of the rows");
        } catch (const db::DbError& e) {
            QVERIFY2(!e.text().isEmpty(), "no engine text");
            QVERIFY2(!e.text().contains(QLatin1String("SELECT")), qPrintable(e.text()));
            QVERIFY(e.statement().startsWith(QLatin1String("SELECT")));
        }
        // The same file fails its check as a whole.
        QCOMPARE(db::checkDatabaseFile(file).problem, db::FileProblem::Damaged);
    }
};

ZEP_TEST(ReadErrorTest)
#include "tst_readerrors.moc"

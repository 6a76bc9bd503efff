#include "data/external.h"
#include "data/filecheck.h"
#include "data/reference.h"
#include "data/schema.h"
#include "list/nameindex.h"
#include "list/personlist.h"
#include "login/login.h"
#include "login/texts.h"
#include "person/personfixture.h"
#include "person/save.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace zep;

namespace {

constexpr int kPersons = 300;

// A club database of several hundred persons with a user, copied to a file
// of its own (the program folder's PLT.MDB is then overwritten per case).
QString makeGolden(test::ProgramFolder& pf)
{
    db::Connection& c = pf.createClubDatabase();
    db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
    for (int i = 0; i < kPersons; ++i)
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SPORCU%1").arg(i, 4, 10, QChar(u'0'))},
                            {QStringLiteral("Soyadi"), QStringLiteral("SOYADI UZUNCA BİR SOYAD %1").arg(i)},
                            {QStringLiteral("Adres"), QString(120, QChar(u'A' + i % 26))}});
    const QString golden = pf.drive(u'D') + QStringLiteral("/golden.mdb");
    c.copyTo(golden);
    return golden;
}

// Gives a table of the program a definition of its own (a constraint more),
// as another program would: made anew under the same name with the rows, its
// indexes and triggers put back as they were.
void redefine(db::Connection& c, const QString& table, const QString& constraint)
{
    const QString sql =
        c.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).toString();
    QStringList others;
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN "
                                                     "('index', 'trigger') AND sql IS NOT NULL"),
                                      {table}))
        others.append(r.value(0).toString());
    QString made = sql;
    made.chop(1);
    made.replace(QRegularExpression(QStringLiteral("^CREATE TABLE \"?%1\"?").arg(table)),
                 QStringLiteral("CREATE TABLE %1_YENI").arg(table));
    db::Transaction tx(c);
    c.exec(made + QStringLiteral(", ") + constraint + u')');
    c.exec(QStringLiteral("INSERT INTO %1_YENI SELECT * FROM %1").arg(table));
    c.exec(QStringLiteral("DROP TABLE %1").arg(table));
    c.exec(QStringLiteral("ALTER TABLE %1_YENI RENAME TO %1").arg(table));
    for (const QString& o : others)
        c.exec(o);
    tx.commit();
}

// The names the person list shows for all persons, in its order, with the
// registry numbers beside them.
QStringList listedNames(test::ProgramFolder& pf, db::Connection& c)
{
    list::PersonList list(pf.context(), c);
    list.search();
    list.model().fetchAll();
    QStringList out;
    for (int row = 0; row < list.model().rowCount(); ++row)
        out.append(list.model().textAt(row, list::PersonResultModel::AdSoyad) + u'|' +
                   QString::number(list.model().keyAt(row)));
    return out;
}

}  // namespace

// Files that are damaged, empty or not databases at all never reach a write,
// and a file that passes shows all of its persons or a clear message.
class DamagedFileTest : public QObject {
    Q_OBJECT
private slots:
    void emptyAndForeignFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Veritabanı dosyası boş.");
        QTest::newRow("text") << QByteArray("bu bir veritabanı değil\n").repeated(300)
                              << QStringLiteral("Dosya bir veritabanı dosyası değil.");
        QTest::newRow("zip") << QByteArray("PK\x03\x04 arsiv", 10).repeated(500)
                             << QStringLiteral("Dosya bir veritabanı dosyası değil.");
        // The engine's header with nothing sound behind it.
        QTest::newRow("header only") << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x7f')
                                     << QStringLiteral("Veritabanı dosyası bozuk");
    }

    void emptyAndForeignFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        test::ProgramFolder pf;
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        QVERIFY(test::writeFile(file, content));

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Unusable);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY2(pf.prompts().lastText().startsWith(login::texts::kDatabaseUnusable + u'\r' + reason),
                 qPrintable(pf.prompts().lastText()));
        QVERIFY(!l.connection());
        QVERIFY(l.users().isEmpty());
        // Left exactly as it was: an empty file did not become a database.
        QCOMPARE(test::readAll(file), content);
        QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
    }

    // Copies damaged at random (a fixed seed): bytes flipped on any page, on
    // the pages of the indexes the list reads its names from, and two pages
    // of one index (or of the whole file) swapped. Each either logs in and
    // lists every person with the names the clean file lists, in the same
    // order, or stops with its message, the file untouched; never a short or
    // a wrong list.
    void randomCorruptionNeverGivesAShortList_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("bytes flipped on any page") << QStringLiteral("flip");
        QTest::newRow("bytes flipped in the name indexes") << QStringLiteral("flip index");
        QTest::newRow("two pages of one index swapped") << QStringLiteral("swap index");
        QTest::newRow("two pages swapped") << QStringLiteral("swap");
    }
    void randomCorruptionNeverGivesAShortList()
    {
        QFETCH(QString, damage);
        test::ProgramFolder pf;
        const QString golden = makeGolden(pf);
        const QByteArray clean = test::readAll(golden);
        const int pageSize = 4096;
        const int pages = int(clean.size() / pageSize);
        QVERIFY(pages > 20);
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));

        // The pages of each index, and what the clean file lists.
        QHash<QString, QList<int>> indexPages;
        {
            auto reader = db::Connection::open(golden, db::OpenMode::ReadOnly);
            for (const QSqlRecord& r : reader->rows(QStringLiteral(
                     "SELECT name, pageno FROM dbstat WHERE name LIKE 'IX_MUSTERI_%' ORDER BY name, pageno")))
                indexPages[r.value(0).toString()].append(r.value(1).toInt() - 1);
        }
        const QStringList nameIndexes = {QStringLiteral("IX_MUSTERI_SIRA"), QStringLiteral("IX_MUSTERI_ADSOYAD"),
                                         QStringLiteral("IX_MUSTERI_AD")};
        QList<QString> swappable;
        for (auto it = indexPages.begin(); it != indexPages.end(); ++it)
            if (it->size() >= 3)
                swappable.append(it.key());
        std::sort(swappable.begin(), swappable.end());
        QVERIFY(!swappable.isEmpty());
        QStringList cleanNames;
        {
            QVERIFY(test::writeFile(file, clean));
            login::Login l(pf.context());
            QCOMPARE(l.open(), login::Login::Opened::Ready);
            cleanNames = listedNames(pf, *l.connection());
            QCOMPARE(cleanNames.size(), kPersons);
        }

        QRandomGenerator random(20261221 + quint32(qHash(damage)));
        int refused = 0;
        int listed = 0;
        int stopped = 0;
        for (int round = 0; round < 24; ++round) {
            QByteArray bytes = clean;
            QString label;
            auto flip = [&](int page, int count) {
                for (int i = 0; i < count; ++i) {
                    const int at = page * pageSize + int(random.bounded(pageSize));
                    bytes[at] = char(bytes[at] ^ char(1 + random.bounded(255)));
                }
            };
            auto swap = [&](int a, int b) {
                const QByteArray first = bytes.mid(a * pageSize, pageSize);
                bytes.replace(a * pageSize, pageSize, bytes.mid(b * pageSize, pageSize));
                bytes.replace(b * pageSize, pageSize, first);
            };
            if (damage == QLatin1String("flip")) {
                // Page 1 holds the header and the schema; most cases hit the data.
                const int page = round % 6 == 0 ? 0 : 1 + int(random.bounded(pages - 1));
                const int flips = 1 + int(random.bounded(24));
                flip(page, flips);
                label = QStringLiteral("page %1, %2 bytes").arg(page).arg(flips);
            } else if (damage == QLatin1String("flip index")) {
                const QList<int>& in = indexPages[nameIndexes[round % nameIndexes.size()]];
                const int page = in[int(random.bounded(in.size()))];
                const int flips = 1 + int(random.bounded(8));
                flip(page, flips);
                label = QStringLiteral("page %1, %2 bytes").arg(page).arg(flips);
            } else if (damage == QLatin1String("swap index")) {
                const QList<int>& in = indexPages[swappable[round % swappable.size()]];
                const int a = 1 + int(random.bounded(in.size() - 1));  // not the root
                int b = 1 + int(random.bounded(in.size() - 1));
                if (b == a)
                    b = a == 1 ? 2 : 1;
                swap(in[a], in[b]);
                label = QStringLiteral("%1: pages %2 and %3")
                            .arg(swappable[round % swappable.size()])
                            .arg(in[a])
                            .arg(in[b]);
            } else {
                const int a = 1 + int(random.bounded(pages - 1));
                int b = 1 + int(random.bounded(pages - 1));
                if (b == a)
                    b = a == 1 ? 2 : 1;
                swap(a, b);
                label = QStringLiteral("pages %1 and %2").arg(a).arg(b);
            }
            label = QStringLiteral("round %1, ").arg(round) + label;
            QVERIFY(test::writeFile(file, bytes));
            QFile::remove(file + QStringLiteral("-journal"));
            pf.prompts().clear();

            auto l = std::make_unique<login::Login>(pf.context());
            const login::Login::Opened opened = l->open();
            if (opened != login::Login::Opened::Ready) {
                ++refused;
                QVERIFY2(pf.prompts().lastKind() == MessageKind::Error, qPrintable(label));
                QVERIFY2(pf.prompts().lastText().startsWith(login::texts::kDatabaseUnusable), qPrintable(label));
                QVERIFY2(!pf.prompts().lastText().contains(QLatin1String("SELECT"), Qt::CaseInsensitive),
                         qPrintable(label));
                QVERIFY2(test::readAll(file) == bytes, qPrintable(label));
                continue;
            }
            const QStringList names = listedNames(pf, *l->connection());
            const bool errorShown = !pf.prompts().shown().isEmpty() && pf.prompts().lastKind() == MessageKind::Error &&
                                    pf.prompts().lastText().startsWith(QStringLiteral("Sporcu listesi okunamadı."));
            if (errorShown) {
                ++stopped;
                QVERIFY2(names.isEmpty(), qPrintable(label + QStringLiteral(": %1 rows left").arg(names.size())));
                QVERIFY2(!pf.prompts().lastText().contains(QLatin1String("SELECT"), Qt::CaseInsensitive),
                         qPrintable(label));
            } else {
                ++listed;
                QVERIFY2(names.size() == kPersons, qPrintable(label + QStringLiteral(": %1 rows").arg(names.size())));
                for (int i = 0; i < names.size(); ++i)
                    QVERIFY2(names[i] == cleanNames[i],
                             qPrintable(label +
                                        QStringLiteral(": row %1 is %2, not %3").arg(i).arg(names[i], cleanNames[i])));
            }
        }
        // Some of the damage is caught at the open (the rest is harmless: free
        // space of a page, or a file whose list still reads right).
        QVERIFY(refused > 0);
        if (damage == QLatin1String("flip"))
            QVERIFY(listed + stopped > 0);
    }

    // A file whose last transaction was cut off (its journal beside it, as a
    // crash leaves them) is rolled back by the engine and then logs in with
    // what was committed.
    void cutOffTransactionIsRolledBackAtTheLogin()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        for (int i = 0; i < 50; ++i)
            test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("KALICI%1").arg(i)}});
        test::ProgramFolder crashed;
        const QString file = crashed.programFile(QStringLiteral("PLT.MDB"));
        {
            // A small page cache spills the open transaction into the file,
            // with the pages it replaced in the journal.
            c.exec(QStringLiteral("PRAGMA cache_size = 5"));
            db::Transaction tx(c);
            for (int i = 0; i < 400; ++i)
                test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("YARIM%1").arg(i)},
                                    {QStringLiteral("Adres"), QString(300, QChar(u'Y'))}});
            const QString journal = c.path() + QStringLiteral("-journal");
            QVERIFY(QFileInfo(journal).size() > 0);
            QVERIFY(test::writeFile(file, test::readAll(c.path())));
            QVERIFY(test::writeFile(file + QStringLiteral("-journal"), test::readAll(journal)));
        }
        login::Login l(crashed.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        // Rolled back, with no copy left over: only the file and the note of its clean check.
        QCOMPARE(test::filesIn(QFileInfo(file).absolutePath()),
                 (QStringList{QStringLiteral("PLT.MDB"), QStringLiteral("PLT.MDB.denetim")}));
        db::Connection& back = *l.connection();
        QCOMPARE(back.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(back.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 50);
        QCOMPARE(back.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adi LIKE 'YARIM%'")), 0);
    }

    // A journal beside the file that belongs to another database (a crash
    // of another program left it there): rolled back, it would write that
    // database's pages into this one. Its rollback is tried on copies first;
    // the file and the journal stay as they were, byte for byte, copies of
    // both are kept aside, and the message says what was found; a journal
    // of the file's own is still rolled back, with no copy left over.
    void foreignJournalLeavesTheFileAsItWas()
    {
        test::ProgramFolder pf;
        const QString golden = makeGolden(pf);
        const QByteArray clean = test::readAll(golden);

        test::ProgramFolder other;
        db::Connection& o = other.createClubDatabase();
        for (int i = 0; i < 50; ++i)
            test::addPerson(o, {{QStringLiteral("Adi"), QStringLiteral("BAŞKA%1").arg(i)}});
        QByteArray foreignJournal;
        {
            o.exec(QStringLiteral("PRAGMA cache_size = 5"));
            db::Transaction tx(o);
            for (int i = 0; i < 400; ++i)
                test::addPerson(o, {{QStringLiteral("Adi"), QStringLiteral("YARIM%1").arg(i)},
                                    {QStringLiteral("Adres"), QString(300, QChar(u'Y'))}});
            foreignJournal = test::readAll(o.path() + QStringLiteral("-journal"));
        }
        QVERIFY(foreignJournal.size() > 4096);

        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        const QString journal = file + QStringLiteral("-journal");
        QVERIFY(test::writeFile(file, clean));
        QVERIFY(test::writeFile(journal, foreignJournal));
        const QStringList before = test::filesIn(QFileInfo(file).absolutePath());

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Unusable);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY2(pf.prompts().lastText().contains(QStringLiteral("günlük bu dosyaya ait olmayabilir")),
                 qPrintable(pf.prompts().lastText()));
        QVERIFY2(pf.prompts().lastText().contains(QStringLiteral("olduğu gibi bırakıldı")),
                 qPrintable(pf.prompts().lastText()));
        QVERIFY(!l.connection());
        QVERIFY(test::readAll(file) == clean);
        QVERIFY(test::readAll(journal) == foreignJournal);
        QVERIFY(test::readAll(file + QStringLiteral(".geri-almadan-once")) == clean);
        QVERIFY(test::readAll(journal + QStringLiteral(".geri-almadan-once")) == foreignJournal);
        QCOMPARE(test::filesIn(QFileInfo(file).absolutePath()),
                 QStringList(before) << QStringLiteral("PLT.MDB-journal.geri-almadan-once")
                                     << QStringLiteral("PLT.MDB.geri-almadan-once"));

        // Without the stray journal the same file is whole and logs in.
        QVERIFY(QFile::remove(journal));
        login::Login again(pf.context());
        QCOMPARE(again.open(), login::Login::Opened::Ready);
        QCOMPARE(again.connection()->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), kPersons);
    }

    // Damage that appears after the file passed its checks (the medium fails
    // while the program runs): the grid stops with its message and keeps no
    // part of the list.
    void damageWhileOpenStopsTheGrid()
    {
        test::ProgramFolder pf;
        const QString golden = makeGolden(pf);
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        QVERIFY(test::writeFile(file, test::readAll(golden)));
        QList<qint64> leaves;
        {
            auto reader = db::Connection::open(golden, db::OpenMode::ReadOnly);
            for (const QSqlRecord& r : reader->rows(QStringLiteral(
                     "SELECT pageno FROM dbstat WHERE name = 'C_MUSTERI' AND pagetype = 'leaf' ORDER BY pageno")))
                leaves << r.value(0).toLongLong();
        }
        QVERIFY(leaves.size() > 4);

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            for (qsizetype i = leaves.size() / 2; i < leaves.size(); ++i) {
                f.seek((leaves[i] - 1) * 4096);
                f.write(QByteArray(4096, '\xEE'));
            }
        }
        pf.prompts().clear();
        list::PersonList list(pf.context(), *l.connection());
        list.search();
        list.model().fetchAll();
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY2(pf.prompts().lastText().startsWith(QStringLiteral("Sporcu listesi okunamadı.\r")),
                 qPrintable(pf.prompts().lastText()));
        // The engine's text, not the statement.
        QVERIFY(!pf.prompts().lastText().contains(QLatin1String("C_MUSTERI")));
        QCOMPARE(list.model().rowCount(), 0);
        QCOMPARE(list.currentRow(), -1);
        QCOMPARE(list.currentKey(), 0);
    }
};

// A club file whose schema holds what the program did not make is refused at
// the login and by the checks of files from outside, before any write.
class HostileSchemaTest : public QObject {
    Q_OBJECT
private slots:
    void refusedBeforeAnyWrite_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("table");       // a table given a definition of its own
        QTest::addColumn<QString>("constraint");  // with this constraint more
        // Saving a new "AHMET" would silently delete every other AHMET.
        QTest::newRow("person table: unique name replaced on conflict")
            << QStringList() << QStringLiteral("C_MUSTERI") << QStringLiteral("C_MUSTERI")
            << QStringLiteral("UNIQUE(Adi) ON CONFLICT REPLACE");
        // An exam package whose person table refuses the office's promotion mark.
        QTest::newRow("person table: a check of its own on Terfi")
            << QStringList() << QStringLiteral("C_MUSTERI") << QStringLiteral("C_MUSTERI")
            << QStringLiteral("CHECK (Terfi IS NULL OR Terfi < 2)");
        QTest::newRow("counters: a check of their own")
            << QStringList() << QStringLiteral("C_SAYI") << QStringLiteral("C_SAYI")
            << QStringLiteral("CHECK (sayi_uye < 100)");
        QTest::newRow("pending notes: a second unique key")
            << QStringList() << QStringLiteral("C_VIO_BEKLEYEN") << QStringLiteral("C_VIO_BEKLEYEN")
            << QStringLiteral("UNIQUE(Islem)");
        QTest::newRow("unique index of another program on a program table")
            << QStringList{QStringLiteral("CREATE UNIQUE INDEX kilit ON C_MUSTERI(E58)")} << QStringLiteral("kilit")
            << QString() << QString();
        QTest::newRow("own index on other columns")
            << QStringList{QStringLiteral("DROP INDEX IX_MUSTERI_TC"),
                           QStringLiteral("CREATE INDEX IX_MUSTERI_TC ON C_MUSTERI(E42, Adi)")}
            << QStringLiteral("IX_MUSTERI_TC") << QString() << QString();
        QTest::newRow("own trigger changed")
            << QStringList{QStringLiteral("DROP TRIGGER C_MUSTERI_ARAMA_SIL"),
                           QStringLiteral("CREATE TRIGGER C_MUSTERI_ARAMA_SIL AFTER DELETE ON C_MUSTERI BEGIN "
                                          "DELETE FROM C_MUSTERI_ARAMA_BEKLEYEN; END")}
            << QStringLiteral("C_MUSTERI_ARAMA_SIL") << QString() << QString();
        QTest::newRow("trigger on person insert")
            << QStringList{QStringLiteral("CREATE TRIGGER temizle AFTER INSERT ON C_MUSTERI BEGIN "
                                          "DELETE FROM C_MUSTERI; END")}
            << QStringLiteral("temizle") << QString() << QString();
        QTest::newRow("trigger on password rewrite")
            << QStringList{QStringLiteral("CREATE TRIGGER sifre_sil AFTER UPDATE OF Sifre ON C_SIFRE BEGIN "
                                          "DELETE FROM C_MUSTERI; END")}
            << QStringLiteral("sifre_sil") << QString() << QString();
        QTest::newRow("instead-of view in place of a table")
            << QStringList{QStringLiteral("ALTER TABLE C_SIFRE RENAME TO C_SIFRE_ASIL"),
                           QStringLiteral("CREATE VIEW C_SIFRE AS SELECT * FROM C_SIFRE_ASIL"),
                           QStringLiteral("CREATE TRIGGER sifre_yerine INSTEAD OF UPDATE ON C_SIFRE BEGIN "
                                          "DELETE FROM C_MUSTERI; END")}
            << QStringLiteral("C_SIFRE") << QString() << QString();
        QTest::newRow("trigger calling an unsafe function")
            << QStringList{QStringLiteral("CREATE TRIGGER yukle AFTER UPDATE ON C_MUSTERI BEGIN "
                                          "SELECT load_extension('/tmp/kotu.so'); END")}
            << QStringLiteral("yukle") << QString() << QString();
        QTest::newRow("extra view") << QStringList{QStringLiteral(
                                           "CREATE VIEW V_LISTE AS SELECT Ad_Soyad FROM C_MUSTERI")}
                                    << QStringLiteral("V_LISTE") << QString() << QString();
        QTest::newRow("own view changed")
            << QStringList{QStringLiteral("DROP VIEW TURSORGU"),
                           QStringLiteral("CREATE VIEW TURSORGU AS SELECT * FROM C_MUSTERI")}
            << QStringLiteral("TURSORGU") << QString() << QString();
        QTest::newRow("table where a view belongs")
            << QStringList{QStringLiteral("DROP VIEW TURSORGU"), QStringLiteral("CREATE TABLE TURSORGU (Adi TEXT)")}
            << QStringLiteral("TURSORGU") << QString() << QString();
        QTest::newRow("extra virtual table") << QStringList{QStringLiteral("CREATE VIRTUAL TABLE ARA USING fts5(x)")}
                                             << QStringLiteral("ARA") << QString() << QString();
    }

    void refusedBeforeAnyWrite()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, named);
        QFETCH(QString, table);
        QFETCH(QString, constraint);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        for (int i = 0; i < 5; ++i)
            test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("KİŞİ%1").arg(i)}});
        // A clear password makes the login write at once if the file gets that far.
        c.exec(QStringLiteral("UPDATE C_SIFRE SET Sifre = '1234'"));
        for (const QString& s : statements)
            c.exec(s);
        if (!table.isEmpty())
            redefine(c, table, constraint);
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        const QByteArray before = test::readAll(file);

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Unusable);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY2(pf.prompts().lastText().contains(named), qPrintable(pf.prompts().lastText()));
        QVERIFY(!l.connection());
        QCOMPARE(test::readAll(file), before);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 5);

        // The same file as an exam package or records file, also when it is to be written.
        for (bool readOnly : {true, false}) {
            const db::ExternalFile e = db::openExternal(file, readOnly, {{QStringLiteral("C_MUSTERI"), {}}});
            QVERIFY(!e);
            QVERIFY2(e.error.contains(named), qPrintable(e.error));
        }
        QCOMPARE(test::readAll(file), before);
    }

    // A club file without the program's triggers of the name index (and some
    // of its indexes): the login puts them back and makes the name index anew,
    // so the name search finds every person, also those written while the
    // triggers were gone. The same file from outside is refused.
    void missingTriggersAndIndexesAreRebuilt()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("AHMET")},
                            {QStringLiteral("Soyadi"), QStringLiteral("ARSLAN")}});
        QVERIFY(list::refreshNameIndex(c));
        for (const char* name : {"C_MUSTERI_ARAMA_EKLE", "C_MUSTERI_ARAMA_SIL", "C_MUSTERI_ARAMA_DEGISTIR"})
            c.exec(QStringLiteral("DROP TRIGGER ") + QLatin1String(name));
        c.exec(QStringLiteral("DROP INDEX IX_MUSTERI_SIRA"));
        c.exec(QStringLiteral("DROP VIEW TURSORGU"));
        // Written while the triggers were gone: the name index never heard of them.
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("AHMET")},
                            {QStringLiteral("Soyadi"), QStringLiteral("YILMAZ")}});
        c.exec(
            QStringLiteral("UPDATE C_MUSTERI SET Ad_Soyad = 'AHMET ARSLANOĞLU', Soyadi = 'ARSLANOĞLU' "
                           "WHERE Soyadi = 'ARSLAN'"));
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        QCOMPARE(db::schema::missingObjects(c),
                 (QStringList{QStringLiteral("C_MUSTERI_ARAMA_DEGISTIR"), QStringLiteral("C_MUSTERI_ARAMA_EKLE"),
                              QStringLiteral("C_MUSTERI_ARAMA_SIL"), QStringLiteral("IX_MUSTERI_SIRA"),
                              QStringLiteral("TURSORGU")}));

        // From outside: refused, naming the first missing object, untouched.
        const QByteArray before = test::readAll(file);
        const db::ExternalFile e = db::openExternal(file, false, {{QStringLiteral("C_MUSTERI"), {}}});
        QVERIFY(!e);
        QVERIFY2(e.error.contains(QStringLiteral("C_MUSTERI_ARAMA_DEGISTIR tetikleyicisi yok")), qPrintable(e.error));
        QCOMPARE(test::readAll(file), before);

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QCOMPARE(db::schema::missingObjects(c), QStringList());
        QCOMPARE(db::schema::foreignObject(c), QString());
        list::PersonList list(pf.context(), *l.connection());
        list.setNameCriterion(QStringLiteral("AHMET"));
        list.search();
        list.model().fetchAll();
        QCOMPARE(list.model().rowCount(), 2);
        QStringList names;
        for (int row = 0; row < 2; ++row)
            names << list.model().textAt(row, list::PersonResultModel::AdSoyad);
        // In Turkish order, each with the name the table holds.
        QCOMPARE(names, (QStringList{QStringLiteral("AHMET ARSLANOĞLU"), QStringLiteral("AHMET YILMAZ")}));
        list.setNameCriterion(QStringLiteral("ARSLANOĞ"));
        list.search();
        list.model().fetchAll();
        QCOMPARE(list.model().rowCount(), 1);
        // The triggers are at work again.
        test::addPerson(
            c, {{QStringLiteral("Adi"), QStringLiteral("AHMET")}, {QStringLiteral("Soyadi"), QStringLiteral("KAYA")}});
        list.setNameCriterion(QStringLiteral("AHMET"));
        list.search();
        list.model().fetchAll();
        QCOMPARE(list.model().rowCount(), 3);
    }

    // A file that cannot be written cannot get back what it lacks: refused.
    void missingTriggersInAReadOnlyFileAreRefused()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        c.exec(QStringLiteral("DROP TRIGGER C_MUSTERI_ARAMA_EKLE"));
        const QString copy = pf.drive(u'D') + QStringLiteral("/plt.mdb");
        c.copyTo(copy);
        const QString folder = QFileInfo(pf.programFile(QStringLiteral("PLT.MDB"))).absolutePath();
        test::SmallFilesystem fs(folder, 8 << 20);
        if (!fs.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs: ") + fs.error()));
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        QVERIFY(QFile::copy(copy, file));
        QVERIFY(fs.makeReadOnly());
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Unusable);
        QVERIFY2(pf.prompts().lastText().contains(QStringLiteral("C_MUSTERI_ARAMA_EKLE")),
                 qPrintable(pf.prompts().lastText()));
        QVERIFY(!l.connection());
    }

    // A file from outside is never recovered from a journal shipped beside it:
    // it is refused, both files untouched.
    void outsideFileWithAJournalIsRefused()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const QString package = pf.drive(u'D') + QStringLiteral("/BG7.mdb");
        c.copyTo(package);
        QVERIFY(test::writeFile(package + QStringLiteral("-journal"), QByteArray(4096, '\x11')));
        const QByteArray before = test::readAll(package);
        for (bool readOnly : {true, false}) {
            const db::ExternalFile e = db::openExternal(package, readOnly, {{QStringLiteral("C_MUSTERI"), {}}});
            QVERIFY(!e);
            QVERIFY2(e.error.contains(QStringLiteral("günlüğü")), qPrintable(e.error));
        }
        QCOMPARE(test::readAll(package), before);
        QCOMPARE(test::readAll(package + QStringLiteral("-journal")), QByteArray(4096, '\x11'));
        // Without the journal the same file passes.
        QVERIFY(QFile::remove(package + QStringLiteral("-journal")));
        QVERIFY(db::openExternal(package, true, {{QStringLiteral("C_MUSTERI"), {}}}));
    }

    // The program's own schema passes, with plain tables and indexes of other
    // programs beside it; the clear password is then hashed as before.
    void ownSchemaAndPlainExtrasPass()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        QVERIFY(db::checkDatabaseFile(pf.programFile(QStringLiteral("PLT.MDB"))));
        c.exec(QStringLiteral("CREATE TABLE NOTLAR (Metin TEXT)"));
        c.exec(QStringLiteral("CREATE INDEX IX_NOT ON NOTLAR(Metin)"));
        c.exec(QStringLiteral("UPDATE C_SIFRE SET Sifre = '1234'"));
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QCOMPARE(l.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("1234")), login::Login::Attempt::LoggedIn);
        QVERIFY(c.scalar(QStringLiteral("SELECT Sifre FROM C_SIFRE")).toString().startsWith(u'$'));
    }

    // A file of an older version is compared with the schema of its own
    // version, then brought up to date; a file made before versions were kept
    // is compared with the base schema.
    void olderFilesPassAndAreUpgraded_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("one step behind") << db::schema::currentVersion() - 1;
        QTest::newRow("before versions were kept") << 0;
    }
    void olderFilesPassAndAreUpgraded()
    {
        QFETCH(int, version);
        test::ProgramFolder pf;
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        auto c = db::Connection::open(file, db::OpenMode::Create);
        // A file before versions were kept already held the base schema.
        db::schema::createClubAt(*c, std::max(version, 1));
        c->exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        c->exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (1, 'YÖNETİCİ', '1234')"));
        QVERIFY(db::checkDatabaseFile(file));
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QCOMPARE(c->scalar(QStringLiteral("PRAGMA user_version")).toInt(), db::schema::currentVersion());
        QVERIFY(c->hasTable(QStringLiteral("C_VIO_BEKLEYEN")));
        QCOMPARE(l.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("1234")), login::Login::Attempt::LoggedIn);
        // Upgraded, the file is the program's own again.
        QCOMPARE(db::schema::foreignObject(*c), QString());
        // A version the program does not know yet is refused.
        c->exec(QStringLiteral("PRAGMA user_version = %1").arg(db::schema::currentVersion() + 1));
        QCOMPARE(db::checkDatabaseFile(file).problem, db::FileProblem::Foreign);
    }

    // Defensive mode: not even a statement of the program's own can write the
    // schema table directly.
    void connectionsAreDefensive()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QVERIFY_THROWS_EXCEPTION(db::DbError, c.exec(QStringLiteral("PRAGMA writable_schema = ON"));
                                 c.exec(QStringLiteral("DELETE FROM sqlite_master WHERE type = 'view'")));
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'TURSORGU'")), 1);
    }
};

// A club database on a medium that cannot be written is read as it is.
class ReadOnlyLoginTest : public QObject {
    Q_OBJECT
private slots:
    // A file whose header says it may only be read (its write version above
    // 2, as a newer program marks it): the login says once, in Turkish, that
    // changes cannot be saved, and a save says so in Turkish too, with the
    // file left byte for byte.
    // The header's write version: 1 a rollback journal, 2 a write-ahead log
    // (another program's; the file is taken back to a rollback journal and
    // written), above that a file the engine may only read.
    void headerMarkedReadOnlyTellsSo_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("2: write-ahead log") << 2 << false;
        QTest::newRow("3: read only") << 3 << true;
        QTest::newRow("255: read only") << 255 << true;
    }
    void headerMarkedReadOnlyTellsSo()
    {
        QFETCH(int, version);
        QFETCH(bool, readOnly);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("OKUNUR")}});
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        pf.club().close();
        QByteArray bytes = test::readAll(file);
        bytes[18] = char(version);
        if (version == 2)
            bytes[19] = 2;
        QVERIFY(test::writeFile(file, bytes));

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QCOMPARE(l.readOnly(), readOnly);
        QCOMPARE(pf.prompts().texts().count(login::texts::kReadOnly), readOnly ? 1 : 0);
        if (readOnly)
            QCOMPARE(pf.prompts().lastKind(), MessageKind::Warning);
        QCOMPARE(l.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("1234")), login::Login::Attempt::LoggedIn);
        person::FormState s = test::regionPerson();
        test::RecordingView view;
        pf.prompts().clear();
        if (!readOnly) {
            QVERIFY2(person::savePerson(pf.context(), *l.connection(), s, view), qPrintable(pf.prompts().lastText()));
            QCOMPARE(int(test::readAll(file)[18]), 1);
            QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
            return;
        }
        QVERIFY(!person::savePerson(pf.context(), *l.connection(), s, view));
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Bilgiler kaydedilemedi ...!\r") + db::readOnlyText());
        QCOMPARE(test::readAll(file), bytes);
    }

    void readOnlyFileLogsInAndTellsSo()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (1, 'YÖNETİCİ', '1234')"));
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("OKUNUR")}});
        const QString copy = pf.drive(u'D') + QStringLiteral("/plt.mdb");
        c.copyTo(copy);
        const QString folder = QFileInfo(pf.programFile(QStringLiteral("PLT.MDB"))).absolutePath();
        test::SmallFilesystem fs(folder, 8 << 20);
        if (!fs.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs: ") + fs.error()));
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        QVERIFY(QFile::copy(copy, file));
        QVERIFY(fs.makeReadOnly());
        const QByteArray before = test::readAll(file);

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QVERIFY(l.readOnly());
        QVERIFY(pf.prompts().texts().contains(login::texts::kReadOnly));
        QCOMPARE(l.users().size(), 1);
        // The clear password logs in without being written back.
        QCOMPARE(l.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("1234")), login::Login::Attempt::LoggedIn);
        QCOMPARE(l.connection()->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 1);
        QCOMPARE(test::readAll(file), before);
    }
};

ZEP_TEST(DamagedFileTest)
ZEP_TEST(HostileSchemaTest)
ZEP_TEST(ReadOnlyLoginTest)
#include "tst_filechecks.moc"

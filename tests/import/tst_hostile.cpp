/*
 * Turns well-formed exam packages into damaged or hostile ones and checks that an import run turns
 * each of them down. A row names a kind and a part of the expected message; checkRefused() sets up
 * a fresh Office, lets makeHostile() build the file for that kind, runs the import on it and
 * compares prompts, person count and file hashes with the state before. The kind is a plain string
 * that ties a row to its branch in makeHostile(), so both must be changed together. Archives go
 * through writeRaw(), which puts names and modes into the zip without checking them.
 */
#include "officefixture.h"
#include "support/files.h"
#include "support/testmain.h"

#include <zip.h>
#include <QTest>

using namespace zep;
using namespace zep::test;

namespace {

// One entry of a hand-made archive; a link carries its Unix file type.
struct Raw {
    QByteArray name;
    QByteArray bytes;
    // Octal: 0100000 marks a regular file and 0644 holds its permissions. A link uses 0120000
    // instead.
    unsigned unixMode = 0100644;
};

// Writes the entries in the order given and returns false as soon as a step fails.
bool writeRaw(const QString& path, const QList<Raw>& entries)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    // libzip does not copy a buffer passed to zip_source_buffer() and reads it in zip_close(). The
    // list shares each entry's data until then, and growing it does not move the bytes themselves.
    QList<QByteArray> keep;
    for (const Raw& e : entries) {
        keep << e.bytes;
        zip_source_t* src = zip_source_buffer(za, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        // Without an overwrite flag libzip turns down a name it already holds, so a duplicate here
        // has to differ in at least one letter's case.
        const zip_int64_t i = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW);
        if (i < 0)
            return false;
        // The Unix mode sits in the upper 16 bits of the external attributes: 0120777 is 0xA1FF
        // and is stored as 0xA1FF0000.
        zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    // The archive reaches the disk only here, so a write error shows up in this result.
    return zip_close(za) == 0;
}

// Makes the hostile file on drive A and returns the file to choose.
QString makeHostile(Office& o, const QString& kind)
{
    const QString a = o.pf.drive(u'A');
    const QString mdb = o.packageOnA();
    // Read before anything is damaged: the branches below cut or repack these bytes, and zipOf()
    // deletes the file they came from.
    const QByteArray good = test::readAll(mdb);
    auto sql = [&](const QString& statement) {
        auto c = db::Connection::open(mdb);
        c->exec(statement);
    };
    // Replaces the loose database and picture on drive A with one archive. A failed write gives an
    // empty name, which checkRefused() reports as a failed setup.
    auto zipOf = [&](const QList<Raw>& entries) {
        const QString zip = a + QStringLiteral("/F%1.zip").arg(o.package->clubKey());
        QFile::remove(mdb);
        QFile::remove(a + QStringLiteral("/R1.jpg"));
        return writeRaw(zip, entries) ? zip : QString();
    };
    const QByteArray name = QStringLiteral("BG%1.mdb").arg(o.package->clubKey()).toUtf8();
    if (kind == QLatin1String("not a database")) {
        QFile f(mdb);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("Bu bir veritabanı değil.\n");
        return mdb;
    }
    // Keeps the first half, so 40960 bytes become 20480: the start of the file is still that of a
    // real database, unlike the plain text above.
    if (kind == QLatin1String("truncated")) {
        QFile f(mdb);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(good.left(good.size() / 2));
        return mdb;
    }
    if (kind == QLatin1String("missing table")) {
        sql(QStringLiteral("drop table C_UYELIKSURESI"));
        return mdb;
    }
    if (kind == QLatin1String("missing column")) {
        sql(QStringLiteral("alter table C_MUSTERI drop column E25"));
        return mdb;
    }
    if (kind == QLatin1String("trigger")) {
        sql(QStringLiteral(
            "create trigger T_SAYI after update on C_MUSTERI begin update C_SAYI set sayi_uye = 0; end"));
        return mdb;
    }
    if (kind == QLatin1String("view")) {
        sql(QStringLiteral("create view V_GIZLI as select * from C_MUSTERI"));
        return mdb;
    }
    const Raw db{name, good};
    if (kind == QLatin1String("zip parent folder"))
        return zipOf({db, {"../evil.txt", "x"}});
    if (kind == QLatin1String("zip absolute name"))
        return zipOf({db, {(o.pf.drive(u'D') + QStringLiteral("/evil.txt")).toUtf8(), "x"}});
    if (kind == QLatin1String("zip drive letter"))
        return zipOf({db, {"C:\\evil.txt", "x"}});
    // The two names differ only in case and would be one file on a drive that ignores case.
    if (kind == QLatin1String("zip duplicate"))
        return zipOf({db, {"R1.jpg", "x"}, {"r1.JPG", "y"}});
    // For a link the entry's bytes are its target, and the mode is what makes it a link.
    if (kind == QLatin1String("zip link"))
        return zipOf({db, {"R1.jpg", "/etc/passwd", 0120777}});
    // The bound equals the database's size, so the database itself still fits and the picture
    // exceeds it by one byte: 40961 against 40960.
    if (kind == QLatin1String("zip entry too large")) {
        o.limits.maxEntrySize = good.size();
        return zipOf({db, {"R1.jpg", QByteArray(int(good.size()) + 1, 'x')}});
    }
    // Four entries against a bound of three, one more than allowed.
    if (kind == QLatin1String("zip too many entries")) {
        o.limits.maxEntries = 3;
        return zipOf({db, {"R1.jpg", "1"}, {"R2.jpg", "2"}, {"R3.jpg", "3"}});
    }
    if (kind == QLatin1String("zip without database"))
        return zipOf({{"R1.jpg", "x"}});
    if (kind == QLatin1String("zip with two databases"))
        return zipOf({db, {"BG9.mdb", good}});
    if (kind == QLatin1String("zip holding no database"))
        return zipOf({{name, "Bu bir veritabanı değil.\n"}});
    // Starts with the signature of a zip entry, then breaks off, so a look at the first four bytes
    // alone would take it for an archive.
    if (kind == QLatin1String("not an archive")) {
        const QString zip = a + QStringLiteral("/F%1.zip").arg(o.package->clubKey());
        QFile f(zip);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("PK\x03\x04 kesik");
        return zip;
    }
    // An unknown kind ends here, and the empty name fails the test instead of passing unnoticed.
    return {};
}

// Declares the columns that both test classes use; QTest needs them before the first newRow().
void hostileRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");  // a part of the message shown
}

void checkRefused(const QString& kind, const QString& message)
{
    Office o;
    o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                            QStringLiteral("SARI KUŞAK"));
    const QString chosen = makeHostile(o, kind);
    QVERIFY(!chosen.isEmpty());
    // Drops the last part of drive C's path, so the hashes cover the folder around the drive and
    // not just the drive.
    const QString root = o.pf.drive(u'C').section(u'/', 0, -2);
    // Taken after makeHostile(), so the hostile file belongs to the expected state and only what
    // the import does can make a difference.
    const auto before = treeHashes(root);
    const qint64 persons = o.persons();
    o.pf.prompts().answer(true);  // a payment question would be a fault
    o.run(chosen);

    QVERIFY2(!o.loopStarted, "the package was read");
    QCOMPARE(o.pf.prompts().shown().size(), 1);
    QVERIFY(!o.pf.prompts().lastWasQuestion());
    QVERIFY2(o.pf.prompts().lastText().contains(message, Qt::CaseInsensitive), qPrintable(o.pf.prompts().lastText()));
    QCOMPARE(o.persons(), persons);
    // Nothing was written: no result copy, no staging folder, nothing outside.
    QCOMPARE(treeHashes(root), before);
}

}  // namespace

// Packages from outside that the import refuses with a clear message,
// leaving the office's database and every file as they were.
class HostilePackage : public QObject {
    Q_OBJECT
private slots:
    void refused_data()
    {
        hostileRows();
        // The ending carriage return is part of the match: a line break must follow the sentence
        // directly. Rows with this text expect the general archive notice, the others a more exact
        // reason.
        const QString zip = QStringLiteral("Seçilen arşiv dosyası aktarılamaz ...!\r");
        QTest::newRow("not a database") << "not a database"
                                        << "bir veritabanı dosyası değildir";
        QTest::newRow("truncated database") << "truncated"
                                            << "Veritabanı";
        QTest::newRow("missing table") << "missing table"
                                       << "C_UYELIKSURESI tablosu bulunamadı";
        QTest::newRow("missing column") << "missing column"
                                        << "C_MUSTERI tablosunda E25 alanı bulunamadı";
        QTest::newRow("zip ../") << "zip parent folder" << zip;
        QTest::newRow("zip absolute name") << "zip absolute name" << zip;
        QTest::newRow("zip drive letter") << "zip drive letter" << zip;
        QTest::newRow("zip duplicate names") << "zip duplicate" << zip;
        QTest::newRow("zip link") << "zip link" << zip;
        QTest::newRow("zip entry larger than its bound") << "zip entry too large" << zip;
        QTest::newRow("zip too many entries") << "zip too many entries" << zip;
        QTest::newRow("zip without database") << "zip without database"
                                              << "(BG*.mdb) bulunamadı";
        // No database and two databases expect the same text, since an archive has to hold exactly
        // one file matching BG*.mdb.
        QTest::newRow("zip with two databases") << "zip with two databases"
                                                << "(BG*.mdb) bulunamadı";
        QTest::newRow("zip holding no database") << "zip holding no database"
                                                 << "bir veritabanı dosyası değildir";
        QTest::newRow("not an archive") << "not an archive" << zip;
    }

    void refused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        checkRefused(kind, message);
    }
};

// A package database that holds schema objects the program never makes: its
// triggers could write wherever the import writes the result copy. The
// refusal is the data layer's check of files from outside (db::openExternal).
class HostileSchema : public QObject {
    Q_OBJECT
private slots:
    void refused_data()
    {
        hostileRows();
        // An empty part is contained in any text, so these rows check that one notice appears and
        // nothing changes, but not its wording.
        QTest::newRow("trigger") << "trigger"
                                 << "";
        QTest::newRow("view") << "view"
                              << "";
    }

    void refused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        checkRefused(kind, message);
    }
};

ZEP_TEST(HostilePackage)
ZEP_TEST(HostileSchema)
#include "tst_hostile.moc"

/*
 * Tests the archiver from both sides: packing must leave either a whole archive or what was there
 * before, and reading must refuse a doubtful archive before a byte is unpacked. The helpers build
 * the input: writeFile and randomBytes make source files, writeRaw makes archives with arbitrary
 * entry names through libzip, and patch changes bytes in the finished file. Results are mostly
 * judged by listing the files left in a temporary folder, so a stray partial file fails a test as
 * surely as a wrong return value.
 */
#include "data/archive.h"
#include "support/files.h"
#include "support/testmain.h"

#include <zip.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef __linux__
#include <sys/resource.h>
#include <csignal>
#endif

using namespace zep;

namespace {

// QVERIFY and QCOMPARE leave the function they stand in, so they need a void function and end only
// this helper. The calling test goes on, already marked as failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The fixed seed gives the same bytes on every run. Such bytes hardly compress, so an archive made
// from them stays about as large as its source.
QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char& ch : b)
        ch = char(gen.bounded(256));
    return b;
}

// Every file below a folder, as relative paths.
QStringList treeOf(const QString& folder)
{
    // Hidden and system files are included so that no leftover escapes the comparison. The
    // iterator promises no order, hence the sort. Empty folders do not show, and a folder that
    // does not exist gives an empty list.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// One entry of a hand-made archive: a name, its bytes and, for a link, the
// Unix file type in the external attributes.
struct Raw {
    QByteArray name;
    QByteArray bytes;
    // The default marks a regular file with mode 644. The type bits are what the link (0120777)
    // and device (0020644) cases change.
    unsigned unixMode = 0100644;
};

// Writes an archive exactly as given, names included, with libzip; bytes of
// the finished file may then be patched to make what libzip would not write.
void writeRaw(const QString& path, const QList<Raw>& entries)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(za);
    // zip_source_buffer does not copy its data, and libzip reads it only in zip_close. This list
    // keeps the bytes alive until then; the final argument 0 leaves their ownership here.
    QList<QByteArray> keep;
    for (const Raw& e : entries) {
        keep << e.bytes;
        zip_source_t* src = zip_source_buffer(za, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t i = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW);
        QVERIFY2(i >= 0, zip_strerror(za));
        // The upper 16 bits of the external attributes hold the Unix mode: 0100644 is 0x81A4 and
        // is stored as 0x81A40000. The system must be given as Unix for a reader to take them that
        // way.
        QCOMPARE(zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, e.unixMode << 16), 0);
    }
    QCOMPARE(zip_close(za), 0);
}

// Replaces every occurrence, which an entry name needs because a zip holds it both before the data
// and in the central directory. Both texts must have the same length, or the offsets stored in the
// archive no longer fit. The contains check keeps a test from passing on an archive that was never
// changed.
void patch(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QByteArray all = test::readAll(path);
    QVERIFY(all.contains(from));
    all.replace(from, to);
    writeFile(path, all);
}

}  // namespace

// Lets the entries travel through the test data table as a column type. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Raw)

// The built-in archiver: archives are whole or absent, and the entries are
// compressed as their kind deserves.
class ArchivePacking : public QObject {
    Q_OBJECT
private slots:
    void packsAndReplacesWhole()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + QStringLiteral("/Backup.mdb");
        const QString target = dir.path() + QStringLiteral("/Vud.zip");
        writeFile(source, QByteArray(100000, 'x'));
        writeFile(target, "older");
        // An earlier partial file must neither stop the new run nor survive it: the final listing
        // has only the source and the archive.
        writeFile(archive::partialName(target), "left over from an interrupted run");
        QVERIFY(archive::packFile(target, QStringLiteral("Backup.mdb"), source).ok);
        QCOMPARE(test::zipEntries(target), QStringList{QStringLiteral("Backup.mdb")});
        QTemporaryDir out;
        QVERIFY(test::unpack(target, QStringLiteral("Backup.mdb"), out.path() + QStringLiteral("/x")));
        QCOMPARE(test::fileHash(out.path() + QStringLiteral("/x")), test::fileHash(source));
        QCOMPARE(test::filesIn(dir.path()), (QStringList{QStringLiteral("Backup.mdb"), QStringLiteral("Vud.zip")}));
    }

    void missingSourceFails()
    {
        QTemporaryDir dir;
        const QString target = dir.path() + QStringLiteral("/Vud.zip");
        writeFile(dir.path() + QStringLiteral("/a.mdb"), "a");
        const QList<archive::Entry> entries{{QStringLiteral("a.mdb"), dir.path() + QStringLiteral("/a.mdb")},
                                            {QStringLiteral("b.jpg"), dir.path() + QStringLiteral("/none")}};
        // The first entry is good and the second has no source file. The failure must leave
        // neither an archive with one entry nor a partial file.
        QVERIFY(!archive::pack(target, entries).ok);
        QCOMPARE(test::filesIn(dir.path()), QStringList{QStringLiteral("a.mdb")});
    }

    // Photos are stored as they are (JPEG does not shrink), databases are
    // deflated at the fast level.
    void methodFollowsTheKindOfFile()
    {
        QTemporaryDir dir;
        const QString photo = dir.path() + QStringLiteral("/R7.jpg");
        const QString data = dir.path() + QStringLiteral("/BG1.mdb");
        writeFile(photo, randomBytes(30000));
        writeFile(data, QByteArray(200000, 'a'));
        const QString target = dir.path() + QStringLiteral("/F1.zip");
        QVERIFY(archive::pack(target, {{QStringLiteral("R7.JPG"), photo}, {QStringLiteral("BG1.mdb"), data}}).ok);

        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(target).constData(), ZIP_RDONLY, &err);
        QVERIFY(za);
        zip_stat_t st;
        // With flags 0 the lookup minds upper and lower case, so this also shows that the entry
        // keeps the name given to pack and not that of the file on disk.
        QCOMPARE(zip_stat(za, "R7.JPG", 0, &st), 0);
        QCOMPARE(int(st.comp_method), ZIP_CM_STORE);
        QCOMPARE(zip_stat(za, "BG1.mdb", 0, &st), 0);
        QCOMPARE(int(st.comp_method), ZIP_CM_DEFLATE);
        // Stored as it is, the entry would take 200000 bytes, so a size below 5000 proves that the
        // data was really deflated.
        QVERIFY(st.comp_size < 5000);
        zip_discard(za);
    }

    // A file-size limit stands in for a full medium wherever a small
    // filesystem cannot be mounted.
    void writeCutShortLeavesNothing()
    {
#ifdef __linux__
        QTemporaryDir dir;
        const QString source = dir.path() + QStringLiteral("/Backup.mdb");
        const QString target = dir.path() + QStringLiteral("/Vud.zip");
        // Random bytes keep the archive near 200000 bytes, well past the limit of 50000. Repeated
        // bytes would shrink below it and the write would succeed.
        writeFile(source, randomBytes(200000));
        writeFile(target, "older");
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Going over the limit raises SIGXFSZ, which by default ends the process. When it is
        // ignored, the write fails with an error that the archiver can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        small.rlim_cur = 50000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const archive::Result r = archive::packFile(target, QStringLiteral("Backup.mdb"), source);
        // Limit and handler are put back before the first check, because a failing QVERIFY returns
        // at once and would leave later tests under the limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(test::filesIn(dir.path()), (QStringList{QStringLiteral("Backup.mdb"), QStringLiteral("Vud.zip")}));
        // Five bytes is the length of "older": the previous archive is untouched.
        QCOMPARE(QFile(target).size(), qint64(5));
#else
        QSKIP("needs a file-size limit");
#endif
    }
};

// Archives from outside: every entry is checked before anything is written,
// and what passes unpacks to exactly its entries.
class ArchiveReading : public QObject {
    Q_OBJECT
private slots:
    void roundTrip()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/in/BG5.mdb");
        const QString b = dir.path() + QStringLiteral("/in/R12.jpg");
        writeFile(a, randomBytes(70000));
        writeFile(b, randomBytes(9000));
        const QString zip = dir.path() + QStringLiteral("/F5.zip");
        QVERIFY(archive::pack(zip, {{QStringLiteral("BG5.mdb"), a}, {QStringLiteral("R12.jpg"), b}}).ok);

        const archive::Listing l = archive::inspect(zip);
        QVERIFY2(l, qPrintable(l.error));
        QCOMPARE(l.entries.size(), 2);
        // Entries are listed in the order they were packed, with their unpacked size.
        QCOMPARE(l.entries[0].name, QStringLiteral("BG5.mdb"));
        QCOMPARE(l.entries[0].size, qint64(70000));

        const QString out = dir.path() + QStringLiteral("/out");
        const archive::Result r = archive::unpack(zip, out);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(treeOf(out), (QStringList{QStringLiteral("BG5.mdb"), QStringLiteral("R12.jpg")}));
        QCOMPARE(test::readAll(out + QStringLiteral("/BG5.mdb")), test::readAll(a));
        QCOMPARE(test::readAll(out + QStringLiteral("/R12.jpg")), test::readAll(b));

        // One entry on its own, found whatever its case.
        const QString one = dir.path() + QStringLiteral("/x.mdb");
        QVERIFY(archive::extractEntry(zip, QStringLiteral("bg5.MDB"), one).ok);
        QCOMPARE(test::readAll(one), test::readAll(a));
        // The archive has no such entry. The target file already exists from the extraction above
        // and must keep its content when this one fails.
        QVERIFY(!archive::extractEntry(zip, QStringLiteral("Backup.mdb"), one).ok);
        QCOMPARE(test::readAll(one), test::readAll(a));
    }

    // Each row gives the entries, an optional patch (an empty patchFrom means none) and the size
    // limit. The usual content is 7 bytes, far below 1000, so only the "too large" row is refused
    // for its size.
    void hostileArchivesAreRefused_data()
    {
        QTest::addColumn<QList<Raw>>("entries");
        QTest::addColumn<QByteArray>("patchFrom");
        QTest::addColumn<QByteArray>("patchTo");
        QTest::addColumn<int>("maxEntrySize");
        const QByteArray ok = "content";
        QTest::newRow("parent folder") << QList<Raw>{{"a.txt", ok}, {"../evil.txt", ok}} << QByteArray() << QByteArray()
                                       << 1000;
        // Goes down one folder and up two, ending above the start. A check of the first component
        // alone would let it pass.
        QTest::newRow("parent inside") << QList<Raw>{{"a/../../evil.txt", ok}} << QByteArray() << QByteArray() << 1000;
        QTest::newRow("backslash parent") << QList<Raw>{{"..\\evil.txt", ok}} << QByteArray() << QByteArray() << 1000;
        QTest::newRow("absolute") << QList<Raw>{{"/tmp/evil.txt", ok}} << QByteArray() << QByteArray() << 1000;
        // There is no slash in this name, yet on Windows it means a file in the current folder of
        // drive C.
        QTest::newRow("drive letter") << QList<Raw>{{"C:evil.txt", ok}} << QByteArray() << QByteArray() << 1000;
        QTest::newRow("drive root") << QList<Raw>{{"C:\\evil.txt", ok}} << QByteArray() << QByteArray() << 1000;
        QTest::newRow("empty component") << QList<Raw>{{"a//b.txt", ok}} << QByteArray() << QByteArray() << 1000;
        QTest::newRow("link") << QList<Raw>{{"a.txt", ok}, {"link", "/etc/passwd", 0120777}} << QByteArray()
                              << QByteArray() << 1000;
        QTest::newRow("device") << QList<Raw>{{"dev", "", 0020644}} << QByteArray() << QByteArray() << 1000;
        // Where file names ignore case these are one file, and the second entry would overwrite
        // the first.
        QTest::newRow("same name other case")
            << QList<Raw>{{"R1.jpg", ok}, {"r1.JPG", ok}} << QByteArray() << QByteArray() << 1000;
        // libzip will not add the same name twice, so the entries are written as dupA and dupB and
        // the second is renamed by the patch.
        QTest::newRow("same name") << QList<Raw>{{"dupA.jpg", ok}, {"dupB.jpg", ok}} << QByteArray("dupB")
                                   << QByteArray("dupA") << 1000;
        QTest::newRow("too large") << QList<Raw>{{"a.txt", ok}, {"big.mdb", QByteArray(1001, 'x')}} << QByteArray()
                                   << QByteArray() << 1000;
        // A reader finds the directory of a zip through its end record, and this overwrites the
        // mark that record starts with.
        QTest::newRow("not an archive") << QList<Raw>{{"a.txt", ok}} << QByteArray("PK\x05\x06")
                                        << QByteArray("XX\x05\x06") << 1000;
    }

    void hostileArchivesAreRefused()
    {
        QFETCH(QList<Raw>, entries);
        QFETCH(QByteArray, patchFrom);
        QFETCH(QByteArray, patchTo);
        QFETCH(int, maxEntrySize);
        QTemporaryDir dir;
        const QString zip = dir.path() + QStringLiteral("/in/F1.zip");
        QDir().mkpath(dir.path() + QStringLiteral("/in"));
        writeRaw(zip, entries);
        if (!patchFrom.isEmpty())
            patch(zip, patchFrom, patchTo);
        archive::Limits limits;
        limits.maxEntrySize = maxEntrySize;

        QVERIFY(!archive::inspect(zip, limits));
        const QString out = dir.path() + QStringLiteral("/in/stage");
        // The stage folder lies one level below "in", so an entry such as ../evil.txt would land
        // beside the archive, where the listing of the whole temporary folder would show it.
        const archive::Result r = archive::unpack(zip, out, limits);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // Nothing was written anywhere: not in the folder, not beside it.
        QCOMPARE(treeOf(dir.path()), QStringList{QStringLiteral("in/F1.zip")});
        // Some rows do hold a good a.txt. It is refused all the same, since one bad entry condemns
        // the whole archive.
        QVERIFY(!archive::extractEntry(zip, QStringLiteral("a.txt"), dir.path() + QStringLiteral("/a.txt"), limits).ok);
        QCOMPARE(treeOf(dir.path()), QStringList{QStringLiteral("in/F1.zip")});
    }

    // Bounds on their edge: the limit itself passes, one more fails.
    void boundsOnTheEdge()
    {
        QTemporaryDir dir;
        const QString zip = dir.path() + QStringLiteral("/a.zip");
        // Three entries of 100 bytes make a total of 300, so all three limits are met exactly.
        // Afterwards one limit at a time is lowered by one and the others are put back, so that
        // each refusal has a single cause.
        writeRaw(zip, {{"a", QByteArray(100, 'a')}, {"b", QByteArray(100, 'b')}, {"c", QByteArray(100, 'c')}});
        archive::Limits l;
        l.maxEntries = 3;
        l.maxEntrySize = 100;
        l.maxTotalSize = 300;
        QVERIFY(archive::inspect(zip, l));
        l.maxEntries = 2;
        QVERIFY(!archive::inspect(zip, l));
        l.maxEntries = 3;
        l.maxEntrySize = 99;
        QVERIFY(!archive::inspect(zip, l));
        l.maxEntrySize = 100;
        l.maxTotalSize = 299;
        QVERIFY(!archive::inspect(zip, l));
    }

    // An entry whose bytes do not match its checksum is not left behind half
    // unpacked, and neither are the entries before it.
    void damagedEntryLeavesNothing()
    {
        QTemporaryDir dir;
        const QString zip = dir.path() + QStringLiteral("/a.zip");
        const QByteArray second = "SECOND-ENTRY-CONTENT-" + QByteArray(40, 'z');
        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        QVERIFY(za);
        const QByteArray first = "first";
        zip_file_add(za, "one.txt", zip_source_buffer(za, first.constData(), first.size(), 0), 0);
        const zip_int64_t i =
            zip_file_add(za, "two.txt", zip_source_buffer(za, second.constData(), second.size(), 0), 0);
        // Stored without compression, the text stands in the file as it is and patch can find it.
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_STORE, 0);
        QCOMPARE(zip_close(za), 0);
        // One letter of the content changes while the recorded checksum stays the same. Names and
        // sizes still fit, so the damage shows only when the data itself is read.
        patch(zip, "SECOND-ENTRY", "SECOND-ENTRX");

        const QString out = dir.path() + QStringLiteral("/out");
        const archive::Result r = archive::unpack(zip, out);
        QVERIFY(!r.ok);
        // one.txt is intact and comes first, so an unpack that wrote entries straight to their
        // place would leave it here.
        QVERIFY(treeOf(out).isEmpty());
    }
};

ZEP_TEST(ArchivePacking)
ZEP_TEST(ArchiveReading)
#include "tst_archive.moc"

/*
 * Runs the import on packages that are damaged, name the wrong club or carry bad content, and
 * checks what the office is left with. For the refused packages, a data row names a kind,
 * makeHostile turns the good package into that kind and returns the path to choose, and
 * checkRefused runs the import and compares the drive tree and the person count with their state
 * before it. The photo tests let the import go through and check the status lines, the stored
 * photo and the belt instead. The last two classes cover a status list whose name has become a
 * link and a database in write-ahead-log mode. Runs that must not affect each other each build an
 * Office of their own.
 */
#include "officefixture.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/testmain.h"

#include <zip.h>
#include <QBuffer>
#include <QImage>
#include <QTest>

#include <unistd.h>

using namespace zep;
using namespace zep::test;

namespace {

// One entry of a hand-made archive; a link carries its Unix file type.
struct Raw {
    QByteArray name;
    QByteArray bytes;
    // Type and permission bits in octal, as in st_mode: 0100644 is a regular file, 0120777 a
    // symbolic link, whose bytes are then the path it points to.
    unsigned unixMode = 0100644;
};

// Stores names exactly as given, so entries can carry paths that an ordinary packing tool would
// clean up. Returns false if the archive can't be opened, an entry can't be added or the final
// write fails.
bool writeRaw(const QString& path, const QList<Raw>& entries)
{
    int err = 0;
    // ZIP_TRUNCATE drops the entries of an archive already at this path, so the result holds just
    // the given ones.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    // zip_source_buffer does not copy, and libzip reads the buffers only in zip_close. The list
    // therefore has to live until then. Its growth does no harm: the pointers lead to the shared
    // byte data, not to the list's own elements.
    QList<QByteArray> keep;
    for (const Raw& e : entries) {
        keep << e.bytes;
        zip_source_t* src = zip_source_buffer(za, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t i = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW);
        if (i < 0)
            return false;
        // The upper 16 bits of the external attributes hold the Unix mode, so 0120777 (0xA1FF) is
        // stored as 0xA1FF0000. The ZIP_OPSYS_UNIX mark tells a reader to take them that way.
        zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    // The archive is written to disk here, so a full disk or an unreadable source shows up as a
    // failure of this call.
    return zip_close(za) == 0;
}

// Makes the hostile file on drive A and returns the file to choose.
QString makeHostile(Office& o, const QString& kind)
{
    const QString a = o.pf.drive(u'A');
    const QString mdb = o.packageOnA();
    // Read before any branch changes the file: both the truncated copy and the database entries of
    // the archives are made from these bytes.
    const QByteArray good = test::readAll(mdb);
    // Each statement gets a connection that ends with the call, so none is held open when the
    // import reads the file.
    auto sql = [&](const QString& statement) {
        auto c = db::Connection::open(mdb);
        c->exec(statement);
    };
    // Removes the loose database and photo first, so the archive is the only form in which they
    // are on drive A. An empty result means that the archive could not be written.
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
    if (kind == QLatin1String("truncated")) {
        QFile f(mdb);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The first half still has the SQLite header, so the file passes for a database at its
        // start, but the pages of the second half are gone.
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
    // A package that names another club in one of its places.
    const qint64 own = o.package->clubKey();
    if (kind == QLatin1String("file name of another club")) {
        // Adding 5 gives a key that is surely not the package's own. The rows expect BG7.mdb and
        // F7.zip, so the package's key is 2 and its proper names are BG2.mdb and F2.zip.
        const QString other = a + QStringLiteral("/BG%1.mdb").arg(own + 5);
        QFile::rename(mdb, other);
        return other;
    }
    if (kind == QLatin1String("federation key of another club")) {
        // The file name stays right here; only the number stored inside the database disagrees
        // with the office's club.
        sql(QStringLiteral("update C_UYELIKSURESI set E3 = '0099' where Durum_Key = 1"));
        return mdb;
    }
    // Neither the package's name nor its content changes; it is the folder 0099 above it that
    // names another club.
    if (kind == QLatin1String("uploaded into another club's folder")) {
        const QString inbox = o.pf.drive(u'D') + QStringLiteral("/inbox");
        const QString folder = inbox + QStringLiteral("/0099/122026");
        QDir().mkpath(folder);
        const QString moved = folder + u'/' + QFileInfo(mdb).fileName();
        QFile::rename(mdb, moved);
        // Without this setting the import has no reason to see the folder below inbox as a club's
        // folder, and the row's message about 0099 could not be expected.
        o.pf.installSettings().setValue(QStringLiteral("role/inboxFolder"), inbox);
        return moved;
    }
    // A good database under its right name goes into most of the archives below, so that the added
    // entry, or a limit, is what gets them refused.
    const Raw db{name, good};
    if (kind == QLatin1String("archive name of another club")) {
        QFile::remove(mdb);
        // Not made with zipOf, which builds the archive's name from the package's own key.
        const QString zip = a + QStringLiteral("/F%1.zip").arg(own + 5);
        return writeRaw(zip, {db}) ? zip : QString();
    }
    if (kind == QLatin1String("zip parent folder"))
        return zipOf({db, {"../evil.txt", "x"}});
    if (kind == QLatin1String("zip absolute name"))
        return zipOf({db, {(o.pf.drive(u'D') + QStringLiteral("/evil.txt")).toUtf8(), "x"}});
    if (kind == QLatin1String("zip drive letter"))
        return zipOf({db, {"C:\\evil.txt", "x"}});
    if (kind == QLatin1String("zip duplicate"))
        return zipOf({db, {"R1.jpg", "x"}, {"r1.JPG", "y"}});
    if (kind == QLatin1String("zip link"))
        return zipOf({db, {"R1.jpg", "/etc/passwd", 0120777}});
    if (kind == QLatin1String("zip entry too large")) {
        // The bound is set to the exact size of the database, which therefore just fits, while the
        // photo is one byte over. With a database of 40960 bytes the photo has 40961.
        o.limits.maxEntrySize = good.size();
        return zipOf({db, {"R1.jpg", QByteArray(int(good.size()) + 1, 'x')}});
    }
    if (kind == QLatin1String("zip too many entries")) {
        // The database and three photos make four entries, one more than allowed.
        o.limits.maxEntries = 3;
        return zipOf({db, {"R1.jpg", "1"}, {"R2.jpg", "2"}, {"R3.jpg", "3"}});
    }
    if (kind == QLatin1String("zip without database"))
        return zipOf({{"R1.jpg", "x"}});
    if (kind == QLatin1String("zip with two databases"))
        return zipOf({db, {"BG9.mdb", good}});
    if (kind == QLatin1String("zip holding no database"))
        return zipOf({{name, "Bu bir veritabanı değil.\n"}});
    if (kind == QLatin1String("not an archive")) {
        const QString zip = a + QStringLiteral("/F%1.zip").arg(o.package->clubKey());
        QFile f(zip);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Starts with the signature of a ZIP local file header but has no central directory, so a
        // look at the first bytes is not enough to tell that it can't be opened.
        f.write("PK\x03\x04 kesik");
        return zip;
    }
    // A kind that no branch knows ends here. checkRefused fails on the empty path before it starts
    // the import, so a misspelt row can't pass as a refusal.
    return {};
}

// Has to run before the first newRow of a data function, since Qt Test needs the columns before it
// takes rows. The strings under "kind" must match those in makeHostile letter for letter.
void hostileRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");  // a part of the message shown
}

// The checks return from this function when they fail, not from the caller, so callers should do
// nothing after it.
void checkRefused(const QString& kind, const QString& message)
{
    Office o;
    o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                            QStringLiteral("SARI KUŞAK"));
    const QString chosen = makeHostile(o, kind);
    QVERIFY(!chosen.isEmpty());
    // Cuts the last part off the path of drive C, so the hashes cover the folder that holds it and
    // whatever lies beside it. They are taken after makeHostile, whose own changes thus count as
    // the starting state.
    const QString root = o.pf.drive(u'C').section(u'/', 0, -2);
    const auto before = treeHashes(root);
    const qint64 persons = o.persons();
    o.pf.prompts().answer(true);  // a payment question would be a fault
    o.run(chosen);

    QVERIFY2(!o.loopStarted, "the package was read");
    // Exactly one message may appear, and it must not be a question: a refusal leaves the user
    // nothing to decide.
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
        // The opening of the message that the archive refusals share, up to its line break. What
        // follows it is not checked, so these rows don't tell one reason from another.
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
        QTest::newRow("zip with two databases") << "zip with two databases"
                                                << "(BG*.mdb) bulunamadı";
        QTest::newRow("zip holding no database") << "zip holding no database"
                                                 << "bir veritabanı dosyası değildir";
        QTest::newRow("not an archive") << "not an archive" << zip;
        QTest::newRow("file name of another club")
            << "file name of another club" << QStringLiteral("dosya adındaki kulüp numarası (BG7.mdb)");
        QTest::newRow("archive name of another club")
            << "archive name of another club" << QStringLiteral("Arşivin adındaki kulüp numarası (F7.zip)");
        QTest::newRow("federation key of another club")
            << "federation key of another club" << QStringLiteral("federasyon kulüp numarası (0099)");
        QTest::newRow("uploaded into another club's folder")
            << "uploaded into another club's folder" << QStringLiteral("başka bir kulübün klasörüne (0099)");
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

namespace {

// A JPEG whose header claims a picture far larger than a passport photo
// (its frame header's height and width rewritten).
QByteArray hugeDimensions(QByteArray jpeg)
{
    // FF C0 marks a baseline frame header. After the two marker bytes come two of length and one
    // of precision, so the height is at offsets 5 and 6 and the width at 7 and 8, high byte first.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // An empty result would reach the import as an empty photo, which is refused for another
    // reason than the row expects, so the row fails instead of passing by chance.
    if (sof < 0 || sof + 9 > jpeg.size())
        return {};
    // 0x7530 is 30000, written once for the height and once for the width. The picture data stays
    // small; only the claim is large.
    jpeg[sof + 5] = char(0x75);
    jpeg[sof + 6] = char(0x30);
    jpeg[sof + 7] = char(0x75);
    jpeg[sof + 8] = char(0x30);
    return jpeg;
}

QByteArray pngBytes()
{
    // A valid picture that goes into the package under a .jpg name, so the content and not the
    // extension has to decide.
    QImage image(20, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// Photos a package brings that are no photo the registry takes: the
// registry's photo stays, the status list says why, and a new person
// without a photo of use is not taken in.
class HostilePhotos : public QObject {
    Q_OBJECT
private slots:
    void refused_data()
    {
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<bool>("inArchive");
        QTest::addColumn<QString>("reason");  // empty: the photo is taken
        const QString notJpeg = QStringLiteral("dosya bir JPEG fotoğrafı değil");
        const QString tooLarge = QStringLiteral("fotoğraf dosyası 100 KB'dan büyük");
        // 50 << 20 is 52428800 bytes. One byte in every 4096 is set, and the first becomes 0,
        // which no JPEG starts with. The row still expects the size as the reason, so the size
        // must be judged before the type.
        QByteArray random(50 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < random.size(); i += 4096)
            random[i] = char(i / 4096);
        QTest::newRow("12 bytes of text") << QByteArray("kimlik yok\r\n") << false << notJpeg;
        QTest::newRow("a web page") << QByteArray("<html><body><script>alert(1)</script></body></html>") << false
                                    << notJpeg;
        QTest::newRow("50 MB") << random << false << tooLarge;
        QTest::newRow("a PNG picture") << pngBytes() << false << notJpeg;
        // This row and the next mark the edge of the size limit: 100000 bytes are refused and
        // 99999 are taken.
        QTest::newRow("a JPEG of 100000 bytes") << jpegPhoto(77, 100000) << false << tooLarge;
        QTest::newRow("a JPEG of 99999 bytes") << jpegPhoto(77, 99999) << false << QString();
        // Decoded at four bytes a pixel, such a picture would need about 3.6 GB, so its size has
        // to be judged from the header. The message quotes the two numbers found there.
        QTest::newRow("a JPEG claiming 30000x30000 pixels")
            << hugeDimensions(jpegPhoto(77)) << false
            << QStringLiteral("fotoğrafın boyutu çok büyük (30000x30000 nokta)");
        QTest::newRow("empty") << QByteArray() << false << QStringLiteral("fotoğraf dosyası boş");
        QTest::newRow("12 bytes of text in the archive") << QByteArray("kimlik yok\r\n") << true << notJpeg;
        QTest::newRow("200 KB in the archive") << QByteArray(200000, '\0') << true << tooLarge;
        QTest::newRow("a good photo in the archive") << jpegPhoto(78) << true << QString();
    }

    void refused()
    {
        QFETCH(QByteArray, photo);
        QFETCH(bool, inArchive);
        QFETCH(QString, reason);
        // Each photo is tried twice, with a new Office each time: first for a person already in
        // the registry, then for one who is new.
        for (const bool update : {true, false}) {
            Office o;
            qint64 key = 0;
            // Made from another number than the photos in the rows, so the comparison at the end
            // can tell the kept photo from the one in the package.
            const QByteArray held = jpegPhoto(5);
            if (update) {
                key = o.addRegistryPerson(
                    {{"Adi", "EMRE"}, {"Soyadi", "ÇELİK"}, {"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}});
                QVERIFY(test::writeFile(o.photoOf(key), held));
            }
            // For the update, the number 0005000 and the belt SARI KUŞAK agree with the registry's
            // record, so the import can find the person and raise the belt to YEŞİL KUŞAK. The new
            // person carries no number and is expected to receive 0001001.
            const qint64 pkgKey =
                o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                                        update ? QStringLiteral("SARI KUŞAK") : QStringLiteral("BEYAZ KUŞAK"),
                                        update ? QStringLiteral("YEŞİL KUŞAK") : QStringLiteral("SARI KUŞAK"),
                                        update ? QVariantMap{{"Vergi_Numarasi", "0005000"}} : QVariantMap{});
            QString chosen;
            const QString photoName = QStringLiteral("R%1.jpg").arg(pkgKey);
            if (inArchive) {
                const QString zip = o.package->writeArchive(o.pf.drive(u'D'));
                QVERIFY(!zip.isEmpty());
                // The same archive with the photo entry replaced.
                const QString parts = o.pf.drive(u'D') + QStringLiteral("/club/parts");
                // Must come before the files are listed below: the replaced photo is then packed
                // along with the database and the other files as writeArchive left them.
                QVERIFY(test::writeFile(parts + u'/' + photoName, photo));
                QList<Raw> entries;
                for (const QString& name : QDir(parts).entryList(QDir::Files))
                    entries.append({name.toUtf8(), test::readAll(parts + u'/' + name)});
                chosen = o.pf.drive(u'A') + QStringLiteral("/F%1.zip").arg(o.package->clubKey());
                QVERIFY(writeRaw(chosen, entries));
            } else {
                chosen = o.packageOnA();
                // Written after packageOnA, so that it replaces a photo that call may have put
                // there under the same name.
                QVERIFY(test::writeFile(o.pf.drive(u'A') + u'/' + photoName, photo));
            }
            const qint64 persons = o.persons();
            o.pf.prompts().answer(true);
            o.run(chosen);

            const QString name = QStringLiteral("EMRE ÇELİK");
            // A photo that is taken gives one line, a refused one gives two. For a known person
            // the update still goes through and the second line says the old photo stays; a new
            // person is turned down for lack of a photo, and the second line gives the reason.
            QStringList lines;
            if (reason.isEmpty()) {
                lines << (update ? name + QStringLiteral(" (0005000) --> Güncellendi.")
                                 : name + QStringLiteral(" (0001001) --> Yeni Kayıt Olarak Girildi."));
            } else if (update) {
                lines << name + QStringLiteral(" (0005000) --> Güncellendi.")
                      << name + QStringLiteral(" --> Pakette Gelen Fotoğraf (") + photoName +
                             QStringLiteral(") Alınmadı: ") + reason +
                             QStringLiteral("; Sistemdeki Fotoğrafı Korundu.");
            } else {
                lines << name + QStringLiteral(" --> Sporcuya Ait Fotoğraf Dosyası Bulunamadı.")
                      << name + QStringLiteral(" --> Pakette Gelen Fotoğraf (") + photoName +
                             QStringLiteral(") Alınmadı: ") + reason + u'.';
            }
            QCOMPARE(o.candidateLines(), lines);
            const auto person = o.personNamed(name);
            if (!update) {
                // The record of a new person exists only if the photo was taken, so person is not
                // dereferenced in the refused case.
                QCOMPARE(o.persons(), reason.isEmpty() ? persons + 1 : persons);
                if (reason.isEmpty())
                    QCOMPARE(test::readAll(o.photoOf(db::integer(*person, "Musteri_Key"))), photo);
                continue;
            }
            // The belt must change in both cases: a refused photo holds back only the photo, not
            // the rest of the update.
            QCOMPARE(test::readAll(o.photoOf(key)), reason.isEmpty() ? photo : held);
            QCOMPARE(db::text(*person, "E25"), QStringLiteral("YEŞİL KUŞAK"));
        }
    }
};

// The status list after a run, written again by "Hatalı Listesi" into the
// package folder, where a link or a second name of a file outside may have
// been put in its place since.
class HostileStatusList : public QObject {
    Q_OBJECT
private slots:
    void errorListAfterTheRun_data()
    {
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("a link to a read-only file outside") << true;
        QTest::newRow("a second name of a read-only file outside") << false;
    }

    void errorListAfterTheRun()
    {
        QFETCH(bool, symbolic);
        Office o;
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        o.pf.prompts().answer(true);
        // A complete run, with the payment question answered yes, so that the status list exists
        // on disk before its name is replaced.
        o.run(mdb);
        const QString rtf = o.status->fileName();
        QVERIFY(QFile::exists(rtf));

        const QString outside = o.pf.drive(u'D') + QStringLiteral("/outside.txt");
        QVERIFY(test::writeFile(outside, "kept"));
        // Read-only, so the checks below also notice a writer that first grants itself the right
        // to write.
        QVERIFY(QFile::setPermissions(outside, QFileDevice::ReadOwner));
        // Neither kind of link can be made while the name is still taken.
        QVERIFY(QFile::remove(rtf));
        // QFile::link makes a symbolic link here, while ::link gives the same file a second name.
        // The second can't be recognised by isSymLink, and writing into it in place would change
        // outside.txt.
        if (symbolic)
            QVERIFY(QFile::link(outside, rtf));
        else
            QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(rtf).constData()), 0);
        // Counted beforehand because the run itself may have opened documents; for the symbolic
        // link the number must not grow.
        const int opened = int(o.pf.prompts().opened().size());
        o.status->errorList();

        // Holds for both kinds. With the second name it means that the list was not written into
        // the shared file but put in a new one under that name.
        QCOMPARE(test::readAll(outside), QByteArray("kept"));
        QCOMPARE(QFileInfo(outside).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions{});
        if (symbolic) {
            QCOMPARE(o.pf.prompts().lastText(),
                     QStringLiteral("Rapor%1.rtf bir bağlantı (kısayol) olduğundan Hatalı Listesi yazılamaz ...!\r"
                                    "Lütfen bağlantıyı kaldırınız.")
                         .arg(o.clubKey));
            QVERIFY(QFileInfo(rtf).isSymLink());
            QCOMPARE(int(o.pf.prompts().opened().size()), opened);
        } else {
            // The name gets a file of its own: the list, opened for the office.
            QVERIFY(test::readAll(rtf).startsWith("{\\rtf1"));
            QCOMPARE(o.pf.prompts().opened().last(), rtf);
        }
    }
};

// A package whose database was last written in write-ahead-log mode: read
// as it is, and no -wal or -shm file is made beside it or its result copy.
class HarmlessPackage : public QObject {
    Q_OBJECT
private slots:
    void writeAheadLogPackage()
    {
        Office o;
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        {
            // The inner block ends the connection before the header is read, so that the change of
            // mode has reached the file.
            auto c = db::Connection::open(mdb);
            c->scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        }
        // Bytes 18 and 19 of an SQLite header are the write and read versions: 2 and 2 mean
        // write-ahead log, 1 and 1 a rollback journal.
        QCOMPARE(test::readAll(mdb).mid(18, 2), QByteArray("\x02\x02", 2));
        const QByteArray before = fileHash(mdb);
        // The private copy of the package is read in the temporary folder:
        // nothing may stay there either.
        const QString temp = o.pf.drive(u'D') + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(temp));
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        // A destructor puts TMPDIR back, because a failed check returns from the middle of the
        // test and later tests run in the same process environment.
        struct Restore {
            QByteArray value;
            ~Restore() { value.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", value); }
        } restore{oldTemp};
        // A run that ends at the payment question leaves its result copy
        // for the site to read: a rollback-journal file too.
        o.pf.prompts().answer(false);
        o.run(mdb);
        QCOMPARE(test::readAll(o.resultCopy()).mid(18, 2), QByteArray("\x01\x01", 2));
        o.pf.prompts().answer(true);
        o.run(mdb);
        // The same package has been run before, but that run ended at the payment question. The
        // person must therefore still come in as new, not as an update.
        QCOMPARE(o.candidateLines(),
                 QStringList{QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")});
        // The hash was taken after the switch to write-ahead log, so it shows that the chosen file
        // keeps that mode and only the result copy is converted.
        QCOMPARE(fileHash(mdb), before);
        // The result copy is a rollback-journal file: the site's readers
        // make no files beside it either.
        QCOMPARE(test::readAll(o.resultCopy()).mid(18, 2), QByteArray("\x01\x01", 2));
        // Hidden files are listed too, so that a leftover whose name starts with a dot is also
        // found.
        const QStringList left = QDir(o.pf.drive(u'A')).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.filter(QStringLiteral("-wal")), QStringList{});
        QCOMPARE(left.filter(QStringLiteral("-shm")), QStringList{});
        QCOMPARE(left.filter(QStringLiteral("-journal")), QStringList{});
        QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
};

// The classes with Q_OBJECT are declared in a .cpp file, so the moc output has to be included at
// the end, after their full declarations.
ZEP_TEST(HostilePackage)
ZEP_TEST(HostileSchema)
ZEP_TEST(HostilePhotos)
ZEP_TEST(HostileStatusList)
ZEP_TEST(HarmlessPackage)
#include "tst_hostile.moc"

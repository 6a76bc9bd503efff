// The open check writes nothing into the file it checks, and trusts a file
// that passed before only while it is the same file, unchanged.
#include "data/db.h"
#include "data/filecheck.h"
#include "data/schema.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zep;

namespace {

// A club database of a few hundred persons, closed.
QString makeFile(test::ProgramFolder& pf)
{
    db::Connection& c = pf.createClubDatabase();
    {
        db::Transaction tx(c);
        for (int i = 0; i < 300; ++i)
            test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("KİŞİ%1").arg(i)},
                                {QStringLiteral("Soyadi"), QStringLiteral("YILMAZ")},
                                {QStringLiteral("Vergi_Numarasi"), QStringLiteral("%1").arg(i, 7, 10, QChar(u'0'))}});
        tx.commit();
    }
    pf.club().close();
    return pf.programFile(QStringLiteral("PLT.MDB"));
}

// The page numbers of an index's pages, by the engine's own account.
QList<int> pagesOf(const QString& file, const char* index)
{
    QList<int> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, index, -1, SQLITE_STATIC);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out.append(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Two leaf pages of an index swapped, the file's time kept as it was.
void swapPages(const QString& file, int a, int b)
{
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const int size = 4096;
    f.seek(qint64(a - 1) * size);
    const QByteArray pa = f.read(size);
    f.seek(qint64(b - 1) * size);
    const QByteArray pb = f.read(size);
    f.seek(qint64(a - 1) * size);
    f.write(pb);
    f.seek(qint64(b - 1) * size);
    f.write(pa);
    f.close();
    // The time to the nanosecond, as it was.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

}  // namespace

class OpenCheckTest : public QObject {
    Q_OBJECT
private slots:
    // The check reads; the file is byte for byte and to the nanosecond the
    // same afterwards, and no journal or other file of the engine is left.
    void checkWritesNothingIntoTheFile()
    {
        test::ProgramFolder pf;
        const QString file = makeFile(pf);
        const QByteArray before = test::readAll(file);
        const QDateTime time = QFileInfo(file).fileTime(QFileDevice::FileModificationTime);
        for (int i = 0; i < 2; ++i)
            QVERIFY(bool(db::checkDatabaseFile(file)));
        QVERIFY(test::readAll(file) == before);
        QCOMPARE(QFileInfo(file).fileTime(QFileDevice::FileModificationTime), time);
        QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
        // The note of the clean check is beside the file, not in it.
        QVERIFY(QFile::exists(file + QStringLiteral(".denetim")));
    }

    // Two pages of an index swapped, with nothing else of the file changed
    // (its size, time and change counter as they were): a file that had not
    // passed before is read through and refused; one whose note says it
    // passed in this very state is trusted, as the note allows. The first
    // commit after (the counter moves), a new file under the name (another
    // inode) and a note of another state all send it through the whole
    // check again.
    void noteTrustsOnlyTheSameUnchangedFile()
    {
        test::ProgramFolder pf;
        const QString file = makeFile(pf);
        const QList<int> leaves = pagesOf(file, "IX_MUSTERI_SICIL");
        QVERIFY(leaves.size() >= 2);
        const QByteArray clean = test::readAll(file);

        // No note: refused.
        swapPages(file, leaves.first(), leaves.last());
        db::FileCheck c = db::checkDatabaseFile(file);
        QCOMPARE(c.problem, db::FileProblem::Damaged);
        QVERIFY2(c.message.contains(QStringLiteral("IX_MUSTERI_SICIL dizini tablosuyla uyuşmuyor")),
                 qPrintable(c.message));
        QVERIFY(!QFile::exists(file + QStringLiteral(".denetim")));

        // The clean file passes and is noted; the same swap, keeping every
        // mark of the state, then goes unseen: the note vouches for it.
        QVERIFY(test::writeFile(file, clean));
        QVERIFY(bool(db::checkDatabaseFile(file)));
        const QByteArray note = test::readAll(file + QStringLiteral(".denetim"));
        QVERIFY(!note.isEmpty());
        swapPages(file, leaves.first(), leaves.last());
        QVERIFY(bool(db::checkDatabaseFile(file)));

        // The same bytes under a new file of the name: read through.
        const QByteArray swapped = test::readAll(file);
        QVERIFY(QFile::remove(file));
        QVERIFY(test::writeFile(file, swapped));
        QVERIFY(test::writeFile(file + QStringLiteral(".denetim"), note));
        QCOMPARE(db::checkDatabaseFile(file).problem, db::FileProblem::Damaged);

        // A commit moves the counter: read through.
        QVERIFY(test::writeFile(file, clean));
        QVERIFY(bool(db::checkDatabaseFile(file)));
        swapPages(file, leaves.first(), leaves.last());
        {
            sqlite3* db = nullptr;
            sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            QCOMPARE(sqlite3_exec(db, "UPDATE C_SAYI SET SonSicil = 'X'", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        QCOMPARE(db::checkDatabaseFile(file).problem, db::FileProblem::Damaged);
    }
};

ZEP_TEST(OpenCheckTest)
#include "tst_opencheck.moc"

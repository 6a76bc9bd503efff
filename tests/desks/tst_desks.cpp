#include "data/db.h"
#include "data/filecheck.h"
#include "data/reference.h"
#include "data/servercopy.h"
#include "officefixture.h"
#include "support/fixture.h"
#include "support/pgserver.h"
#include "support/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zep;

namespace {

// One desk: a process of its own (deskchild) on the registry.
class Desk {
public:
    Desk(const QStringList& args)
    {
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start(QStringLiteral(ZEP_DESK_CHILD), args);
    }
    ~Desk()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.closeWriteChannel();
            if (!p_.waitForFinished(30000))
                p_.kill();
            p_.waitForFinished(5000);
        }
    }
    bool started() { return p_.waitForStarted(30000); }
    // Reads what the desk has said so far, waiting at most the given time
    // for more; its lines so far.
    const QStringList& lines(int waitMs = 0)
    {
        if (waitMs > 0 && p_.bytesAvailable() == 0)
            p_.waitForReadyRead(waitMs);
        buffer_ += p_.readAllStandardOutput();
        qsizetype nl;
        while ((nl = buffer_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(buffer_.left(nl));
            buffer_.remove(0, nl + 1);
        }
        return lines_;
    }
    int saved(int waitMs = 0)
    {
        int n = 0;
        for (const QString& l : lines(waitMs))
            if (l.startsWith(QLatin1String("saved ")))
                ++n;
        return n;
    }
    int refused(int waitMs = 0)
    {
        int n = 0;
        for (const QString& l : lines(waitMs))
            if (l.startsWith(QLatin1String("refused ")))
                ++n;
        return n;
    }
    // Waits (the event loop of the child is its own) until the desk has
    // said what the condition asks, for at most two minutes.
    template <typename Condition>
    bool waitFor(Condition c)
    {
        QElapsedTimer t;
        t.start();
        while (!c()) {
            if (p_.state() == QProcess::NotRunning && p_.bytesAvailable() == 0)
                return c();
            if (t.elapsed() > 120000)
                return false;
            lines(200);
        }
        return true;
    }
    // Ends a looping desk: its standard input closes.
    bool finish(int ms = 120000)
    {
        p_.closeWriteChannel();
        const bool done = p_.waitForFinished(ms);
        lines();
        return done && p_.exitStatus() == QProcess::NormalExit && p_.exitCode() == 0;
    }
    QStringList keys()
    {
        QStringList out;
        for (const QString& l : lines())
            if (l.startsWith(QLatin1String("saved ")))
                out << l.section(u' ', 1, 1);
        return out;
    }
    QString errors() { return QString::fromUtf8(p_.readAllStandardError()); }

private:
    QProcess p_;
    QByteArray buffer_;
    QStringList lines_;
};

// The desk's persons (their names begin with its tag) that lack the change
// history their save wrote in the same transaction, and history rows whose
// person is not there: a half-written save shows in either.
qint64 halfWritten(db::Connection& c, const QString& tag)
{
    const QString like = tag + u'%';
    return c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI m WHERE m.Adi LIKE ? AND NOT EXISTS "
                                  "(SELECT 1 FROM C_DEGISIKLIK d WHERE d.Musteri_Key = m.Musteri_Key)"),
                   {like}) +
           c.count(QStringLiteral("SELECT count(*) FROM C_DEGISIKLIK d WHERE d.Alan = 'Adi' AND d.Yeni LIKE ? AND NOT "
                                  "EXISTS (SELECT 1 FROM C_MUSTERI m WHERE m.Musteri_Key = d.Musteri_Key)"),
                   {like});
}

}  // namespace

// Several desks, each a process of its own, on one server registry.
class DesksTest : public QObject {
    Q_OBJECT
private slots:
    // Eight desks saving 200 new persons each at the same time: every person
    // is saved, keys and registry numbers are all different and none is
    // skipped.
    void eightDesksAtOnce()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        c.exec(QStringLiteral("UPDATE C_SAYI SET SonSicil = '0005000'"));
        constexpr int kDesks = 8, kEach = 200;
        std::vector<std::unique_ptr<Desk>> desks;
        for (int d = 0; d < kDesks; ++d) {
            desks.push_back(std::make_unique<Desk>(
                QStringList{QStringLiteral("save"), pf.registry(), QStringLiteral("KAYITÇI%1").arg(d),
                            QString::number(kEach), QStringLiteral("MASA%1").arg(QChar(u'A' + d))}));
            QVERIFY(desks.back()->started());
        }
        QSet<QString> keys;
        for (auto& d : desks) {
            QVERIFY2(d->finish(300000), qPrintable(d->errors()));
            QCOMPARE(d->refused(), 0);
            QCOMPARE(d->saved(), kEach);
            for (const QString& k : d->keys())
                keys.insert(k);
        }
        QCOMPARE(keys.size(), kDesks * kEach);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), kDesks * kEach);
        QCOMPARE(c.count(QStringLiteral("SELECT count(DISTINCT Vergi_Numarasi) FROM C_MUSTERI")), kDesks * kEach);
        // The registry numbers run on from the last one given, none skipped.
        QCOMPARE(c.scalar(QStringLiteral("SELECT min(Vergi_Numarasi) FROM C_MUSTERI")).toString(),
                 QStringLiteral("0005001"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT max(Vergi_Numarasi) FROM C_MUSTERI")).toString(),
                 QStringLiteral("0006600"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT SonSicil FROM C_SAYI")).toString(), QStringLiteral("0006600"));
        // Each save's history rows share one number of their own.
        QCOMPARE(c.count(QStringLiteral("SELECT count(DISTINCT Islem_Key) FROM C_DEGISIKLIK")), kDesks * kEach);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM (SELECT Islem_Key FROM C_DEGISIKLIK GROUP BY Islem_Key "
                                        "HAVING count(DISTINCT Musteri_Key) > 1) AS shared")),
                 0);
        QCOMPARE(halfWritten(c, QStringLiteral("MASA")), 0);
    }

    // A desk saves while the backup is taken: the archive's database is one
    // state of the registry, none of the saves made meanwhile in it, and
    // every save it holds whole.
    void saveDuringBackup()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        {
            db::Transaction tx(c);
            for (int i = 0; i < 300; ++i)
                test::addPerson(c, {{"Adi", QStringLiteral("ESKİ")}, {"Soyadi", QString::number(i)}});
            tx.commit();
        }
        Desk desk({QStringLiteral("loop"), pf.registry(), QStringLiteral("KAYITÇI"), QStringLiteral("YEDEK")});
        QVERIFY(desk.started());
        QVERIFY(desk.waitFor([&] { return desk.saved() >= 3; }));
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("Backup.mdb"));
        // What is committed is read through a session of its own.
        auto other = pf.openRegistry();
        const auto committed = [&] {
            return other->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adi LIKE ?"),
                                {QStringLiteral("YEDEK%")});
        };
        qint64 atStart = 0, lastKeyAtStart = 0;
        db::copyServerToFile(c, copy, [&] {
            // The state is fixed: the desk's next saves belong to the registry, not to this copy.
            atStart = committed();
            lastKeyAtStart = other->scalar(QStringLiteral("SELECT max(Musteri_Key) FROM C_MUSTERI")).toLongLong();
            QVERIFY(desk.waitFor([&] { return committed() >= atStart + 5; }));
        });
        QVERIFY(desk.finish());
        QCOMPARE(desk.refused(), 0);

        QVERIFY(db::checkDatabaseFile(copy, false));
        auto file = db::Connection::open(copy, db::OpenMode::ReadOnly);
        const qint64 inCopy =
            file->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adi LIKE ?"), {QStringLiteral("YEDEK%")});
        QVERIFY2(inCopy >= 3 && inCopy <= atStart, qPrintable(QStringLiteral("%1 / %2").arg(inCopy).arg(atStart)));
        // None of the saves made while the copy was taken is in it.
        QCOMPARE(file->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key > ?"), {lastKeyAtStart}),
                 0);
        QVERIFY(committed() >= atStart + 5);
        QCOMPARE(halfWritten(*file, QStringLiteral("YEDEK")), 0);
        QCOMPARE(file->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adi = 'ESKİ'")), 300);
        // The copy's counter is never behind a key it holds.
        QVERIFY(file->scalar(QStringLiteral("SELECT sayi_uye FROM C_SAYI")).toLongLong() >=
                file->scalar(QStringLiteral("SELECT max(Musteri_Key) FROM C_MUSTERI")).toLongLong());
        // Every save the desk was told of is in the registry.
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adi LIKE ?"), {QStringLiteral("YEDEK%")}),
                 desk.saved());
    }

    // Two desks import the same exam package at the same moment: each
    // candidate is in the registry once, whichever desk wrote it.
    void twoImportsOfOnePackage()
    {
        test::Office o;
        const QStringList names = {"CEYDA", "ÇAĞLA", "DENİZ", "EMRE", "FATMA", "GÜL"};
        for (const QString& n : names)
            o.package->addCandidate(n, QStringLiteral("AK"), QStringLiteral("BEYAZ KUŞAK"),
                                    QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        const qint64 before = o.persons();
        // Each desk works on a copy of the package of its own, as two
        // machines do, with its own result copy beside it.
        QTemporaryDir one, two;
        for (const QString& dir : {one.path(), two.path()})
            for (const QFileInfo& f : QDir(QFileInfo(mdb).absolutePath()).entryInfoList(QDir::Files))
                QVERIFY(QFile::copy(f.absoluteFilePath(), QDir(dir).filePath(f.fileName())));
        Desk a({QStringLiteral("import"), o.pf.registry(), QStringLiteral("KAYITÇI1"),
                QDir(one.path()).filePath(QFileInfo(mdb).fileName())});
        Desk b({QStringLiteral("import"), o.pf.registry(), QStringLiteral("KAYITÇI2"),
                QDir(two.path()).filePath(QFileInfo(mdb).fileName())});
        QVERIFY(a.started() && b.started());
        QVERIFY2(a.finish(300000), qPrintable(a.errors()));
        QVERIFY2(b.finish(300000), qPrintable(b.errors()));
        const QStringList all = a.lines() + b.lines();
        // One desk wrote them; the other was told the package was being
        // imported, or (when it came later) found them written by a run that
        // went to its end and left them.
        const int written = int(all.filter(QStringLiteral("--> Yeni Kayıt Olarak Girildi.")).size());
        QVERIFY2(written == names.size(), qPrintable(all.join(u'\n')));
        const bool told = all.filter(QStringLiteral("başka bir masada aktarılıyor")).size() == 1;
        const bool later =
            all.filter(QStringLiteral("Aktarımında Yazılmıştı; Yeniden Yazılmadı.")).size() == names.size();
        QVERIFY2(told != later, qPrintable(all.join(u'\n')));
        QCOMPARE(all.filter(QStringLiteral("--> Güncellendi.")).size(), 0);
        QCOMPARE(o.persons(), before + names.size());
        for (const QString& n : names)
            QCOMPARE(
                o.office->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adi = ? AND Soyadi = 'AK'"), {n}),
                1);
        // The log on the server keeps each candidate once, and that the run
        // went to its end.
        QCOMPARE(o.office->count(QStringLiteral("SELECT count(*) FROM C_AKTARILAN")), names.size());
        QCOMPARE(o.office->count(QStringLiteral("SELECT count(DISTINCT Aday_Key) FROM C_AKTARILAN")), names.size());
        QCOMPARE(o.office->count(QStringLiteral("SELECT count(*) FROM C_AKTARIM WHERE Bitti <> ''")), 1);
        // Both result copies promote every candidate: the one of the desk
        // that wrote them, and the later one's from the log.
        int copies = 0;
        for (const QString& dir : {one.path(), two.path()}) {
            const QString fed = QDir(dir).filePath(QStringLiteral("fed.mdb"));
            if (!QFileInfo::exists(fed))
                continue;
            ++copies;
            auto result = db::Connection::open(fed, db::OpenMode::ReadOnly);
            QCOMPARE(result->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Terfi = 2")),
                     qint64(names.size()));
        }
        QCOMPARE(copies, told ? 1 : 2);
    }

    // The server stops as a crash stops it while a desk is saving: nothing
    // half-written, every save the desk was told of kept, and the desk's next
    // save after the server is back goes through on a new session.
    void serverKilledDuringSaves()
    {
        auto server = test::TestServer::own();
        const QString name = server->createRegistry();
        const QString registry = server->connectionString(name);
        {
            auto c = db::Connection::open(registry);
            db::fillReference(*c);
            db::addClub(*c, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
        }
        Desk desk({QStringLiteral("loop"), registry, QStringLiteral("KAYITÇI"), QStringLiteral("KESİK")});
        QVERIFY(desk.started());
        QVERIFY(desk.waitFor([&] { return desk.saved() >= 20; }));
        server->stop();
        // The desk is told, and keeps trying.
        QVERIFY(desk.waitFor([&] { return desk.refused() >= 2; }));
        const int beforeRestart = desk.saved();
        const QString told = desk.lines().filter(QStringLiteral("refused ")).first();
        // The cut session, or a server going down or gone: each said in the program's words.
        QVERIFY2(told.contains(QStringLiteral("Bilgiler kaydedilemedi")) &&
                     (told.contains(QStringLiteral("bağlantı koptu")) ||
                      told.contains(QStringLiteral("Veritabanı sunucusuna ulaşılamadı")) ||
                      told.contains(QStringLiteral("şu anda bağlantı kabul etmiyor"))),
                 qPrintable(told));
        server->start();
        QVERIFY(desk.waitFor([&] { return desk.saved() >= beforeRestart + 10; }));
        QVERIFY(desk.finish());

        auto c = db::Connection::open(registry);
        QCOMPARE(halfWritten(*c, QStringLiteral("KESİK")), 0);
        const QStringList told2 = desk.keys();
        for (const QString& k : told2)
            QCOMPARE(c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {k.toLongLong()}),
                     1);
        // A save in flight when the server went may have committed without
        // the desk hearing of it: one at most.
        const qint64 stored =
            c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adi LIKE ?"), {QStringLiteral("KESİK%")});
        QVERIFY2(stored >= told2.size() && stored <= told2.size() + 1, qPrintable(QString::number(stored)));
    }
};

ZEP_TEST_SERVER(DesksTest)
#include "tst_desks.moc"

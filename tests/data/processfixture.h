#pragma once

#include "data/db.h"
#include "data/keys.h"
#include "data/reference.h"
#include "data/schema.h"
#include "support/fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <memory>

namespace zep::test {

// The root of a program folder (drive C's parent), as the driver takes it.
inline QString rootOf(ProgramFolder& pf)
{
    return QDir(pf.drive(u'C')).absoluteFilePath(QStringLiteral(".."));
}

// The bytes of a seed person's photo.
inline QByteArray seedPhoto(qint64 key)
{
    QByteArray b;
    for (int i = 0; i < 3000; ++i)
        b.append(char((i * 7 + key * 13) % 251));
    return b;
}

// A registry for several programs at once: the club database with a user,
// the companion set up as its program leaves it, and `seeds` persons
// ("TOHUM1 KİŞİ", ...) with photos and companion members, for the bin's
// driver to delete and bring back.
inline void prepareRegistry(ProgramFolder& pf, int seeds)
{
    db::Connection& c = pf.createClubDatabase();
    db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
    auto vio = db::Connection::open(pf.programFile(QStringLiteral("Vio.MDB")), db::OpenMode::Create);
    db::schema::createCompanion(*vio);
    vio->exec(QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Vergi_Numarasi, Ad_Soyad) VALUES (1, '', 'SAYAÇ')"));
    vio->exec(QStringLiteral("INSERT INTO C_UYEKULLANICI (Durum_Key, Durum) VALUES (1, '-'), (3, 'ÜYE')"));
    vio->exec(QStringLiteral("INSERT INTO C_UYELIKTURU (Durum_Key, Durum, Tip1, Tip2) VALUES (1, 'YILLIK', '', '')"));
    vio->exec(
        QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Vergi_Numarasi, Ad_Soyad, Sokak) "
                       "VALUES (2, '999', 'MİSAFİR', '')"));
    for (int n = 1; n <= seeds; ++n) {
        const qint64 key =
            addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("TOHUM%1").arg(n)},
                          {QStringLiteral("Soyadi"), QStringLiteral("KİŞİ")},
                          {QStringLiteral("Klup_Yetkilisi"), QStringLiteral("o")},
                          {QStringLiteral("Vergi_Numarasi"), QStringLiteral("%1").arg(n, 7, 10, QChar(u'0'))},
                          {QStringLiteral("E26"), QStringLiteral("L%1").arg(n)},
                          {QStringLiteral("Vergi_Dairesi"), QStringLiteral("ANKARA")}});
        QFile f(pf.programFile(QStringLiteral("R%1.jpg").arg(key)));
        if (f.open(QIODevice::WriteOnly))
            f.write(seedPhoto(key));
        vio->exec(
            QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Vergi_Numarasi, Ad_Soyad, Sokak) "
                           "VALUES (?, ?, ?, ?)"),
            {100 + n, QStringLiteral("%1").arg(1000 + n), QStringLiteral("TOHUM%1 KİŞİ").arg(n), QString::number(key)});
    }
    vio->exec(QStringLiteral("UPDATE C_SAYI SET sayi = ?"), {100 + seeds});
}

// The driver program (tests/data/driver) run on the program folder; what it
// confirmed, line by line.
class Driver {
public:
    Driver(ProgramFolder& pf, const QStringList& args, const QProcessEnvironment& env = {}) : args_(args)
    {
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!env.isEmpty())
            p_.setProcessEnvironment(env);
        p_.start(QStringLiteral(ZEP_REGISTRY_DRIVER), QStringList{rootOf(pf)} + args);
    }
    ~Driver()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(30000);
        }
    }
    bool started() { return p_.waitForStarted(30000); }
    qint64 pid() const { return p_.processId(); }

    // The next line, waiting for it up to the bound; empty when none came
    // (the driver ended or the bound ran out).
    QString next(int boundMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!p_.canReadLine()) {
            if (p_.state() == QProcess::NotRunning || t.elapsed() > boundMs)
                return {};
            p_.waitForReadyRead(int(std::max<qint64>(1, boundMs - t.elapsed())));
        }
        const QString line = QString::fromUtf8(p_.readLine()).trimmed();
        lines_.append(line);
        return line;
    }
    // Every line until one starts with the text; false when none did.
    bool waitFor(const QString& start, int boundMs = 60000)
    {
        for (QString l = next(boundMs); !l.isEmpty(); l = next(boundMs))
            if (l.startsWith(start))
                return true;
        return false;
    }
    void send(const QByteArray& bytes) { p_.write(bytes); }
    // Tells the driver to stop (its input ends) and reads what it said last.
    bool stop()
    {
        p_.closeWriteChannel();
        const bool ended = p_.waitForFinished(120000);
        drain();
        return ended && p_.exitStatus() == QProcess::NormalExit && p_.exitCode() == 0;
    }
    // kill -9, then what it had said.
    void kill()
    {
        p_.kill();
        p_.waitForFinished(30000);
        drain();
    }
    bool finish(int boundMs = 60000)
    {
        const bool ended = p_.waitForFinished(boundMs);
        drain();
        return ended;
    }
    QProcess::ExitStatus exitStatus() const { return p_.exitStatus(); }
    const QStringList& lines() const { return lines_; }

private:
    void drain()
    {
        while (p_.canReadLine())
            lines_.append(QString::fromUtf8(p_.readLine()).trimmed());
        const QString rest = QString::fromUtf8(p_.readAll()).trimmed();
        if (!rest.isEmpty())
            lines_.append(rest);
    }
    QStringList args_;
    QProcess p_;
    QStringList lines_;
};

// What the drivers confirmed, put together: the persons saved with their
// names, the last phone confirmed of each, and for each seed person whether
// it was last confirmed deleted or brought back, and whether an action on it
// was under way (not confirmed) when its driver was killed.
struct Confirmed {
    QHash<qint64, QString> saved;
    QHash<qint64, QString> phone;
    // A change of phone announced and not confirmed (its program was killed
    // or the save refused): the file may hold it instead of the last one
    // confirmed.
    QHash<qint64, QString> phoneCutOff;
    QStringList clashes;        // one key confirmed for two persons
    QHash<qint64, bool> inBin;  // seed key: last confirmed deleted
    QSet<qint64> unsure;        // seed keys whose last action was not confirmed
    QStringList refusals;       // "refused ..." lines
    int deletions = 0;          // confirmed, all of them
    int restores = 0;
    int cutOff = 0;  // actions announced and not confirmed

    void add(const QStringList& lines)
    {
        qint64 pending = 0;
        qint64 updating = 0;
        QString updatingPhone;
        for (const QString& l : lines) {
            const QStringList f = l.split(u' ');
            if (f.size() < 2)
                continue;
            const qint64 key = f[1].toLongLong();
            if (f[0] == QLatin1String("saved")) {
                const QString name = l.section(u' ', 2);
                if (saved.contains(key) && saved.value(key) != name)
                    clashes.append(QStringLiteral("%1: %2 and %3").arg(key).arg(saved.value(key), name));
                saved.insert(key, name);
            } else if (f[0] == QLatin1String("updating")) {
                updating = key;
                updatingPhone = l.section(u' ', 2);
            } else if (f[0] == QLatin1String("updated")) {
                phone.insert(key, l.section(u' ', 2));
                phoneCutOff.remove(key);
                updating = 0;
            } else if (f[0] == QLatin1String("deleting") || f[0] == QLatin1String("restoring"))
                pending = key;
            else if (f[0] == QLatin1String("deleted") || f[0] == QLatin1String("restored")) {
                inBin.insert(key, f[0] == QLatin1String("deleted"));
                ++(f[0] == QLatin1String("deleted") ? deletions : restores);
                unsure.remove(key);
                pending = 0;
            } else if (f[0] == QLatin1String("refused"))
                refusals.append(l);
        }
        if (pending) {
            unsure.insert(pending);
            ++cutOff;
        }
        if (updating)
            phoneCutOff.insert(updating, updatingPhone);
    }
};

}  // namespace zep::test

#include "login/login.h"

#include <QTest>

namespace zep::test {

// After every driver has ended: the next opening (which carries out what a
// stop left pending) finds every confirmed save and deletion there, every
// person once (in the registry or in the bin, never both, never neither),
// the counters above every key, no note left, photos where their persons
// are, and the companion in step: one member for each person, none for a
// person that is not there.
inline void verifyRegistry(ProgramFolder& pf, const Confirmed& confirmed, int seeds)
{
    QCOMPARE(confirmed.clashes, QStringList());
    pf.prompts().clear();
    login::Login l(pf.context());
    QCOMPARE(l.open(), login::Login::Opened::Ready);
    db::Connection& c = *l.connection();
    // The file whole (a server's registry is the server's to keep whole).
    if (!c.onServer())
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

    for (auto it = confirmed.saved.begin(); it != confirmed.saved.end(); ++it) {
        const auto row =
            c.first(QStringLiteral("SELECT Ad_Soyad, Telefonlar FROM C_MUSTERI WHERE Musteri_Key = ?"), {it.key()});
        QVERIFY2(row, qPrintable(QStringLiteral("saved person %1 is gone").arg(it.key())));
        QCOMPARE(db::text(*row, QStringLiteral("Ad_Soyad")), it.value());
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Ad_Soyad = ?"), {it.value()}), 1);
        const QString phone = db::text(*row, QStringLiteral("Telefonlar"));
        if (confirmed.phoneCutOff.contains(it.key()) && phone == confirmed.phoneCutOff.value(it.key()))
            continue;
        if (confirmed.phone.contains(it.key()))
            QCOMPARE(phone, confirmed.phone.value(it.key()));
    }
    for (qint64 key = 1; key <= seeds; ++key) {
        const qint64 here = c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {key});
        const qint64 binned = c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN WHERE Musteri_Key = ?"), {key});
        QVERIFY2(
            here + binned == 1,
            qPrintable(QStringLiteral("seed %1: %2 in the registry, %3 in the bin").arg(key).arg(here).arg(binned)));
        if (confirmed.inBin.contains(key) && !confirmed.unsure.contains(key))
            QCOMPARE(binned == 1, confirmed.inBin.value(key));
        const QString photo = pf.programFile(QStringLiteral("R%1.jpg").arg(key));
        if (here) {
            QFile f(photo);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("photo of seed %1 lost").arg(key)));
            QVERIFY(f.readAll() == seedPhoto(key));
        } else {
            QVERIFY2(!QFile::exists(photo), qPrintable(QStringLiteral("photo of deleted seed %1 stays").arg(key)));
        }
    }
    QCOMPARE(QDir(pf.programFile(QString())).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    // The counters above every key in use.
    const qint64 highest =
        std::max(c.scalar(QStringLiteral("SELECT coalesce(max(Musteri_Key), 0) FROM C_MUSTERI")).toLongLong(),
                 c.scalar(QStringLiteral("SELECT coalesce(max(Musteri_Key), 0) FROM C_SILINEN")).toLongLong());
    QVERIFY(db::counterValue(c, db::Counter::Person) >= highest);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN")),
             c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN_NO")));
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), 0);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_FOTO_BEKLEYEN")), 0);

    auto vio = db::Connection::open(pf.programFile(QStringLiteral("Vio.MDB")), db::OpenMode::ReadOnly);
    QCOMPARE(vio->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QSet<QString> persons;
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI")))
        persons.insert(QString::number(db::integer(r, QStringLiteral("Musteri_Key"))));
    QHash<QString, int> members;
    for (const QSqlRecord& r : vio->rows(QStringLiteral("SELECT Sokak FROM C_MUSTERI WHERE Sokak <> ''")))
        ++members[db::text(r, QStringLiteral("Sokak"))];
    for (const QString& p : persons)
        QVERIFY2(members.value(p) == 1,
                 qPrintable(QStringLiteral("person %1 has %2 companion members").arg(p).arg(members.value(p))));
    for (auto it = members.begin(); it != members.end(); ++it)
        QVERIFY2(persons.contains(it.key()),
                 qPrintable(QStringLiteral("member of a person not there: %1").arg(it.key())));
}

}  // namespace zep::test

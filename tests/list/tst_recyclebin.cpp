/*
 * Deletes persons through the list, brings them back through the recycle bin, and compares rows,
 * photos and the companion's member with what was there before. Scene builds the starting state: a
 * person with rows in every detail table, a second person as control, photo files and, if asked
 * for, a companion database. Tests take their snapshots before deleting, queue the answer before
 * the call that asks the question, and set the program's clock before a deletion whose time
 * matters. Further tests follow the bin into the exam package, the backup, an upgraded file and
 * the window that lists it.
 */
#include "backup/backup.h"
#include "data/schema.h"
#include "exam/package.h"
#include "list/recyclebin.h"
#include "list/ui/tsilinenler.h"
#include "listfixture.h"
#include "login/login.h"
#include "person/companion.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlField>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;
using test::ListFixture;

namespace {

// Each of these tables has a Musteri_Key column, which snapshot filters on. The order here is also
// the order of the snapshot's lines.
const char* const kTables[] = {"C_MUSTERI", "F_SEM", "F_DER", "F_GOR", "F_KUSAK", "F_ANT", "F_HAKEM", "F_LNC"};

// Every row of the person in every table, each value with its storage kind,
// so that a text "00123" put back as the number 123 shows.
QStringList snapshot(db::Connection& c, qint64 key)
{
    // Sorting by the first column puts the two F_SEM and the two F_KUSAK rows in a fixed order, so
    // rows written back in another order still compare equal.
    QStringList out;
    for (const char* t : kTables)
        for (const QSqlRecord& r :
             c.rows(QStringLiteral("SELECT * FROM %1 WHERE Musteri_Key = ? ORDER BY 1").arg(QLatin1String(t)), {key})) {
            QStringList cells;
            for (int i = 0; i < r.count(); ++i) {
                // The type name goes in front of the value: "00123" gives
                // Vergi_Numarasi=QString:00123, while a number would show another type and 123.
                // Bytes are written as hex, because reading them as text could make different
                // contents look alike.
                const QVariant v = r.value(i);
                cells << r.fieldName(i) + u'=' +
                             (v.isNull() ? QStringLiteral("NULL")
                                         : QString::fromLatin1(v.metaType().name()) + u':' +
                                               (v.typeId() == QMetaType::QByteArray
                                                    ? QString::fromLatin1(v.toByteArray().toHex())
                                                    : v.toString()));
            }
            out << QLatin1String(t) + u'|' + cells.join(u';');
        }
    return out;
}

// The companion's counterpart to snapshot, for one member. An empty list means that the member has
// no row, which is how tests see that a member was deleted.
QStringList memberSnapshot(db::Connection& vio, qint64 member)
{
    QStringList out;
    for (const QSqlRecord& r : vio.rows(QStringLiteral("SELECT * FROM C_MUSTERI WHERE Musteri_Key = ?"), {member}))
        for (int i = 0; i < r.count(); ++i)
            out << r.fieldName(i) + u'=' + QString::fromLatin1(r.value(i).metaType().name()) + u':' +
                       r.value(i).toString();
    return out;
}

// A file that cannot be opened gives an empty array. Compared with the 5000 bytes of a test photo,
// a missing file fails just as a damaged one does.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY leaves with a plain return, so this helper has to be void. The bytes reach the disk when
// f is closed at the end of the scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Bytes of every value, a zero among them, as a JPEG is.
QByteArray photoBytes(int seed)
{
    QByteArray b;
    // 31 is odd, so 256 steps in a row run through all 256 byte values; with seed 1 the first zero
    // comes at i = 33, where 33 * 31 + 1 is 1024. Different seeds keep the person's photo and the
    // member's apart.
    for (int i = 0; i < 5000; ++i)
        b.append(char((i * 31 + seed) % 256));
    return b;
}

// A person with columns of every kind and rows in every detail table (two in
// some), a photo, and a member in the companion with a photo of its own.
struct Scene {
    // The fixture is declared before the companion's connection, so the connection is closed first
    // when the scene ends, while the program folder still exists.
    ListFixture f;
    std::unique_ptr<db::Connection> vio;
    qint64 key = 0;
    qint64 other = 0;
    // The member's key in the companion, which is not the person's key. The two are tied by the
    // Sokak column, which holds the person's key as text.
    static constexpr qint64 kMember = 5;

    // Without a companion vio stays null, so a test that passes false must not touch it.
    explicit Scene(bool companion = true)
    {
        // Several values are texts made of digits, two of them with leading zeros, beside real
        // numbers such as 172. A restore that guessed the type from the content would change them.
        key = test::addPerson(f.c, {{QStringLiteral("Ad_Soyad"), QStringLiteral("ALİ VELİ")},
                                    {QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                    {QStringLiteral("Soyadi"), QStringLiteral("VELİ")},
                                    {QStringLiteral("Klup_Yetkilisi"), QStringLiteral("o")},
                                    {QStringLiteral("Vergi_Numarasi"), QStringLiteral("00123")},
                                    {QStringLiteral("E26"), QStringLiteral("0456")},
                                    {QStringLiteral("E42"), QStringLiteral("10000000146")},
                                    {QStringLiteral("E67"), 172},
                                    {QStringLiteral("M3"), QStringLiteral("2001-02-03")},
                                    {QStringLiteral("Tip"), 1},
                                    {QStringLiteral("E75"), QStringLiteral("SARI KUŞAK")}});
        // The control person gets the same detail rows. Whatever is deleted or restored for the
        // first person must leave this one as it was.
        other = f.person(QStringLiteral("CAN DEMİR"), QStringLiteral("200"));
        // One counter serves all tables, and each call of row takes the next value. A person uses
        // nine, so the first gets 100 to 108 and the second 109 to 117, and no key occurs twice.
        qint64 k = 100;
        for (qint64 person : {key, other}) {
            auto row = [&](const char* sql) { f.c.exec(QString::fromLatin1(sql), {k++, person}); };
            row("INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer, Tarih, Yer) VALUES (?, ?, 'HAKEM SEMİNERİ', "
                "'2024-05-06', 'ANKARA')");
            row("INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer) VALUES (?, ?, 'İKİNCİ')");
            row("INSERT INTO F_DER (Der_Key, Musteri_Key, Turnuva_Key, Derece, Odul, Sp_Say) VALUES (?, ?, 3, 1, "
                "'ALTIN', 12)");
            row("INSERT INTO F_GOR (Gor_Key, Musteri_Key, Gorev, Antrenor) VALUES (?, ?, 'ANTRENÖR', 'X')");
            row("INSERT INTO F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key, Tarih, KarNo) VALUES (?, ?, 10, '2020-01-02', "
                "'007')");
            row("INSERT INTO F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key, Tarih) VALUES (?, ?, 11, '2021-01-02')");
            row("INSERT INTO F_ANT (Ant_Key, Musteri_Key, Durum_Key, Dip_No_Tar) VALUES (?, ?, 1, 'D-1')");
            row("INSERT INTO F_HAKEM (Hak_Key, Musteri_Key, Durum_Key, Yer) VALUES (?, ?, 2, 'İZMİR')");
            row("INSERT INTO F_LNC (Lnc_Key, Musteri_Key, Lnc_No) VALUES (?, ?, 'L')");
        }
        // The file name contains the key, so this has to wait until the person is stored.
        writeFile(photo(), photoBytes(1));
        if (companion) {
            vio = db::Connection::open(f.pf.programFile(QStringLiteral("Vio.MDB")), db::OpenMode::Create);
            db::schema::createCompanion(*vio);
            // Two members: one with key 1 that belongs to nobody here, and the one tied to the
            // person through Sokak. A deletion or restore by the wrong column would show on these
            // rows.
            vio->exec(
                QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Vergi_Numarasi, No, Ad_Soyad, Sokak, M3, Tip) "
                               "VALUES (1, '1007', NULL, NULL, NULL, NULL, NULL), "
                               "(?, 'ZV-1005', '1005', 'ALİ VELİ', ?, '2001-02-03', 1)"),
                {kMember, QString::number(key)});
            // The companion's counter for new member keys. Set to 9, above both keys in use, it
            // makes 10 the next key given out.
            vio->exec(QStringLiteral("UPDATE C_SAYI SET sayi = 9"));
            writeFile(memberPhoto(), photoBytes(2));
        }
    }
    QString photo() const { return f.pf.programFile(QStringLiteral("R%1.jpg").arg(key)); }
    QString memberPhoto() const { return f.pf.programFile(QStringLiteral("F%1.jpg").arg(kMember)); }

    // Goes the way a user does: open the list, select the person, agree, delete. The answer is
    // queued first because KayitSil asks its question before it returns.
    void deletePerson()
    {
        f.list->open();
        f.list->setCurrentRow(f.rowOf(key));
        f.pf.prompts().answer(true);
        f.list->KayitSil();
        QCOMPARE(f.pf.prompts().lastText(), QStringLiteral("Kayıt Silindi ...!"));
    }
    // The id of the single entry in the bin, or 0 if the bin is empty or holds several. Tests call
    // it after exactly one deletion.
    qint64 binId()
    {
        const QList<list::DeletedPerson> in = list::RecycleBin(f.pf.context(), f.c).list();
        return in.size() == 1 ? in.first().id : 0;
    }
};

}  // namespace

class RecycleBinTest : public QObject {
    Q_OBJECT
private slots:
    void deleteThenRestoreWhole()
    {
        Scene s;
        // The state to come back to, taken while everything is still in place. The control person
        // is included, since a restore must not touch other rows either.
        const QStringList before = snapshot(s.f.c, s.key);
        const QStringList otherBefore = snapshot(s.f.c, s.other);
        const QStringList memberBefore = memberSnapshot(*s.vio, Scene::kMember);
        QCOMPARE(before.size(), 10);  // the person, eight detail rows, the licence
        QVERIFY(memberBefore.contains(QStringLiteral("Vergi_Numarasi=QString:ZV-1005")));

        s.f.pf.clock().set(QDateTime(QDate(2026, 12, 20), QTime(9, 15)));
        s.deletePerson();
        // The deletion's own messages, nothing more.
        QCOMPARE(s.f.pf.prompts().shown().size(), 2);
        QCOMPARE(s.f.pf.prompts().shown()[0].text, QStringLiteral("ALİ VELİ Kaydı Silinecektir. Eminmisiniz ...?"));
        // F_LNC is not cleared by a deletion. The restore therefore meets a licence row that is
        // already there and must neither fail on it nor add a second one; the comparison with the
        // first snapshot checks that.
        QCOMPARE(snapshot(s.f.c, s.key).size(), 1);  // the licence row stays, as before
        QVERIFY(!QFile::exists(s.photo()));
        QVERIFY(!QFile::exists(s.memberPhoto()));
        QVERIFY(memberSnapshot(*s.vio, Scene::kMember).isEmpty());

        // Listed with the time and the user.
        const QList<list::DeletedPerson> in = list::RecycleBin(s.f.pf.context(), s.f.c).list();
        QCOMPARE(in.size(), 1);
        QCOMPARE(in[0].key, s.key);
        QCOMPARE(in[0].name, QStringLiteral("ALİ VELİ"));
        QCOMPARE(in[0].registryNumber, QStringLiteral("00123"));
        QCOMPARE(in[0].deletedAt, QDateTime(QDate(2026, 12, 20), QTime(9, 15)));
        QCOMPARE(in[0].user, s.f.pf.session().userName);
        QVERIFY(!in[0].user.isEmpty());

        s.f.pf.prompts().answer(true);
        // The bin object is made anew for each call, so what it restores comes from the database
        // and not from memory.
        QVERIFY(list::RecycleBin(s.f.pf.context(), s.f.c).restore(in[0].id));
        const auto& shown = s.f.pf.prompts().shown();
        // Two messages came from the deletion, so the restore's question and its closing message
        // are numbers 2 and 3.
        QCOMPARE(shown.size(), 4);
        QVERIFY(shown[2].question);
        QCOMPARE(shown[2].text, QStringLiteral("ALİ VELİ Kaydı Geri Alınacaktır. Eminmisiniz ...?"));
        QCOMPARE(shown[3].text, QStringLiteral("Kayıt Geri Alındı ...!"));
        QCOMPARE(shown[3].kind, MessageKind::Plain);

        // Covers all eight tables at once, with the storage kind of each value, so a number that
        // was a text before would fail here.
        QCOMPARE(snapshot(s.f.c, s.key), before);
        QCOMPARE(snapshot(s.f.c, s.other), otherBefore);
        QCOMPARE(readFile(s.photo()), photoBytes(1));
        QVERIFY(!QFile::exists(s.photo() + QStringLiteral(".part")));
        QCOMPARE(memberSnapshot(*s.vio, Scene::kMember), memberBefore);
        QCOMPARE(readFile(s.memberPhoto()), photoBytes(2));
        // A finished restore leaves no entry in the bin and no note waiting for the companion.
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN")), 0);
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), 0);
        // Found again by name, through the name index.
        QCOMPARE(s.f.search(QStringLiteral("ALİ")), QStringList{QStringLiteral("ALİ VELİ")});
    }

    // A member key given to another member meanwhile: the member comes back
    // under a new key, with its number and its photo.
    void companionKeyTakenMeanwhile()
    {
        Scene s;
        s.deletePerson();
        const qint64 id = s.binId();
        QVERIFY(id > 0);
        // Takes the member's old key 5 after the deletion, with an empty Sokak so that the row
        // belongs to no person.
        s.vio->exec(QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Sokak, Ad_Soyad) VALUES (5, '', 'BAŞKA')"));
        s.f.pf.prompts().answer(true);
        QVERIFY(list::RecycleBin(s.f.pf.context(), s.f.c).restore(id));
        // Looked up by the person's key in Sokak, because the member's own key is expected to have
        // changed: the counter stood at 9, so the member gets 10 and the counter moves along.
        const auto back = s.vio->first(QStringLiteral("SELECT Musteri_Key, Vergi_Numarasi, Ad_Soyad FROM C_MUSTERI "
                                                      "WHERE Sokak = ?"),
                                       {QString::number(s.key)});
        QVERIFY(back);
        QCOMPARE(db::integer(*back, QStringLiteral("Musteri_Key")), qint64(10));
        QCOMPARE(db::text(*back, QStringLiteral("Vergi_Numarasi")), QStringLiteral("ZV-1005"));
        QCOMPARE(s.vio->scalar(QStringLiteral("SELECT sayi FROM C_SAYI")).toLongLong(), qint64(10));
        QCOMPARE(s.vio->scalar(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE Musteri_Key = 5")).toString(),
                 QStringLiteral("BAŞKA"));
        // The photo follows the member's key, so it returns as F10.jpg and not under its old name.
        QCOMPARE(readFile(s.f.pf.programFile(QStringLiteral("F10.jpg"))), photoBytes(2));
    }

    // The note of a member put back, left pending (the companion could not be
    // written after the club's commit), is carried out at the next opening,
    // once.
    void pendingRestoreReplayed()
    {
        Scene s;
        const QStringList memberBefore = memberSnapshot(*s.vio, Scene::kMember);
        s.deletePerson();
        // The deletion stored the member's row and photo with the bin entry. They are read from
        // there to build the same note a restore would leave.
        const auto bin = s.f.c.first(QStringLiteral("SELECT Uye, UyeFoto FROM C_SILINEN"));
        QVERIFY(bin);
        const person::MemberCopy copy{db::text(*bin, QStringLiteral("Uye")),
                                      bin->value(QStringLiteral("UyeFoto")).toByteArray()};
        QVERIFY(person::notePendingRestore(s.f.pf.context(), s.f.c, s.key, copy));
        QCOMPARE(person::replayPendingCompanion(s.f.pf.context(), s.f.c), 0);
        QCOMPARE(memberSnapshot(*s.vio, Scene::kMember), memberBefore);
        QCOMPARE(readFile(s.memberPhoto()), photoBytes(2));
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), 0);
        // The same note a second time, now with the member already back. Replaying it must
        // recognise the member by Sokak and not add another row, which the count of 1 confirms.
        QVERIFY(person::notePendingRestore(s.f.pf.context(), s.f.c, s.key, copy));
        QCOMPARE(person::replayPendingCompanion(s.f.pf.context(), s.f.c), 0);
        QCOMPARE(
            s.vio->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Sokak = ?"), {QString::number(s.key)}),
            1);
    }

    void restoreRefusedWhenTaken_data()
    {
        QTest::addColumn<bool>("keyTaken");
        QTest::addColumn<QString>("message");
        // The first message has a place for the key, which is known only once the scene is built;
        // the second names the number and needs none, so arg leaves its text unchanged.
        QTest::newRow("key")
            << true << "Kişinin kayıt anahtarı (%1) şimdi başka bir kişide (YENİ KİŞİ); kayıt geri alınamaz ...!";
        QTest::newRow("registry number")
            << false << "Kişinin sicil numarası (00123) şimdi başka bir kişide (YENİ KİŞİ); kayıt geri alınamaz ...!";
    }
    void restoreRefusedWhenTaken()
    {
        QFETCH(bool, keyTaken);
        QFETCH(QString, message);
        Scene s;
        s.deletePerson();
        const qint64 id = s.binId();
        QVERIFY(id > 0);
        // One of the two taken, the other left free.
        QVariantMap taker{{QStringLiteral("Ad_Soyad"), QStringLiteral("YENİ KİŞİ")}};
        // With the key taken the number is 999, and with the number taken the key is left to
        // addPerson. Each case thus has one clash, and the message shows which check refused.
        if (keyTaken) {
            taker.insert(QStringLiteral("Musteri_Key"), s.key);
            taker.insert(QStringLiteral("Vergi_Numarasi"), QStringLiteral("999"));
        } else {
            taker.insert(QStringLiteral("Vergi_Numarasi"), QStringLiteral("00123"));
        }
        const qint64 takerKey = test::addPerson(s.f.c, taker);
        // Guards the set-up: if addPerson handed out the freed key in the second case, the test
        // would meet the wrong clash.
        QCOMPARE(takerKey == s.key, keyTaken);
        // Taken after the new person is stored, so it holds that person's row when the key is
        // taken. The refused restore must not overwrite it.
        const QStringList persons = snapshot(s.f.c, s.key);
        const qint64 all = s.f.c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"));
        const QString bin = s.f.c.scalar(QStringLiteral("SELECT Satirlar FROM C_SILINEN")).toString();

        s.f.pf.prompts().answer(true);
        QVERIFY(!list::RecycleBin(s.f.pf.context(), s.f.c).restore(id));
        QCOMPARE(s.f.pf.prompts().lastText(), message.arg(s.key));
        QCOMPARE(s.f.pf.prompts().lastKind(), MessageKind::Warning);
        QCOMPARE(snapshot(s.f.c, s.key), persons);
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), all);
        // The entry must stay in the bin with its stored rows unchanged, so that the restore can
        // be tried again once the clash is gone.
        QCOMPARE(s.f.c.scalar(QStringLiteral("SELECT Satirlar FROM C_SILINEN WHERE Silinen_Key = ?"), {id}).toString(),
                 bin);
        QVERIFY(!QFile::exists(s.photo()));
        QVERIFY(!QFile::exists(s.photo() + QStringLiteral(".part")));
        QCOMPARE(
            s.vio->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Sokak = ?"), {QString::number(s.key)}),
            0);
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), 0);
        // A refusal must not leave a transaction open on the shared connection, or later writes
        // would land inside it.
        QCOMPARE(s.f.c.transactionDepth(), 0);
    }

    // A row that cannot be written back leaves the person in the bin and
    // nothing of it in the registry: no row, no photo, no member.
    void failureRollsBackEverything()
    {
        Scene s;
        s.deletePerson();
        const qint64 id = s.binId();
        // Set up after the scene, which inserts into F_HAKEM itself. From here on the restore
        // fails at that table, and whatever it wrote to other tables has to be undone.
        test::refuse(s.f.c, QStringLiteral("refuse"), QStringLiteral("BEFORE INSERT ON F_HAKEM"),
                     QStringLiteral("refused"));
        // Holds just the licence row that the deletion leaves behind, so any row that survives the
        // failed restore makes the lists differ.
        const QStringList left = snapshot(s.f.c, s.key);
        s.f.pf.prompts().answer(true);
        QVERIFY(!list::RecycleBin(s.f.pf.context(), s.f.c).restore(id));
        QCOMPARE(s.f.pf.prompts().lastKind(), MessageKind::Error);
        // Only the fixed beginning of the message is compared, up to the break.
        QVERIFY(s.f.pf.prompts().lastText().startsWith(QStringLiteral("Kayıt geri alınamadı ...!\r")));
        QCOMPARE(snapshot(s.f.c, s.key), left);
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN WHERE Silinen_Key = ?"), {id}), 1);
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), 0);
        QVERIFY(!QFile::exists(s.photo()));
        QVERIFY(!QFile::exists(s.photo() + QStringLiteral(".part")));
        QVERIFY(memberSnapshot(*s.vio, Scene::kMember).isEmpty());
        QCOMPARE(s.f.c.transactionDepth(), 0);
    }

    void refusedQuestionKeepsTheBin()
    {
        Scene s(false);
        s.deletePerson();
        // The deletion was agreed to, the restore is not. A refusal must leave the entry, the
        // registry and the photo file as they were.
        s.f.pf.prompts().answer(false);
        QVERIFY(!list::RecycleBin(s.f.pf.context(), s.f.c).restore(s.binId()));
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN")), 1);
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {s.key}), 0);
        QVERIFY(!QFile::exists(s.photo()));
    }

    // Kept for a year by calendar day: with today 21.12.2026, a person deleted
    // on 21.12.2025 (365 days ago) stays, one deleted on 20.12.2025 goes.
    void yearLimit_data()
    {
        QTest::addColumn<QDateTime>("deleted");
        QTest::addColumn<bool>("kept");
        // The purge runs at 10:30. At 0:00 a year earlier more than 365 times 24 hours have
        // passed, yet the person is kept, and one second before that the person goes. The calendar
        // day decides, not the hours.
        QTest::newRow("365 days, first minute") << QDateTime(QDate(2025, 12, 21), QTime(0, 0)) << true;
        QTest::newRow("365 days, later hour") << QDateTime(QDate(2025, 12, 21), QTime(23, 59)) << true;
        QTest::newRow("366 days, last minute") << QDateTime(QDate(2025, 12, 20), QTime(23, 59, 59)) << false;
        QTest::newRow("two years") << QDateTime(QDate(2024, 12, 21), QTime(10, 0)) << false;
        QTest::newRow("yesterday") << QDateTime(QDate(2026, 12, 20), QTime(10, 0)) << true;
    }
    void yearLimit()
    {
        QFETCH(QDateTime, deleted);
        QFETCH(bool, kept);
        Scene s(false);
        // A second person deleted today, always kept.
        s.f.pf.clock().set(deleted);
        s.deletePerson();
        s.f.pf.clock().set(QDateTime(QDate(2026, 12, 21), QTime(10, 30)));
        // deletePerson always takes the first person, so the second is deleted by hand here, with
        // the clock already on the day of the purge.
        s.f.list->open();
        s.f.list->setCurrentRow(s.f.rowOf(s.other));
        s.f.pf.prompts().answer(true);
        s.f.list->KayitSil();

        // The return value is the number of entries removed. The second person's entry is from the
        // same day, so the number can be 1 at most.
        QCOMPARE(list::RecycleBin(s.f.pf.context(), s.f.c).purge(), kept ? 0 : 1);
        QList<qint64> keys;
        for (const list::DeletedPerson& p : list::RecycleBin(s.f.pf.context(), s.f.c).list())
            keys << p.key;
        // The list is sorted with the latest deletion first, which puts the second person ahead of
        // the first.
        QCOMPARE(keys, kept ? (QList<qint64>{s.other, s.key}) : QList<qint64>{s.other});
    }

    // The exam package's database copy travels to the federation: it holds
    // no deleted person, while the club keeps its bin.
    void examPackageCopyHoldsNoBin()
    {
        Scene s(false);
        s.deletePerson();
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN")), 1);
        QTemporaryDir out;
        exam::PackageJob job;
        // The job names the registry to copy, the place of the copy and the archive. The entry
        // then says under which name the copy goes into the archive.
        job.clubHost = s.f.pf.registry();
        job.copyHost = out.filePath(QStringLiteral("BG1.mdb"));
        job.archiveHost = out.filePath(QStringLiteral("F1.zip"));
        job.entries = {archive::Entry{QStringLiteral("BG1.mdb"), job.copyHost}};
        exam::PackageWriter writer;
        QSignalSpy ended(&writer, &exam::PackageWriter::ended);
        writer.start(job);
        // The writer works on its own, so its result may be read only after it has finished. The
        // first argument of ended tells whether it succeeded.
        writer.wait();
        QCOMPARE(ended.size(), 1);
        QVERIFY(ended.first().first().toBool());
        const QString unpacked = out.filePath(QStringLiteral("unpacked.mdb"));
        // The database is taken out of the archive again, because the archive is what leaves the
        // club; a check of the copy beside it would prove less.
        QVERIFY(test::unpack(job.archiveHost, QStringLiteral("BG1.mdb"), unpacked));
        auto copy = db::Connection::open(unpacked, db::OpenMode::ReadOnly);
        // The table itself has to stay, just without rows: a database of this version that lacks
        // it does not pass the schema check.
        QVERIFY(copy->hasTable(QStringLiteral("C_SILINEN")));
        QCOMPARE(copy->count(QStringLiteral("SELECT count(*) FROM C_SILINEN")), 0);
        QCOMPARE(copy->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 1);
        // Nothing of the deleted person's photo is left in the file's pages.
        QVERIFY(!readFile(unpacked).contains(photoBytes(1).left(64)));
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN")), 1);
    }

    void backupCarriesTheBin()
    {
        Scene s(false);
        s.deletePerson();
        backup::Backup b(s.f.pf.context(), s.f.c);
        b.open();
        b.chooseDrive(u'D');
        // The spy is set up before saving, so a backup that ends at once is not missed. Waiting is
        // done only while the backup is busy, since a signal that has already come would leave
        // wait running into its 30 seconds.
        QSignalSpy done(&b, &backup::Backup::finished);
        b.save();
        if (b.busy())
            QVERIFY(done.wait(30000));
        QVERIFY(b.archiveWritten());
        QTemporaryDir out;
        const QString unpacked = out.filePath(QStringLiteral("Backup.mdb"));
        QVERIFY(test::unpack(s.f.pf.drive(u'D') + QStringLiteral("/Vud.zip"), QStringLiteral("Backup.mdb"), unpacked));
        auto copy = db::Connection::open(unpacked, db::OpenMode::ReadOnly);
        const auto row = copy->first(QStringLiteral("SELECT Musteri_Key, Foto FROM C_SILINEN"));
        QVERIFY(row);
        QCOMPARE(db::integer(*row, QStringLiteral("Musteri_Key")), s.key);
        // Unlike the exam package, a backup has to bring deleted persons back too, so the photo
        // must be in it byte for byte.
        QCOMPARE(row->value(QStringLiteral("Foto")).toByteArray(), photoBytes(1));
    }

    // A file of the version before the bin gets it by the upgrade of the
    // login's opening, and its persons are deleted into the bin and brought
    // back; one of this version that lacks the bin is refused by the schema
    // check.
    void olderFileUpgraded()
    {
        test::ProgramFolder pf;
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        // The last version without the bin, whatever steps came after it.
        int before = db::schema::currentVersion();
        // Steps down from the current version, building each one in memory, until the bin's table
        // is gone. The test therefore needs no change when later versions are added.
        for (;; --before) {
            auto probe = db::Connection::open(QStringLiteral(":memory:"), db::OpenMode::Create);
            db::schema::createClubAt(*probe, before);
            if (!probe->hasTable(QStringLiteral("C_SILINEN")))
                break;
        }
        {
            // The block closes the connection before the login opens the same file. The user row
            // is needed for the login to succeed.
            auto c = db::Connection::open(file, db::OpenMode::Create);
            db::schema::createClubAt(*c, before);
            c->exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (1, 'YÖNETİCİ', '1234')"));
            test::addPerson(*c, {{QStringLiteral("Ad_Soyad"), QStringLiteral("ESKİ KİŞİ")}});
            QVERIFY(!c->hasTable(QStringLiteral("C_SILINEN")));
            // An empty answer means the schema check finds nothing wrong, so the old file starts
            // out as a proper file of its own version.
            QCOMPARE(db::schema::foreignObject(*c), QString());
        }
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QCOMPARE(l.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("1234")), login::Login::Attempt::LoggedIn);
        // The connection the login opened and upgraded, not a second one, so the checks below see
        // what the program would work with.
        db::Connection& c = *l.connection();
        QVERIFY(c.hasTable(QStringLiteral("C_SILINEN")));
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA user_version")).toInt(), db::schema::currentVersion());
        QCOMPARE(db::schema::foreignObject(c), QString());

        list::PersonList persons(pf.context(), c);
        persons.open();
        QCOMPARE(persons.count(), 1);
        pf.prompts().answer(true);
        // No row is selected first: opening puts the list on row 0, and there is one person.
        persons.KayitSil();
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("Kayıt Silindi ...!"));
        const QList<list::DeletedPerson> in = list::RecycleBin(pf.context(), c).list();
        QCOMPARE(in.size(), 1);
        pf.prompts().answer(true);
        QVERIFY(list::RecycleBin(pf.context(), c).restore(in.first().id));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI")).toString(), QStringLiteral("ESKİ KİŞİ"));

        // The version number still says current, so no upgrade step would add the table again. The
        // check has to name it as missing.
        c.exec(QStringLiteral("DROP TABLE C_SILINEN"));
        QCOMPARE(db::schema::foreignObject(c), QStringLiteral("Veritabanında programın C_SILINEN tablosu yok."));
    }
};

class RecycleBinWindowTest : public QObject {
    Q_OBJECT
private slots:
    void listsAndRestores()
    {
        Scene s;
        // Two deletions on different days give the grid an order to keep: the later one, CAN
        // DEMİR, has to stand in row 0.
        s.f.pf.clock().set(QDateTime(QDate(2026, 12, 19), QTime(14, 5)));
        s.deletePerson();
        s.f.pf.clock().set(QDateTime(QDate(2026, 12, 21), QTime(10, 30)));
        s.f.list->open();
        s.f.list->setCurrentRow(s.f.rowOf(s.other));
        s.f.pf.prompts().answer(true);
        s.f.list->KayitSil();

        list::TSilinenler w(s.f.pf.context(), s.f.c);
        w.show();
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("grid"));
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 2);
        const QString user = s.f.pf.session().userName;
        // Reads the cells at the time of the call, so the same helper serves before and after the
        // restore. Every cell must have an item.
        auto row = [grid](int r) {
            QStringList out;
            for (int c = 0; c < grid->columnCount(); ++c)
                out << grid->item(r, c)->text();
            return out;
        };
        QCOMPARE(row(0), (QStringList{"CAN DEMİR", "200", "21.12.2026 10:30", user}));
        QCOMPARE(row(1), (QStringList{"ALİ VELİ", "00123", "19.12.2026 14:05", user}));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("heading"))->text(),
                 QStringLiteral("Son bir yılda silinen kişiler: 2"));
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("close"))->text(), QStringLiteral("&Kapat"));

        // Runs only when the variable holds a path. The picture is taken after the window is
        // exposed and has had a moment to paint; the checks do not depend on it.
        const QString shot = qEnvironmentVariable("ZEP_BIN_SCREENSHOT");
        if (!shot.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::qWait(200);
            QVERIFY(w.grab().save(shot));
        }

        grid->selectRow(1);
        // Queued before the click, because the click handler asks its question before mouseClick
        // returns.
        s.f.pf.prompts().answer(true);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("restore")), Qt::LeftButton);
        QCOMPARE(s.f.pf.prompts().lastText(), QStringLiteral("Kayıt Geri Alındı ...!"));
        // The window has to refresh its grid by itself after a restore. One row less and CAN DEMİR
        // in front show that the selected person went, not the first in the list.
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(row(0).first(), QStringLiteral("CAN DEMİR"));
        QCOMPARE(s.f.c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {s.key}), 1);
    }
};

ZEP_TEST_BOTH(RecycleBinTest)
ZEP_TEST_BOTH(RecycleBinWindowTest)

#include "tst_recyclebin.moc"

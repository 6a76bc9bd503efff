/*
 * Runs the person list's commands for deleting, reporting, examining and opening persons against a
 * fixture, and checks what each leaves behind in the tables, the photo files, the prompts and the
 * list. A command asks its questions while it runs, so a test queues the answers on the prompts
 * first, runs the command, and then reads the recorded messages. Commands that lead out of the
 * list are caught by hooks, which note the person sets they are given or stand in for the record
 * form. Each test builds its own ListFixture, so rows, marks and queued answers do not carry over
 * from one to the next.
 */
#include "core/files.h"
#include "data/schema.h"
#include "list/recyclebin.h"
#include "list/texts.h"
#include "listfixture.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>

using namespace zep;
using test::ListFixture;

namespace {
// What f.mark() gives for a marked person; compared after a search, a deletion or a report to show
// that the mark outlived it.
const QString kMarked = QStringLiteral("ş");

// The tables addDetails() fills. F_LNC is in here although a deletion keeps its rows, so this list
// suits persons who must be untouched; for a deleted person the tests name the other six and check
// F_LNC apart.
const char* const kDetailTables[] = {"F_SEM", "F_DER", "F_GOR", "F_KUSAK", "F_ANT", "F_HAKEM", "F_LNC"};

// One row in every detail table of the person.
void addDetails(db::Connection& c, qint64 person, qint64 firstKey)
{
    // The keys run on through the tables: with firstKey 100, F_SEM gets 100 and F_LNC gets 106. A
    // different firstKey for each person keeps their keys apart within a table.
    qint64 k = firstKey;
    c.exec(QStringLiteral("INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer) VALUES (?, ?, 'S')"), {k++, person});
    c.exec(QStringLiteral("INSERT INTO F_DER (Der_Key, Musteri_Key, Turnuva_Key) VALUES (?, ?, 1)"), {k++, person});
    c.exec(QStringLiteral("INSERT INTO F_GOR (Gor_Key, Musteri_Key, Gorev) VALUES (?, ?, 'G')"), {k++, person});
    c.exec(QStringLiteral("INSERT INTO F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key) VALUES (?, ?, 10)"), {k++, person});
    c.exec(QStringLiteral("INSERT INTO F_ANT (Ant_Key, Musteri_Key, Durum_Key) VALUES (?, ?, 1)"), {k++, person});
    c.exec(QStringLiteral("INSERT INTO F_HAKEM (Hak_Key, Musteri_Key, Durum_Key) VALUES (?, ?, 1)"), {k++, person});
    c.exec(QStringLiteral("INSERT INTO F_LNC (Lnc_Key, Musteri_Key, Lnc_No) VALUES (?, ?, 'L')"), {k++, person});
}

// The table name is put into the text because a placeholder can bind only a value; callers pass
// literals from this file. The person's key is bound.
qint64 rowsOf(db::Connection& c, const char* table, qint64 person)
{
    return c.count(QStringLiteral("select count(*) from %1 where Musteri_Key = ?").arg(QLatin1String(table)), {person});
}

// The tests look only at whether the file exists, so three bytes will do for a picture. A QVERIFY
// that fails in here marks the test as failed but returns only from this helper; the calling test
// goes on.
void writePhoto(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("jpg");
    // Windows does not remove a file while it is read-only, so the permissions set below make the
    // deletions prove that they cope with that too. On Unix the folder's permissions decide
    // instead.
    f.close();
    // Read-only, as photos copied from a CD are.
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));
}
}  // namespace

// Deletion of one person with KayitSil() and of the marked ones with deleteMarked(). Both must
// take the person, the detail rows, the photo and the companion member together, or change
// nothing.
class DeleteTest : public QObject {
    Q_OBJECT
private slots:
    void removesPersonDetailsAndPhotoKeepsLicence()
    {
        ListFixture f;
        // Longer than 35 characters on purpose: the question shows only the first 35, and a
        // shorter name would not reveal the cut.
        const QString longName = QStringLiteral("MUHAMMED ABDURRAHMAN KARAMUSTAFAOĞULLARI");
        const qint64 gone = f.person(longName);
        const qint64 other = f.person(QStringLiteral("CAN DEMİR"));
        addDetails(f.c, gone, 100);
        // A second person with the same kinds of rows shows that the deletion is limited to one
        // key; a statement without its condition would empty these as well.
        addDetails(f.c, other, 200);
        const QString photo = f.pf.programFile(QStringLiteral("R%1.jpg").arg(gone));
        const QString otherPhoto = f.pf.programFile(QStringLiteral("R%1.jpg").arg(other));
        writePhoto(photo);
        writePhoto(otherPhoto);
        f.list->open();
        f.list->setCurrentRow(f.rowOf(gone));
        f.pf.prompts().answer(true);
        f.list->KayitSil();

        const auto& shown = f.pf.prompts().shown();
        // Exactly the question and the closing message; a further prompt, such as a warning about
        // the read-only photo, would fail here.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].question);
        QCOMPARE(shown[0].text, longName.left(35) + QStringLiteral(" Kaydı Silinecektir. Eminmisiniz ...?"));
        // "No" must be the default for a question that leads to a deletion, so that a hasty
        // confirmation keeps the person.
        QVERIFY(shown[0].asked.noByDefault);
        QCOMPARE(shown[0].asked.yesText, QStringLiteral("Evet"));
        QCOMPARE(shown[1].text, QStringLiteral("Kayıt Silindi ...!"));
        QCOMPARE(shown[1].kind, MessageKind::Plain);

        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = ?"), {gone}), 0);
        // F_LNC is left out of this list because its row must survive, which the next check asks
        // for.
        for (const char* t : {"F_SEM", "F_DER", "F_GOR", "F_KUSAK", "F_ANT", "F_HAKEM"})
            QVERIFY2(rowsOf(f.c, t, gone) == 0, t);
        QCOMPARE(rowsOf(f.c, "F_LNC", gone), 1);
        for (const char* t : kDetailTables)
            QVERIFY2(rowsOf(f.c, t, other) == 1, t);
        QVERIFY(!QFile::exists(photo));
        QVERIFY(QFile::exists(otherPhoto));
        // The list was read again.
        QCOMPARE(f.list->count(), 1);
        // The deleted person was the current one, so after the new reading the current row has to
        // settle on a person who still exists.
        QCOMPARE(f.list->currentKey(), other);
    }

    void refusedQuestionKeepsEverything()
    {
        ListFixture f;
        const qint64 key = f.person(QStringLiteral("ALİ VELİ"));
        addDetails(f.c, key, 100);
        const QString photo = f.pf.programFile(QStringLiteral("R%1.jpg").arg(key));
        writePhoto(photo);
        f.list->open();
        // No row is chosen here: opening the list already makes its only person the current one,
        // so the command gets as far as its question.
        f.pf.prompts().answer(false);
        f.list->KayitSil();
        // The question alone: a refusal is not followed by any message.
        QCOMPARE(f.pf.prompts().shown().size(), 1);
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
        for (const char* t : kDetailTables)
            QCOMPARE(rowsOf(f.c, t, key), 1);
        QVERIFY(QFile::exists(photo));
    }

    // The person and its rows go together or not at all.
    void failureRollsBackEveryRow()
    {
        ListFixture f;
        const qint64 key = f.person(QStringLiteral("ALİ VELİ"));
        addDetails(f.c, key, 100);
        const QString photo = f.pf.programFile(QStringLiteral("R%1.jpg").arg(key));
        writePhoto(photo);
        // The refusal sits on the person's own row, so the detail rows must still be there whether
        // the command deletes them before or after it.
        test::refuse(f.c, QStringLiteral("refuse"), QStringLiteral("BEFORE DELETE ON C_MUSTERI"),
                     QStringLiteral("refused"));
        f.list->open();
        f.pf.prompts().answer(true);
        f.list->KayitSil();
        QCOMPARE(f.pf.prompts().lastKind(), MessageKind::Error);
        // Only the start is compared, which leaves room for details after the fixed text.
        QVERIFY(f.pf.prompts().lastText().startsWith(list::texts::kDeleteFailed));
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
        for (const char* t : kDetailTables)
            QVERIFY2(rowsOf(f.c, t, key) == 1, t);
        // Removing a file cannot be rolled back with the transaction, so the photo may go only
        // once the rows are certain to be gone.
        QVERIFY(QFile::exists(photo));
        // A transaction left open after the error would take in the later writes on this
        // connection and could lose them all.
        QCOMPARE(f.c.transactionDepth(), 0);
    }

    // The companion membership database loses the member row of a deleted
    // person, unless the member has sales rows.
    void companionMemberRemoved()
    {
        ListFixture f;
        const qint64 gone = f.person(QStringLiteral("ALİ VELİ"));
        const qint64 buyer = f.person(QStringLiteral("CAN DEMİR"));
        auto vio = db::Connection::open(f.pf.programFile(QStringLiteral("Vio.MDB")), db::OpenMode::Create);
        db::schema::createCompanion(*vio);
        // The companion's member has a key of its own and holds the person's key as text in Sokak:
        // member 5 belongs to the first person, member 6 to the buyer.
        vio->exec(QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Sokak) VALUES (5, ?), (6, ?)"),
                  {QString::number(gone), QString::number(buyer)});
        // This sales row is the only difference that matters between the two members, and it is
        // what keeps member 6.
        vio->exec(QStringLiteral("INSERT INTO C_SATIS (Satis_Key, Musteri_Key) VALUES (1, 6)"));
        // The member's photo is named after the member's key, 5, not after the person's key as the
        // R files are.
        const QString memberPhoto = f.pf.programFile(QStringLiteral("F5.jpg"));
        writePhoto(memberPhoto);
        f.list->open();
        for (qint64 key : {gone, buyer}) {
            // The row is looked up inside the loop because the first deletion reads the list again
            // and moves the rows.
            f.list->setCurrentRow(f.rowOf(key));
            f.pf.prompts().answer(true);
            f.list->KayitSil();
            // The buyer's deletion reports success as well: a member who has to stay does not hold
            // back the person.
            QCOMPARE(f.pf.prompts().lastText(), QStringLiteral("Kayıt Silindi ...!"));
        }
        QCOMPARE(f.list->count(), 0);
        QCOMPARE(vio->count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = 5")), 0);
        QCOMPARE(vio->count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = 6")), 1);
        QVERIFY(!QFile::exists(memberPhoto));
    }

    // "İşaretlileri Sil": the marked persons of the result, after one
    // question that counts them, each into the recycle bin with its rows,
    // photo and companion member; a marked person outside the result stays.
    void markedPersonsDeletedTogether()
    {
        ListFixture f;
        const qint64 ali = f.person(QStringLiteral("ALİ KAYA"));
        const qint64 can = f.person(QStringLiteral("CAN KAYA"));
        const qint64 emre = f.person(QStringLiteral("EMRE KAYA"));
        // Has no KAYA in the name, so the search below leaves this person out of the result.
        const qint64 outside = f.person(QStringLiteral("DENİZ ER"));
        addDetails(f.c, ali, 100);
        addDetails(f.c, can, 200);
        addDetails(f.c, emre, 300);
        QStringList photos;
        for (qint64 k : {ali, can, emre, outside}) {
            photos << f.pf.programFile(QStringLiteral("R%1.jpg").arg(k));
            writePhoto(photos.last());
        }
        auto vio = db::Connection::open(f.pf.programFile(QStringLiteral("Vio.MDB")), db::OpenMode::Create);
        db::schema::createCompanion(*vio);
        vio->exec(QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Sokak) VALUES (5, ?), (6, ?)"),
                  {QString::number(ali), QString::number(emre)});
        f.list->open();
        // Marked while the whole list is shown, since a row can be marked only when it is in the
        // result. The search that follows must neither drop this mark nor let it count for the
        // deletion.
        f.list->toggleMark(f.rowOf(outside));
        f.list->setNameCriterion(QStringLiteral("KAYA"));
        f.list->search();
        f.list->toggleMark(f.rowOf(emre));
        f.list->toggleMark(f.rowOf(ali));
        // Drops what was recorded so far, so that the count of two below covers deleteMarked()
        // alone.
        f.pf.prompts().clear();
        f.pf.prompts().answer(true);
        f.list->deleteMarked();

        const auto& shown = f.pf.prompts().shown();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].question);
        // Three persons are marked, but the question says 2: the one outside the result is not
        // counted.
        QCOMPARE(shown[0].text, list::texts::kDeleteMarkedQuestion.arg(2));
        QVERIFY(shown[0].text.startsWith(QStringLiteral("İşaretli 2 Sporcunun Kaydı Silinecektir.")));
        QVERIFY(shown[0].asked.noByDefault);
        QCOMPARE(shown[1].text, QStringLiteral("2 Kayıt Silindi ...!"));
        for (qint64 k : {ali, emre}) {
            QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = ?"), {k}), 0);
            for (const char* t : {"F_SEM", "F_DER", "F_GOR", "F_KUSAK", "F_ANT", "F_HAKEM"})
                QVERIFY2(rowsOf(f.c, t, k) == 0, t);
            QCOMPARE(rowsOf(f.c, "F_LNC", k), 1);
        }
        for (const char* t : kDetailTables)
            QVERIFY2(rowsOf(f.c, t, can) == 1, t);
        // The two who stay do so for different reasons: one is in the result but not marked, the
        // other is marked but not in the result.
        QCOMPARE(
            f.c.count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key in (?, ?)"), {can, outside}), 2);
        QCOMPARE(f.mark(outside), kMarked);
        QVERIFY(!QFile::exists(photos[0]));
        QVERIFY(QFile::exists(photos[1]));
        QVERIFY(!QFile::exists(photos[2]));
        QVERIFY(QFile::exists(photos[3]));
        // Neither member has a sales row here, so both go, unlike the buyer's in
        // companionMemberRemoved().
        QCOMPARE(vio->count(QStringLiteral("select count(*) from C_MUSTERI")), 0);
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_VIO_BEKLEYEN")), 0);
        // Both are in the bin, and each comes back whole.
        list::RecycleBin bin(f.pf.context(), f.c);
        const QList<list::DeletedPerson> kept = bin.list();
        QCOMPARE(kept.size(), 2);
        f.pf.prompts().answer(true);
        QVERIFY(bin.restore(kept.first().id));
        // Either of the two may be first in the bin's list, so the check accepts whichever came
        // back.
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key in (?, ?)"), {ali, emre}),
                 1);
        // The list was read again: the one left of the result.
        QCOMPARE(f.list->count(), 1);
        // The restored person matches KAYA too, but was brought back through the bin and not
        // through the list, which therefore still shows the result read after the deletion.
        QCOMPARE(f.list->currentKey(), can);
    }

    // Refused, nobody marked, no result: nothing changes; one person that
    // cannot be deleted keeps all of them.
    void markedDeletionChangesNothingUnlessWhole_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused") << "refused";
        QTest::newRow("nobody marked") << "unmarked";
        QTest::newRow("no result") << "closed";
        QTest::newRow("one refused by the file") << "failure";
    }
    // The value of "how" picks both the preparation and the expected message; the checks after the
    // branches are the same for all four cases, since each must end with the tables as they were.
    void markedDeletionChangesNothingUnlessWhole()
    {
        QFETCH(QString, how);
        ListFixture f;
        const qint64 ali = f.person(QStringLiteral("ALİ KAYA"));
        const qint64 can = f.person(QStringLiteral("CAN KAYA"));
        addDetails(f.c, ali, 100);
        addDetails(f.c, can, 200);
        const QString photo = f.pf.programFile(QStringLiteral("R%1.jpg").arg(ali));
        writePhoto(photo);
        f.list->open();
        if (how != QLatin1String("unmarked")) {
            f.list->toggleMark(f.rowOf(ali));
            f.list->toggleMark(f.rowOf(can));
        }
        // Only the second person is refused and the first could be deleted by itself, so this
        // shows that one transaction spans all marked persons and not one for each.
        if (how == QLatin1String("failure"))
            test::refuse(f.c, QStringLiteral("refuse"), QStringLiteral("BEFORE DELETE ON C_MUSTERI"),
                         QStringLiteral("refused"), QStringLiteral("old.Musteri_Key = %1").arg(can));
        // Closed after the marking, so it is the missing result that stops the command and not a
        // lack of marks.
        if (how == QLatin1String("closed"))
            f.list->close();
        f.pf.prompts().clear();
        // A "yes" is queued also where no question may come. If the command asked after all, the
        // question would show up in the recorded texts and the persons would be deleted.
        f.pf.prompts().answer(how != QLatin1String("refused"));
        f.list->deleteMarked();
        if (how == QLatin1String("unmarked"))
            QCOMPARE(f.pf.prompts().texts(), QStringList{list::texts::kNobodyMarkedToDelete});
        else if (how == QLatin1String("closed"))
            QCOMPARE(f.pf.prompts().texts(), QStringList{list::texts::kSearchFirstDelete});
        else if (how == QLatin1String("failure")) {
            QCOMPARE(f.pf.prompts().lastKind(), MessageKind::Error);
            QVERIFY(f.pf.prompts().lastText().startsWith(list::texts::kDeleteFailed));
        } else
            QCOMPARE(f.pf.prompts().shown().size(), 1);
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI")), 2);
        for (qint64 k : {ali, can})
            for (const char* t : kDetailTables)
                QVERIFY2(rowsOf(f.c, t, k) == 1, t);
        // The copies in the recycle bin belong to the same transaction; without that, a failed
        // deletion would leave bin rows for persons who are still registered.
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_SILINEN")), 0);
        QVERIFY(QFile::exists(photo));
        QCOMPARE(f.c.transactionDepth(), 0);
    }

    // Without a listed person there is nothing to ask about: a list not yet opened and a search
    // that found nobody each give their own message, and no question follows.
    void needsAListedPerson()
    {
        ListFixture f;
        f.person(QStringLiteral("ALİ VELİ"));
        f.list->KayitSil();
        QCOMPARE(f.pf.prompts().lastText(),
                 QStringLiteral("Lütfen 'Kayıt Bul' Düğmesine Basarak Sporcuları Listeleyiniz. Sonra Silecek "
                                "Olduğunuz Sporcuyu Seçiniz ...!"));
        f.list->open();
        f.list->setNameCriterion(QStringLiteral("YOK"));
        f.list->search();
        f.list->KayitSil();
        QCOMPARE(f.pf.prompts().lastText(), QStringLiteral("Liste Alanında Herhangibir Sporcu Bulunmamaktadır ...!"));
        QCOMPARE(f.pf.prompts().shown().size(), 2);
        QCOMPARE(f.c.count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
    }
};

// The reports and the exam as started from the list. The hooks stand in for what would open, so
// the tests can see which persons, title and date are handed over and whether anything is started
// at all.
class LaunchTest : public QObject {
    Q_OBJECT
    struct Calls {
        // What the hooks were given last, with a counter for each. "set" holds the persons of
        // whichever command ran; "candidates" is filled by the exam alone.
        int registry = 0, general = 0, exam = 0;
        db::PersonSet set, candidates;
        QString title, date;
    };
    // The hooks keep a reference to calls, so it has to exist for as long as the list may run a
    // command. The sets are copied into it and can be queried after the command has returned.
    static list::ListHooks recording(Calls& calls)
    {
        list::ListHooks h;
        h.registryReport = [&calls](const db::PersonSet& s, const QString& t, const QString& d) {
            ++calls.registry;
            calls.set = s;
            calls.title = t;
            calls.date = d;
        };
        h.generalReport = [&calls](const db::PersonSet& s, const QString& t, const QString& d) {
            ++calls.general;
            calls.set = s;
            calls.title = t;
            calls.date = d;
        };
        h.exam = [&calls](const db::PersonSet& candidates, const db::PersonSet& persons) {
            ++calls.exam;
            calls.candidates = candidates;
            calls.set = persons;
        };
        return h;
    }
    // Runs the set's own query with its own parameters, so a comparison checks the order of the
    // persons as well as who they are.
    static QStringList namesOf(db::Connection& c, const db::PersonSet& s)
    {
        QStringList out;
        for (const QSqlRecord& r : c.rows(s.select(), s.params))
            out << db::text(r, QStringLiteral("Ad_Soyad"));
        return out;
    }
    // Any name other than the first two starts the exam, so a misspelt data row would not be
    // noticed here.
    static void launch(list::PersonList& l, const QString& which)
    {
        if (which == QLatin1String("registry"))
            l.registryReport();
        else if (which == QLatin1String("general"))
            l.generalReport();
        else
            l.exam();
    }

private slots:
    void refusals_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("notOpen");
        QTest::newRow("registry") << "registry" << list::texts::kSearchFirst;
        QTest::newRow("general") << "general" << list::texts::kSearchFirst;
        // The exam has its own text for a list that is not open; for an empty result all three
        // commands share one.
        QTest::newRow("exam") << "exam"
                              << QStringLiteral(
                                     "Lütfen 'Kayıt Bul' Düğmesine Basarak Listelenen Sporcular İçinden "
                                     "GIP İmtihanına Girenleri Seçiniz ...!");
    }

    // Before a search, after an empty search, and (exam) with nobody marked:
    // a plain message each, no title dialog, nothing opened.
    void refusals()
    {
        QFETCH(QString, which);
        QFETCH(QString, notOpen);
        ListFixture f;
        Calls calls;
        f.list->setHooks(recording(calls));
        f.person(QStringLiteral("ALİ VELİ"));
        launch(*f.list, which);
        QCOMPARE(f.pf.prompts().lastText(), notOpen);
        f.list->open();
        f.list->setNameCriterion(QStringLiteral("YOK"));
        f.list->search();
        // An empty result still shows a count of 0, while a closed list shows no count text. The
        // commands tell these two states apart in their messages.
        QCOMPARE(f.list->countText(), QStringLiteral("Kayıt Sayısı : 0"));
        launch(*f.list, which);
        QCOMPARE(f.pf.prompts().lastText(), QStringLiteral("Liste Alanında Herhangibir Sporcu Bulunmamaktadır ...!"));
        QCOMPARE(f.pf.prompts().lastKind(), MessageKind::Plain);
        f.list->close();
        QCOMPARE(f.list->countText(), QString());
        // After closing, the same message as before the first search must come back, not the one
        // for an empty result.
        launch(*f.list, which);
        QCOMPARE(f.pf.prompts().lastText(), notOpen);
        // One message for each of the three launches, so none of them asked or warned on top of
        // it.
        QCOMPARE(f.pf.prompts().shown().size(), 3);
        QVERIFY(f.pf.prompts().titleRequests().isEmpty());
        QCOMPARE(calls.registry + calls.general + calls.exam, 0);
    }

    // With nobody marked the reports take the whole result, but the exam refuses, because it needs
    // persons chosen for it.
    void examWithNobodyMarked()
    {
        ListFixture f;
        Calls calls;
        f.list->setHooks(recording(calls));
        f.person(QStringLiteral("ALİ VELİ"));
        f.list->open();
        f.list->exam();
        QCOMPARE(f.pf.prompts().lastText(),
                 QStringLiteral("Lütfen 'Seç' Kısmından İmtihan Listesinde Bulunacak Sporcuları Seçiniz ...!"));
        QCOMPARE(calls.exam, 0);
    }

    void registryReport()
    {
        ListFixture f;
        Calls calls;
        f.list->setHooks(recording(calls));
        const qint64 ali = f.person(QStringLiteral("ALİ VELİ"));
        f.person(QStringLiteral("MEHMET ALKAN"));
        const qint64 kal = f.person(QStringLiteral("VEYSEL KAL"));
        f.person(QStringLiteral("CAN DEMİR"));
        f.list->open();
        // Matches anywhere in the name: at its start, within it and at its end, but not in CAN
        // DEMİR.
        f.list->setNameCriterion(QStringLiteral("AL"));
        f.list->search();
        // Nobody marked: every person of the result, the default title.
        f.pf.prompts().answerTitle(QString());
        f.list->registryReport();
        QCOMPARE(calls.registry, 1);
        QCOMPARE(f.pf.prompts().titleRequests(), QList<TitleDialog>{TitleDialog::Registry});
        QCOMPARE(calls.title, QStringLiteral("ZORVAN SPORCU SİCİL BİLGİLERİ"));
        QCOMPARE(calls.date, QStringLiteral("21.12.2026"));
        QCOMPARE(namesOf(f.c, calls.set), (QStringList{"ALİ VELİ", "MEHMET ALKAN", "VEYSEL KAL"}));
        // Two marked: only those two; a typed title is used as it is.
        f.list->toggleMark(f.rowOf(kal));
        // Marked in the opposite order to the one expected below: the set follows its own sorting
        // and not the order of marking.
        f.list->toggleMark(f.rowOf(ali));
        f.pf.prompts().answerTitle(QStringLiteral("Kulüp Sporcuları"));
        f.list->registryReport();
        QCOMPARE(calls.title, QStringLiteral("Kulüp Sporcuları"));
        QCOMPARE(namesOf(f.c, calls.set), (QStringList{"ALİ VELİ", "VEYSEL KAL"}));
        // The marks and the criteria stay as they were.
        QCOMPARE(f.list->criteria().name, QStringLiteral("AL"));
        QCOMPARE(f.mark(ali), kMarked);
        // "İptal" in the title dialog prints nothing.
        f.pf.prompts().cancelTitle();
        f.list->registryReport();
        QCOMPARE(calls.registry, 2);
        // The cancelled title was really taken from the queue, so the dialog did open and the
        // unchanged counter comes from the cancel.
        QVERIFY(f.pf.prompts().allAnswersUsed());
    }

    void generalReport()
    {
        ListFixture f;
        Calls calls;
        f.list->setHooks(recording(calls));
        f.person(QStringLiteral("ALİ VELİ"));
        f.person(QStringLiteral("CAN DEMİR"));
        f.list->open();
        f.pf.prompts().answerTitle(QString());
        f.list->generalReport();
        QCOMPARE(calls.general, 1);
        QCOMPARE(f.pf.prompts().titleRequests(), QList<TitleDialog>{TitleDialog::GeneralList});
        QCOMPARE(calls.title, QStringLiteral("ZORVAN SPORCU LİSTESİ"));
        QCOMPARE(namesOf(f.c, calls.set), (QStringList{"ALİ VELİ", "CAN DEMİR"}));
        f.pf.prompts().cancelTitle();
        f.list->generalReport();
        QCOMPARE(calls.general, 1);
        // A club installation asks for the title and prints nothing.
        f.pf.edition().regionMode = false;
        f.pf.prompts().answerTitle(QStringLiteral("X"));
        f.list->generalReport();
        QCOMPARE(calls.general, 1);
        // The title "X" was used up although the report's hook was not called, which shows that
        // the question came before the command stopped.
        QVERIFY(f.pf.prompts().allAnswersUsed());
    }

    void examCandidates()
    {
        ListFixture f;
        Calls calls;
        f.list->setHooks(recording(calls));
        const qint64 ali = f.person(QStringLiteral("ALİ VELİ"), QStringLiteral("06-1"));
        const qint64 alkan = f.person(QStringLiteral("MEHMET ALKAN"), QStringLiteral("06-2"));
        f.person(QStringLiteral("VEYSEL KAL"), QStringLiteral("06-3"));
        // Marked below but without AL in the name, so outside the exam's search. VEYSEL KAL is the
        // reverse, in the result but not marked; neither may reach the exam.
        const qint64 can = f.person(QStringLiteral("CAN DEMİR"), QStringLiteral("06-4"));
        f.list->open();
        for (qint64 k : {ali, alkan, can})
            f.list->toggleMark(f.rowOf(k));
        f.list->setNameCriterion(QStringLiteral("AL"));
        f.list->search();
        f.list->exam();
        QCOMPARE(calls.exam, 1);
        // The candidates are the marked persons of the result too, not the whole result, or VEYSEL
        // KAL would be among them.
        QCOMPARE(namesOf(f.c, calls.candidates), (QStringList{"ALİ VELİ", "MEHMET ALKAN"}));
        QCOMPARE(namesOf(f.c, calls.set), (QStringList{"ALİ VELİ", "MEHMET ALKAN"}));
        // The candidates must come in the order personSet() gives when no sorting is asked for.
        QCOMPARE(calls.candidates.orderBy, list::personSet({}, QString(), f.c.engine()).orderBy);
        QVERIFY(f.pf.prompts().shown().isEmpty());
    }
};

// The way from the list to the record form and back, with a hook in the form's place.
class OpenPersonTest : public QObject {
    Q_OBJECT
private slots:
    // Only a save on the record form leads to a new search.
    void searchAgainOnlyWhenSaved()
    {
        ListFixture f;
        f.person(QStringLiteral("ALİ VELİ"));
        const qint64 can = f.person(QStringLiteral("CAN DEMİR"));
        QList<qint64> opened;
        bool save = false;
        list::ListHooks h;
        // Adds a person on every call, whatever it returns, so the list's count gives away whether
        // a new search was made. From 2 persons, the unsaved first call leaves 2 shown, the saved
        // second shows 4, the unsaved third still 4 and the saved fourth 6.
        h.openPerson = [&](qint64 key) {
            opened << key;
            f.person(QStringLiteral("EMRE KAYA %1").arg(opened.size()));
            return save;
        };
        f.list->setHooks(h);
        f.list->open();
        f.list->newPerson();
        // Key 0 tells the form to start a new person.
        QCOMPARE(opened, QList<qint64>{0});
        QCOMPARE(f.list->count(), 2);
        save = true;
        f.list->newPerson();
        QCOMPARE(f.list->count(), 4);
        save = false;
        f.list->openPerson(f.rowOf(can));
        QCOMPARE(opened.last(), can);
        QCOMPARE(f.list->count(), 4);
        save = true;
        f.list->openPerson(f.rowOf(can));
        QCOMPARE(f.list->count(), 6);
        // The new search puts the current row back on the person who was opened, although the
        // added ones have shifted the rows.
        QCOMPARE(f.list->currentKey(), can);
    }
};

ZEP_TEST_BOTH(DeleteTest)
ZEP_TEST_BOTH(LaunchTest)
ZEP_TEST_BOTH(OpenPersonTest)

#include "tst_commands.moc"

#include "app/mainlogic.h"
#include "data/clubs.h"
#include "exam/examfixture.h"
#include "officefixture.h"
#include "site/secrets.h"
#include "site/server.h"
#include "support/testmain.h"
#include "web/credential.h"
#include "web/exchangesupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace zep;
using namespace zep::test;

namespace {

// The belt grades a club or office database of a sport comes with, lowest
// first (the reference rows carry those of "049").
QStringList beltsOf(const QString& code)
{
    QStringList dans;
    for (int i = 1; i <= 10; ++i)
        dans.append(QStringLiteral("%1.DAN").arg(i));
    if (code == QLatin1String("028"))
        return QStringList{QStringLiteral("BEYAZ"),  QStringLiteral("SARI"),  QStringLiteral("TURUNCU"),
                           QStringLiteral("YEŞİL"),  QStringLiteral("MAVİ"),  QStringLiteral("3. KYU"),
                           QStringLiteral("2. KYU"), QStringLiteral("1. KYU")} +
               dans;
    if (code == QLatin1String("038")) {
        QStringList grades;
        for (int i = 10; i >= 1; --i)
            grades.append(QStringLiteral("%1.GIP").arg(i));
        return grades + dans;
    }
    return {};
}

void useBelts(db::Connection& c, const QStringList& belts)
{
    if (belts.isEmpty())
        return;
    db::Transaction tx(c);
    c.exec(QStringLiteral("delete from KUSAK"));
    for (int i = 0; i < belts.size(); ++i)
        c.exec(QStringLiteral("insert into KUSAK (Kusak_Key, Kusak_Adi) values (?, ?)"), {(i + 1) * 10, belts[i]});
    tx.commit();
}

// The belts of a person's belt history (F_KUSAK), each with its date.
QStringList beltsGiven(db::Connection& c, qint64 key)
{
    QStringList out;
    for (const QSqlRecord& r : c.rows(QStringLiteral("select KUSAK.Kusak_Adi, F_KUSAK.Tarih from F_KUSAK left join "
                                                     "KUSAK on KUSAK.Kusak_Key = F_KUSAK.Kusak_Key where "
                                                     "F_KUSAK.Musteri_Key = ? order by F_KUSAK.Kus_Key"),
                                      {key}))
        out.append(db::text(r, QStringLiteral("Kusak_Adi")) + u'@' + db::date(r, QStringLiteral("Tarih")));
    return out;
}

// The lines of an RTF file as unrtf shows them, blanks squeezed.
QStringList rtfLines(const QString& path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QTextDocument d;
    d.setHtml(QString::fromUtf8(p.readAllStandardOutput()));
    QStringList out;
    for (const QString& l : d.toPlainText().split(u'\n'))
        if (!l.startsWith(u'#') && !l.simplified().isEmpty())
            out.append(l.simplified());
    return out;
}

// Both ends of an exam in their own program folders: the office, whose
// registry knows the club, the commission (its first member a 3.DAN, as 038
// wants) and one athlete of the club under his registry number; the club,
// registered at the office under its name and region, with its exam screen
// open on three candidates, their belts chosen in the grid and the exam
// details filled.
struct Exchange {
    Exchange(const QString& code, const QString& examDate, const QStringList& belts)
        : code(code), examDate(examDate), belts(belts), o(code), region(o.package->region())
    {
        club.pf.edition().sportCode = code;
        useBelts(*o.office, beltsOf(code));
        useBelts(club.c, beltsOf(code));
        o.office->exec(QStringLiteral("update C_MUSTERI set E25 = ? where Vergi_Numarasi = ?"),
                       {QStringLiteral("3.DAN"), QStringLiteral("0000102")});
        known = o.addRegistryPerson({{"Adi", "EMRE"},
                                     {"Soyadi", "ÇELİK"},
                                     {"Vergi_Numarasi", "0005000"},
                                     {"E75", belts.at(0)},
                                     {"E25", belts.at(1)},
                                     {"M7", "2025-06-14"}});

        if (const auto identity = db::clubIdentity(club.c, QStringLiteral("Durum_Key")))
            club.c.exec(QStringLiteral("update C_UYELIKSURESI set Durum = ?, E1 = ? where Durum_Key = ?"),
                        {o.package->clubName(), region, db::integer(*identity, QStringLiteral("Durum_Key"))});
        // Two white belts new to the registry (Ç before Z: numbered in that
        // order), the new belt of the first chosen in the grid; the known
        // athlete with his old belt chosen in the grid.
        zeynep = athlete(QStringLiteral("ZEYNEP"), QStringLiteral("ARSLAN"),
                         {{"E75", belts.at(0)}, {"E25", QString()}, {"E15", "BAYAN"}});
        cagla = athlete(QStringLiteral("ÇAĞLA"), QStringLiteral("ŞEN"), {{"E75", belts.at(0)}, {"E25", belts.at(1)}});
        emre = athlete(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"),
                       {{"Vergi_Numarasi", "0005000"}, {"E75", QString()}, {"E25", belts.at(2)}});
        // A member who is not in this exam, and a candidate of an earlier
        // exam whose marks this exam clears.
        member = addPerson(club.c, {{"Adi", "KEMAL"}, {"Soyadi", "ER"}, {"Vergi_Dairesi", region}});
        club.photo(member);
        earlier = addPerson(club.c, {{"Adi", "CEM"},
                                     {"Soyadi", "ARI"},
                                     {"Vergi_Dairesi", region},
                                     {"E75", belts.at(0)},
                                     {"E25", belts.at(1)},
                                     {"Terfi", 1},
                                     {"M7", "2025-05-10"}});
        club.photo(earlier);

        exam::ExamScreen& screen = club.open(QList<qint64>{zeynep, cagla, emre});
        beltsChosen =
            screen.setBelt(rowOf(zeynep), true, belts.at(1)) && screen.setBelt(rowOf(emre), false, belts.at(1));

        club.fillForm();
        exam::ExamForm& form = screen.form();
        form.examDate = examDate;
        form.headName = QStringLiteral("AHMET KAYA");
        form.headRegistry = QStringLiteral("0000101");
        form.headDan = QStringLiteral("4.DAN");
        if (code == QLatin1String("028")) {
            form.members = {};
            form.paymentMethod = QStringLiteral("BANKA");
            form.receiptDate = QStringLiteral("15.12.2026");
            form.receiptDescription = QStringLiteral("DEKONT 42");
        } else {
            form.members[0] = {QStringLiteral("MERT ŞAHİN"), QStringLiteral("0000102"), QStringLiteral("3.DAN")};
            form.members[1] = {QStringLiteral("SELİN ÖZ"), QStringLiteral("0000103"), QStringLiteral("2.DAN")};
        }
    }

    // A club athlete who passes the exam's and the office's checks.
    qint64 athlete(const QString& first, const QString& last, QVariantMap columns)
    {
        const QVariantMap defaults = {
            {"Adi", first},
            {"Soyadi", last},
            {"Vergi_Numarasi", QString()},
            {"Vergi_Dairesi", region},
            {"E16", o.package->clubName()},
            {"E49", o.package->clubName()},
            {"E50", "SPORCU"},
            {"E53", "KATA"},
            {"E15", "ERKEK"},
            {"E38", "40"},
            {"E58", region},
            {"E67", "2026"},
            {"Adres", "BAĞDAT CAD. 12"},
            {"E62", "0532 123 45 67"},
            {"M3", "2014-05-01"},
            {"Tip", 1},
        };
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            if (!columns.contains(it.key()))
                columns.insert(it.key(), it.value());
        return club.candidate(first + u' ' + last, columns);
    }

    int rowOf(qint64 key)
    {
        for (int i = 0; i < club.screen->candidates().size(); ++i)
            if (club.screen->candidates().at(i).key == key)
                return i;
        return -1;
    }

    // The office imports the club's archive: every candidate lands in the
    // registry with his new belt, number, exam date and photo, the result
    // copy and the status list say so, and a second import changes nothing.
    void importAndCheck(const QString& zip)
    {
        QStringList entries = zipEntries(zip);
        QCOMPARE(entries.contains(QStringLiteral("Liste.rtf")), code != QLatin1String("049"));
        QVERIFY(entries.contains(QStringLiteral("R%1.jpg").arg(zeynep)));
        QVERIFY(!entries.contains(QStringLiteral("R%1.jpg").arg(member)));
        QVERIFY(!entries.contains(QStringLiteral("R%1.jpg").arg(earlier)));
        const QByteArray zipHash = fileHash(zip);
        const qint64 persons = o.persons();

        o.pf.prompts().answer(true);  // the payment question
        o.run(zip);
        QVERIFY(o.pf.prompts().allAnswersUsed());
        // The payment question counts the candidates and dates the exam from the package.
        QVERIFY(o.pf.prompts().shown().first().question);
        QCOMPARE(o.pf.prompts().shown().first().text,
                 QStringLiteral("Kulüp Adı: ") + region + QStringLiteral(" / ") + o.package->clubName() +
                     QStringLiteral("\rSporcu Sayısı: 3   Tarih: ") + examDate +
                     QStringLiteral("    Lütfen Ödeme Miktarını Kontrol Ediniz.\rDevam Edilsin mi ?"));
        QCOMPARE(
            o.pf.prompts().lastText(),
            QStringLiteral("İşlem Tamamlandı. Hatalı Durumları Tespit Etmek için Lütfen Hatalı Listesini Alınız !"));
        QCOMPARE(o.status->progress(), 100);
        const QStringList lines{
            QStringLiteral("ÇAĞLA ŞEN (0005001) --> Yeni Kayıt Olarak Girildi."),
            QStringLiteral("EMRE ÇELİK (0005000) --> Güncellendi."),
            QStringLiteral("ZEYNEP ARSLAN (0005002) --> Yeni Kayıt Olarak Girildi."),
        };
        QCOMPARE(o.candidateLines(), lines);
        QCOMPARE(o.candidateColours(), QList<reports::StatusColour>(3, reports::StatusColour::DarkGreen));
        QCOMPARE(o.persons(), persons + 2);
        QCOMPARE(fileHash(zip), zipHash);

        // The registry: the new persons with their belts, numbers, exam date
        // and photos; the known athlete promoted under his own number.
        struct Made {
            qint64 clubKey;
            QString name;
            QString registry;
            QString sex;
        };
        for (const Made& m : {Made{cagla, QStringLiteral("ÇAĞLA ŞEN"), QStringLiteral("0005001"), "ERKEK"},
                              Made{zeynep, QStringLiteral("ZEYNEP ARSLAN"), QStringLiteral("0005002"), "BAYAN"}}) {
            const auto p = o.personNamed(m.name);
            QVERIFY2(p, qPrintable(m.name));
            QCOMPARE(db::text(*p, "Vergi_Numarasi"), m.registry);
            QCOMPARE(db::text(*p, "E75"), belts.at(0));
            QCOMPARE(db::text(*p, "E25"), belts.at(1));
            QCOMPARE(db::text(*p, "E15"), m.sex);
            QCOMPARE(db::text(*p, "Vergi_Dairesi"), region);
            QCOMPARE(db::date(*p, "M7"), examDate);
            const qint64 key = db::integer(*p, "Musteri_Key");
            QCOMPARE(fileHash(o.photoOf(key)), fileHash(club.photoPath(m.clubKey)));
            QCOMPARE(beltsGiven(*o.office, key), QStringList{belts.at(1) + u'@' + examDate});
        }
        const auto updated = o.office->first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {known});
        QCOMPARE(db::text(*updated, "Vergi_Numarasi"), QStringLiteral("0005000"));
        QCOMPARE(db::text(*updated, "E75"), belts.at(1));
        QCOMPARE(db::text(*updated, "E25"), belts.at(2));
        QCOMPARE(db::date(*updated, "M7"), examDate);
        QCOMPARE(fileHash(o.photoOf(known)), fileHash(club.photoPath(emre)));
        QCOMPARE(beltsGiven(*o.office, known), QStringList{belts.at(2) + u'@' + examDate});
        QVERIFY(!o.personNamed(QStringLiteral("KEMAL ER")));
        QVERIFY(!o.personNamed(QStringLiteral("CEM ARI")));

        // The package folder: the result copy with the promoted rows, and the
        // status list with every line.
        const QString staging = o.importRun->stagingFolder();
        QCOMPARE(QFileInfo(staging).absolutePath(), QFileInfo(zip).absolutePath());
        const QString result = QDir(staging).filePath(QStringLiteral("fed.mdb"));
        QCOMPARE(packageRow(result, cagla, {"Terfi", "Vergi_Numarasi", "E75"}),
                 (QVariantMap{{"Terfi", 2}, {"Vergi_Numarasi", "0005001"}, {"E75", belts.at(1)}}));
        QCOMPARE(packageRow(result, zeynep, {"Terfi", "Vergi_Numarasi"}),
                 (QVariantMap{{"Terfi", 2}, {"Vergi_Numarasi", "0005002"}}));
        QCOMPARE(packageRow(result, emre, {"Terfi", "Vergi_Numarasi", "E75"}),
                 (QVariantMap{{"Terfi", 2}, {"Vergi_Numarasi", "0005000"}, {"E75", belts.at(2)}}));
        QVERIFY(packageRow(result, earlier, {"Terfi"}).value("Terfi").isNull());
        const QString statusFile = QDir(staging).filePath(QStringLiteral("Rapor%1.rtf").arg(o.clubKey));
        QVERIFY(QFile::exists(statusFile));
        const QStringList written = rtfLines(statusFile);
        QVERIFY2(!written.isEmpty(), "unrtf (scripts/debian-packages.txt) could not read the status list");
        const QStringList wanted =
            QStringList{QStringLiteral("Kulüp : ") + o.package->clubName(), QStringLiteral("Bölge : ") + region} +
            lines;
        for (const QString& w : wanted)
            QVERIFY2(written.contains(w), qPrintable(w + QStringLiteral(" not in:\n") + written.join(u'\n')));

        // The same archive once more: nobody is added or promoted twice, and
        // the new result copy still shows all three promoted.
        o.pf.prompts().answer(true);
        o.run(zip);
        QVERIFY(o.pf.prompts().allAnswersUsed());
        QCOMPARE(o.candidateLines(), writtenBefore(lines));
        QCOMPARE(o.persons(), persons + 2);
        const QString second = QDir(o.importRun->stagingFolder()).filePath(QStringLiteral("fed.mdb"));
        QVERIFY(second != result);
        for (qint64 k : {cagla, zeynep, emre})
            QCOMPARE(packageRow(second, k, {"Terfi"}).value("Terfi").toInt(), 2);
        QCOMPARE(db::text(*o.office->first(QStringLiteral("select E25 from C_MUSTERI where Musteri_Key = ?"), {known}),
                          "E25"),
                 belts.at(2));
    }

    QString code;
    QString examDate;
    QStringList belts;
    Office o;
    ExamFixture club;
    QString region;
    qint64 known = 0, zeynep = 0, cagla = 0, emre = 0, member = 0, earlier = 0;
    bool beltsChosen = false;
};

// The federation site of the office on a loopback port, its data in a
// folder of its own; the club's site setting points at it.
struct OfficeSite {
    explicit OfficeSite(Exchange& e) : server(options(e, data)), credential(e.club.pf.context())
    {
        port = server.start(QHostAddress::LocalHost, 0);
        e.club.pf.installSettings().setValue(QStringLiteral("site/049"),
                                             QStringLiteral("http://127.0.0.1:%1").arg(port));
        // The secret the office gave the club, kept in the club's installation.
        const auto club =
            e.o.office->first(QStringLiteral("select Durum_Key from C_UYELIKSURESI where Durum = ? and E1 = ?"),
                              {e.o.package->clubName(), e.region});
        if (club)
            e.club.pf.installSettings().setValue(
                web::kSiteSecretSetting,
                site::issueClubSecret(*e.o.office, db::integer(*club, QStringLiteral("Durum_Key")), data.path()));
    }
    static site::SiteOptions options(const Exchange& e, const QTemporaryDir& data)
    {
        site::SiteOptions o;
        o.officeDb = e.o.office->path();
        o.dataFolder = data.path();
        return o;
    }

    QTemporaryDir data;
    site::SiteServer server;
    web::SiteCredential credential;
    quint16 port = 0;
};

// One start of the club's program up to its login window: the records page
// and the results request of the show step, answered by the site, run to
// their end. The messages the start showed and the results view's last page
// are kept for the test to read.
struct ClubStart {
    explicit ClubStart(ProgramFolder& pf) : pf(pf), logic(pf.context())
    {
        logic.setSurface(&surface);
        logic.exchange().timing = {0, 2000, 20000};
    }

    // True once the merge's three messages are shown and the results view
    // holds the results page (not the club key page) of the stored club key.
    bool run()
    {
        const qsizetype before = pf.prompts().texts().size();
        logic.beforeLogin();
        const bool merged = QTest::qWaitFor([&] { return pf.prompts().texts().size() >= before + 3; }, 30000);
        const bool results = QTest::qWaitFor(
            [&] {
                return !logic.exchange().federationClubKey.isEmpty() &&
                       logic.resultsView().readyState() == web::PageView::Complete &&
                       logic.resultsView().address().path() == web::pages::kResults;
            },
            30000);
        shown = pf.prompts().texts().mid(before);
        return merged && results;
    }

    ProgramFolder& pf;
    RecordingSurface surface;
    app::MainLogic logic;
    QStringList shown;
};

// The registry number and the two belts (E75, E25) of the club's persons of
// that name, one string a person. The merge gives a person the federation's
// belt in both.
QStringList clubPersons(db::Connection& c, const QString& adi, const QString& soyadi)
{
    QStringList out;
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("select Vergi_Numarasi, E75, E25 from C_MUSTERI where Adi = ? and Soyadi = ? order by "
                               "Musteri_Key"),
                {adi, soyadi}))
        out.append(db::text(r, "Vergi_Numarasi") + u'|' + db::text(r, "E75") + u'|' + db::text(r, "E25"));
    return out;
}

}  // namespace

// The whole exam: the club's exam screen marks its candidates and writes
// F<key>.zip, the archive travels to the office (on a drive, or through the
// federation site's upload page), and the office's import brings the
// candidates into its registry.
class ExamToOffice : public QObject {
    Q_OBJECT
private slots:
    void onDrive_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("examDate");
        QTest::addColumn<QStringList>("belts");  // lowest, next, the one after it
        QTest::newRow("049") << "049"
                             << "20.12.2026" << QStringList{"BEYAZ KUŞAK", "SARI KUŞAK", "YEŞİL KUŞAK"};
        QTest::newRow("028 with its list document and payment")
            << "028"
            << "20.12.2026" << QStringList{"BEYAZ", "SARI", "TURUNCU"};
        // 038 exams are held in the first month of a period; the commission
        // needs two members of 2.DAN or more.
        QTest::newRow("038 with two members") << "038"
                                              << "20.09.2026" << QStringList{"10.GIP", "9.GIP", "8.GIP"};
    }

    void onDrive()
    {
        QFETCH(QString, code);
        QFETCH(QString, examDate);
        QFETCH(QStringList, belts);
        Exchange e(code, examDate, belts);
        QVERIFY(e.beltsChosen);
        exam::ExamScreen& screen = *e.club.screen;
        QCOMPARE(screen.countText(), QStringLiteral("Sporcu Sayısı : 3"));
        screen.chooseDrive(u'D');
        e.club.pf.prompts().answer(true);  // the drive question
        screen.listAndTransfer();
        screen.waitForPackage();
        QVERIFY2(screen.archiveWritten(), qPrintable(e.club.pf.prompts().texts().join(u'\n')));
        QVERIFY(e.club.pf.prompts().allAnswersUsed());

        // The diskette goes to the office.
        const QString name = exam::ExamScreen::archiveName(screen.clubKey());
        const QString zip = e.o.pf.drive(u'A') + u'/' + name;
        QVERIFY(QFile::copy(e.club.onDrive(u'D', name), zip));
        e.importAndCheck(zip);
    }

    // " Web'den Aktar" to the federation site on a loopback port, which keeps
    // the upload in its inbox after checking it against the office registry;
    // the office imports it from there.
    void throughTheSite()
    {
        Exchange e(QStringLiteral("049"), QStringLiteral("20.12.2026"),
                   {QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"), QStringLiteral("YEŞİL KUŞAK")});
        QVERIFY(e.beltsChosen);
        OfficeSite site(e);
        QVERIFY2(site.port != 0, qPrintable(site.server.errorText()));

        exam::ExamScreen& screen = *e.club.screen;
        e.club.pf.prompts().answer(true);  // "Devam"
        screen.webTransfer();
        screen.waitForPackage();
        QVERIFY(e.club.pf.prompts().allAnswersUsed());
        QVERIFY(screen.sent());
        const QString stored = QDir(site::inboxFolder(site.data.path()))
                                   .filePath(QStringLiteral("%1/122026/").arg(e.o.clubKey, 4, 10, QChar(u'0')) +
                                             exam::ExamScreen::archiveName(screen.clubKey()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(stored), 30000);
        QCOMPARE(fileHash(stored), fileHash(screen.archiveFile()));
        e.importAndCheck(stored);
    }

    // A club's round with the federation, every exchange through the real
    // site on a loopback port: the club's start merges the records the office
    // holds of it (a person updated, one added), stores its club key and finds
    // no results yet; its exam package goes up through the upload page; the
    // office imports it from the inbox; at the club's next start the results
    // page has the results and the merge brings the promoted persons their new
    // belts and registry numbers.
    void clubRoundThroughTheSite()
    {
        const QStringList belts{QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("SARI KUŞAK"),
                                QStringLiteral("YEŞİL KUŞAK")};
        Exchange e(QStringLiteral("049"), QStringLiteral("20.12.2026"), belts);
        QVERIFY(e.beltsChosen);
        db::Connection& club = e.club.c;
        const QString clubKey = QString::number(e.o.clubKey).rightJustified(4, u'0');

        // What the office knows of the club before the exam: a member the club
        // keeps without a number, and one the club does not have at all.
        addPerson(club, {{"Adi", "OSMAN"}, {"Soyadi", "GÜR"}, {"Vergi_Dairesi", e.region}});
        e.o.addRegistryPerson({{"Adi", "OSMAN"},
                               {"Soyadi", "GÜR"},
                               {"Vergi_Numarasi", "0004001"},
                               {"E75", belts.at(0)},
                               {"E25", belts.at(1)},
                               {"Client_Key", e.o.clubKey}});
        e.o.addRegistryPerson({{"Adi", "HAKAN"},
                               {"Soyadi", "TUNA"},
                               {"Vergi_Numarasi", "0004002"},
                               {"E25", belts.at(2)},
                               {"Client_Key", e.o.clubKey}});
        QVERIFY(db::text(*db::federationLink(club, QStringLiteral("E3")), QStringLiteral("E3")).isEmpty());

        OfficeSite site(e);
        QVERIFY2(site.port != 0, qPrintable(site.server.errorText()));

        const QStringList merged{web::texts::kRecordsAnnounce, web::texts::kRecordsReceived, web::texts::kMergeDone};
        QString firstStamp;
        qint64 clubPersonsAfterFirst = 0;
        const QStringList zeynepBefore = clubPersons(club, "ZEYNEP", "ARSLAN");
        const QStringList caglaBefore = clubPersons(club, "ÇAĞLA", "ŞEN");
        QCOMPARE(zeynepBefore.size(), 1);
        QCOMPARE(caglaBefore.size(), 1);
        {
            ClubStart start(e.club.pf);
            QVERIFY2(start.run(), qPrintable(start.shown.join(u'\n')));
            QCOMPARE(start.shown, merged);
            QCOMPARE(clubPersons(club, "OSMAN", "GÜR"),
                     QStringList{QStringLiteral("0004001|") + belts.at(1) + u'|' + belts.at(1)});
            QCOMPARE(clubPersons(club, "HAKAN", "TUNA"), QStringList{QStringLiteral("0004002||") + belts.at(2)});
            // The candidates are not in the office's file of the club yet: untouched.
            QCOMPARE(clubPersons(club, "ZEYNEP", "ARSLAN"), zeynepBefore);
            QCOMPARE(clubPersons(club, "ÇAĞLA", "ŞEN"), caglaBefore);
            QCOMPARE(db::text(*db::federationLink(club, QStringLiteral("E3")), QStringLiteral("E3")), clubKey);
            QCOMPARE(start.logic.exchange().federationClubKey, clubKey);
            firstStamp = db::text(*db::federationLink(club, QStringLiteral("E4")), QStringLiteral("E4"));
            QCOMPARE(firstStamp.size(), 14);
            // Nothing imported for the club yet: the results stay behind.
            QVERIFY2(!start.logic.resultsView().title().startsWith(QLatin1String("SONUC")),
                     qPrintable(start.logic.resultsView().title()));
            QCOMPARE(start.surface.broughtForward, 0);
            clubPersonsAfterFirst = club.count(QStringLiteral("select count(*) from C_MUSTERI"));
        }

        // The exam package goes up through the upload page and lands in the inbox.
        exam::ExamScreen& screen = *e.club.screen;
        e.club.pf.prompts().answer(true);  // "Devam"
        screen.webTransfer();
        screen.waitForPackage();
        QVERIFY(e.club.pf.prompts().allAnswersUsed());
        QVERIFY(screen.sent());
        const QString stored =
            QDir(site::inboxFolder(site.data.path()))
                .filePath(clubKey + QStringLiteral("/122026/") + exam::ExamScreen::archiveName(screen.clubKey()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(stored), 30000);
        QCOMPARE(fileHash(stored), fileHash(screen.archiveFile()));

        // The office picks it from the inbox and imports it.
        e.o.pf.installSettings().setValue(import::kInboxFolderSetting, site::inboxFolder(site.data.path()));
        e.importAndCheck(stored);
        QCOMPARE(QDir::cleanPath(e.o.pf.prompts().fileRequests().first().startFolder),
                 QDir::cleanPath(site::inboxFolder(site.data.path())));

        // The club's next start: the results come forward and the promoted
        // persons come back with the office's numbers and belts, matched to
        // the club's own rows (nobody doubled).
        {
            ClubStart start(e.club.pf);
            QVERIFY2(start.run(), qPrintable(start.shown.join(u'\n')));
            QCOMPARE(start.shown, merged);
            // Asked for by the show step and again after the merge: each answer that arrives brings it forward.
            QTRY_VERIFY_WITH_TIMEOUT(start.surface.broughtForward >= 1, 30000);
            QCOMPARE(start.logic.resultsView().title(), QStringLiteral("SONUC ") + e.o.package->clubName());
        }
        QCOMPARE(clubPersons(club, "ÇAĞLA", "ŞEN"),
                 QStringList{QStringLiteral("0005001|") + belts.at(1) + u'|' + belts.at(1)});
        QCOMPARE(clubPersons(club, "ZEYNEP", "ARSLAN"),
                 QStringList{QStringLiteral("0005002|") + belts.at(1) + u'|' + belts.at(1)});
        QCOMPARE(clubPersons(club, "EMRE", "ÇELİK"),
                 QStringList{QStringLiteral("0005000|") + belts.at(2) + u'|' + belts.at(2)});
        QCOMPARE(clubPersons(club, "OSMAN", "GÜR"),
                 QStringList{QStringLiteral("0004001|") + belts.at(1) + u'|' + belts.at(1)});
        QCOMPARE(club.count(QStringLiteral("select count(*) from C_MUSTERI")), clubPersonsAfterFirst);
        const QString nextStamp = db::text(*db::federationLink(club, QStringLiteral("E4")), QStringLiteral("E4"));
        QCOMPARE(nextStamp.size(), 14);
        QVERIFY(nextStamp != firstStamp);
    }
};

ZEP_TEST_BOTH(ExamToOffice)
#include "tst_examtooffice.moc"

#include "data/db.h"
#include "site/office.h"
#include "site/records.h"
#include "sitefixture.h"
#include "support/testmain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zep;

// The records file the site makes for a club carries the club's persons as
// the office registered them, and nothing of the office's change history.
class RecordsHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void recordsFileCarriesNoHistory()
    {
        test::SiteFixture f;
        const qint64 club = f.addClub(QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
        const qint64 key = f.addPerson(club, QStringLiteral("ALİ"), QStringLiteral("YILMAZ"),
                                       QStringLiteral("SARI KUŞAK"), QStringLiteral("0000042"));
        // A change the office's form recorded for the person.
        f.office().exec(
            QStringLiteral("INSERT INTO C_DEGISIKLIK (Islem_Key, Musteri_Key, Zaman, Kullanici, Islem, Alan, "
                           "Eski, Yeni) VALUES (1, ?, '2026-12-21 10:30:00', 'YÖNETİCİ', 'Değişiklik', "
                           "'E25', 'BEYAZ KUŞAK', 'SARI KUŞAK')"),
            {key});
        QCOMPARE(f.office().count(QStringLiteral("select count(*) from C_DEGISIKLIK")), 1);
        site::OfficeRegistry registry(f.officePath());
        QTemporaryDir folder;
        site::RecordsStore store(registry, folder.path());
        const site::RecordsFile file = store.current(*registry.clubByKey(club));
        QCOMPARE(file.persons, 1);
        auto c = db::Connection::open(file.hostPath, db::OpenMode::ReadOnly);
        QCOMPARE(c->count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
        QCOMPARE(c->count(QStringLiteral("select count(*) from C_DEGISIKLIK")), 0);
    }
};

ZEP_TEST_BOTH(RecordsHistoryTest)
#include "tst_recordshistory.moc"

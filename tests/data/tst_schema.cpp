#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;

// The columns the registry's description names for each table, typed here
// from it, so a column missing or misspelt in the schema shows.
class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    // One row for each table, with the expected columns in one string separated by spaces.
    void everyColumnIsThere_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        // The adjacent literals join into one string, so each piece but the last must end in a
        // space. Without it, M8 and E50 would become the single name M8E50.
        QTest::newRow("C_MUSTERI")
            << "C_MUSTERI"
            << "Musteri_Key Adi Soyadi Ad_Soyad Klup_Yetkilisi Vergi_Numarasi E26 E67 E68 E77 E78 E69 E79 E80 E81 M8 "
               "E50 E43 E52 E56 M5 E51 E57 M6 E25 E58 M7 E75 Stil Stiller E74 M9 E53 E54 E55 Kullanici E38 Ferdi Tip "
               "E16 Client_Key E49 E48 E73 DosyaNo Terfi E42 E24 E21 E23 E22 E17 M3 E39 E44 E18 E15 E47 E27 E28 E29 "
               "E40 E31 E30 E32 E19 E41 M4 Vergi_Dairesi Adres Sokak Mahalle No1 Semt Cadde E59 E60 Telefonlar E10 "
               "E61 E62 Fax E63 E70 E72 E71 E33 E14 E37 E34 E35 E36 E64 E65 E66 M1 M2 User";
        QTest::newRow("F_KUSAK") << "F_KUSAK"
                                 << "Kus_Key Musteri_Key Kusak_Key Tarih Yer KarNo Dip_No_Tar Stil";
        QTest::newRow("F_ANT") << "F_ANT"
                               << "Ant_Key Musteri_Key Durum_Key Tarih Yer KarNo Dip_No_Tar";
        QTest::newRow("F_HAKEM") << "F_HAKEM"
                                 << "Hak_Key Musteri_Key Durum_Key Tarih Yer KarNo Dip_No_Tar";
        QTest::newRow("F_SEM") << "F_SEM"
                               << "Sem_Key Musteri_Key Seminer Tarih Yer";
        QTest::newRow("F_DER") << "F_DER"
                               << "Der_Key Musteri_Key Turnuva_Key Durum_Key Sp_Say Derece Tarih Odul Gorev Kulup "
                                  "Derece1";
        QTest::newRow("F_GOR") << "F_GOR"
                               << "Gor_Key Musteri_Key Gorev Antrenor";
        QTest::newRow("F_LNC") << "F_LNC"
                               << "Lnc_Key Musteri_Key Lnc_No Klup_Key Bolge_Key L_Tarih V_Tarih T_Tarih Kategori Ack";
        // Nothing is inserted here directly: the test further down writes to F_DER and reads the
        // result from TURSORGU. hasTable and columns must answer for it as they do for the stored
        // tables.
        QTest::newRow("TURSORGU") << "TURSORGU"
                                  << "Musteri_Key Turnuva_Key Adi Tarih1 Tipi Tarih Derece Odul Gorev Durum1";
        QTest::newRow("KUSAK") << "KUSAK"
                               << "Kusak_Key Kusak_Adi";
        QTest::newRow("STIL") << "STIL"
                              << "Stil_Key Stil";
        QTest::newRow("C_BRANS") << "C_BRANS"
                                 << "Durum_Key Durum E_B AltKilo UstKilo";
        QTest::newRow("C_BRANSADI") << "C_BRANSADI"
                                    << "Durum_Key Durum Yas1 Yas2";
        QTest::newRow("C_UYELIKTURU") << "C_UYELIKTURU"
                                      << "Durum_Key Durum";
        QTest::newRow("C_UYELIKSURESI") << "C_UYELIKSURESI"
                                        << "Durum_Key Durum E1 E2 E3 E4 Ad_Soyad Telefonlar Fax Cadde Ilce Il "
                                           "PostaKodu Sokak No1";
        QTest::newRow("C_UYEKULLANICI") << "C_UYEKULLANICI"
                                        << "Durum_Key Durum tip2 Tip1";
        QTest::newRow("C_TURNUVA") << "C_TURNUVA"
                                   << "Turnuva_Key Adi Yer Tarih1 Tarih2";
        QTest::newRow("C_SAYI") << "C_SAYI"
                                << "sayi_uye Sayiu sayik SonSicil SayiKus SayiAnt SayiHak";
        QTest::newRow("C_SIFRE") << "C_SIFRE"
                                 << "Key_No Ad Sifre";
    }
    void everyColumnIsThere()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        QVERIFY(c.hasTable(table));
        const QStringList have = c.columns(table);
        // The check goes one way: a missing column fails, while an extra one in the database
        // passes. Names are compared with their case, so tip2 and Tip1 must be spelt exactly as
        // listed.
        for (const QString& col : columns.split(u' ', Qt::SkipEmptyParts))
            QVERIFY2(have.contains(col), qPrintable(table + u'.' + col));
    }

    void versionAndPragmas()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA user_version")).toInt(), db::schema::currentVersion());
        // With a rollback journal, committed data lies in the database file itself and not in a
        // separate log beside it.
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);  // FULL
        // Running it again on an up-to-date database changes nothing.
        db::schema::ensureClub(c);
        // The counters live in a single row of C_SAYI. If a repeated ensureClub added another, it
        // would no longer be clear which row holds the last key.
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_SAYI")), 1);
    }

    void tursorguGivesOneRowPerAchievement()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const qint64 p = test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("ALİ")}});
        // The first achievement uses tournament 3 and branch 1, whose names are checked below. The
        // second, marked BİLİNMEYEN (unknown), uses keys 99 and 77 and must come out as well, so
        // TURSORGU may not drop an achievement whose lookups find nothing.
        c.exec(QStringLiteral("INSERT INTO F_DER (Der_Key, Musteri_Key, Turnuva_Key, Durum_Key, Derece, Gorev) "
                              "VALUES (1, ?, 3, 1, 2, 'İKİNCİ'), (2, ?, 99, 77, 1, 'BİLİNMEYEN')"),
               {p, p});
        const db::Rows r = c.rows(QStringLiteral("select * from TURSORGU where Musteri_Key = ? order by Tarih1"), {p});
        QCOMPARE(r.size(), 2);
        const db::Rows intl = c.rows(QStringLiteral("select * from TURSORGU where Musteri_Key = ? and Tipi = ?"),
                                     {p, QStringLiteral("ULUSLAR ARASI")});
        QCOMPARE(intl.size(), 1);
        // Adi is the tournament's name here, not the person's, who is called ALİ. It comes from
        // the row for key 3, as Durum1 comes from the one for key 1.
        QCOMPARE(db::text(intl[0], QStringLiteral("Adi")), QStringLiteral("BALKAN ŞAMPİYONASI"));
        QCOMPARE(db::text(intl[0], QStringLiteral("Durum1")), QStringLiteral("KATA"));
    }

    void referenceRows()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_UYELIKTURU")), 81);
        // Together with the count above, this rules out repeated names and also NULL, which
        // count(distinct) leaves out.
        QCOMPARE(c.count(QStringLiteral("select count(distinct Durum) from C_UYELIKTURU")), 81);
        QCOMPARE(
            db::text(*c.first(QStringLiteral("select * from KUSAK order by Kusak_Key")), QStringLiteral("Kusak_Adi")),
            QStringLiteral("BEYAZ KUŞAK"));
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_TURNUVA where Turnuva_Key = 1")), 1);
        // Key 1 must exist and come first. The club lookup that follows starts above it, so the
        // two kinds of row are told apart by key alone.
        const auto link = c.first(QStringLiteral("select * from C_UYELIKSURESI order by Durum_Key"));
        QCOMPARE(db::integer(*link, QStringLiteral("Durum_Key")), 1);
        const auto club = c.first(QStringLiteral("select * from C_UYELIKSURESI where Durum_Key > 1"));
        QVERIFY(club);
        QCOMPARE(db::text(*club, QStringLiteral("E1")), QStringLiteral("ANKARA"));
    }

    // Two check digits follow the nine given ones. For 123456789 the odd places add up to 25 and
    // the even ones to 20: 25 * 7 - 20 = 155 gives 5. The ten digits then add up to 50, which
    // gives 0, hence the ending 50.
    void identityNumbers()
    {
        // The published checksum: 12345678950 is the description's example.
        QCOMPARE(db::identityNumberFrom(QStringLiteral("123456789")), QStringLiteral("12345678950"));
        // Here the difference is negative: the odd places add up to 1 and the even ones to 36, so
        // 1 * 7 - 36 = -29. In C++, -29 % 10 is -9, so the remainder must be lifted by 10 to give
        // 1. The digits then add up to 38, which gives 8, hence the ending 18.
        QCOMPARE(db::identityNumberFrom(QStringLiteral("190909090")), QStringLiteral("19090909018"));
    }
};

ZEP_TEST(SchemaTest)
#include "tst_schema.moc"

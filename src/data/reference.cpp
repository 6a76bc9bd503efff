/*
 * Fills a new club database with its fixed lookup rows and adds single clubs and users to it. The
 * tables and the C_SAYI row must already exist, because the code only inserts and updates rows.
 * fillReference writes literal keys and then sets the club counter, from which addClub later takes
 * its keys through takeKey; addUser instead derives a key from the highest one stored. Each of
 * these three works inside one transaction, so its statements take effect together.
 */
#include "data/reference.h"

#include "core/password.h"
#include "data/db.h"
#include "data/keys.h"

namespace zep::db {

const QStringList& provinces()
{
    // The position in this list decides the key fillReference stores: index 0, ADANA, becomes 1
    // and index 33, İSTANBUL, becomes 34. An entry inserted or moved would shift the keys of those
    // after it. The list is built on the first call and the returned reference stays valid until
    // the program ends.
    static const QStringList p = {
        QStringLiteral("ADANA"),         QStringLiteral("ADIYAMAN"),  QStringLiteral("AFYONKARAHİSAR"),
        QStringLiteral("AĞRI"),          QStringLiteral("AMASYA"),    QStringLiteral("ANKARA"),
        QStringLiteral("ANTALYA"),       QStringLiteral("ARTVİN"),    QStringLiteral("AYDIN"),
        QStringLiteral("BALIKESİR"),     QStringLiteral("BİLECİK"),   QStringLiteral("BİNGÖL"),
        QStringLiteral("BİTLİS"),        QStringLiteral("BOLU"),      QStringLiteral("BURDUR"),
        QStringLiteral("BURSA"),         QStringLiteral("ÇANAKKALE"), QStringLiteral("ÇANKIRI"),
        QStringLiteral("ÇORUM"),         QStringLiteral("DENİZLİ"),   QStringLiteral("DİYARBAKIR"),
        QStringLiteral("EDİRNE"),        QStringLiteral("ELAZIĞ"),    QStringLiteral("ERZİNCAN"),
        QStringLiteral("ERZURUM"),       QStringLiteral("ESKİŞEHİR"), QStringLiteral("GAZİANTEP"),
        QStringLiteral("GİRESUN"),       QStringLiteral("GÜMÜŞHANE"), QStringLiteral("HAKKARİ"),
        QStringLiteral("HATAY"),         QStringLiteral("ISPARTA"),   QStringLiteral("MERSİN"),
        QStringLiteral("İSTANBUL"),      QStringLiteral("İZMİR"),     QStringLiteral("KARS"),
        QStringLiteral("KASTAMONU"),     QStringLiteral("KAYSERİ"),   QStringLiteral("KIRKLARELİ"),
        QStringLiteral("KIRŞEHİR"),      QStringLiteral("KOCAELİ"),   QStringLiteral("KONYA"),
        QStringLiteral("KÜTAHYA"),       QStringLiteral("MALATYA"),   QStringLiteral("MANİSA"),
        QStringLiteral("KAHRAMANMARAŞ"), QStringLiteral("MARDİN"),    QStringLiteral("MUĞLA"),
        QStringLiteral("MUŞ"),           QStringLiteral("NEVŞEHİR"),  QStringLiteral("NİĞDE"),
        QStringLiteral("ORDU"),          QStringLiteral("RİZE"),      QStringLiteral("SAKARYA"),
        QStringLiteral("SAMSUN"),        QStringLiteral("SİİRT"),     QStringLiteral("SİNOP"),
        QStringLiteral("SİVAS"),         QStringLiteral("TEKİRDAĞ"),  QStringLiteral("TOKAT"),
        QStringLiteral("TRABZON"),       QStringLiteral("TUNCELİ"),   QStringLiteral("ŞANLIURFA"),
        QStringLiteral("UŞAK"),          QStringLiteral("VAN"),       QStringLiteral("YOZGAT"),
        QStringLiteral("ZONGULDAK"),     QStringLiteral("AKSARAY"),   QStringLiteral("BAYBURT"),
        QStringLiteral("KARAMAN"),       QStringLiteral("KIRIKKALE"), QStringLiteral("BATMAN"),
        QStringLiteral("ŞIRNAK"),        QStringLiteral("BARTIN"),    QStringLiteral("ARDAHAN"),
        QStringLiteral("IĞDIR"),         QStringLiteral("YALOVA"),    QStringLiteral("KARABÜK"),
        QStringLiteral("KİLİS"),         QStringLiteral("OSMANİYE"),  QStringLiteral("DÜZCE"),
    };
    return p;
}

// Meant for one run on empty tables: the keys are fixed and their columns are primary keys, so a
// second run would collide at the first province.
void fillReference(Connection& c)
{
    Transaction tx(c);
    for (int i = 0; i < provinces().size(); ++i)
        c.exec(QStringLiteral("INSERT INTO C_UYELIKTURU (Durum_Key, Durum) VALUES (?, ?)"), {i + 1, provinces()[i]});

    // Belt grades from the lowest up; the key order is the rank order.
    const QStringList belts = {
        QStringLiteral("BEYAZ KUŞAK"),
        QStringLiteral("SARI KUŞAK"),
        QStringLiteral("YEŞİL KUŞAK"),
        QStringLiteral("MAVİ KUŞAK"),
        QStringLiteral("TURUNCU KUŞAK"),
        QStringLiteral("A.KAHVERENGİ KUŞAK"),
        QStringLiteral("K.KAHVERENGİ KUŞAK"),
        QStringLiteral("1.DAN"),
        QStringLiteral("2.DAN"),
        QStringLiteral("3.DAN"),
        QStringLiteral("4.DAN"),
        QStringLiteral("5.DAN"),
        QStringLiteral("6.DAN"),
        QStringLiteral("7.DAN"),
        QStringLiteral("8.DAN"),
        QStringLiteral("9.DAN"),
        QStringLiteral("10.DAN"),
    };
    // Steps of ten leave room for a grade between two others without renumbering: BEYAZ KUŞAK gets
    // 10, 1.DAN at index 7 gets 80 and 10.DAN at index 16 gets 170.
    for (int i = 0; i < belts.size(); ++i)
        c.exec(QStringLiteral("INSERT INTO KUSAK (Kusak_Key, Kusak_Adi) VALUES (?, ?)"), {(i + 1) * 10, belts[i]});

    // A row's sex is B or E where the class is for one sex and empty otherwise. Neighbouring
    // weight classes share their limit: 55 is the high of one row and the low of the next.
    struct Branch {
        const char* name;
        const char* sex;
        double low, high;
    };
    const Branch branches[] = {
        {"KATA", "", 0, 200},
        {"BAYANLAR -50 KG", "B", 0, 50},
        {"BAYANLAR -55 KG", "B", 50, 55},
        {"BAYANLAR -61 KG", "B", 55, 61},
        {"BAYANLAR +61 KG", "B", 61, 200},
        {"ERKEKLER -60 KG", "E", 0, 60},
        {"ERKEKLER -67 KG", "E", 60, 67},
        {"ERKEKLER -75 KG", "E", 67, 75},
        {"ERKEKLER -84 KG", "E", 75, 84},
        {"ERKEKLER +84 KG", "E", 84, 250},
        {"YILDIZLAR KUMITE", "", 0, 100},
        {"MİNİKLER KUMITE", "", 0, 60},
    };
    // Keys follow the row order, KATA 1 to MİNİKLER KUMITE 12. F_DER.Durum_Key refers to them, so
    // a new branch belongs at the end of the list.
    int key = 1;
    for (const Branch& b : branches)
        c.exec(QStringLiteral("INSERT INTO C_BRANS (Durum_Key, Durum, E_B, AltKilo, UstKilo) VALUES (?, ?, ?, ?, ?)"),
               {key++, QString::fromUtf8(b.name), QString::fromUtf8(b.sex), b.low, b.high});

    // Both ages are whole years. The ranges from MİNİKLER to BÜYÜKLER follow on without gap or
    // overlap, 6 to 99; GENEL and AÇIK carry 0 and 0 instead of a range.
    struct Band {
        int key;
        const char* name;
        int from, to;
    };
    const Band bands[] = {
        {1, "GENEL", 0, 0},       {2, "AÇIK", 0, 0},      {3, "MİNİKLER", 6, 11},
        {4, "YILDIZLAR", 12, 14}, {5, "GENÇLER", 15, 17}, {6, "BÜYÜKLER", 18, 99},
    };
    for (const Band& b : bands)
        c.exec(QStringLiteral("INSERT INTO C_BRANSADI (Durum_Key, Durum, Yas1, Yas2) VALUES (?, ?, ?, ?)"),
               {b.key, QString::fromUtf8(b.name), b.from, b.to});

    // Keys are written out, with gaps between the blocks (3 to 10, 13 to 20, 23 to 30), so a kind
    // can join its block without moving another.
    struct Kind {
        int key;
        const char* name;
        const char* list;
        const char* group;
    };
    const Kind kinds[] = {
        {1, "-", "", ""},
        {2, "SPORCU", "S", ""},
        {3, "MİLLİ SPORCU", "S", ""},
        {10, "YARDIMCI ANTRENÖR", "A", "ANT"},
        {11, "ANTRENÖR", "A", "ANT"},
        {12, "KIDEMLİ ANTRENÖR", "A", "ANT"},
        {13, "BAŞANTRENÖR", "A", "ANT"},
        {20, "ADAY HAKEM", "H", "HAK"},
        {21, "İL HAKEMİ", "H", "HAK"},
        {22, "ULUSAL HAKEM", "H", "HAK"},
        {23, "ULUSLARARASI HAKEM", "H", "HAK"},
        {30, "BAŞKAN", "D", ""},
        {31, "ASBAŞKAN", "D", ""},
        {32, "YÖNETİCİ", "D", ""},
        {33, "İL TEMSİLCİSİ", "D", ""},
    };
    // The column list names tip2 before Tip1, matching the order list, then group; swapping either
    // side alone would store the two codes in each other's column.
    for (const Kind& k : kinds)
        c.exec(QStringLiteral("INSERT INTO C_UYEKULLANICI (Durum_Key, Durum, tip2, Tip1) VALUES (?, ?, ?, ?)"),
               {k.key, QString::fromUtf8(k.name), QString::fromUtf8(k.list), QString::fromUtf8(k.group)});

    c.exec(
        QStringLiteral("INSERT INTO C_TURNUVA (Turnuva_Key, Adi, Yer, Tarih1, Tarih2, Tipi) VALUES "
                       "(1, 'CEZA', '-', NULL, NULL, 'ULUSAL'), "
                       "(2, 'TÜRKİYE ŞAMPİYONASI', 'ANKARA', '2025-03-14', '2025-03-16', 'ULUSAL'), "
                       "(3, 'BALKAN ŞAMPİYONASI', 'SOFYA', '2025-06-06', '2025-06-08', 'ULUSLAR ARASI')"));

    // The federation link row: not a club, it holds the exchange values.
    c.exec(
        QStringLiteral("INSERT INTO C_UYELIKSURESI (Durum_Key, Durum, E1, E2, E3, E4) "
                       "VALUES (1, 'FEDERASYON', '', '', '', '')"));
    // The federation row took key 1 without takeKey, so the counter must be raised to match. The
    // first addClub then gets 2; with the counter still at 0 it would get 1 and collide.
    setCounter(c, Counter::Club, 1);
    tx.commit();
}

qint64 addClub(Connection& c, const QString& name, const QString& region, const QString& authorisedPerson)
{
    Transaction tx(c);
    // Taken inside the open transaction, so the number is given back if the insert below fails.
    const qint64 key = takeKey(c, Counter::Club);
    c.exec(QStringLiteral("INSERT INTO C_UYELIKSURESI (Durum_Key, Durum, E1, Ad_Soyad, Telefonlar, E3, E4, Fax, "
                          "Cadde, Ilce, Il, PostaKodu) VALUES (?, ?, ?, ?, '', '', '', '', '', '', '', '')"),
           {key, name, region, authorisedPerson});
    tx.commit();
    return key;
}

qint64 addUser(Connection& c, const QString& name, const QString& pw, qint64 keyNo)
{
    Transaction tx(c);
    // The highest key plus one, not the first gap: stored keys 1 and 5 give 6, and an empty table
    // gives 1 through coalesce. A positive key from the caller is used as it is and must not be
    // taken yet.
    if (keyNo <= 0)
        keyNo = c.scalar(QStringLiteral("SELECT coalesce(max(Key_No), 0) + 1 FROM C_SIFRE")).toLongLong();
    c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (?, ?, ?)"),
           {keyNo, name, password::hash(pw)});
    tx.commit();
    return keyNo;
}

bool setPassword(Connection& c, const QString& name, const QString& pw)
{
    // The number of changed rows tells whether the name exists. Ad has no unique constraint, so
    // every user with that name gets the new password.
    return c.exec(QStringLiteral("UPDATE C_SIFRE SET Sifre = ? WHERE Ad = ?"), {password::hash(pw), name}) > 0;
}

// The caller must pass at least nine characters, the first nine all digits; neither is checked
// here. For 123456789 the result is 12345678950.
QString identityNumberFrom(const QString& nine)
{
    int d[11] = {};
    for (int i = 0; i < 9; ++i)
        d[i] = nine[i].digitValue();
    const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
    const int even = d[1] + d[3] + d[5] + d[7];
    // In C++ the remainder of a negative number is negative, hence the second step. With odd 1 and
    // even 36 the difference is -29, its remainder -9, and adding 10 gives 1. For 123456789, 7 *
    // 25 - 20 = 155 gives 5.
    d[9] = (((7 * odd - even) % 10) + 10) % 10;
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += d[i];
    // The sum includes the tenth digit, so that one must be set first: 45 + 5 = 50 gives 0.
    d[10] = sum % 10;
    QString out;
    for (int v : d)
        out.append(QChar(u'0' + v));
    return out;
}

}  // namespace zep::db

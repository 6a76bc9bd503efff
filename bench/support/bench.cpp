/*
 * Fills a database with a made-up registry of persons for the benchmarks. Text fields are put
 * together from fixed word tables by draws from one seeded random generator, and each person
 * becomes one run of a single prepared insert. The inserts and the final rise of the person
 * counter share one transaction, so the counter is written only after the last row has gone in.
 */
#include "support/bench.h"

#include "data/db.h"

#include <QDate>
#include <QSqlQuery>
#include <random>

namespace zep::bench {

namespace {

// The position of an entry decides which draw yields it, so adding, removing or moving a name
// changes the registry that a given seed produces.
const char* const kFirstNames[] = {
    "AHMET", "MEHMET",  "MUSTAFA", "ALİ",      "HÜSEYİN",  "HASAN",  "İBRAHİM", "İSMAİL", "OSMAN",  "YUSUF",  "MURAT",
    "ÖMER",  "RAMAZAN", "HALİL",   "SÜLEYMAN", "ABDULLAH", "MAHMUT", "RECEP",   "SALİH",  "FATİH",  "KADİR",  "EMRE",
    "HAKAN", "ADEM",    "KEMAL",   "YAŞAR",    "BEKİR",    "MUSA",   "METİN",   "SERKAN", "ORHAN",  "BURAK",  "FURKAN",
    "EMİR",  "YİĞİT",   "EFE",     "ARDA",     "KEREM",    "BERAT",  "ENES",    "ÇAĞAN",  "TOLGA",  "UĞUR",   "VOLKAN",
    "ERKAN", "GÖKHAN",  "OĞUZ",    "FATMA",    "AYŞE",     "EMİNE",  "HATİCE",  "ZEYNEP", "ELİF",   "MERYEM", "ŞERİFE",
    "ZEHRA", "SULTAN",  "HANİFE",  "MERVE",    "HAVVA",    "ZELİHA", "ESRA",    "FADİME", "ÖZLEM",  "HÜLYA",  "YASEMİN",
    "KÜBRA", "EBRU",    "DERYA",   "BÜŞRA",    "ECRİN",    "DEFNE",  "ASEL",    "NİSA",   "DURU",   "ELA",    "İREM",
    "GİZEM", "SEDA",    "TUĞBA",   "PINAR",    "NAZLI",    "IŞIL",   "ILGIN",   "CANSU",  "BERFİN", "DİLARA", "GÜL",
    "SEVGİ", "AYLİN",   "BİLGE",   "CEREN",    "DAMLA",    "EYLÜL",  "FEYZA"};

const char* const kSurnames[] = {
    "YILMAZ",  "KAYA",     "DEMİR",    "ŞAHİN",     "ÇELİK",   "YILDIZ",   "YILDIRIM", "ÖZTÜRK",   "AYDIN",   "ÖZDEMİR",
    "ARSLAN",  "DOĞAN",    "KILIÇ",    "ASLAN",     "ÇETİN",   "KARA",     "KOÇ",      "KURT",     "ÖZKAN",   "ŞİMŞEK",
    "POLAT",   "ÖZCAN",    "KORKMAZ",  "ÇAKIR",     "ERDOĞAN", "YAVUZ",    "CAN",      "ACAR",     "ŞEN",     "AKTAŞ",
    "GÜLER",   "YALÇIN",   "GÜNEŞ",    "BOZKURT",   "BULUT",   "KESKİN",   "ÜNAL",     "TURAN",    "GÜL",     "ÖZER",
    "IŞIK",    "KAPLAN",   "AVCI",     "SARI",      "TEKİN",   "TAŞ",      "KÖSE",     "YÜKSEL",   "ATEŞ",    "AKSOY",
    "ÇİFTÇİ",  "KARAKAYA", "SOYLU",    "ERDEM",     "ORHAN",   "KOCA",     "ÖZGÜR",    "ÇALIŞKAN", "KARACA",  "TAŞKIN",
    "AKIN",    "AKBULUT",  "UYSAL",    "DURMAZ",    "SEVİM",   "GÜNDOĞDU", "BAYRAM",   "KARATAŞ",  "ALTUN",   "EROL",
    "BAŞARAN", "ÇOBAN",    "ALTINTAŞ", "KAHRAMAN",  "DİNÇ",    "OKUR",     "DEMİRCİ",  "GÜNDÜZ",   "ÖZBEK",   "BİLGİN",
    "TOPRAK",  "ERTÜRK",   "KARAGÖZ",  "SAVAŞ",     "TUNÇ",    "ÇINAR",    "AKGÜL",    "AKYÜZ",    "DURAN",   "ŞAHİNER",
    "KÜÇÜK",   "BÜYÜK",    "TOPAL",    "ERGÜN",     "TÜRKMEN", "UZUN",     "OKTAY",    "SEZER",    "ÖZEN",    "ALKAN",
    "DEMİREL", "ÇAKMAK",   "GÖK",      "YAMAN",     "KOÇAK",   "İNCE",     "ARI",      "TUNA",     "SÖNMEZ",  "EKİCİ",
    "AKDAĞ",   "BAYSAL",   "ERBAŞ",    "KARABULUT", "ÖZKAYA",  "YAZICI",   "TOSUN",    "DÖNMEZ",   "ŞENTÜRK", "YEŞİL",
    "BAL",     "EKER",     "ÇİÇEK",    "AKAR",      "AYHAN",   "SEVER",    "GEZER",    "KORKUT",   "MUTLU",   "GENÇ",
    "TEMEL",   "YURT",     "BOZ",      "BAŞ",       "TAN",     "ARAS",     "ÖNAL",     "ÇELEBİ",   "KANDEMİR"};

const char* const kRegions[] = {"ANKARA", "İSTANBUL", "İZMİR", "BURSA", "ANTALYA", "KONYA", "ADANA", "TRABZON"};

// N is deduced from the array itself, so a table can grow without a separate count; a plain
// pointer would not match this parameter.
template <size_t N>
QString pick(std::mt19937& rng, const char* const (&list)[N])
{
    // Both bounds of the distribution are inclusive, hence N - 1: the eight regions are drawn with
    // indexes 0 to 7.
    return QString::fromUtf8(list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)]);
}

}  // namespace

void generatePersons(db::Connection& c, int persons, qint64 firstKey, unsigned seed)
{
    // The generator starts afresh on each call. Two calls with the same seed and different first
    // keys repeat the same draws, so the persons differ only in the key and what is computed from
    // it.
    std::mt19937 rng(seed);
    db::Transaction tx(c);
    QSqlQuery q(c.sql());
    // Values are bound by position, so the addBindValue calls below must keep the order of this
    // column list; the fifth column is the constant 'o' and takes no binding.
    q.prepare(QStringLiteral(
        "INSERT INTO C_MUSTERI (Musteri_Key, Adi, Soyadi, Ad_Soyad, Klup_Yetkilisi, Vergi_Numarasi, E26, E23, M3, "
        "E42, Vergi_Dairesi, E52, E50, E51, E16, E48, E25, Telefonlar) "
        "VALUES (?, ?, ?, ?, 'o', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    std::uniform_int_distribution<int> day(0, 365 * 50), pct(0, 99), number(0, 999999);
    for (qint64 k = firstKey; k < firstKey + persons; ++k) {
        QString first = pick(rng, kFirstNames);
        // pct gives 0 to 99, so the values 0 to 19 make up a fifth. The second name is drawn
        // independently and can equal the first.
        if (pct(rng) < 20)
            first += u' ' + pick(rng, kFirstNames);
        const QString last = pick(rng, kSurnames);
        // Kept in a variable because two columns use it, the region itself and the club name, and
        // they must agree.
        const QString region = pick(rng, kRegions);
        q.addBindValue(k);
        q.addBindValue(first);
        q.addBindValue(last);
        q.addBindValue(first + u' ' + last);
        // The prefix follows the key and runs from 01 to 81: key 80 gives 81, key 81 gives 01.
        q.addBindValue(QStringLiteral("%1-%2").arg(k % 81 + 1, 2, 10, QChar(u'0')).arg(number(rng)));
        q.addBindValue(QStringLiteral("L%1").arg(number(rng)));
        q.addBindValue(pick(rng, kFirstNames));
        // Offsets of 0 to 18250 days give dates from 1960-01-01 to 2009-12-19.
        q.addBindValue(QDate(1960, 1, 1).addDays(day(rng)).toString(Qt::ISODate));
        // A 1 and ten zero-padded digits: draws of 1234 and 567890 give 12347890, hence
        // 10012347890. The product can pass 32 bits, so it is computed as qint64.
        q.addBindValue(
            QStringLiteral("1%1").arg(qint64(number(rng)) * 10000 + number(rng) % 10000, 10, 10, QChar(u'0')));
        q.addBindValue(region);
        q.addBindValue(pct(rng) < 10 ? QStringLiteral("1. KADEME ANTRENÖR") : QString());
        q.addBindValue(QStringLiteral("FAAL SPORCU"));
        q.addBindValue(pct(rng) < 5 ? QStringLiteral("İL HAKEMİ") : QString());
        q.addBindValue(region + QStringLiteral(" GENÇLİK SPOR KULÜBÜ"));
        q.addBindValue(pick(rng, kFirstNames) + u' ' + pick(rng, kSurnames));
        q.addBindValue(QStringLiteral("1.DAN"));
        q.addBindValue(QStringLiteral("0532 %1").arg(number(rng)));
        if (!q.exec()) {
            std::fprintf(stderr, "insert failed\n");
            std::exit(1);
        }
    }
    // coalesce is needed because SQLite's two-argument max returns NULL if either argument is
    // NULL. The counter never goes down: with last key 1500, 1200 becomes 1500 and 2000 stays.
    c.exec(QStringLiteral("UPDATE C_SAYI SET sayi_uye = max(coalesce(sayi_uye, 0), ?)"), {firstKey + persons - 1});
    tx.commit();
}

}  // namespace zep::bench

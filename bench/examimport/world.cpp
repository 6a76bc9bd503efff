/*
 * Builds the databases and folders an import run starts from, and compares what runs leave behind.
 * makeRegistry comes first: it writes the registry file and returns its path with the persons
 * picked for promotion. makePackage mixes those persons with new ones into a club database with
 * one photo per candidate, and freshOffice copies the registry file into an emptied program
 * folder. Afterwards differences compares two databases row by row through SQLite itself, and
 * photoHashes turns a folder's photos into a sorted list that can be compared with another.
 */
#include "world.h"

#include "data/clubs.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/reference.h"
#include "data/rows.h"
#include "data/schema.h"
#include "support/bench.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace zep::bench::examimport {

namespace {

// A passport photo of a few kilobytes, its pixels different for each key.
QByteArray photoOf(int key)
{
    QImage image(100, 120, QImage::Format_RGB32);
    image.fill(QColor(key * 37 % 256, key * 91 % 256, key * 13 % 256));
    // Only every fourth row is drawn over the fill colour; both depend on the key, so key 1 fills
    // with (37, 91, 13).
    for (int y = 0; y < 120; y += 4)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgb((x * key) % 256, (y * 7) % 256, (x + y + key) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

}  // namespace

// The order matters: the commission's keys follow those of the generated persons, and the matched
// persons are picked from rows already in the table. `matched` divides `persons`, so it must not
// be zero.
Registry makeRegistry(const QString& folder, int persons, int matched)
{
    Registry r;
    r.file = folder + QStringLiteral("/registry.mdb");
    auto c = db::Connection::open(r.file, db::OpenMode::Create);
    db::schema::ensureClub(*c);
    db::fillReference(*c);
    bench::generatePersons(*c, persons);
    const qint64 club = db::addClub(*c, kClub, kRegion);
    c->exec(QStringLiteral("update C_SAYI set SonSicil = '0900000'"));
    const qint64 next = db::counterValue(*c, db::Counter::Person);
    const char* commission[][3] = {{"0000101", "AHMET KAYA", "4.DAN"}, {"0000102", "MERT ŞAHİN", "1.DAN"}};
    for (int i = 0; i < 2; ++i)
        db::insertRow(*c, QStringLiteral("C_MUSTERI"),
                      {{"Musteri_Key", next + 1 + i},
                       {"Vergi_Numarasi", QString::fromUtf8(commission[i][0])},
                       {"Ad_Soyad", QString::fromUtf8(commission[i][1])},
                       {"Vergi_Dairesi", kRegion},
                       {"E69", QStringLiteral("2026")},
                       {"E25", QString::fromUtf8(commission[i][2])}});
    // The two rows above took their keys without moving the counter. With a counter of 1000 they
    // get 1001 and 1002, and the counter must then stand at 1002 or the next person added would
    // collide.
    db::setCounter(*c, db::Counter::Person, next + 2);
    // Spread over the registry; each one's number unique (numbers of the
    // generator may repeat).
    const db::Rows picked = c->rows(
        QStringLiteral(
            "select Musteri_Key, Ad_Soyad, Vergi_Numarasi, Adi, Soyadi from C_MUSTERI where Musteri_Key % ? = 0 "
            "and Musteri_Key <= ? order by Musteri_Key limit ?"),
        {qMax(1, persons / matched), persons, matched});
    // The step between picked keys is persons / matched: 100000 and 200 give 500, so keys 500,
    // 1000 and so on. The updates share one transaction instead of being committed one by one.
    db::Transaction tx(*c);
    for (const QSqlRecord& p : picked) {
        const qint64 key = db::integer(p, QStringLiteral("Musteri_Key"));
        // The key padded to six digits behind a 7: key 500 becomes 7000500. As keys are unique, so
        // are these numbers.
        const QString number = QStringLiteral("7%1").arg(key, 6, 10, QChar(u'0'));
        // The club's own athletes.
        c->exec(QStringLiteral("update C_MUSTERI set Vergi_Numarasi = ?, Vergi_Dairesi = ?, E25 = 'SARI KUŞAK', "
                               "E15 = 'ERKEK', E53 = 'KATA', Tip = 1, E16 = ?, Client_Key = ? where Musteri_Key = ?"),
                {number, kRegion, kClub, club, key});
        // The map's keys are column names, so makePackage can put them straight into a candidate's
        // row. The names are those read before the update, which leaves them alone; the number is
        // the new one.
        r.matched.append({{"Adi", db::text(p, QStringLiteral("Adi"))},
                          {"Soyadi", db::text(p, QStringLiteral("Soyadi"))},
                          {"Ad_Soyad", db::text(p, QStringLiteral("Ad_Soyad"))},
                          {"Vergi_Numarasi", number}});
    }
    tx.commit();
    return r;
}

// The package's name contains the club's key, which is known only once the club has been added.
// The database is therefore built as club.mdb, copied under its final name and then removed.
QString makePackage(const QString& folder, const Registry& registry, int candidates)
{
    QDir().mkpath(folder);
    const QString club = folder + QStringLiteral("/club.mdb");
    QFile::remove(club);
    auto c = db::Connection::open(club, db::OpenMode::Create);
    db::schema::ensureClub(*c);
    db::fillReference(*c);
    const qint64 clubKey = db::addClub(*c, kClub, kRegion);
    // These are the registry numbers makeRegistry gives its two commission members; the two places
    // must stay in step.
    c->exec(
        QStringLiteral("update C_UYELIKSURESI set Sokak = '0000101', Cadde = '0000102', No1 = '', Ilce = '' "
                       "where Durum_Key = 1"));
    db::Transaction tx(*c);
    for (int i = 0; i < candidates; ++i) {
        QVariantMap row = {{"Musteri_Key", i + 1},
                           {"Vergi_Dairesi", kRegion},
                           {"E16", kClub},
                           {"E49", kClub},
                           {"E48", QStringLiteral("HASAN ÇELİK")},
                           {"E50", QStringLiteral("SPORCU")},
                           {"E53", QStringLiteral("KATA")},
                           {"E15", QStringLiteral("ERKEK")},
                           {"E38", QStringLiteral("40")},
                           {"Adres", QStringLiteral("BAĞDAT CAD. 12")},
                           {"M3", QStringLiteral("2014-05-01")},
                           {"M7", QStringLiteral("2026-12-15")},
                           {"Terfi", 1}};
        // Even candidates take the matched persons in order: candidate 0 takes person 0, candidate
        // 6 person 3. Odd ones are new, and so are even ones once the matched persons run out.
        if (i % 2 == 0 && i / 2 < registry.matched.size()) {
            for (auto it = registry.matched.at(i / 2).begin(); it != registry.matched.at(i / 2).end(); ++it)
                row.insert(it.key(), it.value());
            // The present belt must equal the E25 that makeRegistry stored for this person; E25
            // here is the belt above it.
            row.insert(QStringLiteral("E75"), QStringLiteral("SARI KUŞAK"));
            row.insert(QStringLiteral("E25"), QStringLiteral("YEŞİL KUŞAK"));
        } else {
            const QString first = QStringLiteral("ADAY%1").arg(i, 4, 10, QChar(u'0'));
            row.insert(QStringLiteral("Adi"), first);
            row.insert(QStringLiteral("Soyadi"), QStringLiteral("YENİ"));
            row.insert(QStringLiteral("Ad_Soyad"), first + QStringLiteral(" YENİ"));
            row.insert(QStringLiteral("E75"), QStringLiteral("BEYAZ KUŞAK"));
            row.insert(QStringLiteral("E25"), QStringLiteral("SARI KUŞAK"));
        }
        db::insertRow(*c, QStringLiteral("C_MUSTERI"), row);
        // The photo is named after the candidate's Musteri_Key, so candidate 0 has R1.jpg.
        QFile photo(folder + QStringLiteral("/R%1.jpg").arg(i + 1));
        if (photo.open(QIODevice::WriteOnly))
            photo.write(photoOf(i + 1));
    }
    // Committed before the copy is taken, so that the copy holds the candidates.
    tx.commit();
    const QString mdb = folder + QStringLiteral("/BG%1.mdb").arg(clubKey);
    QFile::remove(mdb);
    c->copyTo(mdb);
    c.reset();
    QFile::remove(club);
    return mdb;
}

QString freshOffice(const QString& root, const Registry& registry)
{
    const QString folder = root + QStringLiteral("/C/CO/TRN_PROG");
    // QFile::copy does not overwrite, so an earlier run's PLT.MDB has to be gone before the copy
    // below.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString office = folder + QStringLiteral("/PLT.MDB");
    QFile::copy(registry.file, office);
    // QFile::copy carries the source's permissions over; the owner must be able to write to this
    // copy.
    QFile::setPermissions(office, QFile::ReadOwner | QFile::WriteOwner);
    return office;
}

// Returns -1 when the first file cannot be opened. A changed row counts twice, once for each
// side's version. EXCEPT compares sets, so repeated identical rows count as one.
qint64 differences(const QString& a, const QString& b, const QString& what)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(a).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(b).replace('\'', "''") + "' AS other";
    // If this fails, the comparisons below cannot be prepared and each adds one to the total, so a
    // missing second file does not pass as equal.
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    // The ordinary tables; a full-text index is what the triggers make of
    // the person table, compared through it.
    QStringList tables, virtuals;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db,
                       "select name, sql like 'CREATE VIRTUAL%' from main.sqlite_master where type = 'table' and "
                       "name not like 'sqlite_%' order by name",
                       -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        (sqlite3_column_int(list, 1) ? virtuals : tables) << name;
    }
    sqlite3_finalize(list);
    // Drops the tables a virtual table keeps its own data in, recognised by its name plus an
    // underscore: for a virtual table X, X_data goes.
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [&](const QString& t) {
                                    return std::any_of(virtuals.begin(), virtuals.end(),
                                                       [&](const QString& v) { return t.startsWith(v + u'_'); });
                                }),
                 tables.end());
    qint64 total = 0;
    int shown = 0;
    for (const QString& t : tables) {
        // EXCEPT finds only rows missing from its right side, hence both directions.
        for (const auto& [x, y] : {std::pair{"main", "other"}, std::pair{"other", "main"}}) {
            const QByteArray sql = QStringLiteral("select * from %1.\"%2\" except select * from %3.\"%2\"")
                                       .arg(QLatin1String(x), t, QLatin1String(y))
                                       .toUtf8();
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
                std::fprintf(stderr, "%s: %s cannot be compared: %s\n", qPrintable(what), qPrintable(t),
                             sqlite3_errmsg(db));
                // A table that cannot be compared counts as a difference.
                ++total;
                continue;
            }
            while (sqlite3_step(s) == SQLITE_ROW) {
                ++total;
                // The limit of six printed rows holds for the whole call, not per table; counting
                // goes on beyond it.
                if (shown++ < 6) {
                    QStringList values;
                    for (int i = 0; i < sqlite3_column_count(s); ++i)
                        values << QString::fromUtf8(sqlite3_column_name(s, i)) + u'=' +
                                      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                    std::fprintf(stderr, "%s: %s only in %s: %s\n", qPrintable(what), qPrintable(t),
                                 x == std::string("main") ? "the import's" : "the floor's",
                                 qPrintable(values.join(u' ').left(2000)));
                }
            }
            sqlite3_finalize(s);
        }
    }
    sqlite3_close(db);
    return total;
}

// Each entry is name:hash, so a renamed photo differs as much as a changed one. A file that cannot
// be opened is left out.
QStringList photoHashes(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("R*.jpg")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out << name + u':' +
                       QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    // Plain string order, independent of how the folder was listed: R10.jpg comes before R2.jpg.
    out.sort();
    return out;
}

}  // namespace zep::bench::examimport

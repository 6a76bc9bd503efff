// The exam import at the federation office: a package of 500 candidates (half
// of them new white belts, half matched by registry number and promoted) is
// imported into generated registries of 100,000 and 200,000 persons. Printed:
// the time per candidate at each size, the ratio between the two sizes (the
// lookups go through indexes, so it should stay near 1), and the import
// against the bare engine doing one indexed lookup and one row update in a
// transaction of its own per candidate on the same file. Then the photo
// folder: every run starts from an empty one, and the same import into a
// photo folder already holding 20,000 photos is set beside it (the ratio
// should stay near 1); and ten times the candidates against the 500 (near 10).
// Usage: bench_examimport [candidates] [folder] [runs]

#include "core/context.h"
#include "core/paths.h"
#include "data/archive.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/reference.h"
#include "data/rows.h"
#include "data/schema.h"
#include "import/importrun.h"
#include "person/formstate.h"
#include "person/personform.h"
#include "reports/status.h"
#include "support/bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace zep;

namespace {

// Answers the file dialog with the package and every question with "Evet";
// messages go to the silent prompts.
class ImportPrompts final : public Prompts {
public:
    QString package;
    int messages = 0;
    void message(MessageKind kind, const QString& text) override
    {
        ++messages;
        if (kind != MessageKind::Plain || !text.startsWith(QStringLiteral("İşlem Tamamlandı")))
            silent_.message(kind, text);
    }
    bool confirm(const Question&) override { return true; }
    QString openFileName(const FileRequest&) override { return package; }
    QString saveFileName(const FileRequest&) override { return {}; }
    bool openWithSystem(const QString&) override { return true; }
    GradeAnswer gradeEntry(const GradeRequest& r) override { return silent_.gradeEntry(r); }
    LicenceAnswer licenceEntry(const LicenceRequest& r) override { return silent_.licenceEntry(r); }
    std::optional<QString> titleEntry(TitleDialog w) override { return silent_.titleEntry(w); }

private:
    bench::SilentPrompts silent_;
};

const QString kClub = QStringLiteral("KARTAL SPOR KULÜBÜ");
const QString kRegion = QStringLiteral("İSTANBUL");

struct Registry {
    QString file;                // the generated registry, copied for every run
    QList<QVariantMap> matched;  // persons the package promotes
};

// The registry: generated persons, the package's club and a commission; the
// persons to be promoted hold a yellow belt and what the form's checks need.
Registry makeRegistry(const QString& folder, int persons, int matched)
{
    Registry r;
    r.file = folder + QStringLiteral("/registry.mdb");
    auto c = db::Connection::open(r.file, db::OpenMode::Create);
    db::schema::ensureClub(*c);
    db::fillReference(*c);
    bench::generatePersons(*c, persons);
    db::addClub(*c, kClub, kRegion);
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
    db::setCounter(*c, db::Counter::Person, next + 2);
    // Spread over the registry; each one's number unique (numbers of the
    // generator may repeat).
    const db::Rows picked = c->rows(
        QStringLiteral(
            "select Musteri_Key, Ad_Soyad, Vergi_Numarasi, Adi, Soyadi from C_MUSTERI where Musteri_Key % ? = 0 "
            "and Musteri_Key <= ? order by Musteri_Key limit ?"),
        {persons / matched, persons, matched});
    db::Transaction tx(*c);
    for (const QSqlRecord& p : picked) {
        const qint64 key = db::integer(p, QStringLiteral("Musteri_Key"));
        const QString number = QStringLiteral("7%1").arg(key, 6, 10, QChar(u'0'));
        c->exec(QStringLiteral("update C_MUSTERI set Vergi_Numarasi = ?, Vergi_Dairesi = ?, E25 = 'SARI KUŞAK', "
                               "E15 = 'ERKEK', E53 = 'KATA', Tip = 1 where Musteri_Key = ?"),
                {number, kRegion, key});
        r.matched.append({{"Adi", db::text(p, QStringLiteral("Adi"))},
                          {"Soyadi", db::text(p, QStringLiteral("Soyadi"))},
                          {"Ad_Soyad", db::text(p, QStringLiteral("Ad_Soyad"))},
                          {"Vergi_Numarasi", number}});
    }
    tx.commit();
    return r;
}

// The club's package: BG2.mdb with its photos in a folder of its own.
QString makePackage(const QString& folder, const Registry& registry, int candidates)
{
    QDir().mkpath(folder);
    const QString club = folder + QStringLiteral("/club.mdb");
    auto c = db::Connection::open(club, db::OpenMode::Create);
    db::schema::ensureClub(*c);
    db::fillReference(*c);
    const qint64 clubKey = db::addClub(*c, kClub, kRegion);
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
        if (i % 2 == 0 && i / 2 < registry.matched.size()) {
            for (auto it = registry.matched.at(i / 2).begin(); it != registry.matched.at(i / 2).end(); ++it)
                row.insert(it.key(), it.value());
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
        QFile photo(folder + QStringLiteral("/R%1.jpg").arg(i + 1));
        if (photo.open(QIODevice::WriteOnly))
            photo.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(2000, 'p'));
    }
    tx.commit();
    const QString mdb = folder + QStringLiteral("/BG%1.mdb").arg(clubKey);
    c->copyTo(mdb);
    return mdb;
}

struct Figures {
    double importMs = 0;
    double rawMs = 0;
    int written = 0;
};

// The photo folder as a run starts: empty, or holding R1.jpg to R<kept>.jpg
// (what earlier runs added goes).
void resetPhotos(const QString& folder, int kept)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("R*.jpg")}, QDir::Files)) {
        bool ok = false;
        const int n = name.mid(1, name.size() - 5).toInt(&ok);
        if (!ok || n > kept)
            QFile::remove(dir.filePath(name));
    }
    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(2000, 'f');
    for (int n = 1; n <= kept; ++n) {
        QFile f(dir.filePath(QStringLiteral("R%1.jpg").arg(n)));
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write(photo);
    }
}

// One import on a fresh copy of the registry, into a photo folder that holds
// the given number of photos.
double importOnce(const QString& root, const Registry& registry, const QString& package, int* written, int photos = 0,
                  qint64* readings = nullptr)
{
    const QString office = root + QStringLiteral("/C/CO/TRN_PROG/PLT.MDB");
    QDir().mkpath(QFileInfo(office).absolutePath());
    resetPhotos(QFileInfo(office).absolutePath(), photos);
    QFile::remove(office);
    QFile::copy(registry.file, office);
    auto c = db::Connection::open(office);

    ImportPrompts prompts;
    prompts.package = package;
    SystemClock clock;
    FixedClock day(QDate(2026, 12, 21));
    Edition edition;
    edition.regionMode = false;
    Session session;
    session.userName = QStringLiteral("FEDERASYON");
    Volumes volumes;
    volumes.set(u'C', root + QStringLiteral("/C"));
    Settings user(root + QStringLiteral("/user.ini"));
    Settings install(root + QStringLiteral("/C/CO/TRN_PROG/ZEP.INI"));
    Context ctx{prompts, day, edition, session, volumes, user, install};
    person::FormView view;
    person::PersonForm form(ctx, *c, view);
    reports::StatusReport status(prompts);
    import::ImportRun run(ctx, *c, form, status);

    const qint64 readBefore = folderReadings();
    const double ms = bench::median(1, [&] { run.run(); });
    if (readings)
        *readings = folderReadings() - readBefore;
    *written = 0;
    for (const reports::StatusLine& l : status.lines())
        if (l.colour == reports::StatusColour::DarkGreen)
            ++*written;
    return ms;
}

// The bare engine: per candidate one indexed lookup and one update of the
// person found, each in a transaction of its own, synchronous FULL.
double rawOnce(const QString& root, const Registry& registry, int candidates)
{
    const QString file = root + QStringLiteral("/raw.mdb");
    QFile::remove(file);
    QFile::copy(registry.file, file);
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db,
                       "select Musteri_Key from C_MUSTERI where Vergi_Numarasi = ? and Vergi_Dairesi = ? and "
                       "Ad_Soyad = ? order by Musteri_Key",
                       -1, &find, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "update C_MUSTERI set E25 = 'YEŞİL KUŞAK', E75 = 'SARI KUŞAK' where Musteri_Key = ?", -1,
                       &update, nullptr);
    const QByteArray region = kRegion.toUtf8();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < candidates; ++i) {
        const QVariantMap& m = registry.matched.at((i / 2) % registry.matched.size());
        const QByteArray number = m.value("Vergi_Numarasi").toString().toUtf8();
        const QByteArray name = m.value("Ad_Soyad").toString().toUtf8();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(find, 1, number.constData(), int(number.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(find, 2, region.constData(), int(region.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(find, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        qint64 key = 0;
        if (sqlite3_step(find) == SQLITE_ROW)
            key = sqlite3_column_int64(find, 0);
        sqlite3_reset(find);
        sqlite3_bind_int64(update, 1, key);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_finalize(find);
    sqlite3_finalize(update);
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int candidates = argc > 1 ? std::atoi(argv[1]) : 500;
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/zepbench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/zepbench-XXXXXX"));
    if (!tmp.isValid() || candidates < 2)
        return 1;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::printf(
        "exam import of %d candidates (%d promoted by registry number, %d new white belts), median of %d runs\n",
        candidates, candidates / 2, candidates - candidates / 2, runs);
    std::printf("   %-10s | %12s %12s %6s | %14s %7s\n", "registry", "import ms", "ms/candidate", "green",
                "raw sqlite3 ms", "ratio");
    // Both registries first, then the runs alternate between them, so that a
    // busy machine slows both sizes alike.
    const QList<int> sizes = {100000, 200000};
    QList<Registry> registries;
    QStringList roots, packages;
    for (int persons : sizes) {
        const QString root = tmp.path() + QStringLiteral("/r%1").arg(persons);
        QDir().mkpath(root);
        // Enough persons to promote for the package of ten times the candidates.
        registries.append(makeRegistry(root, persons, persons == sizes.first() ? 5 * candidates : candidates / 2));
        packages.append(makePackage(root + QStringLiteral("/A"), registries.last(), candidates));
        roots.append(root);
    }
    QList<std::vector<double>> imports(sizes.size()), raws(sizes.size());
    QList<Figures> figures(sizes.size());
    for (int run = 0; run < runs; ++run)
        for (int k = 0; k < sizes.size(); ++k) {
            imports[k].push_back(importOnce(roots.at(k), registries.at(k), packages.at(k), &figures[k].written));
            raws[k].push_back(rawOnce(roots.at(k), registries.at(k), candidates));
        }
    for (int k = 0; k < sizes.size(); ++k) {
        Figures& f = figures[k];
        std::sort(imports[k].begin(), imports[k].end());
        std::sort(raws[k].begin(), raws[k].end());
        f.importMs = imports[k][imports[k].size() / 2];
        f.rawMs = raws[k][raws[k].size() / 2];
        std::printf("   %-10d | %12.0f %12.2f %6d | %14.0f %7.2f\n", sizes.at(k), f.importMs, f.importMs / candidates,
                    f.written, f.rawMs, f.importMs / f.rawMs);
        if (f.written != candidates)
            std::fprintf(stderr, "only %d of %d candidates were written\n", f.written, candidates);
    }
    const double ratio = figures.at(1).importMs / figures.at(0).importMs;
    std::printf("   time per candidate, 200,000 against 100,000 persons: %.2f (goal <= 1.2)\n", ratio);

    // The photo folder: empty at the start of each run, or holding 20,000
    // photos; the runs alternate. Then ten times the candidates once.
    const int kPhotos = 20000;
    const QString photoRoot = tmp.path() + QStringLiteral("/photos");
    QDir().mkpath(photoRoot);
    std::vector<double> empty, full;
    qint64 emptyReadings = 0, fullReadings = 0;
    int emptyWritten = 0, fullWritten = 0;
    for (int run = 0; run < runs; ++run) {
        empty.push_back(importOnce(photoRoot, registries.at(0), packages.at(0), &emptyWritten, 0, &emptyReadings));
        full.push_back(importOnce(photoRoot, registries.at(0), packages.at(0), &fullWritten, kPhotos, &fullReadings));
    }
    std::sort(empty.begin(), empty.end());
    std::sort(full.begin(), full.end());
    const double emptyMs = empty[empty.size() / 2], fullMs = full[full.size() / 2];
    std::printf("   photo folder (100,000 persons) | %12s %12s %6s | %14s\n", "import ms", "ms/candidate", "green",
                "folder reads");
    std::printf("   %-30s | %12.0f %12.2f %6d | %14lld\n", "empty", emptyMs, emptyMs / candidates, emptyWritten,
                static_cast<long long>(emptyReadings));
    std::printf("   %-30s | %12.0f %12.2f %6d | %14lld\n", "20,000 photos", fullMs, fullMs / candidates, fullWritten,
                static_cast<long long>(fullReadings));
    std::printf("   20,000 photos against an empty photo folder: %.2f (goal <= 1.2)\n", fullMs / emptyMs);

    const QString bigRoot = tmp.path() + QStringLiteral("/big");
    QDir().mkpath(bigRoot);
    const QString bigPackage = makePackage(bigRoot + QStringLiteral("/A"), registries.at(0), 10 * candidates);
    int bigWritten = 0;
    qint64 bigReadings = 0;
    const double bigMs = importOnce(bigRoot, registries.at(0), bigPackage, &bigWritten, 0, &bigReadings);
    std::printf("   %-30s | %12.0f %12.2f %6d | %14lld\n",
                QStringLiteral("%1 candidates").arg(10 * candidates).toUtf8().constData(), bigMs,
                bigMs / (10 * candidates), bigWritten, static_cast<long long>(bigReadings));
    std::printf("   %d candidates against %d: %.2f (goal <= 11)\n", 10 * candidates, candidates, bigMs / emptyMs);
    return 0;
}

/*
 * Carries out the import of one exam package with the bare SQLite API and plain file calls, as a
 * floor for the time such an import takes. runFloor copies and checks the package, reads its
 * candidates into memory and attaches the result copy and the log to the registry. Each candidate
 * then gets a transaction of its own, from the lookup and the merging of fields to the rows, the
 * mark in the result copy and the log entry. Photos and the status list are files outside these
 * transactions, so they are written only after a commit. The helpers share one Db, whose
 * statements are kept by their SQL text, and an SQL error in them ends the process.
 */
#include "floor.h"

#include "data/nameorder.h"
#include "import/merge.h"
#include "import/progress.h"
#include "core/edition.h"
#include "person/fieldinfo.h"
#include "person/save.h"
#include "person/tckimlik.h"
#include "reports/rtf.h"
#include "reports/status.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace zep::bench::examimport {

namespace {

// The edition the program's import runs with in this bench (an office
// installation sets club mode): the status list's captions follow it.
const Edition& officeEdition()
{
    // Built on the first call and shared by later ones.
    static const Edition e = [] {
        Edition x;
        x.regionMode = false;
        return x;
    }();
    return e;
}


// --- the bare engine ---------------------------------------------------

struct Db {
    // Null until the caller opens it. Closing a null handle does nothing, so a Db that was not
    // opened can still be destroyed.
    sqlite3* db = nullptr;
    // The SQL text is the key and the Db owns the statements. The same text gives the same
    // statement, so a second use of it ends the first one's reading.
    std::map<std::string, sqlite3_stmt*> prepared;
    ~Db()
    {
        // Statements go before the connection, because sqlite3_close refuses to close while any of
        // them is left.
        for (auto& [text, s] : prepared)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // std::exit does not run the destructors of local objects. A transaction that is open at this
    // point is not committed; SQLite rolls it back from its journal when the file is next used.
    void fail(const char* what) const
    {
        std::fprintf(stderr, "floor: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(3);
    }
    void exec(const char* sql) const
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // A statement, prepared once, reset for a new use.
    sqlite3_stmt* st(const std::string& sql)
    {
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
                fail(sql.c_str());
            it = prepared.emplace(sql, s).first;
        }
        // The reset ends a reading that stopped on a row. Clearing the bindings makes a parameter
        // that is not bound again read as NULL, which the belt row in runFloor relies on.
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
};

void bind(sqlite3_stmt* s, int i, const QString& v)
{
    // The UTF-8 bytes die with this function, so SQLite is told to take its own copy. An empty or
    // null string is stored as empty text, not as NULL; callers who want NULL bind it themselves.
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}
void bind(sqlite3_stmt* s, int i, qint64 v)
{
    sqlite3_bind_int64(s, i, v);
}
template <typename... A>
sqlite3_stmt* bound(sqlite3_stmt* s, const A&... a)
{
    // SQLite counts parameters from 1, and the comma fold runs from left to right, so the first
    // argument lands in the first question mark. The statement is returned so that the call can be
    // handed straight to run() or stepRow().
    int i = 0;
    (bind(s, ++i, a), ...);
    return s;
}

QString columnText(sqlite3_stmt* s, int i)
{
    // The text is fetched before its length, because fetching may convert the value and the byte
    // count has to be that of the converted text. NULL gives a null string.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(s, i)) : QString();
}

bool stepRow(Db& d, sqlite3_stmt* s)
{
    // False means that the rows are finished. Any other result, a lock that outlasts the timeout
    // included, ends the process through fail(), so callers need no error branch.
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        d.fail("step");
    return false;
}

void run(Db& d, sqlite3_stmt* s)
{
    // Stepping to the end completes the statement, so that none is left active when the
    // transaction commits.
    while (stepRow(d, s)) {
    }
}

int countOf(Db& d, sqlite3_stmt* s)
{
    int n = 0;
    while (stepRow(d, s))
        ++n;
    return n;
}

// --- what the import's rules give ----------------------------------------

QString iso(const QString& ddmmyyyy)
{
    // Turns 05.03.2024 into 2024-03-05. An impossible date such as 31.02.2024 gives an empty
    // string, which the person row stores as NULL in M3 to M9.
    const QDate d = QDate::fromString(ddmmyyyy, QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

QString shown(const QString& stored)
{
    // The way back from iso(). Only the first ten characters count, so a stored time of day after
    // the date is dropped.
    const QDate d = QDate::fromString(stored.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

bool isDate(const QString& col)
{
    return person::isDateColumn(col);
}

// A photo a person may be given: smaller than the limit, a JPEG that
// decodes (at an eighth of its size) within a passport photo's bounds.
QByteArray checkedPhoto(const QString& path)
{
    // A symbolic link in the last place of the path is refused. The size and type are asked of the
    // open file, so they belong to the very file that is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    QByteArray bytes;
    // Accepts 1 to 99,999 bytes of a regular file. A short read empties the buffer, and the test
    // of the first bytes then turns it down.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < 100000) {
        bytes.resize(int(st.st_size));
        if (::read(fd, bytes.data(), size_t(bytes.size())) != bytes.size())
            bytes.clear();
    }
    ::close(fd);
    if (!bytes.startsWith("\xFF\xD8\xFF"))
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // The size comes from the image header, so an oversized picture is turned down before its
    // pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 4000 || size.height() > 4000)
        return {};
    // A 600 by 800 picture is decoded at 75 by 100. Widths or heights below 8 would divide to 0,
    // so they are raised to 1. The small image only proves that the file decodes; the original
    // bytes are what is returned.
    reader.setScaledSize(QSize(qMax(1, size.width() / 8), qMax(1, size.height() / 8)));
    if (reader.read().isNull())
        return {};
    buffer.close();
    return bytes;
}

// A new photo appears whole or not at all: a file without a name, linked in
// once written; a photo already there is replaced by a renamed fresh file.
void placePhoto(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link counts as a photo already there, even if
    // its target is gone.
    if (::lstat(name.constData(), &st) != 0) {
        const int fd =
            ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_TMPFILE | O_WRONLY, 0644);
        if (fd >= 0) {
            const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            // A file without a name is given one through its entry under /proc, which is itself a
            // link and so needs AT_SYMLINK_FOLLOW. If the file system has no nameless files, or
            // the name has appeared meanwhile, the code goes on to the renaming way below.
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            const bool linked =
                written && ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
            ::close(fd);
            if (linked)
                return;
        }
    }
    const QByteArray tmp = name + ".yeni";
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    // The rename swaps the old photo for the new one in a single step. If writing or renaming
    // fails, the fresh file is removed and the old photo stays.
    if (!written || ::rename(tmp.constData(), name.constData()) != 0)
        ::unlink(tmp.constData());
}

// The hash, when given, is fed the same bytes that are written, so it describes the copy as well
// as the source.
bool copyFile(const QString& from, const QString& to, QCryptographicHash* hash)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (hash)
            hash->addData(QByteArrayView(buffer.constData(), n));
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
    // flush() hands Qt's buffer to the system and only then can fsync bring everything to the
    // disk; the other way round, the last bytes could be left out.
    return out.flush() && ::fsync(out.handle()) == 0;
}

QString json(const QList<reports::StatusLine>& lines)
{
    return import::encodeLines(lines);
}

}  // namespace

int runFloor(const FloorRun& r)
{
    // The result copy is placed beside the package and the log beside the registry.
    const QString folder = QFileInfo(r.package).absolutePath();
    const QString result = folder + QStringLiteral("/fed.mdb");
    const QString logFile = QFileInfo(r.office).absolutePath() + QStringLiteral("/Aktarim.mdb");
    const QString stamp = QStringLiteral("FEDERASYON, ") + r.today;
    // The columns M1 and M2 take this ISO form, while the stamp, the log and the status list use
    // r.today as given, which has to be dd.MM.yyyy.
    const QString todayIso = iso(r.today);

    // The package: a private copy, its hash, checked whole, and the result copy.
    const QString working = QDir::tempPath() + QStringLiteral("/zep-floor-%1.mdb").arg(::getpid());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The result is copied from the working copy, not from the package again, so the hash, the
    // checked database and the result all rest on the same bytes.
    if (!copyFile(r.package, working, &hash) || !copyFile(working, result, nullptr))
        return 0;
    // The hash of the content names the package in the log: the same file under another name gets
    // the same id.
    const QString packageId = QString::fromLatin1(hash.result().toHex());

    struct Candidate {
        // Column texts by column name. A NULL, an empty text and a column the package does not
        // have all read as empty.
        QHash<QString, QString> v;
        qint64 key = 0;
    };
    QList<Candidate> candidates;
    QString clubName, region;
    {
        // The block closes the working copy before the file is removed below.
        Db p;
        if (sqlite3_open_v2(QFile::encodeName(working).constData(), &p.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return 0;
        // A sound database answers with the single row "ok"; otherwise the rows describe the
        // damage and nothing is imported.
        sqlite3_stmt* check = p.st("PRAGMA integrity_check");
        if (!stepRow(p, check) || columnText(check, 0) != QLatin1String("ok"))
            return 0;
        sqlite3_reset(check);
        sqlite3_stmt* s = p.st("select * from C_MUSTERI where Terfi = 1");
        while (stepRow(p, s)) {
            Candidate c;
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                c.v.insert(QString::fromUtf8(sqlite3_column_name(s, i)), columnText(s, i));
            c.key = c.v.value(QStringLiteral("Musteri_Key")).toLongLong();
            candidates.append(c);
        }
        sqlite3_stmt* club =
            p.st("select Durum, E1 from C_UYELIKSURESI where Durum_Key > 1 order by Durum_Key limit 1");
        if (stepRow(p, club)) {
            clubName = columnText(club, 0);
            region = columnText(club, 1);
        }
    }
    QFile::remove(working);
    // Names that sort alike fall back to the key. The order matters beyond looks, since new
    // persons receive their keys and registry numbers in this sequence.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        const QString na = a.v.value(QStringLiteral("Ad_Soyad")), nb = b.v.value(QStringLiteral("Ad_Soyad"));
        if (db::nameLess(na, nb) || db::nameLess(nb, na))
            return db::nameLess(na, nb);
        return a.key < b.key;
    });

    // The registry with the result copy and the log attached.
    Db d;
    // SQLite applies these flags to attached files too, so the create flag lets the log come into
    // being on its first use.
    if (sqlite3_open_v2(QFile::encodeName(r.office).constData(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        return 0;
    // Waits up to five seconds for a lock held by another connection before the call fails.
    sqlite3_busy_timeout(d.db, 5000);
    // The journals as the import keeps them during its loop.
    d.exec("PRAGMA journal_mode=TRUNCATE");
    // FULL flushes each commit to the disk. Neither this setting nor the journal mode can be
    // changed inside a transaction, so they all come before the first BEGIN.
    d.exec("PRAGMA synchronous=FULL");
    run(d, bound(d.st("ATTACH DATABASE ? AS sonuc"), result));
    run(d, bound(d.st("ATTACH DATABASE ? AS aktarim"), logFile));
    // With rollback journals on the files, a commit that spans registry, result copy and log takes
    // effect in all of them or in none, even if the machine stops in between.
    d.exec("PRAGMA sonuc.journal_mode=PERSIST");
    d.exec("PRAGMA sonuc.synchronous=FULL");
    d.exec("PRAGMA aktarim.journal_mode=PERSIST");
    d.exec("PRAGMA aktarim.synchronous=FULL");
    d.exec("BEGIN IMMEDIATE");
    d.exec(
        "CREATE TABLE IF NOT EXISTS aktarim.C_AKTARILAN (Paket TEXT NOT NULL, Aday_Key INTEGER NOT NULL, "
        "Musteri_Key INTEGER NOT NULL, Vergi_Numarasi TEXT, Yeni INTEGER NOT NULL, Tarih TEXT NOT NULL, PRIMARY "
        "KEY (Paket, Aday_Key))");
    {
        // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a log whose table lacks
        // Satirlar needs the column added here.
        sqlite3_stmt* s = d.st(
            "select count(*) from pragma_table_info('C_AKTARILAN', 'aktarim') where name = "
            "'Satirlar'");
        const bool has = stepRow(d, s) && sqlite3_column_int64(s, 0) > 0;
        // The read stopped on its row and would stay active through the ALTER and the COMMIT, so
        // it is reset by hand.
        sqlite3_reset(s);
        if (!has)
            d.exec("ALTER TABLE aktarim.C_AKTARILAN ADD COLUMN Satirlar TEXT");
    }
    d.exec("CREATE TABLE IF NOT EXISTS aktarim.C_AKTARIM (Paket TEXT NOT NULL PRIMARY KEY, Bitti TEXT)");
    d.exec("COMMIT");

    // What stays the same for the run: the office's club, the belts, the
    // regions, the highest registry number held.
    qint64 officeClub = 0;
    {
        sqlite3_stmt* s =
            bound(d.st("select Durum_Key from C_UYELIKSURESI where Durum = ? and E1 = ?"), clubName, region);
        if (stepRow(d, s))
            officeClub = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
    }
    QList<QPair<qint64, QString>> belts;
    {
        sqlite3_stmt* s = d.st("select Kusak_Key, Kusak_Adi from KUSAK order by Kusak_Key");
        while (stepRow(d, s))
            belts.append({sqlite3_column_int64(s, 0), columnText(s, 1)});
    }
    // Matches by the beginning of the name, and the lowest key wins when several belts begin with
    // the same text.
    auto beltKey = [&](const QString& belt) -> std::optional<qint64> {
        for (const auto& b : belts)
            if (b.second.startsWith(belt))
                return b.first;
        return std::nullopt;
    };
    qint64 heldMax = 0;
    {
        // Only numbers made of digits alone count, and they are compared as integers: as text, 9
        // would rank above 0000010. With no such number the maximum is NULL and reads as 0.
        sqlite3_stmt* s = d.st(
            "select max(cast(Vergi_Numarasi as integer)) from C_MUSTERI where Vergi_Numarasi <> '' and "
            "Vergi_Numarasi not glob '*[^0-9]*'");
        if (stepRow(d, s))
            heldMax = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
    }

    // The photo folder's names, read once (the spelling a photo already has wins).
    QHash<QString, QString> photoNames;
    for (const QString& n : QDir(r.photoFolder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!photoNames.contains(n.toCaseFolded()))
            photoNames.insert(n.toCaseFolded(), n);

    QList<reports::StatusLine> list = {
        {QStringLiteral("Kulüp : ") + clubName, reports::StatusColour::Navy},
        {QStringLiteral("Bölge : ") + region, reports::StatusColour::Navy},
        {QStringLiteral("Sisteme Aktarma Tarihi : ") + r.today, reports::StatusColour::Navy}};
    const QString statusFile = folder + QStringLiteral("/Rapor%1.rtf").arg(officeClub);
    // Writes the whole list anew under a temporary name and flushes it before the old file goes.
    // QFile::rename does not replace an existing file, hence the remove before it.
    auto writeStatus = [&] {
        reports::RtfDocument doc;
        doc.setFont(QStringLiteral("Arial"));
        doc.setSize(10);
        for (const reports::StatusLine& l : list) {
            doc.setColour(reports::statusColour(l.colour));
            doc.addLine(l.text);
        }
        QFile f(statusFile + QStringLiteral(".yeni"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(doc.toRtf());
            f.flush();
            ::fsync(f.handle());
            f.close();
            QFile::remove(statusFile);
            f.rename(statusFile);
        }
    };
    writeStatus();
    QElapsedTimer sinceStatus;
    sinceStatus.start();

    // The order of this list fixes the select, update and insert texts below as well as the
    // reading and binding in the loop. They have to change together.
    const QStringList columns = person::personTextColumns();
    QStringList dated;
    for (int i = 1; i <= 9; ++i)
        dated << QStringLiteral("M%1").arg(i);
    std::string selectPerson = "select ";
    for (const QString& c : columns)
        selectPerson += c.toStdString() + ", ";
    for (const QString& c : dated)
        selectPerson += c.toStdString() + ", ";
    selectPerson += "Kullanici, Tip, Client_Key from C_MUSTERI where Musteri_Key = ?";
    // M2 is missing here on purpose of the binding below: the insert alone sets it, so a person
    // already held keeps the value they have.
    std::string updateSql = "update C_MUSTERI set ";
    for (const QString& c : columns)
        updateSql += c.toStdString() + " = ?, ";
    updateSql +=
        "M1 = ?, M3 = ?, M4 = ?, M5 = ?, M6 = ?, M7 = ?, M8 = ?, M9 = ?, Kullanici = ?, Tip = ?, Ferdi = ?, "
        "Client_Key = ? where Musteri_Key = ?";
    std::string insertSql = "insert into C_MUSTERI (Musteri_Key, ";
    for (const QString& c : columns)
        insertSql += c.toStdString() + ", ";
    insertSql += "M1, M2, M3, M4, M5, M6, M7, M8, M9, Kullanici, Tip, Ferdi, Client_Key) values (?";
    // The first question mark is Musteri_Key. The 13 beyond the text columns are M1 to M9,
    // Kullanici, Tip, Ferdi and Client_Key.
    for (int i = 0; i < columns.size() + 13; ++i)
        insertSql += ", ?";
    insertSql += ")";
    // The package's columns the form takes (the import's list of them).
    const QList<import::CopiedColumns>& copied = import::copiedColumns();

    // Raises the counter by one and returns the new value: 41 in the table gives 42. It runs
    // inside the candidate's transaction, so a rollback puts the counter back too. A column name
    // cannot be a bound parameter, so it is joined into the SQL.
    auto takeCounter = [&](const char* column) {
        sqlite3_stmt* s = d.st(std::string("select ") + column + " from C_SAYI limit 1");
        qint64 n = stepRow(d, s) ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        ++n;
        run(d, bound(d.st(std::string("update C_SAYI set ") + column + " = ?"), n));
        return n;
    };
    // Looks for the value as written, in capitals and in small letters, leaving out the person
    // with the given key. The callers only ask whether something was found.
    auto heldElsewhere = [&](const QString& column, const QString& value, qint64 key) -> std::optional<QString> {
        const QString v = value.trimmed();
        sqlite3_stmt* s = bound(d.st("select Ad_Soyad, Vergi_Numarasi from C_MUSTERI where " + column.toStdString() +
                                     " in (?, ?, ?) and Musteri_Key <> ? order by Musteri_Key limit 1"),
                                v, v.toUpper(), v.toLower(), key);
        std::optional<QString> out;
        if (stepRow(d, s))
            out = columnText(s, 0) + u',' + columnText(s, 1);
        sqlite3_reset(s);
        return out;
    };

    int written = 0;
    for (const Candidate& c : candidates) {
        const auto cv = [&](const QString& col) { return c.v.value(col); };
        const QString candName = cv(QStringLiteral("Ad_Soyad"));
        const QString registry = cv(QStringLiteral("Vergi_Numarasi"));
        const QString candRegion = cv(QStringLiteral("Vergi_Dairesi"));
        // Read and decoded before the transaction starts, so the write lock is not held during
        // this work. The file is named after the candidate's key in the package, not the key in
        // the registry.
        const QByteArray photo = checkedPhoto(folder + QStringLiteral("/R%1.jpg").arg(c.key));

        // Takes the write lock before the lookups, so no other connection can change the registry
        // between what is read here and what is written from it.
        d.exec("BEGIN IMMEDIATE");
        // The lookups: by registry number, else the white belt by name.
        qint64 found = 0;
        if (!registry.isEmpty()) {
            sqlite3_stmt* s = bound(d.st("select Musteri_Key, E25, E42 from C_MUSTERI where Vergi_Numarasi = ? and "
                                         "Vergi_Dairesi = ? and Ad_Soyad = ? order by Musteri_Key"),
                                    registry, candRegion, candName);
            // The match counts only if it is the sole one and its E25 equals the candidate's E75.
            // Two persons with the same number, region and name set found back to 0.
            int n = 0;
            while (stepRow(d, s))
                if (n++ == 0 && columnText(s, 1) == cv(QStringLiteral("E75")))
                    found = sqlite3_column_int64(s, 0);
            if (n != 1)
                found = 0;
        }
        const bool update = found != 0;
        if (!update) {
            sqlite3_stmt* s = bound(d.st("select Musteri_Key from C_MUSTERI where Ad_Soyad = ? and Vergi_Dairesi = ? "
                                         "and (E75 = ? or (ifnull(E75, '') = '' and E25 = ?)) order by Musteri_Key"),
                                    candName, candRegion, QStringLiteral("BEYAZ KUŞAK"), QStringLiteral("BEYAZ KUŞAK"));
            // A new person needs three things: nobody of that name and region already held at the
            // white belt, the white belt in the candidate's own E75, and a usable photo. Otherwise
            // the candidate is skipped without a line in the status list.
            if (countOf(d, s) != 0 || cv(QStringLiteral("E75")) != QStringLiteral("BEYAZ KUŞAK") || photo.isEmpty()) {
                d.exec("ROLLBACK");
                continue;
            }
        }

        // The person's fields: the registry's, then the package's.
        QHash<QString, QString> f;
        // These are the values for a new person; an update replaces them with those of the held
        // row.
        qint64 competeCount = 0, tip = 1, clientKey = 1;
        if (update) {
            sqlite3_stmt* s = bound(d.st(selectPerson), found);
            if (!stepRow(d, s))
                d.fail("person");
            // Walks through the columns in the order of selectPerson: the text columns, M1 to M9,
            // then Kullanici, Tip and Client_Key.
            int i = 0;
            for (const QString& col : columns)
                f.insert(col, columnText(s, i++));
            for (const QString& col : dated)
                f.insert(col, shown(columnText(s, i++)));
            const qint64 k = sqlite3_column_int64(s, i++);
            // Only 0 to 3 are kept; any other value becomes 0.
            competeCount = k >= 0 && k <= 3 ? k : 0;
            tip = sqlite3_column_type(s, i) == SQLITE_NULL || sqlite3_column_int64(s, i) == 0 ? 0 : 1;
            ++i;
            clientKey = sqlite3_column_int64(s, i);
            sqlite3_reset(s);
        }
        // The marks "o" and "ş" are lifted out before the merge, so they do not pass for a held
        // value. After it, "ş" is put back if the package brought nothing for the field; "o" is
        // dropped.
        QString held = f.value(QStringLiteral("Klup_Yetkilisi"));
        QString heldMark;
        if (held == QStringLiteral("o") || held == QStringLiteral("ş")) {
            heldMark = held == QStringLiteral("ş") ? held : QString();
            f.insert(QStringLiteral("Klup_Yetkilisi"), QString());
        }
        QList<reports::StatusLine> lines;
        QStringList kept;
        for (const import::CopiedColumns& group : copied) {
            if (update && group.newOnly)
                continue;
            for (const QString& col : group.columns) {
                QString value = isDate(col) ? shown(cv(col)) : cv(col);
                // An empty value from the package does not wipe out what the registry holds. The
                // caption is noted once for the status list, even if several columns share it.
                if (update && value.trimmed().isEmpty()) {
                    if (!f.value(col).trimmed().isEmpty()) {
                        const QString caption = person::fieldCaption(col, officeEdition());
                        if (!kept.contains(caption))
                            kept << caption;
                    }
                    continue;
                }
                // A value of E42 or E26 that another person already holds is not taken over, and
                // the field stays as it was. Passing found leaves out the person's own row, so
                // their own value is no clash.
                if ((col == QLatin1String("E42") || col == QLatin1String("E26")) && !value.trimmed().isEmpty() &&
                    heldElsewhere(col, value, found))
                    continue;
                // The limit is the one for entry in the form. Dates are left out, as shown() gives
                // them in a fixed form.
                if (!isDate(col) && value.size() > person::entryLimit(col))
                    value.truncate(person::entryLimit(col));
                f.insert(col, value);
            }
        }
        if (!cv(QStringLiteral("E50")).isEmpty() || !f.value(QStringLiteral("E50")).isEmpty())
            if (f.value(QStringLiteral("E38")).isEmpty())
                f.insert(QStringLiteral("E38"), QStringLiteral("0"));
        if (f.value(QStringLiteral("Vergi_Dairesi")).isEmpty()) {
            d.exec("ROLLBACK");
            continue;
        }
        // The full name is rebuilt from its two parts after the merge, with no trailing space when
        // the surname is empty. The status lines still use the package's candName.
        const QString surname = f.value(QStringLiteral("Soyadi"));
        f.insert(QStringLiteral("Ad_Soyad"),
                 f.value(QStringLiteral("Adi")) + (surname.isEmpty() ? QString() : u' ' + surname));
        if (f.value(QStringLiteral("Klup_Yetkilisi")).isEmpty() && !heldMark.isEmpty())
            f.insert(QStringLiteral("Klup_Yetkilisi"), heldMark);
        {
            // The club named in E16 wins; if it is not found, the held key, or 1 for a new person,
            // remains.
            sqlite3_stmt* s = bound(d.st("select Durum_Key from C_UYELIKSURESI where Durum = ? and Durum_Key > ? "
                                         "order by Durum_Key limit 1"),
                                    f.value(QStringLiteral("E16")), qint64(1));
            if (stepRow(d, s))
                clientKey = sqlite3_column_int64(s, 0);
            sqlite3_reset(s);
        }
        QString styles;
        if (update) {
            // Rows come by style with the highest belt key first, so the first row of a style is
            // its highest belt and the rest are passed over. Style A with keys 30 and 20 and style
            // B with key 10 give two items, for 30 and 10.
            sqlite3_stmt* s = bound(
                d.st("Select F_KUSAK.Stil, KUSAK.Kusak_Adi from F_KUSAK INNER JOIN KUSAK ON KUSAK.Kusak_Key = "
                     "F_KUSAK.Kusak_Key where F_KUSAK.Musteri_Key=? and F_KUSAK.Stil <> '' order by F_KUSAK.Stil, "
                     "F_KUSAK.Kusak_Key desc"),
                found);
            QStringList items;
            QString previous;
            while (stepRow(d, s)) {
                const QString style = columnText(s, 0);
                if (!style.isEmpty() && style != previous)
                    items << columnText(s, 1) + u'(' + style + u')';
                previous = style;
            }
            styles = items.join(u',');
        } else if (!f.value(QStringLiteral("Stil")).isEmpty() && !f.value(QStringLiteral("E25")).isEmpty()) {
            styles = f.value(QStringLiteral("E25")) + u'(' + f.value(QStringLiteral("Stil")) + u')';
        }
        f.insert(QStringLiteral("Stiller"), styles);
        f.insert(QStringLiteral("User"), r.user + QStringLiteral(", ") + r.today);

        // The row.
        qint64 key = found;
        if (!update) {
            key = takeCounter("sayi_uye");
            sqlite3_stmt* s = d.st("select SonSicil from C_SAYI limit 1");
            qint64 last = stepRow(d, s) ? columnText(s, 0).toLongLong() : 0;
            sqlite3_reset(s);
            // The stored counter may lag behind numbers already in the table. With SonSicil at
            // 0000100 and 0000120 held, it is raised to 120 and the new person gets 0000121.
            if (last < heldMax) {
                last = heldMax;
                run(d, bound(d.st("update C_SAYI set SonSicil = ?"), QString::number(last).rightJustified(7, u'0')));
            }
            const QString number = QString::number(last + 1).rightJustified(7, u'0');
            run(d, bound(d.st("update C_SAYI set SonSicil = ?"), number));
            f.insert(QStringLiteral("Vergi_Numarasi"), number);
            // Keeps the maximum current without another scan. It is not lowered on a rollback: if
            // 42 was given and rolled back, the next new person gets 43.
            heldMax = std::max(heldMax, last + 1);
        }
        sqlite3_stmt* w = d.st(update ? updateSql : insertSql);
        // From here the binding order has to follow the SQL text. The key comes first for the
        // insert, but last, in the WHERE clause, for the update.
        int i = 0;
        if (!update)
            bind(w, ++i, key);
        for (const QString& col : columns)
            bind(w, ++i, f.value(col));
        bind(w, ++i, todayIso);
        if (!update)
            bind(w, ++i, todayIso);
        // An empty date is bound as NULL by hand, since bind() would store an empty text.
        for (int m = 3; m <= 9; ++m) {
            const QString v = iso(f.value(QStringLiteral("M%1").arg(m)));
            if (v.isEmpty())
                sqlite3_bind_null(w, ++i);
            else
                bind(w, ++i, v);
        }
        bind(w, ++i, competeCount);
        bind(w, ++i, tip);
        if (cv(QStringLiteral("Ferdi")).isEmpty())
            sqlite3_bind_null(w, ++i);
        else
            bind(w, ++i, qint64(1));
        bind(w, ++i, clientKey);
        if (update)
            bind(w, ++i, key);
        run(d, w);

        // The import's belt and gym rows.
        const qint64 beltRow = takeCounter("Sayiu");
        sqlite3_stmt* b = d.st(
            "insert into F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key, Tarih, Yer, Stil, KarNo) values "
            "(?, ?, ?, ?, ?, ?, '')");
        bound(b, beltRow, key);
        // A belt that is not found leaves the third parameter unbound, and st() has cleared it, so
        // the row stores NULL there.
        if (const auto k = beltKey(f.value(QStringLiteral("E25"))))
            bind(b, 3, *k);
        bind(b, 4, iso(f.value(QStringLiteral("M7"))));
        bind(b, 5, f.value(QStringLiteral("E58")));
        bind(b, 6, f.value(QStringLiteral("Stil")));
        run(d, b);
        {
            sqlite3_stmt* s =
                bound(d.st("select Gor_Key, Antrenor from F_GOR where Musteri_Key = ? and Gorev = ? order by Gor_Key"),
                      key, f.value(QStringLiteral("E49")));
            // The loop ends with the highest Gor_Key for this person and role. That row is touched
            // only if the coach differs; 0 means there is none, and a new row is made.
            qint64 last = 0;
            QString coach;
            while (stepRow(d, s)) {
                last = sqlite3_column_int64(s, 0);
                coach = columnText(s, 1);
            }
            if (last != 0) {
                if (coach != f.value(QStringLiteral("E48")))
                    run(d, bound(d.st("update F_GOR set Antrenor = ? where Gor_Key = ?"),
                                 f.value(QStringLiteral("E48")), last));
            } else {
                const qint64 gym = takeCounter("Sayiu");
                run(d, bound(d.st("insert into F_GOR (Gor_Key, Musteri_Key, Antrenor, Gorev) values (?, ?, ?, ?)"), gym,
                             key, f.value(QStringLiteral("E48")), f.value(QStringLiteral("E49"))));
            }
        }

        // The person's own numbers are nobody else's.
        const QStringList own = update ? QStringList{} : QStringList{"Vergi_Numarasi", "E42", "E26"};
        // Only a new person is checked; for an update the list is empty and this stays true.
        bool unique = true;
        for (const QString& col : own) {
            const QString v = f.value(col).trimmed();
            if (v.isEmpty())
                continue;
            sqlite3_stmt* s = bound(d.st("select count(*) from C_MUSTERI where " + col.toStdString() + " in (?, ?, ?)"),
                                    v, v.toUpper(), v.toLower());
            // The person's row is already inserted in this transaction, so a count of exactly 1 is
            // their own. A second holder rolls back the person, the belt and gym rows and the
            // counters together.
            unique = unique && stepRow(d, s) && sqlite3_column_int64(s, 0) == 1;
            sqlite3_reset(s);
        }
        if (!unique) {
            d.exec("ROLLBACK");
            continue;
        }

        // The result copy and the log, then the commit.
        const QString number = f.value(QStringLiteral("Vergi_Numarasi"));
        // c.key is the key in the package, which the result copy shares. SQLite takes E25 from the
        // row as it was, and Terfi = 2 sets the row apart from those still at 1.
        run(d, bound(d.st("update sonuc.C_MUSTERI set Vergi_Numarasi = ?, E75 = E25, M1 = ?, User = ?, Terfi = 2 "
                          "where Musteri_Key = ?"),
                     number, todayIso, stamp, c.key));
        lines.append(update ? reports::StatusLine{candName + QStringLiteral(" (") + number +
                                                      QStringLiteral(") --> Güncellendi."),
                                                  reports::StatusColour::DarkGreen}
                            : reports::StatusLine{candName + QStringLiteral(" (") + number +
                                                      QStringLiteral(") --> Yeni Kayıt Olarak Girildi."),
                                                  reports::StatusColour::DarkGreen});
        if (!kept.isEmpty())
            lines.append({candName +
                              QStringLiteral(" --> Pakette Boş Gelen Bilgilerin Sistemdeki Değerleri Korundu: ") +
                              kept.join(QStringLiteral(", ")) + u'.',
                          reports::StatusColour::Black});
        // Written in the same transaction as the registry and the result copy, so the log names a
        // person exactly when they were imported. The key of package and candidate makes a
        // repeated entry replace the earlier one.
        run(d, bound(d.st("insert or replace into aktarim.C_AKTARILAN (Paket, Aday_Key, Musteri_Key, Vergi_Numarasi, "
                          "Yeni, Tarih, Satirlar) values (?, ?, ?, ?, ?, ?, ?)"),
                     packageId, c.key, key, number, qint64(update ? 0 : 1), r.today, json(lines)));
        d.exec("COMMIT");
        // The photo follows the commit, so a candidate who was rolled back leaves no file behind.
        if (!photo.isEmpty()) {
            const QString photoName = QStringLiteral("R%1.jpg").arg(key);
            // If the folder holds r12.JPG and the key is 12, both names fold to the same text and
            // the photo goes to r12.JPG, instead of a second file differing only in case.
            const QString target = photoNames.value(photoName.toCaseFolded(), photoName);
            placePhoto(r.photoFolder + u'/' + target, photo);
            photoNames.insert(photoName.toCaseFolded(), target);
        }
        // Lines join the list only after the commit, so it reports nobody whose transaction was
        // undone.
        list += lines;
        ++written;
        // Each writing covers the whole list and waits for the disk, so it is done at most once in
        // three seconds rather than after each person.
        if (sinceStatus.elapsed() >= 3000) {
            writeStatus();
            sinceStatus.restart();
        }
    }
    // This entry is made only after the last candidate, so an interrupted run leaves persons in
    // C_AKTARILAN but does not record the package here as finished.
    d.exec("BEGIN IMMEDIATE");
    run(d, bound(d.st("insert or replace into aktarim.C_AKTARIM (Paket, Bitti) values (?, ?)"), packageId, r.today));
    d.exec("COMMIT");
    // Going back to DELETE removes the journal files that the TRUNCATE and PERSIST modes leave
    // beside the databases. For the attached files this has to come before the DETACH.
    d.exec("PRAGMA main.journal_mode=DELETE");
    d.exec("PRAGMA aktarim.journal_mode=DELETE");
    d.exec("PRAGMA sonuc.journal_mode=DELETE");
    d.exec("DETACH DATABASE aktarim");
    d.exec("DETACH DATABASE sonuc");
    // Brings in the lines added since the last timed writing.
    writeStatus();
    return written;
}

}  // namespace zep::bench::examimport

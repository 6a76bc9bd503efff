/*
 * Puts a layer named "zep" between SQLite and the system's file layer and passes nearly everything
 * through. It steps in when a main database file is opened, which it records, and when a leftover
 * journal is about to be rolled back. beforeReplay() then finds the recorded file, checks the
 * journal and tries the rollback on a copy; if that fails, the replay is refused, copies are kept
 * and the reason waits for refusal(). install() has to run before the connections that should pass
 * through the layer are opened, and setCopyCheck() before a replay that should be checked whole.
 */
#include "data/vfs.h"

#include "data/journal.h"

#include <sqlite3.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zep::db::vfs {

namespace {

// Set once by install(). The layer's functions use it without a test, which holds because the
// layer is registered only when a system layer was found.
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gLayer;
std::once_flag gInstalled;
// Atomic, because it can be set while another thread is opening a file. While it is null, the
// trial on the copy leaves the whole check out.
std::atomic<CopyCheck> gCopyCheck{nullptr};

// A main database file: the layer's own part, then the system layer's file.
struct Layered {
    // This must stay the first member: SQLite holds a sqlite3_file pointer, and the casts to
    // Layered rely on both having the same address.
    sqlite3_file base;
    sqlite3_file* real;
};
// Rounded up to a multiple of 16, so that the system layer's file placed behind it is properly
// aligned: a Layered of 16 bytes gives 31 / 16 * 16 = 16, one of 8 bytes gives 23 / 16 * 16 = 16.
constexpr int kLayeredSize = int((sizeof(Layered) + 15) / 16 * 16);

// Guards the list of open files and the refusals. It is not recursive, so code that holds it must
// not call a function that takes it.
std::mutex gLock;
// The main database files open in this process, by the engine's full name.
std::vector<std::pair<Layered*, std::string>>& openFiles()
{
    static std::vector<std::pair<Layered*, std::string>> files;
    return files;
}
// Keyed by canonical(), so that a link or another spelling of the path leads to the same entry. An
// entry stays until a later replay of the same file is allowed.
QHash<QString, Refusal>& refusals()
{
    static QHash<QString, Refusal> r;
    return r;
}

QString canonical(const QString& path)
{
    // Qt answers an empty canonical path for a file that does not exist; the absolute path then
    // serves as the key.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

// Valid only for handles that layerOpen() set up as main database files. Others are not Layered,
// and they never get gMethods.
sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<Layered*>(f)->real;
}

// The file methods of a main database file: the system layer's, with the
// file taken out of the list of open files when it closes.
int layerClose(sqlite3_file* f)
{
    {
        // The entry has to go before the file is closed, because SQLite owns the memory of the
        // handle and may free it afterwards. The lock ends with this block and is not held during
        // the close itself.
        std::lock_guard<std::mutex> g(gLock);
        auto& files = openFiles();
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it->first == reinterpret_cast<Layered*>(f)) {
                files.erase(it);
                break;
            }
    }
    sqlite3_file* r = realOf(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int layerRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xRead(r, buf, n, at);
}
int layerWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xWrite(r, buf, n, at);
}
int layerTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xTruncate(r, size);
}
int layerSync(sqlite3_file* f, int flags)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xSync(r, flags);
}
int layerFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xFileSize(r, size);
}
int layerLock(sqlite3_file* f, int level)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xLock(r, level);
}
int layerUnlock(sqlite3_file* f, int level)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xUnlock(r, level);
}
int layerCheckReserved(sqlite3_file* f, int* out)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xCheckReservedLock(r, out);
}
int layerFileControl(sqlite3_file* f, int op, void* arg)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xFileControl(r, op, arg);
}
int layerSectorSize(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xSectorSize(r);
}
int layerDevice(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    return r->pMethods->xDeviceCharacteristics(r);
}
int layerShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p)
{
    sqlite3_file* r = realOf(f);
    // gMethods always announces version 3, so the layer has to find out itself whether the system
    // layer has the shared memory methods, which begin with version 2. An error here tells SQLite
    // that it cannot have the memory.
    if (r->pMethods->iVersion < 2 || !r->pMethods->xShmMap)
        return SQLITE_IOERR;
    return r->pMethods->xShmMap(r, region, size, extend, p);
}
int layerShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    sqlite3_file* r = realOf(f);
    if (r->pMethods->iVersion < 2 || !r->pMethods->xShmLock)
        return SQLITE_IOERR;
    return r->pMethods->xShmLock(r, offset, n, flags);
}
void layerShmBarrier(sqlite3_file* f)
{
    sqlite3_file* r = realOf(f);
    // There is no result to report through, so a missing barrier is simply passed over.
    if (r->pMethods->iVersion >= 2 && r->pMethods->xShmBarrier)
        r->pMethods->xShmBarrier(r);
}
int layerShmUnmap(sqlite3_file* f, int deleteFlag)
{
    sqlite3_file* r = realOf(f);
    if (r->pMethods->iVersion < 2 || !r->pMethods->xShmUnmap)
        return SQLITE_OK;
    return r->pMethods->xShmUnmap(r, deleteFlag);
}
int layerFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p)
{
    sqlite3_file* r = realOf(f);
    // A null page together with SQLITE_OK means that no mapped page is available, and SQLite reads
    // through xRead instead.
    if (r->pMethods->iVersion < 3 || !r->pMethods->xFetch) {
        *p = nullptr;
        return SQLITE_OK;
    }
    return r->pMethods->xFetch(r, at, n, p);
}
int layerUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p)
{
    sqlite3_file* r = realOf(f);
    if (r->pMethods->iVersion < 3 || !r->pMethods->xUnfetch)
        return SQLITE_OK;
    return r->pMethods->xUnfetch(r, at, p);
}

// The entries are matched by position, so their order must follow sqlite3_io_methods exactly.
const sqlite3_io_methods gMethods = {
    3,
    layerClose,
    layerRead,
    layerWrite,
    layerTruncate,
    layerSync,
    layerFileSize,
    layerLock,
    layerUnlock,
    layerCheckReserved,
    layerFileControl,
    layerSectorSize,
    layerDevice,
    layerShmMap,
    layerShmLock,
    layerShmBarrier,
    layerShmUnmap,
    layerFetch,
    layerUnfetch,
};

// The caller must hold gLock. Names are compared byte for byte, and the first match is returned
// when a file is open more than once.
Layered* openFile(const std::string& name)
{
    for (const auto& [file, n] : openFiles())
        if (n == name)
            return file;
    return nullptr;
}

// Reads a file of the engine's (through its handle) into a new file.
bool copyThrough(sqlite3_file* from, const QString& to)
{
    sqlite3_int64 size = 0;
    // A null handle is allowed and gives false, which copyFile() relies on when there is no main
    // file. Reading through the open handle matters on Unix, where closing a second descriptor of
    // the same file would drop the POSIX locks this process holds on it.
    if (!from || !from->pMethods || from->pMethods->xFileSize(from, &size) != SQLITE_OK)
        return false;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<char> buf(1 << 20);
    // Copies in pieces of 1 MiB: 2,500,000 bytes go as 1,048,576, 1,048,576 and 402,848.
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buf.size()), size - at));
        // SQLite reports a short read as an error, so a file that shrinks meanwhile fails the
        // copy. The incomplete target is removed, and whatever stood under that name before is
        // already gone.
        if (from->pMethods->xRead(from, buf.data(), n, at) != SQLITE_OK || out.write(buf.data(), n) != n) {
            out.close();
            QFile::remove(to);
            return false;
        }
        at += n;
    }
    // Qt's own buffer has to reach the system first, or the sync below would not cover all of the
    // data.
    if (!out.flush()) {
        out.close();
        QFile::remove(to);
        return false;
    }
#ifdef Q_OS_UNIX
    ::fsync(out.handle());
#endif
    return true;
}

bool copyPlain(const QString& from, const QString& to)
{
    // QFile::copy() refuses a target that exists, so an older one is removed first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The header holds the page size in two bytes, high byte first: 0x10 0x00 is 4096. 65536 does not
// fit into two bytes, and the file format writes it as 1.
quint32 pageSizeOf(const unsigned char* header)
{
    const quint32 v = (quint32(header[16]) << 8) | header[17];
    return v == 1 ? 65536 : v;
}

QString pidText()
{
    return QString::number(QCoreApplication::applicationPid());
}

// The rolled-back state the journal would leave, worked out on copies of
// the file and the journal through the system layer (so that this layer
// does not step in again) and checked whole. Empty when it passes.
QString tryOnCopy(Layered* file, const QString& dbName, const QString& journalName)
{
    // The process number keeps two programs that try the same file from using one copy. The
    // journal's copy must be named after the database copy with "-journal" added, or SQLite would
    // not find it.
    const QString copy = dbName + QStringLiteral(".geri-deneme-") + pidText();
    const QString copyJournal = copy + QStringLiteral("-journal");
    auto cleanUp = [&] {
        QFile::remove(copy);
        QFile::remove(copyJournal);
    };
    cleanUp();
    // Without both copies the trial cannot be made, and the text returned here makes
    // beforeReplay() refuse the replay.
    if (!copyThrough(file->real, copy) || !copyPlain(journalName, copyJournal)) {
        cleanUp();
        return QStringLiteral("geri almayı denemek için dosyanın ve günlüğün kopyası alınamadı (disk dolu olabilir)");
    }
    QString fault;
    sqlite3* db = nullptr;
    // The system layer has to be named, since install() makes this layer the default one.
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, gReal->zName) != SQLITE_OK) {
        fault = QString::fromUtf8(db ? sqlite3_errmsg(db) : "açılamadı");
    } else {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // The first read rolls the journal back.
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            fault = QString::fromUtf8(sqlite3_errmsg(db));
        else if (QFileInfo::exists(copyJournal))
            fault = QStringLiteral("günlük geri alınamadı");
        else if (const CopyCheck check = gCopyCheck.load())
            fault = check(db);
    }
    // A failed open can still leave a handle that needs closing, and closing null does nothing.
    // The close comes before the copies are removed.
    sqlite3_close(db);
    cleanUp();
    return fault;
}

// Copies of a file and its journal that were not replayed, kept for whoever
// can rescue them; the ones of an earlier refusal of the same journal stay.
void keepAside(Layered* file, const QString& dbName, const QString& journalName, Refusal& r)
{
    const QString keptFile = dbName + QStringLiteral(".geri-almadan-once");
    const QString keptJournal = journalName + QStringLiteral(".geri-almadan-once");
    // A kept journal of the same size counts as the same journal, provided that the kept file is
    // there too.
    const bool already = QFileInfo(keptJournal).size() == QFileInfo(journalName).size() && QFileInfo(keptFile).isFile();
    // Both copies or neither: when one fails, both are removed and the paths in the refusal stay
    // as they were.
    if (already || (copyThrough(file->real, keptFile) && copyPlain(journalName, keptJournal))) {
        r.keptFile = keptFile;
        r.keptJournal = keptJournal;
    } else {
        QFile::remove(keptFile);
        QFile::remove(keptJournal);
    }
}

// The engine holds the file's exclusive lock and is about to replay the
// journal: SQLITE_OK lets it, anything else keeps file and journal as they are.
int beforeReplay(const char* journal)
{
    static const std::string suffix = "-journal";
    const std::string j = journal;
    // "PLT.MDB-journal" belongs to "PLT.MDB". A name without that ending, or with nothing before
    // it, goes on to the system layer unchecked.
    if (j.size() <= suffix.size() || j.compare(j.size() - suffix.size(), suffix.size(), suffix) != 0)
        return SQLITE_OK;
    const std::string name = j.substr(0, j.size() - suffix.size());
    Layered* file = nullptr;
    {
        std::lock_guard<std::mutex> g(gLock);
        // The names match because SQLite forms the journal's name by adding the ending to the full
        // name under which it opened the database.
        file = openFile(name);
    }
    if (!file)
        return SQLITE_OK;
    unsigned char header[100];
    if (file->real->pMethods->xRead(file->real, header, 100, 0) != SQLITE_OK)
        return SQLITE_OK;  // an empty file: the engine drops the journal
    const QString dbName = QString::fromUtf8(name.c_str());
    const QString journalName = QString::fromUtf8(journal);
    const JournalCheck verdict = verifyJournal(journalName, pageSizeOf(header));
    QString reason;
    if (!verdict.whole) {
        reason = QStringLiteral("günlük bozuk: ") + verdict.fault;
    } else if (!verdict.nothingToReplay) {
        const QString fault = tryOnCopy(file, dbName, journalName);
        if (!fault.isEmpty())
            reason =
                QStringLiteral("geri alınınca dosya denetimden geçmiyor, günlük bu dosyaya ait olmayabilir: ") + fault;
    }
    const QString key = canonical(dbName);
    // An allowed replay also clears an earlier refusal, so refusal() does not go on reporting it.
    if (reason.isEmpty()) {
        std::lock_guard<std::mutex> g(gLock);
        refusals().remove(key);
        return SQLITE_OK;
    }
    Refusal r;
    r.reason = reason;
    // The copying is done before the lock is taken, so other opens and closes need not wait for
    // it.
    keepAside(file, dbName, journalName, r);
    std::lock_guard<std::mutex> g(gLock);
    refusals().insert(key, r);
    // The journal is not opened with this result, so the rollback cannot start and the connection
    // gets the error.
    return SQLITE_CORRUPT;
}

int layerOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    if ((flags & SQLITE_OPEN_MAIN_DB) && name) {
        // SQLite provides szOsFile bytes at f; install() made that enough for the layer's part and
        // the system's file behind it.
        auto* l = reinterpret_cast<Layered*>(f);
        l->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kLayeredSize);
        // Cleared first, so that after a failed open a non-null value can only come from the
        // system layer, whose file then needs closing.
        l->real->pMethods = nullptr;
        const int rc = gReal->xOpen(gReal, name, l->real, flags, outFlags);
        if (rc != SQLITE_OK) {
            if (l->real->pMethods)
                l->real->pMethods->xClose(l->real);
            l->base.pMethods = nullptr;
            return rc;
        }
        l->base.pMethods = &gMethods;
        std::lock_guard<std::mutex> g(gLock);
        openFiles().emplace_back(l, std::string(name));
        return SQLITE_OK;
    }
    // A hot journal's rollback opens the journal for writing without
    // creating it; a transaction of this process creates its own.
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && (flags & SQLITE_OPEN_READWRITE) && !(flags & SQLITE_OPEN_CREATE) &&
        name) {
        const int rc = beforeReplay(name);
        if (rc != SQLITE_OK) {
            // SQLite calls xClose only where pMethods is set, so null marks a file that was never
            // opened.
            f->pMethods = nullptr;
            return rc;
        }
    }
    // Files other than main databases use the memory at f directly and get the system layer's
    // methods, so later calls on them do not pass through here.
    return gReal->xOpen(gReal, name, f, flags, outFlags);
}

// The rest goes to the system layer as it is.
int layerDelete(sqlite3_vfs*, const char* name, int sync)
{
    return gReal->xDelete(gReal, name, sync);
}
int layerAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return gReal->xAccess(gReal, name, flags, out);
}
int layerFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return gReal->xFullPathname(gReal, name, n, out);
}
void* layerDlOpen(sqlite3_vfs*, const char* name)
{
    return gReal->xDlOpen(gReal, name);
}
void layerDlError(sqlite3_vfs*, int n, char* out)
{
    gReal->xDlError(gReal, n, out);
}
void (*layerDlSym(sqlite3_vfs*, void* h, const char* sym))(void)
{
    return gReal->xDlSym(gReal, h, sym);
}
void layerDlClose(sqlite3_vfs*, void* h)
{
    gReal->xDlClose(gReal, h);
}
int layerRandomness(sqlite3_vfs*, int n, char* out)
{
    return gReal->xRandomness(gReal, n, out);
}
int layerSleep(sqlite3_vfs*, int us)
{
    return gReal->xSleep(gReal, us);
}
int layerCurrentTime(sqlite3_vfs*, double* out)
{
    return gReal->xCurrentTime(gReal, out);
}
int layerLastError(sqlite3_vfs*, int n, char* out)
{
    // Older system layers may leave this method out; 0 then stands for no error code.
    return gReal->xGetLastError ? gReal->xGetLastError(gReal, n, out) : 0;
}
int layerCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return gReal->xCurrentTimeInt64(gReal, out);
}
int layerSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr p)
{
    return gReal->xSetSystemCall(gReal, name, p);
}
sqlite3_syscall_ptr layerGetSystemCall(sqlite3_vfs*, const char* name)
{
    return gReal->xGetSystemCall(gReal, name);
}
const char* layerNextSystemCall(sqlite3_vfs*, const char* name)
{
    return gReal->xNextSystemCall(gReal, name);
}

sqlite3_file* mainFile(sqlite3* db)
{
    sqlite3_file* f = nullptr;
    // SQLite answers this request with the handle it holds, which for a file opened through this
    // layer is the Layered one. A handle without methods is not an open file and counts as none.
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        return nullptr;
    return f;
}

}  // namespace

void install()
{
    std::call_once(gInstalled, [] {
        gReal = sqlite3_vfs_find(nullptr);
        if (!gReal)
            return;
        // The copy takes over the version, the longest path length and other values of the system
        // layer; below, only what differs is replaced.
        gLayer = *gReal;
        gLayer.pNext = nullptr;
        gLayer.zName = "zep";
        gLayer.pAppData = nullptr;
        // One block has to hold both files: if the system layer asks for 120 bytes, this one asks
        // for 136.
        gLayer.szOsFile = kLayeredSize + gReal->szOsFile;
        gLayer.xOpen = layerOpen;
        gLayer.xDelete = layerDelete;
        gLayer.xAccess = layerAccess;
        gLayer.xFullPathname = layerFullPathname;
        gLayer.xDlOpen = layerDlOpen;
        gLayer.xDlError = layerDlError;
        gLayer.xDlSym = layerDlSym;
        gLayer.xDlClose = layerDlClose;
        gLayer.xRandomness = layerRandomness;
        gLayer.xSleep = layerSleep;
        gLayer.xCurrentTime = layerCurrentTime;
        gLayer.xGetLastError = layerLastError;
        // Later methods exist only from certain versions on, so they are replaced only where the
        // system layer has something to forward to.
        if (gReal->iVersion >= 2)
            gLayer.xCurrentTimeInt64 = layerCurrentTimeInt64;
        if (gReal->iVersion >= 3) {
            gLayer.xSetSystemCall = layerSetSystemCall;
            gLayer.xGetSystemCall = layerGetSystemCall;
            gLayer.xNextSystemCall = layerNextSystemCall;
        }
        // The 1 makes this the default layer, so connections that name none use it. SQLite keeps
        // the pointer, which is why gLayer has to outlive every connection.
        sqlite3_vfs_register(&gLayer, 1);
    });
}

std::optional<Refusal> refusal(const QString& hostPath)
{
    std::lock_guard<std::mutex> g(gLock);
    const auto it = refusals().constFind(canonical(hostPath));
    if (it == refusals().constEnd())
        return std::nullopt;
    // Returned as a copy, so the caller can use it after the lock is released.
    return *it;
}

// Fails when there is no open main file or when it holds fewer than 100 bytes; the buffer is then
// not to be used.
bool readHeader(sqlite3* db, unsigned char header[100])
{
    sqlite3_file* f = mainFile(db);
    return f && f->pMethods->xRead(f, header, 100, 0) == SQLITE_OK;
}

bool copyFile(sqlite3* db, const QString& targetHostPath)
{
    // Takes no lock and begins no transaction, so a caller that needs one consistent state must
    // hold it during the copy.
    return copyThrough(mainFile(db), targetHostPath);
}

void setCopyCheck(CopyCheck check)
{
    // Applies to trials that start afterwards; null turns the whole check off again.
    gCopyCheck.store(check);
}

}  // namespace zep::db::vfs

#include "data/journal.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <vector>

namespace zep::db {

namespace {

const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// The byte at 1 GiB that the engine's locks use; its page holds no data and
// marks the super-journal's name in a journal.
constexpr quint64 kPendingByte = 0x40000000;

quint32 get32(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

bool isPowerOfTwo(quint32 v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

bool allZero(const unsigned char* p, qint64 n)
{
    for (qint64 i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

class Reader {
public:
    explicit Reader(const QString& path) : f_(path) {}
    bool open() { return f_.open(QIODevice::ReadOnly); }
    qint64 size() const { return f_.size(); }
    bool read(qint64 at, unsigned char* into, qint64 n)
    {
        return f_.seek(at) && f_.read(reinterpret_cast<char*>(into), n) == n;
    }
    // The rest of the file from `at` holds only zero bytes.
    bool zeroFrom(qint64 at, qint64 end)
    {
        std::vector<unsigned char> buf(65536);
        for (qint64 pos = at; pos < end;) {
            const qint64 n = std::min<qint64>(qint64(buf.size()), end - pos);
            if (!read(pos, buf.data(), n) || !allZero(buf.data(), n))
                return false;
            pos += n;
        }
        return true;
    }

private:
    QFile f_;
};

JournalCheck damaged(const QString& fault)
{
    JournalCheck c;
    c.fault = fault;
    return c;
}

}  // namespace

JournalCheck verifyJournal(const QString& journalHostPath, quint32 databasePageSize)
{
    Reader r(journalHostPath);
    if (!r.open())
        return damaged(QStringLiteral("günlük okunamadı"));
    const qint64 size = r.size();
    JournalCheck nothing;
    nothing.whole = true;
    nothing.nothingToReplay = true;
    // The engine calls a journal hot only when its first byte is not zero,
    // and writes its header whole before that byte is set: a journal too short
    // for its header is a damaged one, which the engine would drop unread.
    if (size < 28)
        return damaged(QStringLiteral("günlük eksik: başlığı bile tam değil"));

    unsigned char header[28];
    if (!r.read(0, header, 28))
        return damaged(QStringLiteral("günlüğün başlığı okunamadı"));
    if (std::memcmp(header, kMagic, 8) != 0)
        return damaged(QStringLiteral("günlüğün başlığı bozuk"));
    quint32 pageSize = get32(header + 24);
    const quint32 sector = get32(header + 20);
    if (pageSize == 0)
        pageSize = databasePageSize;
    if (pageSize < 512 || pageSize > 65536 || !isPowerOfTwo(pageSize) || sector < 32 || sector > 65536 ||
        !isPowerOfTwo(sector))
        return damaged(QStringLiteral("günlüğün başlığı bozuk"));
    if (pageSize != databasePageSize)
        return damaged(QStringLiteral("günlüğün sayfa boyu dosyanınkinden farklı; günlük bu dosyaya ait değil"));
    const quint32 superPage = quint32(kPendingByte / pageSize) + 1;
    const qint64 recordSize = qint64(pageSize) + 8;

    // A transaction over several files ends its journal with the name of
    // their super-journal; while that exists the journal is to be replayed,
    // once it is gone the transaction committed and nothing is.
    qint64 limit = size;
    if (size >= 16 + 4 + 1) {
        unsigned char tail[16];
        if (!r.read(size - 16, tail, 16))
            return damaged(QStringLiteral("günlük okunamadı"));
        const quint32 length = get32(tail);
        if (std::memcmp(tail + 8, kMagic, 8) == 0 && length > 0 && qint64(length) <= size - 20) {
            std::vector<unsigned char> name(length);
            unsigned char mark[4];
            quint32 sum = get32(tail + 4);
            if (r.read(size - 16 - length, name.data(), length) && r.read(size - 20 - length, mark, 4) &&
                get32(mark) == superPage) {
                for (unsigned char ch : name)
                    sum -= ch;
                if (sum == 0) {
                    const QString super = QString::fromUtf8(reinterpret_cast<const char*>(name.data()), int(length));
                    if (!QFileInfo::exists(super))
                        return nothing;
                    limit = size - 20 - length;
                }
            }
        }
    }

    std::vector<unsigned char> record(static_cast<size_t>(recordSize));
    qint64 records = 0;
    qint64 at = 0;
    bool firstSegment = true;
    for (;;) {
        if (!firstSegment) {
            // The next segment's header starts at the next sector boundary.
            at = ((at - 1) / sector + 1) * sector;
            if (at + sector > limit)
                break;
            if (!r.read(at, header, 28))
                return damaged(QStringLiteral("günlük okunamadı"));
            if (std::memcmp(header, kMagic, 8) != 0) {
                // A segment begun but never made whole: its header has no
                // mark yet (its other fields are written) and no page of the
                // file was written for it. A header of zeros with more behind
                // it is damage.
                const bool begun = allZero(header, 12) && get32(header + 20) != 0 && get32(header + 24) != 0;
                if (begun || r.zeroFrom(at, limit))
                    break;
                return damaged(QStringLiteral("günlüğün %1. baytındaki bölüm başlığı bozuk").arg(at));
            }
        }
        quint32 count = get32(header + 8);
        const quint32 nonce = get32(header + 12);
        const quint32 pagesBefore = get32(header + 16);
        at += sector;
        if (count == 0xffffffffu) {
            if (!firstSegment)
                return damaged(QStringLiteral("günlüğün bölüm başlığı bozuk"));
            count = quint32((size - sector) / recordSize);
        }
        for (quint32 i = 0; i < count; ++i) {
            if (at + recordSize > limit)
                return damaged(QStringLiteral("günlük eksik: %1 kaydın ancak %2 tanesi var").arg(count).arg(i));
            if (!r.read(at, record.data(), recordSize))
                return damaged(QStringLiteral("günlük okunamadı"));
            const quint32 page = get32(record.data());
            if (page == 0 || page == superPage)
                return damaged(QStringLiteral("günlüğün %1. kaydının sayfa numarası bozuk").arg(records + 1));
            // Pages past the file's size before the transaction are not
            // written back, so the engine does not read their checksum.
            if (page <= pagesBefore) {
                quint32 sum = nonce;
                for (qint64 k = qint64(pageSize) - 200; k > 0; k -= 200)
                    sum += record[size_t(4 + k)];
                if (sum != get32(record.data() + 4 + pageSize))
                    return damaged(QStringLiteral("günlüğün %1. kaydı bozuk").arg(records + 1));
            }
            at += recordSize;
            ++records;
        }
        firstSegment = false;
        if (at >= limit)
            break;
    }
    JournalCheck ok;
    ok.whole = true;
    ok.nothingToReplay = records == 0;
    return ok;
}

}  // namespace zep::db

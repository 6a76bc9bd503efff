#include "data/pagecheck.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zep::db {

namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

inline u32 get16(const u8* p)
{
    return (u32(p[0]) << 8) | p[1];
}
inline u32 get32(const u8* p)
{
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
}

// The engine's variable-length integer; returns its length (0 when it runs
// past the end).
[[gnu::always_inline]] inline int getVarint(const u8* p, const u8* end, u64& v)
{
    if (p < end && p[0] < 0x80) {
        v = p[0];
        return 1;
    }
    u64 x = 0;
    for (int i = 0; i < 8; ++i) {
        if (p + i >= end)
            return 0;
        x = (x << 7) | (p[i] & 0x7f);
        if ((p[i] & 0x80) == 0) {
            v = x;
            return i + 1;
        }
    }
    if (p + 8 >= end)
        return 0;
    v = (x << 8) | p[8];
    return 9;
}

// Bytes a value of a serial type takes in a record; the types of one byte
// (every value shorter than 58 bytes) from a table.
struct SizeTable {
    u8 size[128];
    constexpr SizeTable() : size{}
    {
        constexpr u8 small[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
        for (int t = 0; t < 128; ++t)
            size[t] = t < 12 ? small[t] : u8((t - 12) / 2);
    }
};
constexpr SizeTable kSizes;

// The same for the header's walk: the size in the low byte, 0x100 for the
// two types the engine reserves (10 and 11), so one lookup says both.
struct TypeTable {
    u16 v[128];
    constexpr TypeTable() : v{}
    {
        for (int t = 0; t < 128; ++t)
            v[t] = u16(SizeTable().size[t] | (t == 10 || t == 11 ? 0x100 : 0));
    }
};
constexpr TypeTable kTypes;

[[gnu::always_inline]] inline u64 valueSize(u64 type)
{
    return type < 128 ? kSizes.size[type] : (type - 12) / 2;
}

inline i64 intValue(u64 type, const u8* p)
{
    switch (type) {
        case 1:
            return i64(std::int8_t(p[0]));
        case 2:
            return i64(std::int16_t((p[0] << 8) | p[1]));
        case 3: {
            const i64 v = (i64(p[0]) << 16) | (i64(p[1]) << 8) | p[2];
            return (p[0] & 0x80) ? v - (i64(1) << 24) : v;
        }
        case 4:
            return i64(std::int32_t(get32(p)));
        case 5: {
            const i64 v = (i64(get16(p)) << 32) | get32(p + 2);
            return (p[0] & 0x80) ? v - (i64(1) << 48) : v;
        }
        case 6:
            return i64((u64(get32(p)) << 32) | get32(p + 4));
        case 9:
            return 1;
        default:
            return 0;
    }
}

inline double realValue(const u8* p)
{
    const u64 bits = (u64(get32(p)) << 32) | get32(p + 4);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline u64 mix(u64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

[[gnu::always_inline]] inline u64 hashBytes(const u8* p, u64 n, u64 seed)
{
    u64 h = seed ^ (n * 0x9e3779b97f4a7c15ULL);
    while (n >= 8) {
        u64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
        p += 8;
        n -= 8;
    }
    // The last bytes in one load: every buffer a value is read from has
    // room behind its end (kPadding).
    u64 t;
    std::memcpy(&t, p, 8);
    t &= n ? ~0ULL >> (64 - 8 * n) : 0;
    h = (h ^ t) * 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 29);
}

// Room behind the end of every buffer a value is hashed from.
constexpr size_t kPadding = 16;

constexpr u64 kNullHash = 0x6a09e667f3bcc908ULL;
constexpr u64 kIntSeed = 0xbb67ae8584caa73bULL;
constexpr u64 kRealSeed = 0x3c6ef372fe94f82bULL;
constexpr u64 kTextSeed = 0xa54ff53a5f1d36f1ULL;
constexpr u64 kBlobSeed = 0x510e527fade682d1ULL;

// Cheap on purpose: a value's hash is only ever folded into an entry's
// hash, which is mixed once at its end.
inline u64 intHash(i64 v)
{
    return (u64(v) ^ kIntSeed) * 0x9e3779b97f4a7c15ULL;
}

// A value's hash, the same for the same value whatever form the record
// keeps it in (an integer in any width, a real that holds an integer).
[[gnu::always_inline]] inline u64 valueHash(u64 type, const u8* p)
{
    if (type == 0)
        return kNullHash;
    if (type <= 6 || type == 8 || type == 9)
        return intHash(intValue(type, p));
    if (type == 7) {
        const double d = realValue(p);
        if (d >= -9.2e18 && d <= 9.2e18 && double(i64(d)) == d)
            return intHash(i64(d));
        u64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        return mix(bits ^ kRealSeed);
    }
    return hashBytes(p, valueSize(type), (type & 1) ? kTextSeed : kBlobSeed);
}

[[gnu::always_inline]] inline u64 combine(u64 h, u64 v)
{
    h = (h ^ v) * 0x9e3779b97f4a7c15ULL;
    return (h << 23) | (h >> 41);
}

// The engine's order of two values under the binary collation: NULL, then
// numbers by value, then texts and blobs by their bytes.
inline int rankOf(u64 type)
{
    if (type == 0)
        return 0;
    if (type <= 9)
        return 1;
    return (type & 1) ? 2 : 3;
}

[[gnu::always_inline]] inline int compareBytes(const u8* a, u64 na, const u8* b, u64 nb);

[[gnu::always_inline]] inline int compareValues(u64 ta, const u8* a, u64 tb, const u8* b)
{
    // Two texts: the usual case of an index's first field.
    if ((ta & tb & 1) && ta >= 13 && tb >= 13)
        return compareBytes(a, (ta - 13) / 2, b, (tb - 13) / 2);
    const int ra = rankOf(ta);
    const int rb = rankOf(tb);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        if (ta != 7 && tb != 7) {
            const i64 x = intValue(ta, a);
            const i64 y = intValue(tb, b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const long double x = ta == 7 ? realValue(a) : (long double)intValue(ta, a);
        const long double y = tb == 7 ? realValue(b) : (long double)intValue(tb, b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return compareBytes(a, valueSize(ta), b, valueSize(tb));
}

// Bytes eight at a time, as unsigned big-endian words; the last ones in one
// load each (both buffers have room behind their ends).
[[gnu::always_inline]] inline int compareBytes(const u8* a, u64 na, const u8* b, u64 nb)
{
    const u64 n = na < nb ? na : nb;
    u64 i = 0;
    for (;; i += 8) {
        u64 x;
        u64 y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (i + 8 > n) {
            const u64 mask = n > i ? ~0ULL >> (64 - 8 * (n - i)) : 0;
            x &= mask;
            y &= mask;
        }
        if (x != y) {
            x = __builtin_bswap64(x);
            y = __builtin_bswap64(y);
            return x < y ? -1 : 1;
        }
        if (i + 8 >= n)
            break;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// A record's first fields: their serial types and where their values are.
template <int N>
struct Fields {
    static constexpr int kMax = N;
    int count = 0;
    u64 type[kMax];
    u32 offset[kMax];
    u32 end = 0;  // where the last parsed value ends
};

// Parses the header of a record (all of it within `available` bytes) and
// the positions of its first `wanted` fields (all of them, up to kMax, when
// wanted is negative), whose values must end within `total`. False when the
// record is malformed.
template <int N>
inline bool parseRecord(const u8* p, u32 available, u32 total, int wanted, Fields<N>& f)
{
    const u8* end = p + available;
    u64 headerSize = 0;
    int n = getVarint(p, end, headerSize);
    if (n == 0 || headerSize > available || headerSize < u64(n))
        return false;
    const u8* h = p + n;
    const u8* hEnd = p + headerSize;
    u64 offset = headerSize;
    f.count = 0;
    const int limit = wanted < 0 ? N : std::min(wanted, N);
    while (h < hEnd && f.count < limit) {
        // Types of one byte, most values of a row, in a run.
        int i = f.count;
        const int stop = std::min<int>(limit, i + int(hEnd - h));
        bool reserved = false;
        while (i < stop && *h < 0x80) {
            const u8 t = *h++;
            reserved |= t == 10 || t == 11;
            f.type[i] = t;
            f.offset[i] = u32(offset);
            offset += kSizes.size[t];
            ++i;
        }
        f.count = i;
        if (reserved)
            return false;
        if (h >= hEnd || f.count >= limit)
            break;
        u64 type = 0;
        const int k = getVarint(h, hEnd, type);
        if (k == 0 || type == 10 || type == 11)
            return false;
        h += k;
        f.type[f.count] = type;
        f.offset[f.count] = u32(offset);
        offset += valueSize(type);
        ++f.count;
    }
    if (wanted < 0 && h < hEnd)
        return false;  // more fields than any index of ours has
    if (offset > total)
        return false;
    f.end = u32(offset);
    return true;
}

// An index entry's record: exactly `count` fields. The serial types of short
// values take one byte each, which is read without the general loop.
template <int N>
[[gnu::always_inline]] inline bool parseIndexRecord(const u8* p, u32 total, int count, Fields<N>& f)
{
    const u32 headerSize = p[0];
    if (headerSize < 0x80 && headerSize == u32(count) + 1 && headerSize <= total) {
        u32 offset = headerSize;
        bool small = true;
        for (int i = 0; i < count; ++i) {
            const u8 type = p[1 + i];
            small = small && type < 0x80 && type != 10 && type != 11;
            f.type[i] = type;
            f.offset[i] = offset;
            offset += u32(valueSize(type));
        }
        if (small) {
            f.count = count;
            f.end = offset;
            return offset <= total;
        }
    }
    return parseRecord(p, total, total, -1, f) && f.count == count;
}

// The most fields an index entry is read with, and the most columns of a
// table row the sums read.
constexpr int kIndexFields = 16;
constexpr int kRowFields = 256;
using IndexFields = Fields<kIndexFields>;
using RowFields = Fields<kRowFields>;

struct IndexPlan {
    std::string name;
    u32 root = 0;
    int keyCount = 0;
    std::vector<int> columns;       // per key field: the table's column, or -1 for an expression
    std::vector<int> plain;         // the key fields that are plain columns (their positions)
    std::vector<int> plainColumns;  // and their columns in the table
    int orderFields = 0;            // leading fields held to the order (with the row key: strictly)
    bool strict = false;
    bool content = false;  // its plain columns and row key are summed against the table
    u64 seed = 0;
    // Sums of both sides.
    u64 tableSum = 0;
    u64 indexSum = 0;
    i64 tableRows = 0;
    i64 indexRows = 0;
};

struct TablePlan {
    std::string name;
    u32 root = 0;
    int rowidAlias = -1;  // the INTEGER PRIMARY KEY column, stored as NULL in the record
    std::vector<IndexPlan> indexes;
    std::vector<int> needed;  // columns the summed indexes read, rising
};

// The pages of the main database file, read through the engine's handle.
class Pages {
public:
    explicit Pages(sqlite3_file* f) : f_(f) {}

    bool open()
    {
        u8 header[100];
        if (!f_ || !f_->pMethods || f_->pMethods->xRead(f_, header, 100, 0) != SQLITE_OK)
            return false;
        pageSize_ = get16(header + 16);
        if (pageSize_ == 1)
            pageSize_ = 65536;
        if (pageSize_ < 512 || pageSize_ > 65536 || (pageSize_ & (pageSize_ - 1)) != 0)
            return false;
        usable_ = pageSize_ - header[20];
        if (usable_ < 480)
            return false;
        sqlite3_int64 size = 0;
        if (f_->pMethods->xFileSize(f_, &size) != SQLITE_OK)
            return false;
        const u64 inFile = u64(size) / pageSize_;
        const u32 declared = get32(header + 28);
        const bool valid = declared > 0 && std::memcmp(header + 24, header + 92, 4) == 0;
        count_ = u32(valid && declared <= inFile ? declared : inFile);
        return true;
    }

    u32 pageSize() const { return pageSize_; }
    u32 usable() const { return usable_; }
    u32 count() const { return count_; }

    bool read(u32 page, u8* into)
    {
        if (page == 0 || page > count_)
            return false;
        return f_->pMethods->xRead(f_, into, int(pageSize_), sqlite3_int64(page - 1) * pageSize_) == SQLITE_OK;
    }

private:
    sqlite3_file* f_;
    u32 pageSize_ = 0;
    u32 usable_ = 0;
    u32 count_ = 0;
};

// A cell's payload: the part on its page and, when it does not fit, the
// chain of overflow pages; the bytes past the page are read only when asked.
class Payload {
public:
    Payload(Pages& pages, std::vector<u8>& scratch) : pages_(pages), scratch_(scratch) {}

    void set(const u8* local, u32 localSize, u32 total, u32 overflow)
    {
        local_ = local;
        localSize_ = localSize;
        total_ = total;
        overflow_ = overflow;
    }
    u32 total() const { return total_; }
    u32 localSize() const { return localSize_; }
    const u8* local() const { return local_; }

    // At least n bytes from the start (n <= total), or null when the chain
    // is broken.
    [[gnu::always_inline]] const u8* bytes(u32 n)
    {
        if (n <= localSize_)
            return local_;
        return assemble(n);
    }

private:
    const u8* assemble(u32 n)
    {
        if (n > total_)
            return nullptr;
        scratch_.resize(size_t(n) + pages_.pageSize() + kPadding);
        std::memcpy(scratch_.data(), local_, localSize_);
        u32 have = localSize_;
        u32 next = overflow_;
        std::vector<u8> page(pages_.pageSize());
        u32 guard = 0;
        while (have < n) {
            if (next == 0 || ++guard > pages_.count() || !pages_.read(next, page.data()))
                return nullptr;
            const u32 chunk = std::min(pages_.usable() - 4, total_ - have);
            std::memcpy(scratch_.data() + have, page.data() + 4, chunk);
            have += chunk;
            next = get32(page.data());
        }
        return scratch_.data();
    }

private:
    Pages& pages_;
    std::vector<u8>& scratch_;
    const u8* local_ = nullptr;
    u32 localSize_ = 0;
    u32 total_ = 0;
    u32 overflow_ = 0;
};

// Walks a b-tree in key order and hands each entry to the visitor: for a
// table its row key and payload, for an index the payload of each entry
// (those of the inner pages too, in their place).
class Walker {
public:
    explicit Walker(Pages& pages) : pages_(pages) {}

    template <bool table, typename Visit>
    bool walk(u32 root, Visit&& visit)
    {
        visited_ = 0;
        return page<table>(root, 0, visit);
    }

    const std::string& fault() const { return fault_; }

private:
    template <bool table, typename Visit>
    bool page(u32 no, int depth, Visit& visit)
    {
        if (depth > 40 || ++visited_ > pages_.count()) {
            fault_ = "the tree is deeper than its file";
            return false;
        }
        // Two buffers a level, used in turn: the page read before this one at
        // the same level stays whole, and with it the entry a visitor keeps
        // from it to compare with the next.
        if (int(buffers_.size()) <= 2 * depth + 1) {
            buffers_.resize(size_t(2 * depth + 2));
            buffers_[size_t(2 * depth)].resize(pages_.pageSize() + kPadding);
            buffers_[size_t(2 * depth + 1)].resize(pages_.pageSize() + kPadding);
        }
        if (int(turn_.size()) <= depth)
            turn_.resize(size_t(depth) + 1, 0);
        turn_[size_t(depth)] ^= 1;
        u8* buf = buffers_[size_t(2 * depth + turn_[size_t(depth)])].data();
        if (!pages_.read(no, buf)) {
            fault_ = "a page cannot be read";
            return false;
        }
        const u32 usable = pages_.usable();
        const u32 h = no == 1 ? 100 : 0;
        const u8 kind = buf[h];
        const bool leaf = kind == (table ? 0x0d : 0x0a);
        const bool inner = kind == (table ? 0x05 : 0x02);
        if (!leaf && !inner) {
            fault_ = "a page of the wrong kind";
            return false;
        }
        const u32 cells = get16(buf + h + 3);
        const u32 pointers = h + (leaf ? 8 : 12);
        if (pointers + 2 * cells > usable) {
            fault_ = "too many cells";
            return false;
        }
        const u32 maxLocal = table ? usable - 35 : (usable - 12) * 64 / 255 - 23;
        const u32 minLocal = (usable - 12) * 32 / 255 - 23;
        for (u32 i = 0; i < cells; ++i) {
            const u32 at = get16(buf + pointers + 2 * i);
            if (at < pointers + 2 * cells || at >= usable) {
                fault_ = "a cell outside its page";
                return false;
            }
            const u8* p = buf + at;
            const u8* end = buf + usable;
            if (inner) {
                if (p + 4 > end) {
                    fault_ = "a cell outside its page";
                    return false;
                }
                if (!page<table>(get32(p), depth + 1, visit))
                    return false;
                p += 4;
                if (table)
                    continue;  // an inner cell of a table holds a key only
            }
            u64 size = 0;
            int n = getVarint(p, end, size);
            if (n == 0) {
                fault_ = "a cell outside its page";
                return false;
            }
            p += n;
            i64 rowid = 0;
            if (table) {
                u64 key = 0;
                n = getVarint(p, end, key);
                if (n == 0) {
                    fault_ = "a cell outside its page";
                    return false;
                }
                p += n;
                rowid = i64(key);
            }
            if (size > 0x7fffffff) {
                fault_ = "a cell larger than a record can be";
                return false;
            }
            u32 local = u32(size);
            u32 overflow = 0;
            if (size > maxLocal) {
                const u32 k = minLocal + (u32(size) - minLocal) % (usable - 4);
                local = k <= maxLocal ? k : minLocal;
                if (p + local + 4 > end) {
                    fault_ = "a cell outside its page";
                    return false;
                }
                overflow = get32(p + local);
            } else if (p + local > end) {
                fault_ = "a cell outside its page";
                return false;
            }
            payload_.set(p, local, u32(size), overflow);
            // The first entry of a page, and every entry of an inner page,
            // border on an entry of another page.
            if (!visit(rowid, payload_, inner || i == 0))
                return false;
        }
        if (inner && !page<table>(get32(buf + h + 8), depth + 1, visit))
            return false;
        return true;
    }

    Pages& pages_;
    std::vector<std::vector<u8>> buffers_;
    std::vector<u8> turn_;
    std::vector<u8> scratch_;
    Payload payload_{pages_, scratch_};
    u32 visited_ = 0;
    std::string fault_;
};

// A statement on the raw handle, finalized on leaving.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            st_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return st_ != nullptr; }
    // Binds the first value anew for another run.
    void rebind(const std::string& s)
    {
        sqlite3_reset(st_);
        sqlite3_bind_text(st_, 1, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return sqlite3_step(st_); }
    i64 integer(int i) const { return sqlite3_column_int64(st_, i); }
    std::string text(int i) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return t ? std::string(t, size_t(sqlite3_column_bytes(st_, i))) : std::string();
    }
    bool isNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }

private:
    sqlite3_stmt* st_ = nullptr;
};

bool equalsNoCase(const std::string& a, const char* b)
{
    return sqlite3_stricmp(a.c_str(), b) == 0;
}

// What is read of every ordinary table with a row key and of its indexes,
// from the engine's own description of them. Only names bound as values go
// into the statements; nothing of the file's text is run.
bool plan(sqlite3* db, std::vector<TablePlan>& out, std::string& error)
{
    Statement tables(db,
                     "SELECT t.name, m.rootpage FROM pragma_table_list t JOIN sqlite_master m ON m.name = t.name "
                     "AND m.type = 'table' WHERE t.schema = 'main' AND t.type = 'table' AND t.wr = 0 "
                     "AND m.rootpage > 0 AND t.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY t.name");
    Statement columns(db, "SELECT cid, type, dflt_value, pk, hidden FROM pragma_table_xinfo(?) ORDER BY cid");
    Statement indexes(db,
                      "SELECT l.name, l.partial, m.rootpage FROM pragma_index_list(?) l JOIN sqlite_master m ON "
                      "m.name = l.name AND m.type = 'index' WHERE m.rootpage > 0 ORDER BY l.name");
    Statement fields(db,
                     "SELECT cid, \"desc\", coalesce(coll, 'BINARY'), key FROM pragma_index_xinfo(?) ORDER BY seqno");
    if (!tables.ok() || !columns.ok() || !indexes.ok() || !fields.ok()) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = tables.step()) == SQLITE_ROW) {
        TablePlan t;
        t.name = tables.text(0);
        t.root = u32(tables.integer(1));
        // The row key's column, and whether every stored column is plain.
        std::vector<bool> defaulted;
        int keys = 0;
        int keyColumn = -1;
        std::string keyType;
        bool generated = false;
        columns.rebind(t.name);
        while ((rc = columns.step()) == SQLITE_ROW) {
            const int cid = int(columns.integer(0));
            if (columns.integer(4) >= 2)
                generated = true;
            if (int(defaulted.size()) <= cid)
                defaulted.resize(size_t(cid) + 1, false);
            defaulted[size_t(cid)] = !columns.isNull(2);
            if (columns.integer(3) > 0) {
                ++keys;
                keyColumn = cid;
                keyType = columns.text(1);
            }
        }
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(db);
            return false;
        }
        if (keys == 1 && equalsNoCase(keyType, "INTEGER"))
            t.rowidAlias = keyColumn;

        indexes.rebind(t.name);
        std::vector<bool> need(defaulted.size(), false);
        while ((rc = indexes.step()) == SQLITE_ROW) {
            IndexPlan ix;
            ix.name = indexes.text(0);
            const bool partial = indexes.integer(1) != 0;
            ix.root = u32(indexes.integer(2));
            fields.rebind(ix.name);
            bool ordered = true;
            bool plainDefaults = false;
            while ((rc = fields.step()) == SQLITE_ROW) {
                if (fields.integer(3) == 0)
                    continue;  // the row key after the key fields
                const int cid = int(fields.integer(0));
                ++ix.keyCount;
                ix.columns.push_back(cid >= 0 ? cid : -1);
                if (cid >= 0 && size_t(cid) < defaulted.size() && defaulted[size_t(cid)] && cid != t.rowidAlias)
                    plainDefaults = true;
                if (ordered && fields.integer(1) == 0 && equalsNoCase(fields.text(2), "BINARY"))
                    ++ix.orderFields;
                else
                    ordered = false;
            }
            if (rc != SQLITE_DONE) {
                error = sqlite3_errmsg(db);
                return false;
            }
            if (ix.keyCount == 0 || ix.keyCount >= kIndexFields)
                continue;
            if (ordered) {
                ix.orderFields = ix.keyCount + 1;
                ix.strict = true;
            }
            // A partial index holds only some rows, a stored column with a
            // default may be missing from older rows, generated columns are
            // not where the definition says: those are held to the order only.
            ix.content = !partial && !plainDefaults && !generated;
            for (int k = 0; k < ix.keyCount; ++k) {
                const int c = ix.columns[size_t(k)];
                if (c >= kRowFields)
                    ix.content = false;
                if (c >= 0) {
                    ix.plain.push_back(k);
                    ix.plainColumns.push_back(c);
                }
            }
            // Each index sums under a seed of its own (the name has no room
            // behind it for hashBytes' last load).
            ix.seed = 0x243f6a8885a308d3ULL;
            for (unsigned char ch : ix.name)
                ix.seed = mix(ix.seed ^ ch);
            if (ix.content)
                for (int c : ix.columns)
                    if (c >= 0) {
                        if (need.size() <= size_t(c))
                            need.resize(size_t(c) + 1, false);
                        need[size_t(c)] = true;
                    }
            t.indexes.push_back(std::move(ix));
        }
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(db);
            return false;
        }
        for (size_t c = 0; c < need.size(); ++c)
            if (need[c])
                t.needed.push_back(int(c));
        if (!t.indexes.empty())
            out.push_back(std::move(t));
    }
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// The visitor of an index's entries, in key order: their plain columns and
// row key summed, and the order held where an entry borders on another page
// (the first entry of each page after the last one before it, the entries of
// inner pages between their neighbours): two pages swapped, or a page of
// another place or tree, break it there. Within a page the order is the
// engine's, whose cells the quick check holds in place; damaged keys there
// show in the sums. Its plan is copied into plain members, and the entry
// before is read where it lies (its page stays whole, see Walker) or from a
// copy when it came from overflow pages.
class IndexEntries {
public:
    explicit IndexEntries(const IndexPlan& ix)
        : fields_(ix.keyCount + 1),
          orderFields_(ix.orderFields),
          strict_(ix.strict),
          content_(ix.content),
          seed_(ix.seed)
    {
        for (int k = 0; k < ix.keyCount; ++k)
            if (ix.columns[size_t(k)] >= 0)
                plain_[plainCount_++] = k;
    }

    u64 sum = 0;
    i64 rows = 0;
    bool fault = false;  // an entry malformed, or out of order

    [[gnu::always_inline]] bool operator()(i64, Payload& payload, bool border)
    {
        const u32 total = payload.total();
        const u8* p = payload.bytes(total);
        // The slot of this entry; the other holds the entry before it.
        u32* type = type_[now_];
        u32* offset = offset_[now_];
        if (!p || !parse(p, total, type, offset)) {
            fault = true;
            return false;
        }
        const int last = fields_ - 1;
        const u32 keyType = type[last];
        if (keyType == 0 || keyType > 9 || keyType == 7) {
            fault = true;
            return false;
        }
        if (content_) {
            u64 h = seed_;
            for (int i = 0; i < plainCount_; ++i)
                h = combine(h, valueHash(type[plain_[i]], p + offset[plain_[i]]));
            sum += combine(h, u64(intValue(keyType, p + offset[last])));
            ++rows;
        }
        if (orderFields_ > 0) {
            if (before_ && border) {
                const u32* prevType = type_[now_ ^ 1];
                const u32* prevOffset = offset_[now_ ^ 1];
                int c = 0;
                for (int k = 0; k < orderFields_ && c == 0; ++k)
                    c = compareValues(prevType[k], before_ + prevOffset[k], type[k], p + offset[k]);
                if (c > 0 || (c == 0 && strict_)) {
                    fault = true;
                    return false;
                }
            }
            if (payload.localSize() < total) {
                copy_.assign(p, p + total);
                copy_.resize(copy_.size() + kPadding);
                before_ = copy_.data();
            } else {
                before_ = p;
            }
            now_ ^= 1;
        }
        return true;
    }

private:
    // Exactly the index's fields; the serial types of short values take a
    // byte each, read without the general loop.
    [[gnu::always_inline]] bool parse(const u8* p, u32 total, u32* type, u32* offset) const
    {
        const u32 headerSize = p[0];
        if (headerSize == u32(fields_) + 1 && headerSize <= total) {
            u32 at = headerSize;
            unsigned slow = 0;
            const int fields = fields_;
            for (int i = 0; i < fields; ++i) {
                const u32 t = p[1 + i];
                // A type of more than one byte, or one the engine reserves.
                const unsigned v = kTypes.v[t & 0x7f];
                slow |= (t & 0x80) | v;
                type[i] = t;
                offset[i] = at;
                at += v & 0xff;
            }
            if (!(slow & 0x180))
                return at <= total;
        }
        IndexFields f;
        if (!parseRecord(p, total, total, -1, f) || f.count != fields_)
            return false;
        for (int i = 0; i < fields_; ++i) {
            if (f.type[i] > 0xffffffffULL)
                return false;
            type[i] = u32(f.type[i]);
            offset[i] = f.offset[i];
        }
        return true;
    }

    const int fields_;
    const int orderFields_;
    const bool strict_;
    const bool content_;
    const u64 seed_;
    int plain_[kIndexFields] = {};
    int plainCount_ = 0;
    const u8* before_ = nullptr;
    u32 type_[2][kIndexFields];
    u32 offset_[2][kIndexFields];
    int now_ = 0;
    std::vector<u8> copy_;
};

// The visitor of a table's rows: for each, the hash of every column the
// summed indexes read (the row key for its alias column), then each index's
// sum over its columns and the row key. Only those columns' places in the
// record are kept.
class TableRows {
public:
    explicit TableRows(const TablePlan& t) : wanted_(t.needed.back() + 1), alias_(t.rowidAlias)
    {
        needed_ = t.needed;
        for (const IndexPlan& ix : t.indexes) {
            if (!ix.content)
                continue;
            Sum s;
            s.seed = ix.seed;
            s.columns = ix.plainColumns;
            sums_.push_back(s);
        }
        type_.resize(size_t(wanted_));
        offset_.resize(size_t(wanted_));
        hash_.resize(size_t(wanted_));
    }

    bool fault = false;

    [[gnu::always_inline]] bool operator()(i64 rowid, Payload& payload, bool)
    {
        // The header first (it may reach past the page), then the values the
        // indexes read, which may too.
        u64 headerSize = 0;
        const int n = getVarint(payload.local(), payload.local() + payload.localSize(), headerSize);
        const u8* p =
            n != 0 && headerSize <= payload.total() && headerSize >= u64(n) ? payload.bytes(u32(headerSize)) : nullptr;
        if (!p) {
            fault = true;
            return false;
        }
        const u8* h = p + n;
        const u8* end = p + headerSize;
        u64 at = headerSize;
        int count = 0;
        u64* type = type_.data();
        u32* offset = offset_.data();
        unsigned reserved = 0;
        const int wanted = wanted_;
        while (h < end && count < wanted) {
            u64 t = *h;
            if (t < 0x80) {
                // One byte, most values of a row: one lookup for the size
                // and whether the type is reserved.
                ++h;
                const unsigned v = kTypes.v[t];
                reserved |= v;
                type[count] = t;
                offset[count] = u32(at);
                at += v & 0xff;
            } else {
                const int k = getVarint(h, end, t);
                if (k == 0) {
                    fault = true;
                    return false;
                }
                h += k;
                type[count] = t;
                offset[count] = u32(at);
                at += valueSize(t);
            }
            ++count;
        }
        if (reserved & 0x100) {
            fault = true;
            return false;
        }
        u64 reach = headerSize;
        for (int c : needed_)
            if (c < count && c != alias_)
                reach = std::max(reach, u64(offset[c]) + valueSize(type[c]));
        if (reach > payload.total()) {
            fault = true;
            return false;
        }
        if (reach > headerSize && !(p = payload.bytes(u32(reach)))) {
            fault = true;
            return false;
        }
        for (int c : needed_)
            hash_[size_t(c)] = c == alias_ ? intHash(rowid)
                               : c < count ? valueHash(type_[size_t(c)], p + offset_[size_t(c)])
                                           : kNullHash;
        for (Sum& s : sums_) {
            u64 v = s.seed;
            for (int c : s.columns)
                v = combine(v, hash_[size_t(c)]);
            s.sum += combine(v, u64(rowid));
            ++s.rows;
        }
        return true;
    }

    // The sums into the plans of the table's indexes.
    void finish(TablePlan& t) const
    {
        size_t i = 0;
        for (IndexPlan& ix : t.indexes) {
            if (!ix.content)
                continue;
            ix.tableSum = sums_[i].sum;
            ix.tableRows = sums_[i].rows;
            ++i;
        }
    }

private:
    struct Sum {
        u64 seed = 0;
        std::vector<int> columns;
        u64 sum = 0;
        i64 rows = 0;
    };
    const int wanted_;
    const int alias_;
    std::vector<int> needed_;
    std::vector<Sum> sums_;
    std::vector<u64> type_;
    std::vector<u32> offset_;
    std::vector<u64> hash_;
};

}  // namespace

QString indexMismatchText(const QString& index)
{
    return QStringLiteral("%1 dizini tablosuyla uyuşmuyor.").arg(index);
}

QString checkIndexesAgainstTables(sqlite3* db)
{
    std::vector<TablePlan> plans;
    std::string error;
    if (!plan(db, plans, error))
        return QStringLiteral("dizinler okunamadı: ") + QString::fromStdString(error);
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file)
        return QStringLiteral("dosya okunamadı");
    Pages pages(file);
    if (!pages.open())
        return QStringLiteral("dosyanın başlığı okunamadı");
    Walker walker(pages);
    auto broken = [&](const std::string& where) {
        return QStringLiteral("%1 okunamadı (%2)")
            .arg(QString::fromStdString(where), QString::fromStdString(walker.fault()));
    };

    for (TablePlan& t : plans) {
        // Each index in its own order: every entry after the one before it,
        // its plain columns and row key summed.
        for (IndexPlan& ix : t.indexes) {
            IndexEntries entries(ix);
            const bool ok = walker.walk<false>(ix.root, entries);
            if (entries.fault)
                return indexMismatchText(QString::fromStdString(ix.name));
            if (!ok)
                return broken(ix.name);
            ix.indexSum = entries.sum;
            ix.indexRows = entries.rows;
        }

        // The table once for all of its summed indexes.
        if (t.needed.empty())
            continue;
        TableRows rows(t);
        const bool ok = walker.walk<true>(t.root, rows);
        const bool wellFormed = !rows.fault;
        rows.finish(t);
        if (!wellFormed)
            return QStringLiteral("%1 tablosunun bir satırı okunamadı.").arg(QString::fromStdString(t.name));
        if (!ok)
            return broken(t.name);
        for (const IndexPlan& ix : t.indexes)
            if (ix.content && (ix.tableRows != ix.indexRows || ix.tableSum != ix.indexSum))
                return indexMismatchText(QString::fromStdString(ix.name));
    }
    return {};
}

}  // namespace zep::db

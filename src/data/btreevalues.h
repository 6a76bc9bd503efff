#pragma once

// Values as the engine keeps them in its records, read straight from the
// bytes of a page: variable-length integers, serial types and their sizes,
// numbers, hashes of values that are the same for the same value whatever
// form the record keeps it in, the engine's order of two values under the
// binary collation, and the parse of a record's header. For the index check
// (data/pagecheck.h); nothing here reads a file.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zep::db::btree {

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

}  // namespace zep::db::btree

#include "data/pagecheck.h"

#include "data/btreepages.h"
#include "data/btreevalues.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zep::db {

namespace {

using namespace btree;

// The most fields an index entry is read with, and the most columns of a
// table row the sums read.
constexpr int kIndexFields = 16;
constexpr int kRowFields = 256;
using IndexFields = Fields<kIndexFields>;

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

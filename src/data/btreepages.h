#pragma once

// The pages of a database file read through the engine's own handle of it,
// and a walk of one b-tree in key order over them, for the index check
// (data/pagecheck.h). Every bound is checked: a damaged page ends the walk
// with a fault, never a read outside a buffer.

#include "data/btreevalues.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace zep::db::btree {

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

}  // namespace zep::db::btree

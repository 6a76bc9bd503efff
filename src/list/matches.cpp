/*
 * Finds the persons that match a name criterion and brings their keys into the order of the list.
 * Keys come from the trigram tables, from a condition run on the server, or from one walk in name
 * order; withNumber() narrows them, sortByOrder() or ListOrder::sort() orders them, and
 * exactFirst() moves the exact matches to the front. That last step keeps the order it finds, so
 * it has to follow the sorting. Keys go back into a statement as one bound value made by
 * keyArray().
 */
#include "list/matches.h"

#include "core/text.h"
#include "data/dialect.h"
#include "data/nameorder.h"
#include "list/engine.h"
#include "list/search.h"

#include <algorithm>

namespace zep::list {

namespace {

std::vector<qint64> matchesOf(db::Connection& c, const QString& index, const QVariant& phrase)
{
    // MATCH on an FTS5 table's own name searches all its columns. A table name cannot be bound, so
    // it goes into the text and must be a fixed one.
    EngineStatement st(c, QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?").arg(index));
    st.bind({phrase});
    std::vector<qint64> keys;
    while (st.next())
        keys.push_back(st.integer(0));
    return keys;
}

}  // namespace

// The server's trigram indexes serve the conditions of the two forms.
std::vector<qint64> serverMatches(db::Connection& c, const Condition& cond)
{
    // The ascending order is what the binary search in exactFirst() relies on.
    EngineStatement st(c, QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI WHERE ") + cond.sql +
                              QStringLiteral(" ORDER BY Musteri_Key"));
    st.bind(cond.params);
    std::vector<qint64> keys;
    while (st.next())
        keys.push_back(st.integer(0));
    return keys;
}

std::vector<qint64> indexMatches(db::Connection& c, const QString& name)
{
    if (c.onServer())
        return serverMatches(c, searchCondition({name, {}}, NamePath::Scan, db::Engine::Server));
    return matchesOf(c, QStringLiteral("C_MUSTERI_ARAMA"), indexMatchValue(name));
}

std::vector<qint64> exactIndexMatches(db::Connection& c, const QString& name)
{
    if (c.onServer())
        return serverMatches(c, exactCondition(name));
    return matchesOf(c, QStringLiteral("C_MUSTERI_ARAMA_TAM"), exactMatchValue(name));
}

Walked walkNameOrder(db::Connection& c, const QString& name, const QString& number)
{
    const Condition exact = exactCondition(name);
    const Condition found = searchCondition({name, number}, NamePath::Scan, c.engine());
    // The server gives the exact test as true or false, the file as 1 or 0.
    const QString exactColumn =
        c.onServer() ? QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(exact.sql) : exact.sql;
    EngineStatement st(c, QStringLiteral("SELECT Musteri_Key, ") + exactColumn +
                              QStringLiteral(" FROM C_MUSTERI WHERE ") + found.sql + QStringLiteral(" ORDER BY ") +
                              db::dialect::orderTerm(c.engine(), db::nameOrderKey(QStringLiteral("Ad_Soyad"))) +
                              QStringLiteral(", Musteri_Key"));
    // Values fill the placeholders in the order of the text: the exact test stands in the select
    // list, ahead of the WHERE, so its values go first.
    st.bind(exact.params + found.params);
    Walked w;
    while (st.next()) {
        w.keys.push_back(st.integer(0));
        w.exact.push_back(st.integer(1) != 0 ? 1 : 0);
    }
    return w;
}

void exactFirst(std::vector<qint64>& keys, const std::vector<char>& exact)
{
    std::vector<qint64> rest;
    size_t at = 0;
    // With keys 5, 9, 2, 7 and flags 0, 1, 0, 1 the front becomes 9, 7 and rest holds 5, 2, giving
    // 9, 7, 5, 2. at never passes i, so no key is overwritten before it is read.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (exact[i])
            keys[at++] = keys[i];
        else
            rest.push_back(keys[i]);
    }
    std::copy(rest.begin(), rest.end(), keys.begin() + qsizetype(at));
}

void exactFirst(std::vector<qint64>& keys, const std::vector<qint64>& exactKeys)
{
    if (exactKeys.empty())
        return;
    std::vector<char> exact(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        exact[i] = std::binary_search(exactKeys.begin(), exactKeys.end(), keys[i]) ? 1 : 0;
    exactFirst(keys, exact);
}

// Keys 3 and 17 become "[3,17]" on a file and "{3,17}" on the server; no keys give an empty array.
// The reserve is only an estimate, and append() grows past it.
QByteArray keyArray(db::Engine engine, const qint64* keys, qsizetype count)
{
    const bool server = engine == db::Engine::Server;
    QByteArray json;
    json.reserve(count * 8 + 2);
    json.append(server ? '{' : '[');
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            json.append(',');
        json.append(QByteArray::number(keys[i]));
    }
    json.append(server ? '}' : ']');
    return json;
}

std::vector<qint64> withNumber(db::Connection& c, const std::vector<qint64>& keys, const QString& number)
{
    if (keys.empty())
        return {};
    EngineStatement st(c, QStringLiteral("SELECT m.Musteri_Key FROM ") + db::dialect::keyListJoin(c.engine()) +
                              (c.onServer() ? QStringLiteral(" WHERE upper(m.Vergi_Numarasi) LIKE CAST(? AS TEXT) "
                                                             "ESCAPE '\\'")
                                            : QStringLiteral(" WHERE m.Vergi_Numarasi LIKE CAST(? AS TEXT) ESCAPE "
                                                             "'\\'")));
    // The key list belongs to the join, ahead of the pattern. Capitals on both sides make the
    // server's test ignore the case of ASCII letters, as SQLite's LIKE does by itself.
    st.bind({keyArray(c.engine(), keys.data(), qsizetype(keys.size())),
             c.onServer() ? asciiUpper(containsPattern(number)) : containsPattern(number)});
    std::vector<qint64> out;
    while (st.next())
        out.push_back(st.integer(0));
    return out;
}

void sortByOrder(db::Connection& c, std::vector<qint64>& keys, const SortOrder& order)
{
    if (keys.size() < 2)
        return;
    // The key expressions name the person's columns plainly; none of them is
    // a column of json_each.
    EngineStatement st(c, QStringLiteral("SELECT m.Musteri_Key FROM ") + db::dialect::keyListJoin(c.engine()) +
                              QStringLiteral(" ORDER BY ") + orderByClause(order, c.engine()));
    st.bind({keyArray(c.engine(), keys.data(), qsizetype(keys.size()))});
    std::vector<qint64> out;
    out.reserve(keys.size());
    while (st.next())
        out.push_back(st.integer(0));
    // Replaced only after the walk has ended, so a DbError leaves the caller's keys as they were.
    keys = std::move(out);
}

namespace {

// The structure record (10) and the totals (1) of the trigram index; FTS5
// rewrites the first whenever a write reaches the index.
QByteArray indexVersion(db::Connection& c)
{
    EngineStatement st(c, QStringLiteral("SELECT block FROM C_MUSTERI_ARAMA_data WHERE id IN (1, 10) ORDER BY id"));
    QByteArray v;
    while (st.next()) {
        const QByteArrayView b = st.text(0);
        // The length before each block keeps two blocks from running together: "a" and "bc" give
        // "1:a2:bc", but "ab" and "c" give "2:ab1:c".
        v.append(QByteArray::number(b.size())).append(':').append(b.data(), b.size());
    }
    return v;
}

}  // namespace

void ListOrder::clear()
{
    read_ = false;
    version_.clear();
    handle_ = nullptr;
    reopenings_ = -1;
    byKey_ = {};
    pairs_ = {};
    looked_ = {};
}

// The caller takes the version before this walk, so a write in between leaves an older version on
// record and the next look at the index reads the order again. clear() comes first so that a walk
// that throws leaves read_ false.
void ListOrder::read(db::Connection& c, QByteArray version)
{
    clear();
    // Walks IX_MUSTERI_SIRA, the order of the grid's pages.
    EngineStatement st(c, QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI ORDER BY ") +
                              db::nameOrderKey(QStringLiteral("Ad_Soyad")) + QStringLiteral(", Musteri_Key"));
    std::vector<qint64> order;
    qint64 low = 0, high = 0;
    while (st.next()) {
        const qint64 k = st.integer(0);
        if (order.empty())
            low = high = k;
        low = std::min(low, k);
        high = std::max(high, k);
        order.push_back(k);
    }
    const auto n = qint64(order.size());
    // With 1000 persons, keys up to 5023 get a table indexed by key, its gaps marked kNone. A
    // higher or a negative key switches to sorted pairs, so one stray large key cannot inflate the
    // table.
    if (low >= 0 && high < 4 * n + 1024) {
        byKey_.assign(size_t(high + 1), kNone);
        for (qint64 i = 0; i < n; ++i)
            byKey_[size_t(order[size_t(i)])] = quint32(i);
    } else {
        pairs_.reserve(order.size());
        for (qint64 i = 0; i < n; ++i)
            pairs_.emplace_back(order[size_t(i)], quint32(i));
        std::sort(pairs_.begin(), pairs_.end());
    }
    version_ = std::move(version);
    handle_ = engineHandle(c);
    reopenings_ = c.reopenings();
    read_ = true;
    ++reads_;
}

bool ListOrder::place(qint64 key, quint32& rank) const
{
    if (!byKey_.empty()) {
        if (key < 0 || quint64(key) >= byKey_.size())
            return false;
        rank = byKey_[size_t(key)];
        return rank != kNone;
    }
    // Rank 0 makes the smallest pair a key can have, so the search lands on the key's own pair if
    // there is one.
    const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<qint64, quint32>(key, 0));
    if (it == pairs_.end() || it->first != key)
        return false;
    rank = it->second;
    return true;
}

void ListOrder::sort(db::Connection& c, std::vector<qint64>& keys, const FileStamp& now)
{
    if (keys.size() < 2)
        return;
    bool fresh = false;
    QByteArray version;
    if (!read_ || !now.valid() || now != looked_) {
        version = indexVersion(c);
        // A handle's address can be used again after a reopening, so the count of reopenings is
        // compared beside it.
        if (!read_ || version != version_ || handle_ != engineHandle(c) || reopenings_ != c.reopenings()) {
            read(c, version);
            fresh = true;
        }
        // Has to follow read(), whose clear() empties it.
        looked_ = now;
    }
    std::vector<std::pair<quint32, qint64>> ranked(keys.size());
    const auto placeAll = [&] {
        for (size_t i = 0; i < keys.size(); ++i) {
            ranked[i].second = keys[i];
            if (!place(keys[i], ranked[i].first))
                return false;
        }
        return true;
    };
    if (!placeAll()) {
        // A person the order does not know yet: read it again, once.
        if (!fresh)
            read(c, indexVersion(c));
        // An order read earlier in this same call would not gain from another reading, so a
        // missing key is then an error at once.
        if (fresh || !placeAll()) {
            clear();
            throw db::DbError(QStringLiteral("Sporcu sırası okunamadı."));
        }
    }
    // Pairs compare by rank first: keys 7, 3, 9 with ranks 2, 0, 1 come out as 3, 9, 7. keys is
    // written only from here on, so a throw above leaves it unchanged.
    std::sort(ranked.begin(), ranked.end());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = ranked[i].second;
}

}  // namespace zep::list

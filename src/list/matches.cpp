#include "list/matches.h"

#include "data/nameorder.h"
#include "list/engine.h"
#include "list/search.h"

#include <algorithm>
#include <cstring>

namespace zep::list {

namespace {

bool continuation(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at p (the engine's letters are
// whole sequences), 0 when there is none there; cp gets its code point.
int sequence(const uchar* p, const uchar* end, char32_t& cp)
{
    const qsizetype left = end - p;
    const uchar b = p[0];
    if (b >= 0xC2 && b <= 0xDF && left >= 2 && continuation(p[1])) {
        cp = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF && left >= 3 && continuation(p[1]) && continuation(p[2])) {
        if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] >= 0xA0))
            return 0;  // overlong, or a surrogate
        cp = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4 && left >= 4 && continuation(p[1]) && continuation(p[2]) && continuation(p[3])) {
        if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] >= 0x90))
            return 0;
        cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

}  // namespace

void NameOrderBytes::append(QByteArrayView name, std::string& out)
{
    const uchar* p = reinterpret_cast<const uchar*>(name.data());
    const uchar* const end = p + name.size();
    while (p < end) {
        const uchar* run = p;
        while (p < end && *p < 0x80)
            ++p;
        out.append(reinterpret_cast<const char*>(run), size_t(p - run));
        if (p == end)
            break;
        char32_t cp = 0;
        const int n = sequence(p, end, cp);
        if (n == 0) {
            // Not a letter the key replaces: the engine leaves the byte as it is.
            out.push_back(char(*p++));
            continue;
        }
        auto it = letters_.constFind(cp);
        if (it == letters_.constEnd())
            it = letters_.insert(cp, db::nameSortKey(QString::fromUcs4(&cp, 1)).toUtf8());
        out.append(it->constData(), size_t(it->size()));
        p += n;
    }
}

std::vector<qint64> indexMatches(db::Connection& c, const QString& name)
{
    EngineStatement st(c, QStringLiteral("SELECT rowid FROM C_MUSTERI_ARAMA WHERE C_MUSTERI_ARAMA MATCH ?"));
    st.bind({indexMatchValue(name)});
    std::vector<qint64> keys;
    while (st.next())
        keys.push_back(st.integer(0));
    return keys;
}

QByteArray keyArray(const qint64* keys, qsizetype count)
{
    QByteArray json;
    json.reserve(count * 8 + 2);
    json.append('[');
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            json.append(',');
        json.append(QByteArray::number(keys[i]));
    }
    json.append(']');
    return json;
}

QList<qint64> inListOrder(db::Connection& c, const std::vector<qint64>& keys, const QString& number)
{
    if (keys.empty())
        return {};
    QString sql = QStringLiteral(
        "SELECT m.Musteri_Key, m.Ad_Soyad FROM json_each(?) AS j CROSS JOIN C_MUSTERI AS m "
        "ON m.Musteri_Key = j.value");
    db::Params params{keyArray(keys.data(), qsizetype(keys.size()))};
    if (!number.isEmpty()) {
        sql += QStringLiteral(" WHERE m.Vergi_Numarasi LIKE CAST(? AS TEXT) ESCAPE '\\'");
        params << containsPattern(number);
    }
    EngineStatement st(c, sql);
    st.bind(params);

    struct Entry {
        qint64 key;
        size_t at;
        size_t length;
        bool null;
    };
    std::vector<Entry> entries;
    entries.reserve(keys.size());
    std::string bytes;
    NameOrderBytes order;
    while (st.next()) {
        const size_t at = bytes.size();
        const bool null = st.isNull(1);
        if (!null)
            order.append(st.text(1), bytes);
        entries.push_back({st.integer(0), at, bytes.size() - at, null});
    }
    // The engine's order of the key: nulls first, then text by its bytes
    // (a shorter text before a longer one it begins), then the key.
    const char* const base = bytes.data();
    std::sort(entries.begin(), entries.end(), [base](const Entry& a, const Entry& b) {
        if (a.null != b.null)
            return a.null;
        if (!a.null) {
            const int cmp = std::memcmp(base + a.at, base + b.at, std::min(a.length, b.length));
            if (cmp != 0)
                return cmp < 0;
            if (a.length != b.length)
                return a.length < b.length;
        }
        return a.key < b.key;
    });
    QList<qint64> out;
    out.reserve(qsizetype(entries.size()));
    for (const Entry& e : entries)
        out.append(e.key);
    return out;
}

}  // namespace zep::list

/*
 * Turns the rows of a running statement into compact blocks and reads single texts back out of
 * them. The reader measures a row's texts, reserves the block once, then appends each text behind
 * its length; the lookup walks the same layout from the start, so writer and reader must change
 * together. The order keys travel beside the blocks and come back for the last row only.
 */
#include "list/packedrows.h"

#include "list/engine.h"

#include <QByteArrayView>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>

namespace zep::list {

namespace {

// The bytes appendCell() takes for a text of n bytes.
int cellBytes(qsizetype n)
{
    // One length byte covers up to 127; a text of 200 bytes needs two, so 202 in all.
    int b = 1;
    for (quint64 v = quint64(n) >> 7; v; v >>= 7)
        ++b;
    return b + int(n);
}

void appendCell(QByteArray& cells, QByteArrayView text)
{
    // Low seven bits go first, with the high bit set while more follow: 200 becomes 0xC8 0x01. An
    // empty text still writes one zero byte, which keeps the later slots in place.
    quint64 n = quint64(text.size());
    do {
        char b = char(n & 0x7f);
        n >>= 7;
        if (n)
            b = char(b | 0x80);
        cells.append(b);
    } while (n);
    cells.append(text);
}

}  // namespace

QVariantList readPackedRows(EngineStatement& st, QList<PackedRow>& rows, int shown, int trailing)
{
    const int first = 1 + shown;
    struct Key {
        int type = SQLITE_NULL;
        qint64 integer = 0;
        double real = 0;
        QByteArray bytes;
    };
    // With no rows these stay SQLITE_NULL, and the result is `trailing` null variants.
    QVarLengthArray<Key, 2> last(trailing);
    QVarLengthArray<QByteArrayView, 16> texts(shown);
    while (st.next()) {
        PackedRow r;
        r.key = st.integer(0);
        qsizetype size = 0;
        for (int i = 0; i < shown; ++i) {
            // The views own no bytes, so they are copied into the block before the next st.next().
            texts[i] = st.text(i + 1);
            size += cellBytes(texts[i].size());
        }
        r.cells.reserve(size);
        for (int i = 0; i < shown; ++i)
            appendCell(r.cells, texts[i]);
        // Texts are copied as bytes while the rows go by; a variant is made
        // for the last row only.
        for (int k = 0; k < trailing; ++k) {
            Key& key = last[k];
            key.type = st.type(first + k);
            if (key.type == SQLITE_INTEGER) {
                key.integer = st.integer(first + k);
            } else if (key.type == SQLITE_FLOAT) {
                key.real = st.real(first + k);
            } else if (key.type != SQLITE_NULL) {
                const QByteArrayView t = st.text(first + k);
                key.bytes.truncate(0);
                key.bytes.append(t.data(), t.size());
            }
        }
        rows.append(std::move(r));
    }
    QVariantList out;
    for (const Key& k : last) {
        switch (k.type) {
            case SQLITE_NULL:
                out << QVariant();
                break;
            case SQLITE_INTEGER:
                out << QVariant(k.integer);
                break;
            case SQLITE_FLOAT:
                out << QVariant(k.real);
                break;
            default:
                out << QVariant(QString::fromUtf8(k.bytes));
        }
    }
    return out;
}

QString packedCell(const QByteArray& cells, int slot)
{
    const char* p = cells.constData();
    const char* const end = p + cells.size();
    for (int i = 0; p < end; ++i) {
        quint64 n = 0;
        int shift = 0;
        while (p < end) {
            const uchar b = uchar(*p++);
            n |= quint64(b & 0x7f) << shift;
            shift += 7;
            if (!(b & 0x80))
                break;
        }
        // A length running past the block is cut to the bytes left.
        const qsizetype len = qsizetype(std::min<quint64>(n, quint64(end - p)));
        if (i == slot)
            return QString::fromUtf8(p, len);
        p += len;
    }
    return {};
}

}  // namespace zep::list

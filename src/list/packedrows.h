#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

namespace zep::list {

class EngineStatement;

// A row of the person list's grid as it is kept: its key and its shown texts
// packed in one UTF-8 block, each text as its length (7 bits a byte) and its
// bytes, so that a registry of 100,000 persons read to the end stays a few
// megabytes.
struct PackedRow {
    qint64 key = 0;
    QByteArray cells;
};

// Reads the rows of a page statement (Musteri_Key, `shown` texts, then
// `trailing` order keys) into packed rows, each block allocated once at its
// size; returns the last row's order keys, each as the engine gave it
// (integer, real, text, null), so that it binds back as the same type.
QVariantList readPackedRows(EngineStatement& st, QList<PackedRow>& rows, int shown, int trailing = 1);

// The text in the given place of a packed block (empty past its end).
QString packedCell(const QByteArray& cells, int slot);

}  // namespace zep::list

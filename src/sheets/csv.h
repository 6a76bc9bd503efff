#pragma once

#include "sheets/sheet.h"

#include <QByteArray>

namespace zep::sheets {

// Reads a CSV file as one sheet. The encoding is UTF-8 (with or without a
// byte order mark), UTF-16 with its mark (Excel's "Unicode text"), or else
// Windows-1254, the Turkish code page older programs write. The separator is
// the one a "sep=" first line names, else whichever of semicolon (Turkish
// Excel), tab and comma the first record holds most of. Quoted fields may
// hold separators, doubled quotes and line breaks.
ReadResult readCsv(const QString& hostPath, const Limits& limits = {});

// The text of a file's bytes by the rules above; encoding gets the name.
QString decodeText(const QByteArray& bytes, QString* encoding);

}  // namespace zep::sheets

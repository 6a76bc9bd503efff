#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace zep {

// The key filter of the entry fields: a typed character becomes its Turkish
// capital (i -> İ, ı -> I, ğ -> Ğ, ...); a to z become A to Z; anything else
// is left as typed.
QChar turkishUpperKey(QChar typed);

// The filter applied to every character of a text, as if it had been typed.
QString turkishUpper(const QString& text);

// Upper-casing that touches only the letters a to z (Turkish letters and all
// other characters stay as they are).
QString asciiUpper(const QString& text);

// Windows-1254 (Turkish) code page.
// The byte of a character, or -1 when the code page cannot hold it.
int cp1254Byte(QChar c);
// The character of a byte; U+FFFD for the five bytes the code page leaves undefined.
QChar cp1254Char(unsigned char byte);
// Unrepresentable characters become '?'.
QByteArray toCp1254(const QString& text);
QString fromCp1254(const QByteArray& bytes);

}  // namespace zep

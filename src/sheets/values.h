#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace zep::person {
struct PickEntry;
}

// A cell's text turned into what the person record form's field would hold
// had it been typed or picked there.
namespace zep::sheets {

// dd.mm.yyyy from d.m.yyyy, d/m/yyyy, d-m-yyyy or yyyy-mm-dd; any other
// text is returned as it is, for the form's date check to refuse.
QString dateField(const QString& cell);

// The registry number: a number a spreadsheet kept without its leading
// zeros gets them back (seven digits, as the form takes it).
QString registryField(const QString& cell);

// The weight with a decimal comma, also when the cell wrote a point.
QString weightField(const QString& cell);

// A tick box: yes or no in the usual spellings ("EVET", "E", "X", "1",
// "DOĞRU", "TRUE" and their opposites); nothing for any other text.
std::optional<bool> tickValue(const QString& cell);

// "Katılm Sayısı": 0 for "YARIŞMAYACAK" (or 0), else 1 to 3.
std::optional<int> competeCount(const QString& cell);

// The fixed lists: "BAYAN" or "ERKEK" (also "KADIN", "K", "E"), "BEKAR" or
// "EVLİ"; empty when the text is none of them.
QString sexField(const QString& cell);
QString maritalField(const QString& cell);

// The entry of a pick list the text names: the same name in upper case, or
// else the one name that reads the same without Turkish letters and
// punctuation ("SARI KUSAK" for "SARI KUŞAK").
const person::PickEntry* matchEntry(const QList<person::PickEntry>& entries, const QString& text);

}  // namespace zep::sheets

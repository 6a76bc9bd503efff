#pragma once

#include <QtGlobal>

// The bounds an exam package keeps, shared by the club that writes one and
// the office that imports it, so that every package a club can make is one
// the office takes.
namespace zep::db {

// The most candidates one package may bring: far more than any club sends to
// one exam, and the bound of the office's archive limits.
inline constexpr int kMaxPackageCandidates = 10000;

// A photo file must be smaller than this many bytes (the messages call it
// 100 KB): the exam screen takes no larger one, and the import takes none
// larger from a package.
inline constexpr qint64 kPhotoLimit = 100000;

}  // namespace zep::db

#pragma once

#include <QImage>
#include <QString>

namespace zep::test {

// How many pixels of two pictures of the same size differ by more than the
// tolerance in a colour or in the alpha; glyph edges may differ by a shade
// from one font set-up to another, shapes and colours may not.
int differingPixels(const QImage& a, const QImage& b, int tolerance = 48);

// A prepared picture is made again from its drawing: when ZEP_PICTURES_OUT
// names a folder, the drawing is written there as the bare pixels of the
// resource (fileName), in the given format. Returns whether it wrote one.
bool writePreparedPicture(const QString& fileName, const QImage& drawing, QImage::Format format);

// A small JPEG photo whose pixels spell the seed (two seeds, two different
// files). With a size, the file is padded to exactly that many bytes with
// comment segments every decoder skips; a size below the bare photo's gives
// the bare photo.
QByteArray jpegPhoto(quint32 seed, qint64 size = 0);

}  // namespace zep::test

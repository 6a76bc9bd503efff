/*
 * Compares pictures, writes the bare pixels of a drawing to a file, and makes small JPEG files for
 * tests. The three functions share no state. The JPEG bytes are built in memory and depend on the
 * seed and the size asked for.
 */
#include "support/pictures.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>

namespace zep::test {

int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    // One common format, so that pictures stored differently compare by the same four channels.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    // Different sizes count as every pixel of the first picture differing.
    if (x.size() != y.size())
        return x.width() * x.height();
    int off = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // A pixel counts once however many channels are off. With a tolerance of 48, a
            // difference of 48 passes and 49 counts.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++off;
        }
    return off;
}

bool writePreparedPicture(const QString& fileName, const QImage& drawing, QImage::Format format)
{
    const QString folder = qEnvironmentVariable("ZEP_PICTURES_OUT");
    if (folder.isEmpty())
        return false;
    const QImage pixels = drawing.convertToFormat(format);
    QFile out(QDir(folder).filePath(fileName));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Row by row: the resource holds no padding at the ends of the rows.
    const qsizetype rowBytes = qsizetype(pixels.width()) * pixels.depth() / 8;
    // QImage pads each row to a multiple of four bytes. Three pixels of 24 bits take 12 bytes in
    // memory, of which 9 are written.
    for (int row = 0; row < pixels.height(); ++row)
        if (out.write(reinterpret_cast<const char*>(pixels.constScanLine(row)), rowBytes) != rowBytes)
            return false;
    // The file is buffered, so a write error may show only here.
    return out.flush();
}

QByteArray jpegPhoto(quint32 seed, qint64 size)
{
    QImage image(20, 24, QImage::Format_RGB32);
    image.fill(QColor(int(seed * 37 % 256), int(seed * 91 % 256), int(seed * 13 % 256)));
    // Column n shows bit n of the seed, white for 1: seed 5 gives white in columns 0 and 2.
    for (int bit = 0; bit < 20; ++bit)
        for (int y = 0; y < 4; ++y)
            image.setPixel(bit, y, (seed >> bit) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QByteArray bare;
    QBuffer buffer(&bare);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    if (size <= bare.size() + 4)
        return bare;
    // After the start of image: comment segments (FF FE, a two-byte length
    // counting itself, at most 65535) up to the size asked for.
    QByteArray padding;
    qint64 missing = size - bare.size();
    while (missing > 0) {
        // 65537 is the two-byte marker plus the longest length, 65535. With 65539 missing, a full
        // segment would leave 2 bytes, too few for another; so it shrinks to 65533 and the last
        // one takes 6.
        qint64 segment = std::min<qint64>(missing, 65537);
        // A segment is at least its marker and length; leave none shorter behind.
        if (missing - segment > 0 && missing - segment < 4)
            segment -= 4;
        const int length = int(segment - 2);
        padding += char(0xFF);
        padding += char(0xFE);
        padding += char(length >> 8);
        padding += char(length & 0xFF);
        padding += QByteArray(length - 2, char('a' + seed % 26));
        missing -= segment;
    }
    // The first two bytes are the start-of-image marker, which must stay in front.
    return bare.left(2) + padding + bare.mid(2);
}

}  // namespace zep::test

/*
 * Compares pictures pixel by pixel with a tolerance, and writes a drawing out as bare pixel data
 * when the environment asks for it. Both convert their input first, so the caller's image format
 * does not matter.
 */
#include "support/pictures.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace zep::test {

int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    // Different sizes cannot be matched up, so every pixel of the first picture counts as
    // differing.
    if (x.size() != y.size())
        return x.width() * x.height();
    int off = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // A pixel counts once, however many channels are off. At tolerance 48 a difference of
            // 48 passes and 49 counts.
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
    // QImage pads rows to 4 bytes: 10 pixels of 24 bits take 32 bytes in memory, of which 30 are
    // written.
    for (int row = 0; row < pixels.height(); ++row)
        if (out.write(reinterpret_cast<const char*>(pixels.constScanLine(row)), rowBytes) != rowBytes)
            return false;
    // Brings out a write error that QFile's buffer was still hiding.
    return out.flush();
}

}  // namespace zep::test

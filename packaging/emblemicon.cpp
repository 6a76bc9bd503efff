// Writes the federation's emblem as the program's icon, one PNG a size, for the
// desktop's icon theme: emblemicon FOLDER SIZE... writes FOLDER/SIZExSIZE/apps/zep.png.
#include "login/ui/widgets.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: emblemicon FOLDER SIZE...\n");
        return 2;
    }
    const QString top = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "emblemicon: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(top).arg(size);
        // The emblem is drawn for sharp screens (twice its size): the theme wants the size itself.
        const QImage icon =
            zep::login::drawEmblem(size).toImage().scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!QDir().mkpath(dir) || !icon.save(dir + QStringLiteral("/zep.png"), "PNG")) {
            std::fprintf(stderr, "emblemicon: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}

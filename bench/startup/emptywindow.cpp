// The baseline of the start-up benchmark: an empty Qt Widgets window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("bos pencere"));
    w.resize(320, 200);
    w.show();
    return QApplication::exec();
}

// The second baseline of the start-up benchmark: the least a login window
// costs. A dialog with the login's kinds of widgets (labels, a list, a
// password field, two buttons), in a program that loads the libraries the
// program loads. It does nothing else: no splash, no database, no other window.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog w;
    w.setWindowTitle(QStringLiteral("taban giriş"));
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(new QLabel(QStringLiteral("TÜRKİYE ZORVAN FEDERASYONU")));
    auto* form = new QFormLayout;
    auto* users = new QComboBox;
    users->addItems({QStringLiteral("YÖNETİCİ"), QStringLiteral("KULLANICI")});
    form->addRow(QStringLiteral("Kullanıcı Adı"), users);
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Şifre"), password);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("Giriş")));
    buttons->addWidget(new QPushButton(QStringLiteral("Çıkış")));
    layout->addLayout(buttons);
    w.show();
    return QApplication::exec();
}

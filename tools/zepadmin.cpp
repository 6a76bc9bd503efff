// The administration command: creates club databases and manages program users.
#include "demo.h"
#include "demooffice.h"
#include "releasekey.h"

#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QTextStream>

using namespace zep;

namespace {

int usage()
{
    QTextStream(stderr) << "Kullanım:\n"
                           "  zepadmin create FILE                      boş kulüp veritabanı (başvuru tablolarıyla)\n"
                           "  zepadmin demo FILE USER PASSWORD          örnek kulüp veritabanı\n"
                           "  zepadmin demo-office FILE USER PASSWORD   örnek federasyon bürosu kayıtları\n"
                           "  zepadmin add-user FILE USER PASSWORD      program kullanıcısı ekler\n"
                           "  zepadmin set-password FILE USER PASSWORD  kullanıcının şifresini değiştirir\n"
                           "  zepadmin keygen [SECRET_KEY]              sürüm imza anahtarı üretir\n"
                           "  zepadmin sign FILE [SECRET_KEY]           dosyayı imzalar (FILE.sig)\n";
    return 2;
}

void warnIfUntypable(const QString& pw)
{
    // The login's password field turns typed letters into capitals.
    for (QChar c : pw)
        if (c.isLower()) {
            QTextStream(stderr) << "Uyarı: şifre küçük harf içeriyor; giriş ekranı yazılan harfleri büyütür, "
                                   "bu şifre yazılamaz.\n";
            return;
        }
}

std::unique_ptr<db::Connection> createNew(const QString& file)
{
    if (QFileInfo::exists(file))
        throw db::DbError(QStringLiteral("Dosya zaten var, üzerine yazılmaz: ") + file);
    auto c = db::Connection::open(file, db::OpenMode::Create);
    db::schema::ensureClub(*c);
    db::fillReference(*c);
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (!a.isEmpty() && (a[0] == QLatin1String("keygen") || a[0] == QLatin1String("sign")))
        return tools::releaseKeyCommand(a);
    if (a.size() < 2)
        return usage();
    const QString cmd = a[0];
    const QString file = a[1];
    try {
        if (cmd == QLatin1String("create") && a.size() == 2) {
            createNew(file);
        } else if (cmd == QLatin1String("demo") && a.size() == 4) {
            warnIfUntypable(a[3]);
            auto c = createNew(file);
            tools::addDemoClub(*c, 40, QDate::currentDate());
            db::addUser(*c, a[2], a[3], 1);
        } else if (cmd == QLatin1String("demo-office") && a.size() == 4) {
            warnIfUntypable(a[3]);
            auto c = createNew(file);
            tools::addDemoOffice(*c, QDate::currentDate());
            db::addUser(*c, a[2], a[3], 1);
        } else if (cmd == QLatin1String("add-user") && a.size() == 4) {
            warnIfUntypable(a[3]);
            auto c = db::Connection::open(file);
            db::schema::ensureClub(*c);
            db::addUser(*c, a[2], a[3]);
        } else if (cmd == QLatin1String("set-password") && a.size() == 4) {
            warnIfUntypable(a[3]);
            auto c = db::Connection::open(file);
            db::schema::ensureClub(*c);
            if (!db::setPassword(*c, a[2], a[3])) {
                QTextStream(stderr) << "Kullanıcı bulunamadı: " << a[2] << '\n';
                return 1;
            }
        } else {
            return usage();
        }
    } catch (const db::DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        return 1;
    }
    return 0;
}

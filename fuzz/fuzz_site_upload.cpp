// The site's upload checks: a whole upload body as a stranger posts it for a
// registered club, checked and (when it passes) kept in an inbox of its own.
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "site/office.h"
#include "site/upload.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir* gDir = nullptr;
zep::site::OfficeRegistry* gOffice = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    gDir = new QTemporaryDir;
    const QString path = gDir->filePath(QStringLiteral("office.mdb"));
    {
        auto c = zep::db::Connection::open(path, zep::db::OpenMode::Create);
        zep::db::schema::ensureClub(*c);
        zep::db::fillReference(*c);
        zep::db::addClub(*c, QStringLiteral("FUZZ SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
    }
    gOffice = new zep::site::OfficeRegistry(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zep::site::UploadRequest r;
    r.kod = QStringLiteral("1");
    r.clubName = QStringLiteral("FUZZ SPOR KULÜBÜ");
    r.region = QStringLiteral("ANKARA");
    r.period = QStringLiteral("122026");
    r.contentType = QByteArrayLiteral("multipart/form-data; boundary=---------------------------123456789");
    r.body = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString inbox = gDir->filePath(QStringLiteral("inbox"));
    const zep::site::UploadReceipt receipt = zep::site::receiveUpload(*gOffice, inbox, r);
    // Whatever came, the inbox holds at most the one package that passed, and no working file.
    if (!receipt.ok && QDir(inbox + QStringLiteral("/.partial")).entryList(QDir::Files).size() > 0)
        __builtin_trap();
    QDir(inbox).removeRecursively();
    return 0;
}

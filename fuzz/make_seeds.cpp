// Writes the fuzz targets' seeds into FOLDER/<target>/: requests as the
// program sends them, an exam package upload as the exam screen posts it,
// and the pages as the site makes them.
#include "data/archive.h"
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "site/pages.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace zep;

namespace {

// The upload head and the multipart type line name this boundary and uploadBody() builds its
// delimiters from it; were the two to differ, no part of the body would be found.
const QByteArray kBoundary = QByteArrayLiteral("---------------------------123456789");

// True only when the file opened and every byte was written. A file of that name is replaced, so
// the seeds can be written again into the same folder. A folder that could not be made shows as a
// failed open.
bool put(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Builds a small club database in a temporary folder, packs it and returns the zip's bytes, or an
// empty array when packing or reading back fails. The folder goes when the function returns, so
// the result has to be the bytes and not a path.
QByteArray package()
{
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("BG200.mdb"));
    {
        // The block ends the life of c before the database file is packed below.
        auto c = db::Connection::open(dbPath, db::OpenMode::Create);
        db::schema::ensureClub(*c);
        db::fillReference(*c);
        db::addClub(*c, QStringLiteral("FUZZ SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
        // Gives keys 1 and 2 with the names ADAY0 YILMAZ and ADAY1 YILMAZ; the remaining columns
        // are alike in both rows.
        for (int i = 0; i < 2; ++i)
            c->exec(
                QStringLiteral("insert into C_MUSTERI (Musteri_Key, Adi, Soyadi, Ad_Soyad, Terfi, M7) values (?, ?, "
                               "'YILMAZ', ?, 1, '2026-12-05')"),
                {i + 1, QStringLiteral("ADAY%1").arg(i), QStringLiteral("ADAY%1 YILMAZ").arg(i)});
    }
    const QString zip = dir.filePath(QStringLiteral("F200.zip"));
    if (!archive::pack(zip, {{QStringLiteral("BG200.mdb"), dbPath}}).ok)
        return {};
    QFile f(zip);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Wraps the archive as the single part of a multipart body. Each delimiter is two hyphens and the
// boundary, and the closing one has two more hyphens behind it. The NUL after the end is added as
// a counted array, since a literal read as a C string would stop before it.
QByteArray uploadBody(const QByteArray& archive)
{
    return "--" + kBoundary +
           "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"C:\\CO\\TRN_PROG\\F200.zip\"\r\n" +
           "Content-Type: text/html\r\n\r\n" + archive + "\r\n--" + kBoundary + "--\r\n" + QByteArray(1, '\0');
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Gathered with &=, which does not short-circuit: a failed seed leaves the later ones still to
    // be written, and only the exit code tells of it.
    bool ok = true;
    const QString head = out.filePath(QStringLiteral("fuzz_site_head"));
    // Carries its own line end, so the further CRLF put after it in the seeds is the empty line
    // that closes the head.
    const QByteArray secret = "Authorization: Bearer " + QByteArray(64, 'a') + "\r\n";
    ok &= put(head, QStringLiteral("club-list"),
              "GET /db/klfile.asp HTTP/1.1\r\nHost: www.zorvan.org.tr\r\nUser-Agent: ZEP.EXE\r\nCache-Control: "
              "no-cache, no-store\r\nPragma: no-cache\r\n\r\n");
    ok &= put(head, QStringLiteral("records"),
              "GET /db/CAGSPORKULUBUIZMIR7Q.asp HTTP/1.1\r\nHost: x\r\n" + secret + "\r\n");
    ok &= put(head, QStringLiteral("records-file-http10"), "GET /db/Fed0200.ZIP HTTP/1.0\r\n" + secret + "\r\n");
    // The query is percent-encoded UTF-8: KlAd is ÇAĞ within quotation marks and BolgeAd is İZMİR.
    // Connection holds two values in one list, with close as the second.
    ok &= put(head, QStringLiteral("results-close"),
              "GET /Fed/FedSonuclar.asp?KlAd=%22%C3%87A%C4%9E%22&DurumKey=0200&BolgeAd=%C4%B0ZM%C4%B0R "
              "HTTP/1.1\r\nConnection: keep-alive, close\r\n" +
                  secret + "\r\n");
    // Announces 4096 bytes of body but ends at the empty line, as this folder's seeds are heads
    // alone.
    ok &= put(head, QStringLiteral("upload"),
              "POST /destek/fupload.asp?kod=1&klp=FUZZ%20SPOR%20KUL%C3%9CB%C3%9C&blg=ANKARA&donem=122026 "
              "HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=" +
                  kBoundary + "\r\nContent-Length: 4096\r\n" + secret + "\r\n");
    ok &=
        put(head, QStringLiteral("chunked"), "POST /destek/fupload.asp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n");

    // The guard's seeds: the size of the pieces, then the bytes of one connection.
    const QString guard = out.filePath(QStringLiteral("fuzz_site_guard"));
    ok &= put(guard, QStringLiteral("club-list-whole"),
              "\x3f"
              "GET /db/klfile.asp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The first request leaves the connection open, as HTTP/1.1 does by default; the second one
    // asks for the close.
    ok &= put(guard, QStringLiteral("two-requests-trickled"),
              "\x02"
              "GET /destek/update.asp HTTP/1.1\r\n\r\nHEAD /db/klfile.asp HTTP/1.1\r\nConnection: close\r\n\r\n");
    // A blank stands between Content-Length and its colon: a reader that accepts the field takes
    // the GET as body, one that passes over it meets a second request.
    ok &= put(guard, QStringLiteral("hidden-request"),
              "\x05"
              "POST /db/klfile.asp HTTP/1.1\r\nContent-Length : 36\r\n\r\nGET /destek/zep.exe HTTP/1.1\r\n\r\n");
    // Twelve requests of 44 bytes each, 528 in all, then two empty lines before the one request
    // that asks for the close.
    ok &= put(guard, QStringLiteral("pipelined-cut-inside-heads"),
              "\x07" + QByteArray("GET /destek/update.asp HTTP/1.1\r\nHost: x\r\n\r\n").repeated(12) +
                  "\r\n\r\nGET /db/klfile.asp HTTP/1.1\r\nConnection: close\r\n\r\n");
    ok &= put(guard, QStringLiteral("bare-lf"),
              "\x3f"
              "GET /db/klfile.asp HTTP/1.1\nHost: x\n\n");
    // The body stops early: 5 bytes follow the head where Content-Length gives 10.
    ok &= put(guard, QStringLiteral("upload-head"),
              "\x10"
              "POST /destek/fupload.asp?kod=1&klp=FUZZ%20SPOR%20KUL%C3%9CB%C3%9C&blg=ANKARA&donem=122026 "
              "HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=x\r\nContent-Length: 10\r\n" +
                  secret + "\r\n--x\r\n");

    const QByteArray archive = package();
    // An empty package fails the run, though the seeds built on it are still written.
    ok &= !archive.isEmpty();
    const QByteArray body = uploadBody(archive);
    const QString multipart = out.filePath(QStringLiteral("fuzz_site_multipart"));
    // The Content-Type value comes first and a single LF parts it from the body.
    ok &= put(multipart, QStringLiteral("exam-upload"), "multipart/form-data; boundary=" + kBoundary + "\n" + body);
    // A boundary with a blank in it must be quoted in the type line, while the delimiters carry it
    // without quotes.
    ok &= put(multipart, QStringLiteral("two-parts"),
              "multipart/form-data; boundary=\"ab c\"\n--ab c\r\nContent-Disposition: form-data; "
              "name=\"x\"\r\n\r\n1\r\n--ab c\r\nContent-Disposition: form-data; name=\"f\"; "
              "filename=\"F1.zip\"\r\nContent-Transfer-Encoding: binary\r\n\r\nPK\r\n--ab c--\r\n");
    const QString upload = out.filePath(QStringLiteral("fuzz_site_upload"));
    ok &= put(upload, QStringLiteral("exam-upload"), body);

    const QString pages = out.filePath(QStringLiteral("fuzz_club_pages"));
    site::Club a;
    a.key = 200;
    a.name = QStringLiteral("ÇAĞ SPOR KULÜBÜ");
    a.region = QStringLiteral("İZMİR");
    a.accessCode = QStringLiteral("7Q");
    // A copy of a, so it keeps the access code 7Q; its name holds &, < and >, which have a meaning
    // of their own in HTML.
    site::Club b = a;
    b.key = 201;
    b.name = QStringLiteral("A & B <SPOR> KULÜBÜ");
    b.region = QStringLiteral("ANKARA");
    site::RecordsFile file;
    file.stamp = QStringLiteral("0123456789ABCD");
    file.size = 200704;
    file.persons = 40;
    // Each seed here starts with one byte before the page: 0 for the club list, 1 for the records
    // and error pages, 2 for the update page, 3 for the club key and results pages. QByteArray(1,
    // n) takes the count first, then the value.
    ok &= put(pages, QStringLiteral("club-list"),
              QByteArray(1, 0) + site::clubListPage({a, b}, QDate(2026, 12, 21)).html());
    ok &= put(pages, QStringLiteral("records"), QByteArray(1, 1) + site::recordsPage(a, file).html());
    ok &= put(pages, QStringLiteral("records-none"),
              QByteArray(1, 1) + site::recordsPage(std::nullopt, std::nullopt).html());
    ok &= put(pages, QStringLiteral("update"), QByteArray(1, 2) + site::updatePage(300000).html());
    ok &= put(pages, QStringLiteral("club-key"), QByteArray(1, 3) + site::clubKeyPage(a).html());
    ok &= put(
        pages, QStringLiteral("results"),
        QByteArray(1, 3) +
            site::resultsPage(a, QStringLiteral("<h3>12.2026 Dönemi</h3>\r\n<table border=\"1\"><tr><th>Adı "
                                                "Soyadı</th><th>Sicil No</th><th>Kuşağı</th></tr>\r\n<tr><td>ELİF "
                                                "ŞAHİN</td><td>0001234</td><td>SARI KUŞAK</td></tr>\r\n</table>\r\n"))
                .html());
    ok &= put(pages, QStringLiteral("unauthorized"),
              QByteArray(1, 1) + site::errorPage(401, QStringLiteral("Kulüp anahtarı geçersiz.")).html());
    return ok ? 0 : 1;
}

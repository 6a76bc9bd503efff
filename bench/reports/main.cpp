// The registry document (second layout, as region mode prints it) and the
// general list of 1,000 / 2,000 / 4,000 generated persons written to PDF, each
// beside a baseline from the same run: the same report model drawn by bare
// QPainter calls (a font set when it changes, drawText at a point, drawLine,
// drawImage) on a QPdfWriter of the same resolution, which is the floor the
// Qt PDF writer itself sets. Three persons in four have a photo.
// Then the preview "Rapor Önizleme" of the registry document, from opening to
// its first screen painted, beside Qt's own preview widget fed by the same
// renderer (which draws every page before it shows one).
// Usage (no display needed): bench_reports [runs] [persons...]

#include "core/context.h"
#include "data/db.h"
#include "data/schema.h"
#include "reports/lists.h"
#include "reports/registry.h"
#include "reports/render.h"
#include "reports/ui/preview.h"
#include "reports/ui/previewpages.h"
#include "support/bench.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace zep;

namespace {

// A photo as a club scans one: 240 by 288 pixels with some texture, so the
// JPEG is not trivially small.
QByteArray photoJpeg()
{
    QImage img(240, 288, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(90 + (x + int(rng.bounded(30))) % 120, 110 + y % 90, 170 + int(rng.bounded(40))));
    QPainter p(&img);
    p.setBrush(QColor(240, 200, 170));
    p.drawEllipse(QRectF(60, 40, 120, 150));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 85);
    return bytes;
}

// The columns the generator leaves empty, filled so that every field of the
// document prints a value of its own.
void fillRegistryColumns(db::Connection& c)
{
    c.exec(QStringLiteral(
        "UPDATE C_MUSTERI SET E75 = 'SARI KUŞAK', E67 = '2026', E49 = 'MERKEZ SALONU ' || (Musteri_Key % 40), "
        "E10 = '0312 ' || (1000000 + Musteri_Key * 7 % 8999999), E61 = '0312 ' || (2000000 + Musteri_Key % 7999999), "
        "E62 = '0532 ' || (3000000 + Musteri_Key * 13 % 6999999), Fax = '0312 ' || (4000000 + Musteri_Key), "
        "Adres = 'ATATÜRK BULVARI NO ' || (Musteri_Key % 300), Sokak = 'KIZILAY', Mahalle = 'İŞ HANI KAT ' || "
        "(Musteri_Key % 9), No1 = 'NO 3', Semt = 'ÇANKAYA', Cadde = 'GÜL SOKAK ' || (Musteri_Key % 77), "
        "E59 = 'SPOR SALONU', E60 = 'ULUS', E63 = 'sporcu' || Musteri_Key || '@example.org', E14 = 'LİSE', "
        "E33 = 'İNGİLİZCE', E70 = 'ÖĞRENCİ', E72 = 'SAĞLIKLI', E71 = 'ÇALIŞKAN', E73 = 'YOK', "
        "E37 = 150 + Musteri_Key % 45, E38 = 45 + Musteri_Key % 50, E34 = 'L', E35 = '52', E36 = 38 + Musteri_Key % 8, "
        "E64 = '170', E65 = '42', E66 = '43', E22 = 'FATMA', E18 = 'BEKAR', E19 = 'YENİLEME', E27 = Vergi_Dairesi, "
        "E41 = 'ÇANKAYA', E17 = 'SİVAS', E28 = 'MERKEZ', M4 = '2015-05-20', E29 = 'KIZILAY', "
        "E21 = 'A01 ' || (100000 + Musteri_Key), E39 = '0 RH+', E40 = '-', E44 = 'İSLAM', E31 = Musteri_Key % 90, "
        "E24 = 'U' || Musteri_Key, E15 = CASE Musteri_Key % 2 WHEN 0 THEN 'ERKEK' ELSE 'KADIN' END, E30 = "
        "Musteri_Key % 60, E47 = '-', E32 = Musteri_Key % 99, Ferdi = Musteri_Key % 10 = 0"));
}

// The floor: the same pages with bare painter calls and no fitting, eliding
// or alignment.
void barePdf(const reports::Report& report, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const QList<reports::Page> pages = reports::paginate(report);
    const double k = writer.logicalDpiX() / 72.0;
    QPainter p(&writer);
    QFont current;
    double size = -1;
    bool bold = false;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        for (const reports::Placed& pl : pages[i].placed) {
            const double dx = reports::page::kMarginLeft, top = pl.top;
            for (const reports::ImageItem& img : pl.band->images)
                p.drawImage(QRectF((img.rect.left() + dx) * k, (img.rect.top() + top) * k, img.rect.width() * k,
                                   img.rect.height() * k),
                            img.image);
            for (const reports::LineItem& l : pl.band->lines) {
                p.setPen(QPen(l.colour, l.width * k));
                p.drawLine(QPointF((l.from.x() + dx) * k, (l.from.y() + top) * k),
                           QPointF((l.to.x() + dx) * k, (l.to.y() + top) * k));
            }
            for (const reports::TextItem& t : pl.band->texts) {
                const QString s = t.field == reports::Field::PageNumber ? QString::number(pages[i].number) : t.text;
                if (s.isEmpty())
                    continue;
                if (t.size != size || t.bold != bold) {
                    size = t.size;
                    bold = t.bold;
                    current = reports::reportFont(size, bold);
                    p.setFont(current);
                }
                p.setPen(t.colour);
                p.drawText(QPointF((t.rect.left() + dx) * k, (t.rect.bottom() - 3 + top) * k), s);
            }
        }
    }
}

struct Registry {
    QTemporaryDir dir;
    bench::SilentPrompts prompts;
    SystemClock clock;
    Edition edition;
    Session session;
    Volumes volumes;
    std::unique_ptr<Settings> user, install;
    std::unique_ptr<Context> ctx;
    std::unique_ptr<db::Connection> conn;

    explicit Registry(int persons)
    {
        const QString folder = dir.path() + QStringLiteral("/C/CO/TRN_PROG");
        QDir().mkpath(folder);
        volumes.set(u'C', dir.path() + QStringLiteral("/C"));
        edition = Edition::thisEdition();
        edition.regionMode = true;
        user = std::make_unique<Settings>(dir.path() + QStringLiteral("/user.ini"));
        install = std::make_unique<Settings>(dir.path() + QStringLiteral("/install.ini"));
        ctx = std::make_unique<Context>(Context{prompts, clock, edition, session, volumes, *user, *install});
        conn = db::Connection::open(folder + QStringLiteral("/PLT.MDB"), db::OpenMode::Create);
        db::schema::ensureClub(*conn);
        bench::generatePersons(*conn, persons);
        fillRegistryColumns(*conn);
        const QByteArray jpeg = photoJpeg();
        for (int k = 1; k <= persons; ++k) {
            if (k % 4 == 0)
                continue;
            QFile f(folder + QStringLiteral("/R%1.jpg").arg(k));
            if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) {
                std::fprintf(stderr, "cannot write the photos\n");
                std::exit(1);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.append(std::max(1, std::atoi(argv[i])));
    if (sizes.isEmpty())
        sizes = {1000, 2000, 4000};

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("doc.pdf"));
    const QString bare = out.filePath(QStringLiteral("bare.pdf"));
    std::printf("documents to PDF (median of %d runs; build = the database read and the report model)\n", runs);
    std::printf("   %-22s %7s %6s %9s %9s %8s %9s %7s %11s\n", "", "persons", "pages", "build ms", "PDF ms", "ms/page",
                "bare ms", "ratio", "painter ms");
    for (int n : sizes) {
        Registry reg(n);
        reports::RegistryInputs in;
        in.date = QStringLiteral("21.12.2026");
        in.layout = reports::RegistryLayout::Second;
        reports::GeneralList list;
        list.setTitle(QStringLiteral("ZORVAN SPORCU LİSTESİ"));
        list.setDate(in.date);

        struct Doc {
            const char* name;
            std::function<reports::Report()> build;
        };
        const Doc docs[] = {
            {"registry document", [&] { return reports::RegistryDocument(*reg.ctx, *reg.conn).build(in); }},
            {"  first layout (club)",
             [&] {
                 reports::RegistryInputs first = in;
                 first.layout = reports::RegistryLayout::First;
                 return reports::RegistryDocument(*reg.ctx, *reg.conn).build(first);
             }},
            {"general list",
             [&] {
                 list.restartNumbering();
                 return list.build(*reg.conn);
             }},
        };
        for (const Doc& d : docs) {
            reports::Report report = d.build();  // warms the file cache and the fonts
            const int pages = int(reports::paginate(report).size());
            const double build = bench::median(runs, [&] { report = d.build(); });
            const double whole = bench::median(runs, [&] {
                if (!reports::writePdf(d.build(), pdf)) {
                    std::fprintf(stderr, "the PDF was not written\n");
                    std::exit(1);
                }
            });
            const double floor = bench::median(runs, [&] { barePdf(report, bare); });
            // Printing (and the preview) draw through the painter.
            const double painter = bench::median(runs, [&] {
                QPdfWriter writer(bare);
                writer.setResolution(300);
                reports::renderReport(report, writer);
            });
            const double render = whole - build;
            std::printf("   %-22s %7d %6d %9.0f %9.0f %8.2f %9.0f %7.2f %11.0f\n", d.name, n, pages, build, whole,
                        whole / pages, floor, render / floor, painter);
        }
    }
    std::printf("\nthe registry document's preview, opened until its first screen is painted (median of %d runs)\n",
                runs);
    std::printf("   %7s %6s %12s %14s %7s\n", "persons", "pages", "preview ms", "Qt widget ms", "ratio");
    for (int n : sizes) {
        Registry reg(n);
        reports::RegistryInputs in;
        in.date = QStringLiteral("21.12.2026");
        in.layout = reports::RegistryLayout::Second;
        const reports::Report report = reports::RegistryDocument(*reg.ctx, *reg.conn).build(in);
        const int pages = int(reports::paginate(report).size());
        const double ours = bench::median(runs, [&] {
            reports::ReportPreview preview(*reg.ctx, report);
            preview.show();
            preview.view()->viewport()->grab();
        });
        const double qts = bench::median(runs, [&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setFullPage(true);
            QPrintPreviewWidget view(&printer);
            QObject::connect(&view, &QPrintPreviewWidget::paintRequested,
                             [&](QPrinter* p) { reports::renderReport(report, *p); });
            view.resize(900, 1000);
            view.show();
            view.updatePreview();
            view.fitToWidth();
            view.grab();
        });
        std::printf("   %7d %6d %12.1f %14.1f %7.3f\n", n, pages, ours, qts, ours / qts);
    }
    std::printf(
        "PDF ms: the whole print to a PDF file (build and writing); ratio: its writing part / bare painter calls;\n"
        "painter ms: the report drawn by the painter renderer onto a PDF device, as printing and the preview draw "
        "it\n");
    std::printf("target: the registry document of 1,000 persons to PDF in under 1500 ms\n");
    return 0;
}

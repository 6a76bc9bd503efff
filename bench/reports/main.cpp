// The registry document (second layout, as region mode prints it, and the
// first layout of club mode) and the general list of 1,000 / 4,000 / 10,000
// generated persons written to PDF as printing and "PDF" write them, each
// beside baselines from the same run, interleaved (the order alternating
// each round) and measured in wall and CPU time:
//   - the floor: the same pages written by the same PDF writer with every
//     photo passed through as its file, unchecked (the program decodes each
//     photo at an eighth of its size first, so that a damaged file is left
//     out). The bench checks that both give the same file, byte for byte,
//     so the ratio says what the program costs beyond writing those pages.
//   - for reference, bare painter calls on Qt's PDF device (QPdfWriter): a
//     font set when it changes, drawText at a point, drawLine, drawImage.
//     Qt decodes every photo and encodes it again, and lays out and writes
//     every glyph on its own: another, larger file, not the same work, so
//     its ratio is shown but judges nothing.
// Three persons in four have a photo. Beside the time, the peak memory each
// path adds to the process, measured apart for each path: each is run once
// in a process of its own (this program started again), which opens the
// registry (and fills the connection's page cache, of a fixed size) and
// reads its peak resident size (VmHWM) against its resident size before it.
// Then the preview "Rapor Önizleme" of the registry document, from asking for
// the document to its first screen painted, beside the same preview of the
// document built whole first (as it opened before its pages were made when
// seen).
// Usage (no display needed): bench_reports [runs] [persons...]
// Pin it to cores of its own (taskset -c 2,3 bench_reports ...); the load of
// the machine is printed with the figures.

#include "core/context.h"
#include "data/db.h"
#include "data/schema.h"
#include "reports/document.h"
#include "reports/lists.h"
#include "reports/registry.h"
#include "reports/render.h"
#include "reports/ui/preview.h"
#include "reports/ui/previewpages.h"
#include "support/bench.h"

#include <QApplication>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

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
// or alignment, each page made and let go in turn as the program does.
void barePdf(const reports::Document& doc, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const double k = writer.logicalDpiX() / 72.0;
    QPainter p(&writer);
    QFont current;
    double size = -1;
    bool bold = false;
    reports::PageFlow flow(doc);
    reports::LaidPage laid;
    while (flow.next(laid)) {
        if (flow.pagesGiven() > 1)
            writer.newPage();
        const reports::Page page = laid.page(doc);
        for (const reports::Placed& pl : page.placed) {
            const double dx = reports::page::kMarginLeft, top = pl.top;
            for (const reports::ImageItem& img : pl.band->images)
                p.drawImage(QRectF((img.rect.left() + dx) * k, (img.rect.top() + top) * k, img.rect.width() * k,
                                   img.rect.height() * k),
                            img.picture());
            for (const reports::LineItem& l : pl.band->lines) {
                p.setPen(QPen(l.colour, l.width * k));
                p.drawLine(QPointF((l.from.x() + dx) * k, (l.from.y() + top) * k),
                           QPointF((l.to.x() + dx) * k, (l.to.y() + top) * k));
            }
            for (const reports::TextItem& t : pl.band->texts) {
                const QString s = t.field == reports::Field::PageNumber ? QString::number(page.number) : t.text;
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

// A figure of /proc/self/status in kB (-1 when it cannot be read).
long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray want = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(want))
            return line.mid(want.size()).trimmed().split(' ').first().toLong();
    return -1;
}

struct Registry {
    std::unique_ptr<QTemporaryDir> made;
    QString root;
    bench::SilentPrompts prompts;
    SystemClock clock;
    Edition edition;
    Session session;
    Volumes volumes;
    std::unique_ptr<Settings> user, install;
    std::unique_ptr<Context> ctx;
    std::unique_ptr<db::Connection> conn;

    // A registry of generated persons in a folder of its own; with a root,
    // the one made there before (by the process that measures the times).
    explicit Registry(int persons, const QString& existingRoot = QString(), bool generate = false)
    {
        if (existingRoot.isEmpty()) {
            made = std::make_unique<QTemporaryDir>();
            root = made->path();
        } else {
            root = existingRoot;
        }
        const QString folder = root + QStringLiteral("/C/CO/TRN_PROG");
        QDir().mkpath(folder);
        volumes.set(u'C', root + QStringLiteral("/C"));
        edition = Edition::thisEdition();
        edition.regionMode = true;
        user = std::make_unique<Settings>(root + QStringLiteral("/user.ini"));
        install = std::make_unique<Settings>(root + QStringLiteral("/install.ini"));
        ctx = std::make_unique<Context>(Context{prompts, clock, edition, session, volumes, *user, *install});
        if (!existingRoot.isEmpty() && !generate) {
            conn = db::Connection::open(folder + QStringLiteral("/PLT.MDB"), db::OpenMode::ReadOnly);
            return;
        }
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

    // The three documents: the registry document in its second and first
    // layouts, and the general list.
    reports::Document document(int which, bool checkPhotos = true)
    {
        reports::RegistryInputs in;
        in.checkPhotos = checkPhotos;
        in.date = QStringLiteral("21.12.2026");
        in.layout = which == 1 ? reports::RegistryLayout::First : reports::RegistryLayout::Second;
        if (which == 2) {
            list.setTitle(QStringLiteral("ZORVAN SPORCU LİSTESİ"));
            list.setDate(in.date);
            list.restartNumbering();
            return list.document(*conn);
        }
        return reports::RegistryDocument(*ctx, *conn).document(in);
    }
    reports::GeneralList list;
};

// The paths measured.
enum class Path { Pdf, Floor, Bare, Painter, Preview, BuiltWhole };

const char* pathName(Path p)
{
    switch (p) {
        case Path::Pdf:
            return "pdf";
        case Path::Floor:
            return "floor";
        case Path::Bare:
            return "bare";
        case Path::Painter:
            return "painter";
        case Path::Preview:
            return "preview";
        case Path::BuiltWhole:
            return "whole";
    }
    return "";
}

void runPath(Registry& reg, int which, Path path, const QString& outFile)
{
    switch (path) {
        case Path::Pdf:
            if (!reports::writePdf(reg.document(which), outFile)) {
                std::fprintf(stderr, "the PDF was not written\n");
                std::exit(1);
            }
            break;
        case Path::Floor:
            if (!reports::writePdf(reg.document(which, false), outFile)) {
                std::fprintf(stderr, "the floor's PDF was not written\n");
                std::exit(1);
            }
            break;
        case Path::Bare:
            barePdf(reg.document(which), outFile);
            break;
        case Path::Painter: {
            // The painter renderer, which prints where no TrueType font can be embedded.
            QPdfWriter writer(outFile);
            writer.setResolution(300);
            reports::renderDocument(reg.document(which), writer);
            break;
        }
        case Path::Preview: {
            reports::ReportPreview preview(*reg.ctx, reg.document(which));
            preview.show();
            preview.view()->viewport()->grab();
            break;
        }
        case Path::BuiltWhole: {
            reports::ReportPreview preview(*reg.ctx, reg.document(which).report());
            preview.show();
            preview.view()->viewport()->grab();
            break;
        }
    }
}

// The child's side: the peak memory one run of a path adds to a process that
// has opened the registry, in MB, on standard output.
int measurePeak(const QString& root, int which, const QString& pathText)
{
    Path path = Path::Pdf;
    for (Path p : {Path::Pdf, Path::Floor, Path::Bare, Path::Painter, Path::Preview, Path::BuiltWhole})
        if (pathText == QLatin1String(pathName(p)))
            path = p;
    Registry reg(0, root);
    // The connection's page cache (a fixed size, whatever prints) is filled
    // first, as it is in the program by the time anything prints: the
    // persons' rows and the name order read once.
    reg.conn->scalar(QStringLiteral("select max(length(Ad_Soyad) + length(E73) + length(E63)) from C_MUSTERI"));
    reports::personKeys(*reg.conn, db::PersonSet{});
    QTemporaryDir out;
    const long before = statusKb("VmRSS");
    runPath(reg, which, path, out.filePath(QStringLiteral("doc.pdf")));
    const long peak = statusKb("VmHWM");
    if (before < 0 || peak < 0)
        return 1;
    std::printf("%.1f\n", double(peak - before) / 1024.0);
    return 0;
}

// The peak of a path measured in a process of its own, so that neither the
// other paths nor the baselines leave their memory behind in it.
double peakMb(const Registry& reg, int which, Path path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak"), reg.root, QString::number(which), QLatin1String(pathName(path))});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toDouble();
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Two paths run side by side, their order alternating each round: each
// one's median wall and CPU time, and the ratios of the rounds (the first
// path over the second) as min, median and max.
struct Paired {
    double aWall = 0, bWall = 0, aCpu = 0, bCpu = 0;
    double wall[3] = {0, 0, 0}, cpu[3] = {0, 0, 0};  // min, median, max of a / b
};

template <typename A, typename B>
Paired paired(int runs, A a, B b)
{
    std::vector<double> aw, bw, ac, bc, rw, rc;
    auto time = [](auto& f, std::vector<double>& wall, std::vector<double>& cpu) {
        QElapsedTimer timer;
        const double c0 = cpuMs();
        timer.start();
        f();
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMs() - c0);
    };
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            time(a, aw, ac);
            time(b, bw, bc);
        } else {
            time(b, bw, bc);
            time(a, aw, ac);
        }
        rw.push_back(aw.back() / bw.back());
        rc.push_back(ac.back() / bc.back());
    }
    auto med = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Paired p;
    p.aWall = med(aw);
    p.bWall = med(bw);
    p.aCpu = med(ac);
    p.bCpu = med(bc);
    std::sort(rw.begin(), rw.end());
    std::sort(rc.begin(), rc.end());
    p.wall[0] = rw.front();
    p.wall[1] = rw[rw.size() / 2];
    p.wall[2] = rw.back();
    p.cpu[0] = rc.front();
    p.cpu[1] = rc[rc.size() / 2];
    p.cpu[2] = rc.back();
    return p;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString loadLine()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    const QString load = f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
    return QStringLiteral("load average %1 on %2 cores").arg(load).arg(QThread::idealThreadCount());
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A registry kept in a folder of one's choice, for a look at one path with other tools.
    if (argc == 4 && QByteArray(argv[1]) == "--make") {
        Registry(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]), true);
        return 0;
    }
    if (argc == 5 && QByteArray(argv[1]) == "--peak")
        return measurePeak(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.append(std::max(1, std::atoi(argv[i])));
    if (sizes.isEmpty())
        sizes = {1000, 4000, 10000};

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("doc.pdf"));
    const QString floorPdf = out.filePath(QStringLiteral("floor.pdf"));
    const QString bare = out.filePath(QStringLiteral("bare.pdf"));
    std::printf("%s\n", qPrintable(loadLine()));
    std::printf(
        "documents to PDF: the program against the floor (the same pages, photos unchecked), %d rounds,\n"
        "the order alternating; ratio = program / floor per round, min / median / max\n",
        runs);
    std::printf("   %-22s %7s %6s %8s %8s %18s %18s %5s %8s %8s\n", "", "persons", "pages", "PDF ms", "floor ms",
                "wall ratio", "CPU ratio", "same", "peak MB", "floor MB");
    struct Figures {
        double ms = 0, mb = 0;
    };
    const char* names[] = {"registry document", "  first layout (club)", "general list"};
    QMap<int, QMap<int, Figures>> figures;  // document, persons
    QMap<int, Figures> previews;            // persons
    struct Reference {
        int document, persons;
        double ours, bare, painter, oursMb, bareMb, painterMb;
        qint64 oursBytes, bareBytes;
    };
    QList<Reference> references;
    double worstMedian = 0;
    for (int n : sizes) {
        Registry reg(n);
        for (int d = 0; d < 3; ++d) {
            int pages = 0;
            {
                // Warms the file cache and the fonts, and counts the pages.
                const reports::Document doc = reg.document(d);
                reports::PageFlow flow(doc);
                reports::LaidPage laid;
                while (flow.next(laid))
                    ++pages;
                runPath(reg, d, Path::Pdf, pdf);
                runPath(reg, d, Path::Floor, floorPdf);
            }
            const Paired p = paired(
                runs, [&] { runPath(reg, d, Path::Pdf, pdf); }, [&] { runPath(reg, d, Path::Floor, floorPdf); });
            const QByteArray ours = fileBytes(pdf);
            const bool same = !ours.isEmpty() && ours == fileBytes(floorPdf);
            const double oursMb = peakMb(reg, d, Path::Pdf);
            figures[d][n] = {p.aWall, oursMb};
            if (d != 2)
                worstMedian = std::max({worstMedian, p.wall[1], p.cpu[1]});
            std::printf("   %-22s %7d %6d %8.0f %8.0f %5.2f %5.2f %5.2f  %5.2f %5.2f %5.2f %5s %8.1f %8.1f\n", names[d],
                        n, pages, p.aWall, p.bWall, p.wall[0], p.wall[1], p.wall[2], p.cpu[0], p.cpu[1], p.cpu[2],
                        same ? "yes" : "NO", oursMb, peakMb(reg, d, Path::Floor));
            std::fflush(stdout);
            if (!same) {
                std::fprintf(stderr, "the program and the floor wrote different files\n");
                return 1;
            }
            // The reference paths, once each.
            Reference r{d, n, 0, 0, 0, 0, 0, 0, 0, 0};
            r.ours = p.aWall;
            r.bare = bench::median(1, [&] { runPath(reg, d, Path::Bare, bare); });
            r.bareBytes = QFileInfo(bare).size();
            r.oursBytes = ours.size();
            r.painter = bench::median(1, [&] { runPath(reg, d, Path::Painter, bare); });
            r.oursMb = oursMb;
            r.bareMb = peakMb(reg, d, Path::Bare);
            r.painterMb = peakMb(reg, d, Path::Painter);
            references.append(r);
        }
    }
    std::printf(
        "\n   judged by: the registry document in both layouts, program / floor, median of the wall and of the\n"
        "   CPU ratios at every size (goal: at most 1.5; worst here %.2f), and 1,000 persons under 1500 ms\n",
        worstMedian);
    if (sizes.size() > 1) {
        const int small = sizes.first(), large = sizes.last();
        std::printf("\n   from %d to %d persons (goals: time at most %.1f x, peak at most 1.3 x and under 250 MB)\n",
                    small, large, 1.1 * large / small);
        for (int d = 0; d < 3; ++d) {
            const Figures a = figures[d][small], b = figures[d][large];
            std::printf("   %-22s time %6.2f x   peak %6.2f x  (%.1f MB)\n", names[d], b.ms / a.ms,
                        a.mb > 0 ? b.mb / a.mb : 0.0, b.mb);
        }
    }
    std::printf(
        "\nfor reference (once each, not the same work): bare painter calls on Qt's PDF device, which decode\n"
        "every photo and encode it again, and the painter renderer (used where no TrueType font can be\n"
        "embedded)\n");
    std::printf("   %-22s %7s %8s %8s %7s %9s %9s %10s %10s %9s\n", "", "persons", "PDF ms", "bare ms", "ratio",
                "PDF MB", "bare MB", "PDF file", "bare file", "paint ms");
    for (const Reference& r : references)
        std::printf("   %-22s %7d %8.0f %8.0f %7.2f %9.1f %9.1f %9.1fM %9.1fM %9.0f\n", names[r.document], r.persons,
                    r.ours, r.bare, r.ours / r.bare, r.oursMb, r.bareMb, double(r.oursBytes) / 1e6,
                    double(r.bareBytes) / 1e6, r.painter);

    std::printf(
        "\nthe registry document's preview, from asking for the document until its first screen is painted\n"
        "(median of %d runs), beside the same document built whole first\n",
        runs);
    std::printf("   %7s %12s %9s %14s %9s %7s\n", "persons", "preview ms", "peak MB", "built whole ms", "peak MB",
                "ratio");
    for (int n : sizes) {
        Registry reg(n);
        runPath(reg, 0, Path::Preview, pdf);
        const auto [oursMs, wholeMs] = bench::medians(
            runs, [&] { runPath(reg, 0, Path::Preview, pdf); }, [&] { runPath(reg, 0, Path::BuiltWhole, pdf); });
        std::printf("   %7d %12.1f %9.1f %14.1f %9.1f %7.3f\n", n, oursMs, peakMb(reg, 0, Path::Preview), wholeMs,
                    peakMb(reg, 0, Path::BuiltWhole), oursMs / wholeMs);
        std::fflush(stdout);
    }
    std::printf(
        "PDF ms: the whole print to a PDF file (reading the persons, laying out, checking the photos and writing), as\n"
        "printing and \"PDF\" write it; floor ms: the same without checking the photos; MB: the peak memory one run\n"
        "adds to a process that has opened the registry\n");
    std::printf("%s\n", qPrintable(loadLine()));
    return 0;
}

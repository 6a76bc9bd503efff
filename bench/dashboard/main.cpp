// The dashboard "Genel Durum" on a generated registry of 100,000 persons.
// 1. Its figures (dashboard::compute: a few grouped scans in the engine)
//    beside a baseline that gives the same figures from one plain read of
//    every person's columns, counted in C++: the same work and the same
//    guarantee (one committed state read whole), checked to agree.
// 2. The window's opening, from its construction to its first frame painted
//    (the figures read, the plots built and drawn), beside an empty window of
//    the same size shown and painted: the floor of opening any window.
// Runs alternate between the two sides; CPU time of the thread and wall
// time, minimum, median and maximum.
// Usage (offscreen is enough): bench_dashboard [persons] [runs]

#include "core/context.h"
#include "core/dates.h"
#include "dashboard/dashboard.h"
#include "dashboard/ui/tgeneldurum.h"
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "list/visawatch.h"
#include "support/bench.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>

#include <time.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zep;

namespace {

// Gives milliseconds as a double, so the difference of two readings keeps the part below one
// millisecond.
double now(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Each run adds one value to cpu and one to wall, so equal indexes in the two vectors belong to
// the same run.
struct Sample {
    std::vector<double> cpu, wall;
    template <typename F>
    void run(F f)
    {
        // The thread's CPU clock counts the calling thread alone. Work done in another thread, or
        // a wait for the disk, shows up in the wall time only.
        const double c = now(CLOCK_THREAD_CPUTIME_ID), w = now(CLOCK_MONOTONIC);
        f();
        cpu.push_back(now(CLOCK_THREAD_CPUTIME_ID) - c);
        wall.push_back(now(CLOCK_MONOTONIC) - w);
    }
    // Takes the vector by value, so sorting leaves the order of the runs untouched. The rank is
    // rounded to the nearest index: 11 values at 0.5 give 5.5, cut to index 5, the sixth smallest;
    // 10 values give index 5, the upper of the two middle ones. The vector must hold at least one
    // value.
    static double at(std::vector<double> v, double q)
    {
        std::sort(v.begin(), v.end());
        return v[size_t(q * double(v.size() - 1) + 0.5)];
    }
};

// The ratio divides a's median by b's, so a value below 1 means that a was the quicker side.
void report(const char* what, const Sample& a, const Sample& b)
{
    for (int k = 0; k < 2; ++k) {
        const auto& x = k == 0 ? a.cpu : a.wall;
        const auto& y = k == 0 ? b.cpu : b.wall;
        std::printf("  %-28s %-4s min %8.1f / %8.1f  median %8.1f / %8.1f  max %8.1f / %8.1f  ratio (median) %5.2f\n",
                    what, k == 0 ? "CPU" : "wall", Sample::at(x, 0), Sample::at(y, 0), Sample::at(x, 0.5),
                    Sample::at(y, 0.5), Sample::at(x, 1), Sample::at(y, 1), Sample::at(x, 0.5) / Sample::at(y, 0.5));
    }
}

// The baseline: every person read once, the figures counted here.
dashboard::Figures plainRead(db::Connection& c, const Edition& edition, const QDate& today)
{
    dashboard::Figures f;
    f.today = today;
    // The belts are listed in key order because text() joins the figures in sequence: another
    // order would count as a difference.
    QStringList beltOrder;
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT Kusak_Adi FROM KUSAK ORDER BY Kusak_Key")))
        beltOrder << r.value(0).toString();
    struct Band {
        QString name;
        int from, to;
    };
    QList<Band> bands;
    // The sort order decides which band a person falls into when bands overlap, since the loop
    // below stops at the first that fits.
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT Durum, Yas1, Yas2 FROM C_BRANSADI WHERE Yas2 > 0 ORDER BY Yas1, Durum_Key")))
        bands.append(Band{r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt()});
    QHash<QString, qint64> belts;
    QList<qint64> inBand(bands.size(), 0);
    qint64 outside = 0, noBirth = 0;
    // The window is twelve whole months ending with the current one. For 15 March 2024 it starts
    // on 1 April 2023 and stops before 1 April 2024.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-11);
    QHash<QString, qint64> months;
    const list::VisaWatch visas(edition, today);
    f.season = visas.season();
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT Tip, E25, M3, E50, E26, M2, E67, E52, E69, E51, E68 FROM C_MUSTERI"))) {
        // Persons and registrations per month are counted before the activity test, so they
        // include passive persons; the figures further down cover active persons only.
        ++f.persons;
        const QString m2 = r.value(5).toString();
        // ISO dates sort as text in the order of time, so no date has to be parsed here. The first
        // seven characters, such as 2024-03, are the key of the month.
        if (!m2.isEmpty() && m2 >= first.toString(Qt::ISODate) && m2 < first.addMonths(12).toString(Qt::ISODate))
            ++months[m2.left(7)];
        if (r.value(0).isNull() || r.value(0).toLongLong() == 0)
            continue;
        ++f.active;
        // A missing or blank belt ends up under the empty key, which is taken out separately
        // below.
        ++belts[r.value(1).toString().trimmed()];
        const auto birth = dates::storedDate(r.value(2));
        if (!birth) {
            ++noBirth;
        } else {
            // The bands use the age in years, while the licence test further down uses the age by
            // day count. The two functions may disagree near a birthday, so one must not stand in
            // for the other.
            const int age = dashboard::ageInYears(*birth, today);
            bool placed = false;
            for (int i = 0; i < bands.size() && !placed; ++i)
                if (age >= bands[i].from && age <= bands[i].to) {
                    ++inBand[i];
                    placed = true;
                }
            if (!placed)
                ++outside;
            const int licenceAge = dates::ageByDayCount(*birth, today);
            // E50 must be filled and E26 blank. A person without a readable birth date does not
            // get this far and is not counted as missing a licence.
            if (licenceAge > edition.licenceAgeLimit() && licenceAge <= 130 &&
                !r.value(3).toString().trimmed().isEmpty() && r.value(4).toString().trimmed().isEmpty())
                ++f.licenceMissing;
        }
        // Stands outside the birth date branch, so persons without a birth date are checked too.
        // However many visas are missing, a person adds one.
        if (!visas.missingFor(r.value(4), r.value(6), r.value(7), r.value(8), r.value(9), r.value(10), r.value(0))
                 .isEmpty())
            ++f.visaMissing;
    }
    // take() removes each belt it lists, so what stays in the hash afterwards is the blank key and
    // names that KUSAK does not hold.
    for (const QString& b : beltOrder)
        if (!b.isEmpty() && belts.contains(b))
            f.byBelt.append({b, belts.take(b)});
    // The blank key has to leave before the sum, or persons without a belt would be counted among
    // the other belts as well.
    const qint64 none = belts.take(QString());
    qint64 other = 0;
    for (qint64 n : std::as_const(belts))
        other += n;
    if (other)
        f.byBelt.append({QStringLiteral("Diğer kuşaklar"), other});
    if (none)
        f.byBelt.append({QStringLiteral("Kuşağı yok"), none});
    // A band with nobody in it is still listed with 0, unlike the two rest groups below, which
    // appear only when they hold someone.
    for (int i = 0; i < bands.size(); ++i)
        f.byAge.append(
            {QStringLiteral("%1 (%2-%3)").arg(bands[i].name).arg(bands[i].from).arg(bands[i].to), inBand[i]});
    if (outside)
        f.byAge.append({QStringLiteral("Diğer yaşlar"), outside});
    if (noBirth)
        f.byAge.append({QStringLiteral("Doğum tarihi yok"), noBirth});
    // A month without registrations reads as 0 from the hash, so twelve entries come out in any
    // case.
    for (int i = 0; i < 12; ++i) {
        const QDate m = first.addMonths(i);
        f.newPerMonth.append(
            {dashboard::monthLabel(m.year(), m.month()), months.value(m.toString(QStringLiteral("yyyy-MM")))});
    }
    return f;
}

// Labels are joined along with the counts, so two sides are equal only if captions, order and
// numbers all agree.
QString text(const dashboard::Figures& f)
{
    QStringList out{QString::number(f.persons), QString::number(f.active), QString::number(f.licenceMissing), f.season,
                    QString::number(f.visaMissing)};
    for (const auto* list : {&f.byBelt, &f.byAge, &f.newPerMonth})
        for (const dashboard::Count& c : *list)
            out << c.label + u'=' + QString::number(c.count);
    return out.join(u'|');
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 11;
    QTemporaryDir dir;
    bench::Office office(dir.path());
    office.session.userName = QStringLiteral("YÖNETİCİ");
    // One date serves the generated data and both sides, so a run that passes midnight still
    // compares like with like.
    const QDate today = office.clock.today();
    auto c = db::Connection::open(dir.filePath(QStringLiteral("PLT.MDB")), db::OpenMode::Create);
    db::schema::ensureClub(*c);
    db::fillReference(*c);
    bench::generatePersons(*c, persons);
    // What the generator leaves empty or alike: activity, registration dates
    // over two years, licence visa years, birth dates over seventy years,
    // belts of every grade, one athlete in seven without a licence number.
    c->exec(QStringLiteral("UPDATE C_MUSTERI SET Tip = CASE WHEN Musteri_Key % 10 = 0 THEN 0 ELSE 1 END, "
                           "M2 = date(?, '-' || (Musteri_Key * 7 % 730) || ' days'), "
                           "E67 = CASE WHEN Musteri_Key % 3 = 0 THEN NULL ELSE ? - Musteri_Key % 3 + 1 END, "
                           "M3 = date(?, '-' || (1500 + Musteri_Key * 13 % 25000) || ' days'), "
                           "E25 = (SELECT Kusak_Adi FROM KUSAK WHERE Kusak_Key = (Musteri_Key * 7 % 17 + 1) * 10), "
                           "E26 = CASE WHEN Musteri_Key % 7 = 0 THEN '' ELSE E26 END"),
            {today.toString(Qt::ISODate), today.year(), today.toString(Qt::ISODate)});

    // The figures are compared before anything is timed; a difference ends the program with status
    // 1.
    const QString ours = text(dashboard::compute(*c, office.edition, today));
    const QString theirs = text(plainRead(*c, office.edition, today));
    if (ours != theirs) {
        std::fprintf(stderr, "the figures differ:\n%s\n%s\n", qPrintable(ours), qPrintable(theirs));
        return 1;
    }
    std::printf("dashboard on %d persons, %d runs each, alternating; ms, program / baseline\n", persons, runs);
    std::printf("  figures: %s\n", qPrintable(ours.left(160)));

    Sample figures, plain;
    for (int i = 0; i < runs; ++i) {
        auto a = [&] { dashboard::compute(*c, office.edition, today); };
        auto b = [&] { plainRead(*c, office.edition, today); };
        // Even rounds start with the program and odd rounds with the baseline, so neither side
        // alone gains from caches the other has just filled.
        if (i % 2 == 0) {
            figures.run(a);
            plain.run(b);
        } else {
            plain.run(b);
            figures.run(a);
        }
    }
    report("figures / one plain read", figures, plain);

    // The window, from construction to its first frame.
    auto painted = [](QWidget& w) {
        // render() paints at once into the image, without waiting for the event loop. The image is
        // made inside the timed part on both sides, so its cost falls on each alike.
        w.show();
        QImage frame(w.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&frame);
        w.render(&p);
    };
    Sample window, empty;
    for (int i = 0; i < runs; ++i) {
        // The window is also destroyed inside the lambda, so its teardown is part of the time, as
        // it is for the empty dialog.
        auto a = [&] {
            dashboard::TGenelDurum w(office.context, *c);
            painted(w);
        };
        auto b = [&] {
            QDialog w;
            w.resize(1000, 640);
            painted(w);
        };
        if (i % 2 == 0) {
            window.run(a);
            empty.run(b);
        } else {
            empty.run(b);
            window.run(a);
        }
    }
    report("window open / empty window", window, empty);
    // The target is only printed; the exit status does not depend on it.
    std::printf("  target: the window open within 1000 ms wall (median %.1f ms)\n", Sample::at(window.wall, 0.5));
    return 0;
}

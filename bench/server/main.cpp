// The office's registry on a PostgreSQL server, on a server of the bench's
// own that writes as an office's does (every commit on the disk before it is
// told), each figure beside its baseline on the same server, interleaved:
//
//   save    the person record's save of a new person vs the same statements,
//           with the same values, sent through the driver alone
//   list    the person list's first screen and a name search on 100,000
//           persons vs the same statements sent through the driver alone
//   desks   eight desks (processes) saving at once vs one desk alone:
//           persons saved per second
//   copy    zepadmin copy-in and copy-out of a 100,000-person registry vs
//           pg_dump and psql of the same rows
//
//   bench_server [save|list|desks|copy|all] [persons]
#include "core/dates.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/reference.h"
#include "data/schema.h"
#include "data/servercopy.h"
#include "list/personlist.h"
#include "person/save.h"
#include "support/bench.h"
#include "support/pgserver.h"
#include "support/ratio.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <unordered_map>

using namespace zep;

namespace {

// A statement as the program sent it.
struct Sent {
    QString statement;
    db::Params params;
};

// Sends statements through the driver alone: each text prepared once on the
// session, as any program of the driver would, and its rows read through.
class Bare {
public:
    explicit Bare(const QSqlDatabase& db) : db_(db) {}
    void send(const QList<Sent>& all)
    {
        for (const Sent& s : all)
            run(s);
    }
    void run(const Sent& s)
    {
        // What the server cannot prepare goes as it stands.
        if (s.params.isEmpty() && !isRows(s.statement)) {
            QSqlQuery q(db_);
            if (!q.exec(s.statement))
                qFatal("bare: %s: %s", qPrintable(s.statement), qPrintable(q.lastError().text()));
            return;
        }
        auto& q = kept_[s.statement];
        if (!q) {
            q = std::make_unique<QSqlQuery>(db_);
            q->setForwardOnly(true);
            if (!q->prepare(s.statement))
                qFatal("bare: %s: %s", qPrintable(s.statement), qPrintable(q->lastError().text()));
        }
        for (int i = 0; i < s.params.size(); ++i)
            q->bindValue(i, s.params[i]);
        if (!q->exec())
            qFatal("bare: %s: %s", qPrintable(s.statement), qPrintable(q->lastError().text()));
        while (q->next())
            for (int i = 0, n = q->record().count(); i < n; ++i)
                q->value(i);
        q->finish();
    }

private:
    static bool isRows(const QString& s)
    {
        const QStringView v = QStringView(s).trimmed();
        for (const char* w : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"})
            if (v.startsWith(QLatin1String(w), Qt::CaseInsensitive))
                return true;
        return false;
    }
    QSqlDatabase db_;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> kept_;
};

// A registry of the server as the office's: the reference rows, its club, a
// clerk, and `persons` generated persons.
QString registry(test::TestServer& server, int persons)
{
    const QString name = server.createRegistry();
    auto c = db::Connection::open(server.connectionString(name));
    db::fillReference(*c);
    db::addClub(*c, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
    db::addUser(*c, QStringLiteral("KAYITÇI"), QStringLiteral("1234"), 1);
    if (persons > 0) {
        // Made in a file and copied in: the server's bulk copy is quicker
        // than as many inserts.
        QTemporaryDir dir;
        auto file = db::Connection::open(dir.filePath(QStringLiteral("r.mdb")), db::OpenMode::Create);
        db::schema::ensureClub(*file);
        db::fillReference(*file);
        db::addClub(*file, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
        db::addUser(*file, QStringLiteral("KAYITÇI"), QStringLiteral("1234"), 1);
        bench::generatePersons(*file, persons);
        db::copyFileToServer(*file, *c);
    }
    c->exec(QStringLiteral("UPDATE C_SAYI SET SonSicil = ?"), {QStringLiteral("0500000")});
    c->exec(QStringLiteral("ANALYZE"));
    return server.connectionString(name);
}

// A new athlete of the office's club, as a clerk types one in region mode
// (every check of the save passes): a name, a registry number and an
// identity number of its own.
person::FormState newPerson(int n)
{
    person::FormState s;
    for (const QString& col : person::personTextColumns())
        s.set(col, QString());
    for (int i = 1; i <= 9; ++i)
        s.set(QStringLiteral("M%1").arg(i), dates::kEmptyMask);
    QString name;
    for (int k = n; k > 0 || name.isEmpty(); k /= 26)
        name.prepend(QChar(u'A' + k % 26));
    const std::pair<const char*, QString> fields[] = {
        {"Adi", QStringLiteral("MASA") + name},
        {"Soyadi", QStringLiteral("KAYIT")},
        // Above every generated person's number.
        {"Vergi_Numarasi", QString::number(5000000 + n).rightJustified(7, u'0')},
        {"E42", db::identityNumberFrom(QString::number(400000000 + n))},
        {"E25", QStringLiteral("SARI KUŞAK")},
        {"E75", QStringLiteral("BEYAZ KUŞAK")},
        {"Vergi_Dairesi", QStringLiteral("ANKARA")},
        {"E58", QStringLiteral("ANKARA")},
        {"E16", QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ")},
        {"E50", QStringLiteral("SPORCU")},
        {"E53", QStringLiteral("KATA")},
        {"E15", QStringLiteral("ERKEK")},
        {"E38", QStringLiteral("40")},
        {"Adres", QStringLiteral("ATATÜRK CAD. 5")},
        {"Sokak", QStringLiteral("ÇANKAYA/ANKARA")},
        {"E49", QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ")},
        {"E48", QStringLiteral("MEHMET DEMİR")},
        {"E62", QStringLiteral("0532 123 45 67")},
        {"E23", QStringLiteral("BABA") + name},
        {"E22", QStringLiteral("AYŞE")},
        {"E17", QStringLiteral("ANKARA")},
        {"M3", dates::format(QDate::currentDate().addYears(-6))},
        {"E39", QStringLiteral("A RH+")},
        {"E18", QStringLiteral("BEKAR")},
        {"E27", QStringLiteral("ANKARA")},
        {"E28", QStringLiteral("ÇANKAYA")},
        {"E29", QStringLiteral("KIZILAY")},
        {"E31", QStringLiteral("12")},
        {"E30", QStringLiteral("34")},
        {"E32", QStringLiteral("56")},
        {"M2", dates::format(QDate::currentDate())},
    };
    for (const auto& [col, value] : fields)
        s.set(QLatin1String(col), value);
    s.changed = true;
    return s;
}

class NoView final : public person::FormView {
public:
    void fieldsChanged() override {}
    void focusField(const QString&) override {}
    void reloadGrid(const QString&) override {}
    void setCaptionHint(const QString&, const QString&) override {}
};

// One office desk: its context and connection.
struct Desk {
    explicit Desk(const QString& where) : dir(), office(dir.path()), c(db::Connection::open(where))
    {
        // An office's desk, as every login makes it: the registry number is
        // typed (only a club's file hands numbers out of its counter).
        office.edition.regionMode = true;
        office.session.userName = QStringLiteral("KAYITÇI");
        office.session.loggedIn = true;
        office.prompts.quiet = !qEnvironmentVariableIsSet("ZEP_BENCH_SAY");
    }
    bool save(int n)
    {
        person::FormState s = newPerson(n);
        NoView view;
        return person::checkAndSave(office.context, *c, s, view);
    }
    QTemporaryDir dir;
    bench::Office office;
    std::unique_ptr<db::Connection> c;
};

void printSpread(const char* what, const bench::Spread& s)
{
    std::printf("%s %.2f [%.2f %.2f]", what, s.median, s.min, s.max);
}

// The save: three registries alike. On the recorder the program saves the
// person first and its statements are noted; then the program saves it on
// its registry and the same statements go, through the driver alone, to the
// third, in turns.
void benchSave(test::TestServer& server, int runs)
{
    const QString a = registry(server, 5000), b = registry(server, 5000), r = registry(server, 5000);
    Desk program(a), recorder(r);
    auto bare = db::Connection::open(b);
    Bare driver(bare->sql());
    QList<Sent> sent;
    recorder.c->setObserver([&](const QString& st, const db::Params& p) { sent.append({st, p}); });
    std::vector<double> pw, bw, pc, bc, rw, rc;
    for (int i = 0; i < runs + 5; ++i) {
        sent.clear();
        if (!recorder.save(i))
            qFatal("the recorder's save failed");
        const auto timeProgram = [&] {
            QElapsedTimer t;
            const double c0 = bench::processCpuMs();
            t.start();
            if (!program.save(i))
                qFatal("the program's save failed");
            pw.push_back(double(t.nsecsElapsed()) / 1e6);
            pc.push_back(bench::processCpuMs() - c0);
        };
        const auto timeBare = [&] {
            QElapsedTimer t;
            const double c0 = bench::processCpuMs();
            t.start();
            driver.send(sent);
            bw.push_back(double(t.nsecsElapsed()) / 1e6);
            bc.push_back(bench::processCpuMs() - c0);
        };
        if (i % 2 == 0) {
            timeProgram();
            timeBare();
        } else {
            timeBare();
            timeProgram();
        }
        if (i < 5) {  // warming: the server's caches and the prepared statements
            pw.pop_back(), bw.pop_back(), pc.pop_back(), bc.pop_back();
            continue;
        }
        rw.push_back(pw.back() / bw.back());
        rc.push_back(pc.back() / std::max(bc.back(), 1e-6));
    }
    // Both wrote the same persons, with the same numbers.
    {
        const QString q = QStringLiteral(
            "SELECT Musteri_Key, Ad_Soyad, Vergi_Numarasi, E16 FROM C_MUSTERI WHERE Adi "
            "LIKE 'MASA%' ORDER BY Musteri_Key");
        auto readA = db::Connection::open(a), readB = db::Connection::open(b);
        const db::Rows ra = readA->rows(q), rb = readB->rows(q);
        bool same = ra.size() == rb.size() && ra.size() == runs + 5;
        for (qsizetype i = 0; same && i < ra.size(); ++i)
            for (int col = 0; col < 4; ++col)
                same = same && ra[i].value(col) == rb[i].value(col);
        if (!same)
            qFatal("the program's and the bare saves wrote different persons (%lld / %lld)", qint64(ra.size()),
                   qint64(rb.size()));
    }
    std::printf("save of a new person (%lld statements, %d runs, registry of 5,000): program %.2f ms, bare %.2f ms; ",
                qint64(sent.size()), runs, bench::spreadOf(pw).median, bench::spreadOf(bw).median);
    printSpread("wall", bench::spreadOf(rw));
    std::printf("  ");
    printSpread("client cpu", bench::spreadOf(rc));
    std::printf("\n");
    bench::printGoal("save", bench::spreadOf(rw).median, bench::spreadOf(rc).median, 2.0);
}

// The list: the statements of one search noted on the registry itself (they
// only read), then the search and those statements alone, in turns.
void benchList(test::TestServer& server, int persons, int runs)
{
    const QString where = registry(server, persons);
    Desk desk(where);
    list::PersonList people(desk.office.context, *desk.c);
    people.open();
    for (const QString& name : {QString(), QStringLiteral("AYŞE"), QStringLiteral("ÖZT")}) {
        QList<Sent> sent;
        desk.c->setObserver([&](const QString& st, const db::Params& p) { sent.append({st, p}); });
        people.setNameCriterion(name);
        people.search();
        desk.c->setObserver({});
        auto bare = db::Connection::open(where);
        Bare driver(bare->sql());
        const bench::Comparison cmp = bench::compare(
            runs, [&] { people.search(); }, [&] { driver.send(sent); });
        std::printf(
            "%-28s %6lld found, %lld statements: ",
            name.isEmpty() ? "first screen (all persons)" : qPrintable(QStringLiteral("search \"%1\"").arg(name)),
            people.count(), qint64(sent.size()));
        bench::printComparison(cmp);
        std::printf("\n");
        bench::printGoal(name.isEmpty() ? "first screen" : "search", cmp.wall.median, cmp.cpu.median, 1.3);
    }
    std::printf("   (cpu: this process's; the server's work is in the wall time)\n");
}

// Desks as processes of their own (this program again, "desk" mode).
int runDesk(const QString& where, int count, int tag)
{
    Desk desk(where);
    for (int i = 0; i < count; ++i)
        if (!desk.save(tag * 100000 + i))
            return 1;
    return 0;
}

double desksAtOnce(const QString& where, int desks, int each, int& tag)
{
    std::vector<std::unique_ptr<QProcess>> running;
    QElapsedTimer t;
    t.start();
    for (int d = 0; d < desks; ++d) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("desk"), where, QString::number(each), QString::number(++tag)});
        running.push_back(std::move(p));
    }
    for (auto& p : running)
        if (!p->waitForFinished(600000) || p->exitCode() != 0)
            qFatal("a desk failed: %s", p->readAllStandardError().constData());
    return double(desks * each) / (double(t.nsecsElapsed()) / 1e9);
}

void benchDesks(test::TestServer& server, int runs)
{
    const QString where = registry(server, 20000);
    const int each = 100;
    int tag = 0;
    std::vector<double> one, eight, ratio;
    desksAtOnce(where, 1, 20, tag);  // warming
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            one.push_back(desksAtOnce(where, 1, each, tag));
            eight.push_back(desksAtOnce(where, 8, each, tag));
        } else {
            eight.push_back(desksAtOnce(where, 8, each, tag));
            one.push_back(desksAtOnce(where, 1, each, tag));
        }
        ratio.push_back(eight.back() / one.back());
    }
    std::printf("desks saving new persons (%d each, %d runs): one desk %.0f/s, eight desks %.0f/s; ", each, runs,
                bench::spreadOf(one).median, bench::spreadOf(eight).median);
    printSpread("throughput ratio", bench::spreadOf(ratio));
    std::printf("\n");
    const double worst = bench::spreadOf(ratio).median;
    std::printf("   goal: eight desks >= 4.00 times one desk's persons per second (median): %.2f: %s\n", worst,
                worst >= 4.0 ? "met" : "NOT MET");
}

QString pgTool(const QString& name)
{
    QProcess p;
    p.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    p.waitForFinished();
    const QString dir = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return dir.isEmpty() ? name : QDir(dir).filePath(name);
}

double runTool(const QString& program, const QStringList& args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(1800000) || p.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return double(t.nsecsElapsed()) / 1e6;
}

// Every table of the program as pg_dump names them.
QStringList tableOptions(db::Connection& server)
{
    QStringList out;
    for (const QSqlRecord& r : server.rows(QStringLiteral(
             "SELECT c.relname FROM pg_class c WHERE c.relnamespace = to_regnamespace(current_schema()) AND "
             "c.relkind = 'r' AND c.relname <> 'c_surum' ORDER BY 1")))
        out << QStringLiteral("-t") << r.value(0).toString();
    return out;
}

void benchCopy(test::TestServer& server, int persons, int runs)
{
    QTemporaryDir dir;
    const QString zepadmin = QStringLiteral(ZEP_ADMIN);
    // The office's file.
    const QString file = dir.filePath(QStringLiteral("office.mdb"));
    {
        auto c = db::Connection::open(file, db::OpenMode::Create);
        db::schema::ensureClub(*c);
        db::fillReference(*c);
        db::addClub(*c, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
        db::addUser(*c, QStringLiteral("KAYITÇI"), QStringLiteral("1234"), 1);
        bench::generatePersons(*c, persons);
    }
    // The same rows dumped from a registry that holds them.
    const QString loaded = server.connectionString(server.createRegistry());
    runTool(zepadmin, {QStringLiteral("copy-in"), file, loaded});
    auto source = db::Connection::open(loaded);
    const QStringList tables = tableOptions(*source);
    const QString dump = dir.filePath(QStringLiteral("dump.sql"));
    runTool(
        pgTool(QStringLiteral("pg_dump")),
        QStringList{QStringLiteral("--data-only"), QStringLiteral("-f"), dump, QStringLiteral("-d"), loaded} + tables);

    std::vector<double> inP, inB, outP, outB, inR, outR;
    for (int i = 0; i < runs; ++i) {
        const QString a = server.connectionString(server.createRegistry());
        const QString b = server.connectionString(server.createRegistry());
        const QString out = dir.filePath(QStringLiteral("out%1.mdb").arg(i));
        const QString outDump = dir.filePath(QStringLiteral("out%1.sql").arg(i));
        const auto program = [&] {
            inP.push_back(runTool(zepadmin, {QStringLiteral("copy-in"), file, a}));
            outP.push_back(runTool(zepadmin, {QStringLiteral("copy-out"), loaded, out}));
        };
        const auto baseline = [&] {
            inB.push_back(runTool(
                pgTool(QStringLiteral("psql")),
                {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                 QStringLiteral("-1"), QStringLiteral("-f"), dump, QStringLiteral("-d"), b}));
            outB.push_back(runTool(pgTool(QStringLiteral("pg_dump")),
                                   QStringList{QStringLiteral("--data-only"), QStringLiteral("-f"), outDump,
                                               QStringLiteral("-d"), loaded} +
                                       tables));
        };
        if (i % 2 == 0) {
            program();
            baseline();
        } else {
            baseline();
            program();
        }
        // Both copies in hold every person, and the copy out holds them too.
        for (const QString& where : {a, b}) {
            auto c = db::Connection::open(where);
            if (c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")) != persons)
                qFatal("a copy into the server lacks persons");
        }
        if (db::Connection::open(out, db::OpenMode::ReadOnly)
                ->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")) != persons)
            qFatal("the copy out lacks persons");
        inR.push_back(inP.back() / inB.back());
        outR.push_back(outP.back() / outB.back());
    }
    std::printf("copy-in of %d persons: zepadmin %.0f ms, psql of the dump %.0f ms; ", persons,
                bench::spreadOf(inP).median, bench::spreadOf(inB).median);
    printSpread("ratio", bench::spreadOf(inR));
    std::printf("\ncopy-out of %d persons: zepadmin %.0f ms, pg_dump %.0f ms; ", persons, bench::spreadOf(outP).median,
                bench::spreadOf(outB).median);
    printSpread("ratio", bench::spreadOf(outR));
    std::printf("\n");
    bench::printGoal("copy-in", bench::spreadOf(inR).median, bench::spreadOf(inR).median, 1.5);
    bench::printGoal("copy-out", bench::spreadOf(outR).median, bench::spreadOf(outR).median, 1.5);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.value(1) == QLatin1String("desk"))
        return runDesk(a.value(2), a.value(3).toInt(), a.value(4).toInt());
    const QString what = a.value(1, QStringLiteral("all"));
    const int persons = a.size() > 2 ? a[2].toInt() : 100000;
    auto server = test::TestServer::durable();
    bench::printLoad("before");
    if (what == QLatin1String("save") || what == QLatin1String("all"))
        benchSave(*server, 60);
    if (what == QLatin1String("list") || what == QLatin1String("all"))
        benchList(*server, persons, 41);
    if (what == QLatin1String("desks") || what == QLatin1String("all"))
        benchDesks(*server, 3);
    if (what == QLatin1String("copy") || what == QLatin1String("all"))
        benchCopy(*server, persons, 3);
    bench::printLoad("after");
    return 0;
}

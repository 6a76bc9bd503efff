/*
 * Builds a throwaway installation in a temporary folder and gives tests ways to fill, read and
 * break its registry. The constructor lays out drives, settings and session and ties them into one
 * context. createClubDatabase later opens the registry, on the test server or in a file, and keeps
 * the connection that club() hands out, so club() may be used only after it. The free functions
 * work on whatever connection they get; the trigger pair picks SQLite or PostgreSQL syntax by
 * onServer().
 */
#include "support/fixture.h"

#include "data/keys.h"
#include "data/reference.h"
#include "data/rows.h"
#include "data/schema.h"

#include <QDir>

namespace zep::test {

ProgramFolder::ProgramFolder() : clock_(QDateTime(QDate(2026, 12, 21), QTime(10, 30)))
{
    const QString root = dir_.path();
    for (const char* d : {"C/CO/TRN_PROG", "A", "D"})
        QDir().mkpath(root + u'/' + QLatin1String(d));
    volumes_.set(u'A', root + QStringLiteral("/A"));
    volumes_.set(u'C', root + QStringLiteral("/C"));
    volumes_.set(u'D', root + QStringLiteral("/D"));
    user_ = std::make_unique<Settings>(root + QStringLiteral("/user.ini"));
    install_ = std::make_unique<Settings>(root + QStringLiteral("/C/CO/TRN_PROG/ZEP.INI"));
    // No test reaches beyond this machine: the federation site is a closed
    // local port unless a test starts a server of its own and names it.
    for (const char* code : {"049", "038", "028", "052"})
        install_->setValue(QStringLiteral("site/") + QLatin1String(code), QStringLiteral("http://127.0.0.1:9"));
    edition_.regionMode = true;
    session_.userName = QStringLiteral("YÖNETİCİ");
    session_.admin = true;
    session_.loggedIn = true;
    context_ = std::make_unique<Context>(Context{prompts_, clock_, edition_, session_, volumes_, *user_, *install_});
}

ProgramFolder::~ProgramFolder()
{
    // The connection goes first: PostgreSQL refuses to drop a database that still has sessions.
    club_.reset();
    if (!database_.isEmpty())
        TestServer::shared().dropDatabase(database_);
}

QString ProgramFolder::registry() const
{
    return context_->registry();
}

std::unique_ptr<db::Connection> ProgramFolder::openRegistry(db::OpenMode mode) const
{
    return db::Connection::open(registry(), mode);
}

QString ProgramFolder::drive(QChar letter) const
{
    return volumes_.root(letter);
}

QString ProgramFolder::programFile(const QString& name) const
{
    return drive(u'C') + QStringLiteral("/CO/TRN_PROG/") + name;
}

db::Connection& ProgramFolder::createClubDatabase(bool reference, bool clubIdentity, Where where)
{
    // A second call starts over, so references from an earlier call or from club() dangle from
    // here on.
    club_.reset();
    if (serverRun() && where == Where::ForRun) {
        TestServer& server = TestServer::shared();
        if (!database_.isEmpty())
            server.dropDatabase(database_);
        database_ = server.createRegistry();
        install_->setValue(QStringLiteral("registry/url"), server.connectionString(database_));
        // Other programs started on this folder read it too.
        install_->sync();
        club_ = db::Connection::open(registry(), db::OpenMode::Create);
    } else {
        // This branch leaves database_ and registry/url alone, so after a server registry was
        // made, registry() and club() can point at different databases.
        club_ = db::Connection::open(programFile(QStringLiteral("PLT.MDB")), db::OpenMode::Create);
    }
    db::schema::ensureClub(*club_);
    // clubIdentity counts only together with reference; without reference rows no club is added.
    if (reference) {
        db::fillReference(*club_);
        if (clubIdentity)
            db::addClub(*club_, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"),
                        QStringLiteral("AHMET YILMAZ"));
    }
    return *club_;
}

// Rows 2, 5 and 7 give "2,5,7", in the query's order, so it needs an ORDER BY where order matters.
// A NULL reads as an empty string.
QString joined(db::Connection& c, const QString& query, const db::Params& params)
{
    QStringList out;
    for (const QSqlRecord& r : c.rows(query, params))
        out.append(r.value(0).toString());
    return out.join(u',');
}

void refuse(db::Connection& c, const QString& name, const QString& when, const QString& text, const QString& condition)
{
    // The text lands inside a quoted SQL literal, so it must hold no single quote, and on the
    // server no percent sign, which RAISE takes as a placeholder.
    if (!c.onServer()) {
        c.exec(QStringLiteral("CREATE TRIGGER %1 %2 %3BEGIN SELECT RAISE(ABORT, '%4'); END")
                   .arg(name, when, condition.isEmpty() ? QString() : QStringLiteral("WHEN %1 ").arg(condition), text));
        return;
    }
    c.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1_f() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$BEGIN RAISE EXCEPTION '%2'; END$$")
               .arg(name, text));
    c.exec(QStringLiteral("CREATE TRIGGER %1 %2 FOR EACH ROW %3EXECUTE FUNCTION %1_f()")
               .arg(name, when, condition.isEmpty() ? QString() : QStringLiteral("WHEN (%1) ").arg(condition)));
}

void unrefuse(db::Connection& c, const QString& name, const QString& table)
{
    if (!c.onServer()) {
        c.exec(QStringLiteral("DROP TRIGGER %1").arg(name));
        return;
    }
    // The trigger goes before its function, which PostgreSQL will not drop while a trigger depends
    // on it.
    c.exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
    c.exec(QStringLiteral("DROP FUNCTION %1_f()").arg(name));
}

qint64 addPerson(db::Connection& c, QVariantMap columns)
{
    db::Transaction tx(c);
    // A missing or zero key reads as 0 and draws one from the counter; a given key does not
    // advance the counter here.
    qint64 key = columns.value(QStringLiteral("Musteri_Key")).toLongLong();
    if (key == 0) {
        key = db::takeKey(c, db::Counter::Person);
        columns.insert(QStringLiteral("Musteri_Key"), key);
    }
    // "ALİ" and "KAYA" give "ALİ KAYA"; without a surname it is "ALİ", with no trailing space.
    if (!columns.contains(QStringLiteral("Ad_Soyad"))) {
        const QString s = columns.value(QStringLiteral("Soyadi")).toString();
        columns.insert(QStringLiteral("Ad_Soyad"),
                       columns.value(QStringLiteral("Adi")).toString() + (s.isEmpty() ? QString() : u' ' + s));
    }
    db::insertRow(c, QStringLiteral("C_MUSTERI"), columns);
    tx.commit();
    return key;
}

}  // namespace zep::test

#include "login/login.h"

#include "core/context.h"
#include "core/password.h"
#include "data/filecheck.h"
#include "data/schema.h"
#include "data/schemaversion.h"
#include "login/passwords.h"
#include "login/provinces.h"
#include "login/texts.h"
#include "person/companion.h"
#include "person/photomoves.h"

#include <QFileInfo>

namespace zep::login {

Login::Login(Context& context) : ctx_(context) {}

Login::~Login() = default;

bool Login::databasePresent() const
{
    if (ctx_.registryOnServer())
        return true;
    const QString file = ctx_.host(fixed::kClubDatabase);
    return !file.isEmpty() && QFileInfo(file).isFile();
}

Login::Opened Login::open()
{
    state_ = LoginState::NotLoggedIn;
    readOnly_ = false;
    ctx_.session.admin = false;
    users_.clear();
    rows_.clear();

    const QString registry = ctx_.registry();
    if (!databasePresent()) {
        ctx_.prompts.message(MessageKind::Plain, texts::kDatabaseMissing);
        state_ = LoginState::DatabaseMissing;
        return Opened::DatabaseMissing;
    }

    // Nothing is written to the file before it has passed its checks: an
    // empty file would otherwise become a new database, and a trigger the
    // program did not make would run on the first write. A server's database
    // is checked the same way once the session is open; an empty one gets the
    // program's schema.
    if (!ctx_.registryOnServer()) {
        const db::FileCheck check = db::checkDatabaseFile(registry);
        if (!check) {
            ctx_.prompts.error(texts::kDatabaseUnusable + u'\r' + check.message);
            return Opened::Unusable;
        }
    }

    const bool server = ctx_.registryOnServer();
    const QString& unusable = server ? texts::kServerUnusable : texts::kDatabaseUnusable;
    try {
        auto c = db::Connection::open(registry, db::OpenMode::ReadWrite);
        if (c->onServer()) {
            const QString foreign = db::schema::foreignObject(*c, db::schema::Missing::Rebuilt);
            if (!foreign.isEmpty())
                throw db::DbError(foreign);
        }
        if (c->readOnly()) {
            // A file that cannot be written is read as it is; its clear
            // passwords are hashed at the next opening that can write.
            if (db::schema::schemaVersion(*c) < db::schema::currentVersion())
                throw db::DbError(server ? texts::kServerReadOnlyOld : texts::kReadOnlyOld);
            // What it lacks of the program's schema cannot be put back either
            // (without the name index's triggers its search would come up short).
            const QString missing = db::schema::foreignObject(*c, db::schema::Missing::Refused);
            if (!missing.isEmpty())
                throw db::DbError(missing);
            readOnly_ = true;
        } else {
            // The opening brings the file up to date and carries out what a
            // stop left pending, so it needs the file's write lock: a program
            // that holds it past the busy wait is named now, before a session
            // in which nothing could be saved. Nothing is written by the wait.
            {
                db::Transaction probe(*c);
                probe.commit();
            }
            db::schema::ensureClub(*c);
            hashClearPasswords(*c);
            person::replayPendingCompanion(ctx_, *c);
            person::replayPhotoMoves(ctx_, *c);
        }
        connection_ = std::move(c);
    } catch (const db::DbError& e) {
        // Each upgrade step is its own transaction: a failure leaves the file
        // as the last finished step left it, never half-written.
        connection_.reset();
        ctx_.prompts.error(unusable + u'\r' + e.text());
        return Opened::Unusable;
    }
    if (readOnly_)
        ctx_.prompts.warning(server ? texts::kServerReadOnly : texts::kReadOnly);

    try {
        if (!readOnly_)
            migrateProvinceNames(*connection_, ctx_.prompts);
    } catch (const db::DbError& e) {
        ctx_.prompts.error(texts::kMigrationFailed + u'\r' + e.text());
        return Opened::MigrationFailed;
    }

    try {
        for (const QSqlRecord& r :
             connection_->rows(QStringLiteral("SELECT Key_No, Ad, Sifre FROM C_SIFRE ORDER BY Key_No"))) {
            Row row{db::integer(r, QStringLiteral("Key_No")), db::text(r, QStringLiteral("Ad")),
                    db::text(r, QStringLiteral("Sifre"))};
            // Only a file that cannot be written still holds clear passwords
            // here; they are compared through a hash made for this run.
            if (!password::isHash(row.hash))
                row.hash = password::hash(row.hash);
            rows_.append(row);
            users_.append(User{row.keyNo, row.name});
        }
        newClub_ = connection_->count(QStringLiteral("SELECT count(*) FROM C_UYELIKSURESI WHERE Durum_Key > 1")) == 0;
    } catch (const db::DbError& e) {
        users_.clear();
        rows_.clear();
        ctx_.prompts.error(unusable + u'\r' + e.text());
        return Opened::Unusable;
    }
    return Opened::Ready;
}

Login::Attempt Login::enter(const QString& chosenName, const QString& typedPassword)
{
    // A club installation keeps club mode; everywhere else the login switches region mode on.
    ctx_.edition.regionMode = !ctx_.installSettings.flag(QStringLiteral("role/clubMode"));

    if (users_.isEmpty() || chosenName.isEmpty()) {
        ctx_.prompts.plain(texts::kChooseUser);
        return Attempt::NoUser;
    }
    // Two users of the same name: the one with the lower Key_No is meant.
    const Row* row = nullptr;
    for (const Row& r : rows_)
        if (r.name == chosenName) {
            row = &r;
            break;
        }
    if (!row) {
        ctx_.prompts.plain(texts::kChooseUser);
        return Attempt::NoUser;
    }
    if (!password::verify(row->hash, typedPassword)) {
        ctx_.prompts.plain(texts::kWrongPassword);
        return Attempt::WrongPassword;
    }
    state_ = LoginState::LoggedIn;
    ctx_.session.admin = row->keyNo == 1;
    ctx_.session.userName = row->name;
    ctx_.session.loggedIn = true;
    return Attempt::LoggedIn;
}

void Login::exit()
{
    rows_.clear();
    newClub_ = false;
}

}  // namespace zep::login

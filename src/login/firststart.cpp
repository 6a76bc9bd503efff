/*
 * Builds a new club database beside its final place, or restores a backup there, and never
 * overwrites one that has appeared meanwhile. open() makes a working file and a ClubIdentity on
 * it; create() checks club and user, writes both, closes and verifies the file, then gives it the
 * final name. working_, connection_ and club_ live and go together through dropWorkingFile(),
 * after which open() starts afresh. Both create() and restore() ask needed() again at the start,
 * and placeWithoutReplacing() decides at the last moment.
 */
#include "login/firststart.h"

#include "backup/restore.h"
#include "backup/texts.h"
#include "core/context.h"
#include "core/files.h"
#include "core/paths.h"
#include "data/db.h"
#include "data/filecheck.h"
#include "data/reference.h"
#include "data/schema.h"
#include "login/texts.h"
#include "web/exchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zep::login {

namespace {

// Exists is kept apart from Failed because create() treats it as success: a database is in place,
// though not this one.
enum class Placed { Done, Exists, Failed };

// Gives `from` the name `to` unless a file of that name is there already:
// a database another start put in place meanwhile stays as it is.
Placed placeWithoutReplacing(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    // Creating a hard link fails when the target name exists, so test and placement are one step
    // that no other process can get between. A rename on Unix would replace the target.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        files::remove(from);
        return Placed::Done;
    }
    if (errno == EEXIST)
        return Placed::Exists;
        // A file system without hard links: the narrow window below is the best it allows.
#endif
    if (QFileInfo::exists(to))
        return Placed::Exists;
    return files::rename(from, to) ? Placed::Done : Placed::Failed;
}

}  // namespace

FirstStart::FirstStart(Context& context, web::Exchange& exchange) : ctx_(context), exchange_(exchange) {}

// Closing the window without finishing leaves no half-made file behind.
FirstStart::~FirstStart()
{
    dropWorkingFile();
}

QString FirstStart::databaseHost() const
{
    return ctx_.host(fixed::kClubDatabase);
}

bool FirstStart::needed() const
{
    const QString file = databaseHost();
    // With no host path there is nowhere to put a database, so an empty path counts as not needed.
    return !file.isEmpty() && !QFileInfo::exists(file);
}

bool FirstStart::open()
{
    // An open connection means the working file is still good, so repeated calls keep it along
    // with regions_.
    if (connection_)
        return true;
    return makeWorkingFile();
}

bool FirstStart::makeWorkingFile()
{
    regions_.clear();
    const QString target = databaseHost();
    if (target.isEmpty()) {
        ctx_.prompts.error(texts::kCreateFailed + QStringLiteral("Program klasörü bulunamadı."));
        return false;
    }
    // The working file goes into the target's own folder, since a hard link cannot cross file
    // systems.
    const QFileInfo info(target);
    if (!files::makeFolder(info.absolutePath())) {
        ctx_.prompts.error(texts::kCreateFailed + QStringLiteral("Program klasörü oluşturulamadı: ") +
                           info.absolutePath());
        return false;
    }
    // A name no lookup of the club database can take for it.
    working_ =
        QDir(info.absolutePath())
            .filePath(QStringLiteral("kurulum-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp"));
    // The order is fixed: the reference rows need the schema's tables, and the club's open() reads
    // the region list from those rows. A failure at any step removes the file, so open() can be
    // tried again.
    try {
        connection_ = db::Connection::open(working_, db::OpenMode::Create);
        db::schema::ensureClub(*connection_);
        db::fillReference(*connection_);
        club_ = std::make_unique<ClubIdentity>(ctx_, *connection_, exchange_);
        club_->setMode(ClubIdentity::Mode::NewClub);
        regions_ = club_->open().regions;
    } catch (const db::DbError& e) {
        dropWorkingFile();
        ctx_.prompts.error(texts::kCreateFailed + e.text());
        return false;
    }
    return true;
}

void FirstStart::dropWorkingFile()
{
    // club_ holds a reference to the connection and goes first; the connection then closes before
    // its file is deleted. With an empty working_ nothing is removed, so calling this twice does
    // no harm.
    club_.reset();
    connection_.reset();
    if (!working_.isEmpty()) {
        files::remove(working_);
        files::remove(working_ + QStringLiteral("-journal"));
        working_.clear();
    }
}

// A refused check keeps the working file open for the next try; a failure while writing or placing
// drops it. In both cases done stays false.
FirstStart::Result FirstStart::create(const ClubValues& club, const UserValues& user)
{
    Result r;
    if (!needed()) {
        // Another start put a club database there since the window opened.
        ctx_.prompts.plain(texts::kMadeMeanwhile);
        dropWorkingFile();
        r.done = true;
        return r;
    }
    // Makes a new working file if an earlier try dropped the last one, otherwise returns at once.
    if (!open())
        return r;

    const ClubIdentity::SaveResult checked = club_->check(club);
    if (!checked.saved) {
        r.club = checked.focus;
        return r;
    }
    // Marks the refusal as the user's, so the focus goes to a user field; r starts out pointing at
    // the club fields.
    auto refuseUser = [&](const QString& text, UserField focus) {
        ctx_.prompts.error(text);
        r.onClub = false;
        r.user = focus;
        return r;
    };
    if (user.name.isEmpty())
        return refuseUser(texts::kNoUserName, UserField::Name);
    // Blanks at either end are refused rather than cut off, so the name is stored just as typed.
    if (user.name.trimmed() != user.name)
        return refuseUser(texts::kUserNameBlank, UserField::Name);
    if (user.password.isEmpty())
        return refuseUser(texts::kNoPassword, UserField::Password);
    // Five characters are refused, six pass.
    if (user.password.size() < kMinPassword)
        return refuseUser(texts::kShortPassword.arg(kMinPassword), UserField::Password);
    if (user.password == user.name)
        return refuseUser(texts::kPasswordIsName, UserField::Password);
    if (user.repeat != user.password)
        return refuseUser(texts::kPasswordsDiffer, UserField::Repeat);

    // Collects the reason from either source, a thrown DbError or a failed file check; empty means
    // the file may be placed.
    QString error;
    try {
        club_->store(club);
        db::addUser(*connection_, user.name, user.password, 1);
        // The file is closed before it takes its name, and must pass the
        // check the login makes of every club database it opens.
        club_.reset();
        connection_.reset();
        const db::FileCheck check = db::checkDatabaseFile(working_, false);
        if (!check)
            error = check.message;
    } catch (const db::DbError& e) {
        error = e.text();
    }
    if (error.isEmpty()) {
        // The needed() at the top may be out of date by now, so this result is the one that
        // counts.
        switch (placeWithoutReplacing(working_, databaseHost())) {
            case Placed::Done:
                // The file no longer belongs to this object; with the name cleared, later clean-up
                // leaves it alone.
                working_.clear();
                ctx_.prompts.plain(texts::kCreated);
                r.done = true;
                return r;
            case Placed::Exists:
                dropWorkingFile();
                ctx_.prompts.plain(texts::kMadeMeanwhile);
                r.done = true;
                return r;
            // Leaves the switch with error set and shares the clean-up and message below.
            case Placed::Failed:
                error = QStringLiteral("Dosya yerine konulamadı: ") + databaseHost();
                break;
        }
    }
    // What was written so far goes; the next try starts from a new file.
    dropWorkingFile();
    ctx_.prompts.error(texts::kCreateFailed + error);
    return r;
}

// Cancelling or a refused backup returns false and keeps the working file, so the person can still
// go on to create a database in the same window.
bool FirstStart::restore()
{
    if (!needed()) {
        ctx_.prompts.plain(texts::kMadeMeanwhile);
        dropWorkingFile();
        return true;
    }
    FileRequest request;
    request.title = texts::kRestoreTitle;
    request.filter = texts::kRestoreFilter;
    const QString source = ctx_.prompts.openFileName(request);
    if (source.isEmpty())
        return false;

    // The archive is prepared and checked before the question, which needs the club name and
    // number of persons found in it.
    backup::Restore restore(ctx_.clock, nullptr, databaseHost());
    const backup::Restore::Found found = restore.prepare(source);
    if (!found) {
        ctx_.prompts.error(backup::text::kRestoreRefused + found.error);
        return false;
    }
    if (!ctx_.prompts.confirm(Question{texts::kRestoreQuestion.arg(found.clubName).arg(found.persons)}))
        return false;
    // Never over a club database another start put there meanwhile.
    const QString error = restore.applyAsNew(
        [](const QString& from, const QString& to) { return placeWithoutReplacing(from, to) == Placed::Done; });
    if (!error.isEmpty()) {
        // The callback answers only yes or no, so an existing target and a real failure look
        // alike. Asking needed() again tells them apart: if a database is there now, the goal is
        // met.
        if (!needed()) {
            ctx_.prompts.plain(texts::kMadeMeanwhile);
            dropWorkingFile();
            return true;
        }
        ctx_.prompts.error(texts::kRestoreNotDone + error);
        return false;
    }
    // The restored database has taken the place, so the one begun by open() has no further use.
    dropWorkingFile();
    ctx_.prompts.plain(texts::kRestored);
    return true;
}

}  // namespace zep::login

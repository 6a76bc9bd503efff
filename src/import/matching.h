#pragma once

#include "import/lines.h"
#include "import/sport.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::import {

class Merger;

// One candidate of an exam import: its belts are checked against the
// promotion rules of the sport code, then it is looked for in the registry by
// a fixed cascade of lookups; the outcome is an update of the person found, a
// new person (both written by the Merger) or a black status line saying why
// nothing was written. The lookups read the registry inside the candidate's
// transaction (the caller's), so that what they found is still so when the
// candidate is written.
class Matcher {
public:
    Matcher(Context& ctx, db::Connection& office, const SportSettings& sport, Merger& merger);

    // The checks of the candidate's own values (its name, belts and exam
    // date; lines added for a failure). True when the candidate may go on to
    // the registry lookups. Asks no question of the registry.
    bool beltsPass(const QSqlRecord& candidate, Lines& lines);

    // The lookups and what they lead to; the caller's transaction is open.
    void cascade(const QSqlRecord& candidate, Lines& lines);

    // The statements of the registry lookups, one a stage (values as "?").
    static QStringList lookupQueries();

private:
    struct Cand;
    // The grade number of the old or the new belt; nothing (and its line) when it has none.
    std::optional<int> grade(const Cand& c, bool old);
    bool promotionAllowed(const Cand& c, int h, int i);
    bool examDateFits(const Cand& c);
    void run(const Cand& c);
    QList<QSqlRecord> lookup(const QString& where, const QVariantList& values);
    void m7Rule(const Cand& c, const QSqlRecord& found);
    // Stages 2, 5 and 6 with one person found.
    struct Texts {
        QString already;   // the line when the registry holds the new belt already
        QString question;  // the middle of the question
        QString refused;   // the line after "Hayır"
    };
    void oneFound(const Cand& c, const QSqlRecord& found, const Texts& texts);
    void line(const Cand& c, const QString& text);
    // Both sides have an identity number and they differ: the person found is
    // someone else (its line added).
    bool identityRefuses(const Cand& c, const QSqlRecord& found);
    // A person found by name who holds another registry number than the
    // candidate's: taken when the identity numbers agree or the office says
    // so (its line added otherwise).
    bool otherRegistryNumberAllowed(const Cand& c, const QSqlRecord& found);
    // No person of the registry holds the candidate's identity or licence
    // number (its line added otherwise).
    bool newPersonAllowed(const Cand& c);
    void newPerson(const Cand& c);
    std::optional<int> rank(const QString& belt) const;

    Context& ctx_;
    db::Connection& office_;
    SportSettings sport_;
    Merger& merger_;
    Lines* lines_ = nullptr;  // the current candidate's
};

}  // namespace zep::import

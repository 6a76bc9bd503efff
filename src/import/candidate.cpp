/*
 * Imports one candidate into the registry in a single transaction and returns its lines for the
 * status list. run() checks the belts first, then tries the lookups and writes; a question ends
 * the try with a rollback, is asked outside the transaction, and its answer feeds the next try.
 * Messages wait until the transaction is over, the photo file until the commit. resume() serves a
 * candidate that an earlier run noted: it takes the lines from the note and at most writes the
 * photo again. Both leave the person's key, or 0, in written_.
 */
#include "import/candidate.h"

#include "core/text.h"
#include "data/db.h"
#include "import/held.h"
#include "import/matching.h"
#include "import/merge.h"
#include "import/photos.h"
#include "import/safefiles.h"

#include <QFile>

namespace zep::import {

using reports::StatusColour;

namespace {

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// A candidate whose registry persons change each time a question about
// them was answered is given up after this many tries.
constexpr int kMaxTries = 5;

// Whatever way an attempt ends, the prompts show again.
struct Hold {
    HeldPrompts& held;
    Hold(HeldPrompts& h, const QHash<QString, bool>* answers) : held(h) { held.hold(answers); }
    ~Hold() { held.release(); }
};

// Call this only after the Hold is gone and the transaction has ended, because a box stays open
// for as long as the user leaves it.
void showMessages(HeldPrompts& held)
{
    for (const auto& [kind, text] : held.takeMessages())
        held.outer().message(kind, text);
}

}  // namespace

// The references are kept, so these objects must outlive the step. The merger must be the one the
// matcher's cascade fills, since run() takes the outcome from it.
CandidateStep::CandidateStep(HeldPrompts& held, db::Connection& office, Matcher& matcher, Merger& merger,
                             RunFiles& files, PhotoSource& photos, const QString& packageId, const QString& today)
    : held_(held),
      office_(office),
      matcher_(matcher),
      merger_(merger),
      files_(files),
      photos_(photos),
      packageId_(packageId),
      today_(today)
{}

// Runs inside the open transaction, so throwing here undoes the candidate's writes. Each name in
// columns must be one of the three selected below.
void CandidateStep::checkOwnNumbers(qint64 personKey, const QStringList& columns)
{
    const auto person = office_.first(
        QStringLiteral("select Vergi_Numarasi, E42, E26 from C_MUSTERI where Musteri_Key = ?"), {personKey});
    if (!person)
        throw db::DbError(QStringLiteral("Yazılan kişi kaydı bulunamadı (Musteri_Key = %1).").arg(personKey));
    for (const QString& col : columns) {
        // Blank numbers are skipped, otherwise all persons without a number would count as sharing
        // one.
        const QString value = db::text(*person, col).trimmed();
        if (value.isEmpty())
            continue;
        // The same number in another letter case is the same number.
        const QStringList spellings = numberSpellings(value);
        // The count includes the person just written: 1 is that person alone and passes, 2 means
        // somebody else holds the number too. The column name is put into the text because it
        // cannot be bound; the spellings are bound.
        const qint64 holders =
            office_.count(QStringLiteral("select count(*) from C_MUSTERI where %1 in (?, ?, ?, ?)").arg(col),
                          {spellings[0], spellings[1], spellings[2], spellings[3]});
        if (holders > 1) {
            const QString what = col == QLatin1String("Vergi_Numarasi") ? QStringLiteral("Sicil numarası")
                                 : col == QLatin1String("E42")          ? QStringLiteral("T.C. Kimlik Numarası")
                                                                        : QStringLiteral("Lisans numarası");
            throw db::DbError(QStringLiteral("%1 %2 sistemde başka bir kişide de kayıtlı.").arg(what, value));
        }
    }
}

// Returns the reason for a failure, or an empty string on success; the folder is told of the new
// file only once it is in place.
QString CandidateStep::writePhoto(qint64 personKey, const QByteArray& bytes)
{
    QString why;
    PhotoFolder& folder = merger_.photoFolder();
    if (!safefiles::place(folder.file(personKey), bytes, &why))
        return why;
    folder.written(personKey);
    return {};
}

QList<reports::StatusLine> CandidateStep::run(const QSqlRecord& candidate)
{
    const qint64 packageKey = db::integer(candidate, L("Musteri_Key"));
    const QString name = candidateName(candidate);
    written_ = 0;
    Lines checks;
    if (!matcher_.beltsPass(candidate, checks))
        return checks.list;

    QHash<QString, bool> answers;
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        // Each try starts again from the belt check's lines, so those of a rolled-back try do not
        // appear twice.
        Lines lines = checks;
        Merged m;
        files_.rolledBack();
        try {
            if (beforeTransaction)
                beforeTransaction(packageKey);
            {
                // Declared before the transaction and therefore destroyed after it: the prompts
                // are released only when the transaction is closed.
                Hold hold(held_, &answers);
                db::Transaction tx(office_);
                matcher_.cascade(candidate, lines);
                m = merger_.take();
                // When nothing was saved, the block ends without a commit, and the lines gathered
                // so far are still returned.
                if (m.saved) {
                    files_.markResult(packageKey, m.registry, today_);
                    if (beforeCommit)
                        beforeCommit(packageKey);
                    checkOwnNumbers(m.personKey, m.ownNumbers);
                    // The note commits together with the person and is what resume() later gets as
                    // done. Lines added after this point, such as a failed photo, are not in it.
                    files_.note(packageId_, packageKey, {m.personKey, m.registry, !m.update, today_, lines.list});
                    tx.commit();
                }
            }
        } catch (const NeedAnswer& need) {
            files_.rolledBack();
            // Rolled back; nothing of this try counts.
            held_.takeMessages();
            merger_.take();
            // Answers are kept by question text across the tries, and each new question costs one
            // try: with two questions, tries 0 and 1 end here and try 2 can commit.
            answers.insert(need.question.text, held_.outer().confirm(need.question));
            continue;
        } catch (const db::DbError& e) {
            // Rolled back whole: registry, result copy and log agree that
            // the candidate was not written.
            files_.rolledBack();
            // An error inside the cascade skips the take() above and leaves m empty, so the
            // outcome is fetched here; after a later error m already holds it.
            if (!m.tried)
                m = merger_.take();
            merger_.rolledBack(m);
            showMessages(held_);
            Lines out = checks;
            out.list.append(resultLine(m.update, false, name, QString()));
            out.add(name + QStringLiteral(" --> ") + e.text(), StatusColour::Red);
            return out.list;
        }
        showMessages(held_);
        if (m.saved) {
            // On a server the result copy's mark comes now; a copy that
            // cannot take it is told, and the next run of the package marks
            // it from the log.
            try {
                files_.committed();
            } catch (const db::DbError& e) {
                lines.add(name + QStringLiteral(" --> Sonuç Dosyasına İşlenemedi: ") + e.text(), StatusColour::Red);
            }
            merger_.committed(m);
            written_ = m.personKey;
            if (afterCommit)
                afterCommit(packageKey);
            // The photo is written after the commit because a file cannot be rolled back with the
            // transaction. A failure only adds a red line; the person stays written.
            if (!m.photo.isEmpty())
                if (const QString why = writePhoto(m.personKey, m.photo); !why.isEmpty())
                    lines.add(name + QStringLiteral(" --> Fotoğrafı Fotoğraf Klasörüne Yazılamadı: ") + why + u'.',
                              StatusColour::Red);
        }
        return lines.list;
    }
    // Reached only when every try ended in a question.
    Lines out = checks;
    out.add(name + QStringLiteral(" --> Sistemdeki Kayıtlar Sorular Cevaplanırken Başka Bir Masada Değiştirildi; "
                                  "Aday Aktarılmadı. Lütfen Paketi Tekrar Aktarınız."),
            StatusColour::Red);
    return out.list;
}

std::optional<QList<reports::StatusLine>> CandidateStep::resume(const QSqlRecord& candidate, const RunFiles::Done& done,
                                                                const QString& finishedOn)
{
    written_ = 0;
    if (!files_.stillHeld(done))
        return std::nullopt;
    written_ = done.personKey;
    const QString name = candidateName(candidate);
    QList<reports::StatusLine> lines = done.lines;
    // A note of an earlier version kept no lines.
    if (lines.isEmpty())
        lines.append(resultLine(!done.isNew, true, name, done.registry));
    if (!finishedOn.isEmpty()) {
        lines.append(
            {name +
                 QStringLiteral(" --> Bu Paketin %1 Tarihli Aktarımında Yazılmıştı; Yeniden Yazılmadı.").arg(done.date),
             StatusColour::Black});
        return lines;
    }
    // A run that did not end may have stopped between the commit and the
    // photo.
    const PackagePhoto photo = photos_.photo(db::integer(candidate, L("Musteri_Key")));
    // Without a usable photo in the package, the file in the folder is left alone.
    if (photo.usable()) {
        QFile held(merger_.photoFolder().file(done.personKey));
        // The sizes are compared first, to avoid reading a file that cannot match. The read asks
        // for one byte more than the photo has, 1001 for a photo of 1000, so a longer file never
        // passes as equal.
        const bool same = held.open(QIODevice::ReadOnly) && held.size() == photo.bytes.size() &&
                          held.read(photo.bytes.size() + 1) == photo.bytes;
        if (!same)
            if (const QString why = writePhoto(done.personKey, photo.bytes); !why.isEmpty())
                lines.append({name + QStringLiteral(" --> Fotoğrafı Fotoğraf Klasörüne Yazılamadı: ") + why + u'.',
                              StatusColour::Red});
    }
    return lines;
}

}  // namespace zep::import

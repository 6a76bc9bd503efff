/*
 * Keeps the state of one grade entry from request to answer. open() must come first: it resets the
 * fields and loads the lists the request calls for. The user's input then goes into the public
 * fields, and accept() checks them and builds the answer only when every check passes. After a
 * failure the dialog stays usable, with focus() naming the first field to correct.
 */
#include "list/gradedialog.h"

#include "core/dates.h"
#include "data/db.h"
#include "person/details/visayear.h"

namespace zep::list {

namespace {
// A date can be readable and still have a mistyped year, such as 2205; these limits catch that.
const QDate kLowest(1950, 1, 1);
const QDate kHighest(2050, 1, 1);
}  // namespace

GradeDialog::GradeDialog(Prompts& prompts, db::Connection& c) : prompts_(prompts), c_(c) {}

void GradeDialog::open(const GradeRequest& request)
{
    request_ = request;
    // Everything from the previous use is cleared, so a belt or an answer given for one person
    // cannot carry over to the next.
    answer_ = GradeAnswer{};
    focus_ = Field::None;
    belt.clear();
    beltKey = 0;
    date.clear();
    place = request.place;
    number = request.number;
    diploma = request.diploma;
    last = request.last;
    belts_.clear();
    styles_.clear();
    // A hidden belt field costs no query and leaves the list empty, so pickBelt() then changes
    // nothing.
    if (request.showBelt) {
        for (const QSqlRecord& r :
             c_.rows(QStringLiteral("SELECT Kusak_Key, Kusak_Adi FROM KUSAK WHERE Kusak_Key >= ? ORDER BY Kusak_Key"),
                     {request.firstBeltKey}))
            belts_.append(Belt{db::integer(r, QStringLiteral("Kusak_Key")), db::text(r, QStringLiteral("Kusak_Adi"))});
    }
    if (request.showLast && request.lastIsStyle) {
        for (const QSqlRecord& r : c_.rows(QStringLiteral("SELECT Stil FROM STIL ORDER BY Stil_Key")))
            styles_.append(db::text(r, QStringLiteral("Stil")));
    }
}

void GradeDialog::pickBelt(int index)
{
    // An index of -1, the usual value for no selection, keeps the current belt.
    if (index < 0 || index >= belts_.size())
        return;
    // Name and key are set together, so that the pair in the answer describes one row of the list.
    belt = belts_[index].name;
    beltKey = belts_[index].key;
}

bool GradeDialog::accept()
{
    bool ok = true;
    focus_ = Field::None;
    // Each failure shows its message, but only the first sets the focus. With an unreadable date
    // and an invalid visa year, both messages appear and the focus stays on the date.
    auto fail = [&](MessageKind kind, const QString& text, Field f) {
        prompts_.message(kind, text);
        if (ok)
            focus_ = f;
        ok = false;
    };

    // An empty date is allowed, so the date checks apply only to a filled one. The chain below
    // stops at its first failure: a bad date hides the belt and style messages until it is
    // corrected.
    const bool dateFilled = !dates::isEmpty(date);
    const auto parsed = dates::parse(date);
    if (dateFilled && !parsed)
        fail(MessageKind::Error, QStringLiteral("Tarihi Hatalı Girdiniz. Lütfen Düzeltiniz ...!"), Field::Date);
    else if (dateFilled && !dates::within(*parsed, kLowest, kHighest))
        fail(MessageKind::Plain, QStringLiteral("Tarihi çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!"),
             Field::Date);
    else if (request_.showBelt && belt.trimmed().isEmpty())
        fail(MessageKind::Plain, QStringLiteral("Lütfen Kuşak Seçiniz ...!"), Field::Belt);
    else if (request_.showBelt && request_.showLast && request_.lastIsStyle && last.trimmed().isEmpty())
        fail(MessageKind::Plain, QStringLiteral("Lütfen Stil Seçiniz ...!"), Field::Last);

    // The visa year is checked whatever the checks above gave, so a person
    // who typed both wrong learns of both at once.
    if (request_.showLast && !request_.lastIsStyle && request_.lastCaption == QStringLiteral("Vize Yılı") &&
        !last.isEmpty() && !person::details::visaYearValid(last))
        fail(MessageKind::Plain, QStringLiteral("Vize Yılını hatalı girdiniz ...!"), Field::Last);

    if (!ok)
        return false;

    // Fields the request did not show are answered as empty, or 0 for the belt key, even if a
    // value was prefilled.
    answer_ = GradeAnswer{};
    answer_.confirmed = true;
    answer_.belt = request_.showBelt ? belt : QString();
    answer_.beltKey = request_.showBelt ? beltKey : 0;
    answer_.place = place;
    // The dereference is sound because a filled date that did not parse has already failed above.
    answer_.date = dateFilled ? dates::format(*parsed) : QString();
    answer_.number = request_.showNumber ? number : QString();
    answer_.diploma = diploma;
    answer_.last = request_.showLast ? last : QString();
    return true;
}

}  // namespace zep::list

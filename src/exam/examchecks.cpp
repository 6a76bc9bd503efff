/*
 * Validates the exam form and then its candidate list, giving one yes or no for the whole.
 * checks() goes from the dates to the commission's fields and registry numbers, and its last step
 * hands over to checkCandidates(), whose result becomes its own. Both read the edition and today's
 * date from ctx_, and edition "038" switches several rules on or off. Later steps lean on earlier
 * ones, so the order matters: the period rule, for example, uses the exam date already parsed and
 * range-checked.
 */
#include "core/text.h"
#include "exam/examscreen.h"
#include "exam/texts.h"
#include "person/tckimlik.h"

// The checks of the exam sequence, in their order: the first that fails shows
// its message, sends the focus where it names, and ends the sequence with
// nothing written.
namespace zep::exam {

namespace {

const QDate kLowest(1950, 1, 1);
const QDate kHighest(2050, 1, 1);
const QDate kPeriodRuleStart(2014, 9, 1);

// Only an empty or null string counts as blank; a value made of spaces passes as filled.
bool isBlank(const QString& s)
{
    return s.isEmpty();
}

// False for empty text, for letters and for a value that does not fit 64 bits. The length is not
// looked at here, so callers test it first.
bool numeric(const QString& s)
{
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}

}  // namespace

bool ExamScreen::checks()
{
    const Edition& ed = ctx_.edition;
    const QDate today = ctx_.clock.today();

    // 1. The system date against the date of the federation's club list.
    if (clubListDate_) {
        // Skipped when no date source is set or its text does not parse; otherwise a difference of
        // one day in either direction stops the sequence.
        if (const auto listDate = dates::parse(clubListDate_()); listDate && *listDate != today)
            return fail(MessageKind::Error, text::kSystemDate, Field::None);
    }

    // 2-4. The exam date.
    const auto examDate = dates::parse(form_.examDate);
    if (!examDate)
        return fail(MessageKind::Error, text::kBadDate, Field::ExamDate);
    if (!dates::within(*examDate, kLowest, kHighest))
        return fail(MessageKind::Plain, text::kDateRange, Field::ExamDate);
    // The form keeps this rewritten date even when a later check fails. The receipt date below is
    // checked but left as typed.
    form_.examDate = dates::format(*examDate);

    // 5. The exam periods of edition "038".
    if (ed.is("038")) {
        const int y = today.year();
        struct Period {
            QDate from, to, examFrom, examTo;
            QString month;
        };
        // Each row pairs a span of the current year with the month in which its exam must lie.
        // With today at 10 March 2024 the first row applies: 15 January 2024 passes, while 5
        // February 2024 or a January day of 2023 does not.
        const Period periods[] = {
            {QDate(y, 1, 1), QDate(y, 4, 30), QDate(y, 1, 1), QDate(y, 1, 31), text::kJanuary},
            {QDate(y, 5, 1), QDate(y, 8, 31), QDate(y, 5, 1), QDate(y, 5, 31), text::kMay},
            {QDate(y, 9, 1), QDate(y, 12, 31), QDate(y, 9, 1), QDate(y, 9, 30), text::kSeptember},
        };
        for (const Period& p : periods) {
            // Passes over rows that do not cover today, and the covering row too when the exam
            // date fits it.
            if (!dates::within(today, p.from, p.to) || dates::within(*examDate, p.examFrom, p.examTo))
                continue;
            const QString period = p.month + QString::number(y);
            // Today's date, not the exam date, decides between a refusal and a question that the
            // user may accept to carry on.
            if (today >= kPeriodRuleStart)
                return fail(MessageKind::Plain, text::kPeriodPrefix + period + text::kPeriodTail, Field::ExamDate);
            Question q{text::kPeriodAskPrefix + period + text::kPeriodAskTail};
            q.raisePixels = 12;
            // The question has already been shown, so a refusal sets the focus and emits the
            // signals directly instead of going through fail(), which takes a message.
            if (!ctx_.prompts.confirm(q)) {
                focus_ = Field::ExamDate;
                emit focusRequested(Field::ExamDate);
                emit changed();
                return false;
            }
        }
    }

    // 6. The receipt date, when one was typed.
    if (!dates::isEmpty(form_.receiptDate)) {
        const auto receipt = dates::parse(form_.receiptDate);
        if (!receipt)
            return fail(MessageKind::Error, text::kBadReceiptDate, Field::ReceiptDate);
        if (!dates::within(*receipt, kLowest, kHighest))
            return fail(MessageKind::Plain, text::kReceiptRange, Field::ReceiptDate);
    }

    // 7-8. Required fields.
    struct Required {
        // The members refer to the form's own strings, so a table of these must not outlive the
        // form fields it was built from.
        const QString& value;
        const QString& message;
        Field field;
    };
    const Required required[] = {
        {form_.headName, text::kNoHeadName, Field::HeadName},
        {form_.headRegistry, text::kNoHeadRegistry, Field::HeadRegistry},
        {form_.headDan, text::kNoHeadDan, Field::HeadDan},
        {form_.headCertificate, text::kNoHeadCertificate, Field::HeadCertificate},
        {form_.representative, text::kNoRepresentative, Field::Representative},
    };
    for (const Required& r : required)
        if (isBlank(r.value))
            return fail(MessageKind::Error, r.message, r.field);
    const auto& m = form_.members;
    // Other editions may leave members 1 and 2 empty, but a registry number given for them is
    // still tested in step 10-11.
    if (ed.is("038")) {
        const Required members[] = {
            {m[0].name, text::kNoMember1Name, Field::Member1Name},
            {m[0].registry, text::kNoMember1Registry, Field::Member1Registry},
            {m[0].dan, text::kNoMember1Dan, Field::Member1Dan},
            {m[1].name, text::kNoMember2Name, Field::Member2Name},
            {m[1].registry, text::kNoMember2Registry, Field::Member2Registry},
            {m[1].dan, text::kNoMember2Dan, Field::Member2Dan},
        };
        for (const Required& r : members)
            if (isBlank(r.value))
                return fail(MessageKind::Error, r.message, r.field);
    }

    // 9. Member 3, all or nothing.
    const Member& third = m[2];
    // Any one filled field makes the other two required. With only the dan filled, this first test
    // asks for the registry number; once that is given, the next asks for the name.
    if ((!isBlank(third.name) || !isBlank(third.dan)) && isBlank(third.registry))
        return fail(MessageKind::Error, text::kNoMember3Registry, Field::Member3Registry);
    if ((!isBlank(third.registry) || !isBlank(third.dan)) && isBlank(third.name))
        return fail(MessageKind::Error, text::kNoMember3Name, Field::Member3Name);
    if ((!isBlank(third.name) || !isBlank(third.registry)) && isBlank(third.dan))
        return fail(MessageKind::Error, text::kNoMember3Dan, Field::Member3Dan);

    // 10-11. Registry numbers: seven characters, and a number.
    if (form_.headRegistry.size() != 7)
        return fail(MessageKind::Plain, text::kHeadSevenDigits, Field::HeadRegistry);
    if (!numeric(form_.headRegistry))
        return fail(MessageKind::Plain, text::kHeadNumeric, Field::HeadRegistry);
    const Field memberFields[] = {Field::Member1Registry, Field::Member2Registry, Field::Member3Registry};
    for (int i = 0; i < 3; ++i) {
        const QString& reg = m[i].registry;
        // An empty number here belongs to a member who may be left out, since the required ones
        // were settled above.
        if (reg.isEmpty())
            continue;
        if (reg.size() != 7)
            return fail(MessageKind::Plain, text::kMemberSevenDigits[i], memberFields[i]);
        if (!numeric(reg))
            return fail(MessageKind::Plain, text::kMemberNumeric[i], memberFields[i]);
    }

    // 12. The candidates.
    return checkCandidates();
}

// Takes the rows in list order and stops at the first problem, so one message concerns one
// candidate. An empty list passes.
bool ExamScreen::checkCandidates()
{
    const Edition& ed = ctx_.edition;
    const QDate today = ctx_.clock.today();
    // The office takes no package of more candidates: better said here than after the club has sent it.
    if (candidates_.size() > candidateLimit_)
        return fail(MessageKind::Plain, text::tooManyCandidates(candidateLimit_, candidates_.size()), Field::Grid);
    for (int row = 0; row < candidates_.size(); ++row) {
        const Candidate& k = candidates_[row];
        // Sets the current row before fail() runs, so the row is already the offending one when
        // the failure is reported. The message is the candidate's name followed by the given tail.
        auto stop = [&](MessageKind kind, const QString& tail, Field field) {
            currentRow_ = row;
            return fail(kind, k.name + tail, field);
        };
        const auto birth = dates::parse(k.birth);
        const int age = birth ? dates::ageByDayCount(*birth, today) : 0;
        // An unreadable birth date or an age outside 10 to 130 turns off the licence and visa year
        // requirements below; it is not itself an error here.
        const bool ageApplies = birth && age >= 10 && age <= 130;

        if (!k.photo)
            return stop(MessageKind::Plain, text::kNoPhoto, Field::Grid);
        if (k.coach.isEmpty())
            return stop(MessageKind::Plain, text::kNoCoach, Field::Grid);
        // A passport of six or more characters repeated in the identity field, ignoring ASCII
        // case, exempts the row from both identity number tests: "U1234567" with "u1234567"
        // qualifies, "U1234" is too short.
        const bool passportHolder = k.passport.size() > 5 && asciiUpper(k.passport) == asciiUpper(k.identity);
        if (!passportHolder) {
            if (k.identity.size() != 11)
                return stop(MessageKind::Error, text::kIdentityLength, Field::Grid);
            if (!person::TCKimlikDogrula(k.identity))
                return stop(MessageKind::Plain, text::kIdentityInvalid, Field::Grid);
        }
        if (ed.is("038") && ageApplies && k.licence.isEmpty())
            return stop(MessageKind::Plain, text::kNoLicence, Field::Grid);
        if (!ed.is("038")) {
            // The first belt whose name begins with the new belt, and the one before it.
            qsizetype found = -1;
            for (qsizetype i = 0; i < belts_.size() && found < 0; ++i)
                if (belts_[i].startsWith(k.newBelt))
                    found = i;
            // Covers no match (-1) and the first belt (0), which has none before it, so the index
            // found - 1 below stays valid. An empty new belt is a prefix of every name, matches at
            // 0 and is refused here too.
            if (found <= 0)
                return stop(MessageKind::Error, text::kNewBeltPrefix + k.newBelt + text::kNewBeltTail, Field::None);
            // The old belt must equal the preceding entry in full, not just as a prefix. In a list
            // A, B, C a new belt B is found at 1 and needs the old belt A; skipping from A to C is
            // refused.
            if (belts_[found - 1] != k.oldBelt)
                return stop(MessageKind::Error, text::kBeltStep, Field::None);
        }
        if (ed.is("038") && ageApplies && k.visaYear.isEmpty())
            return stop(MessageKind::Plain, text::kNoVisaYear, Field::Grid);
    }
    return true;
}

}  // namespace zep::exam

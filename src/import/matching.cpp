/*
 * Checks one exam candidate's own values against the belt rules of its sport code, then searches
 * the registry for it and settles on an update, a new person or a refusal line. The entry points
 * run in order: beltsPass looks only at the candidate, and cascade relies on those checks having
 * passed. Both store the candidate's Lines in lines_, which the helpers write to. Cascade goes
 * through numbered stages, each of which ends the candidate or leaves it to a later one. Writing
 * itself is left to the Merger, after any question to the office has been answered.
 */
#include "import/matching.h"

#include "core/context.h"
#include "data/db.h"
#include "import/merge.h"
#include "person/tckimlik.h"

#include <QRegularExpression>

namespace zep::import {

using reports::StatusColour;

namespace {
// For column names and other plain ASCII only: a Latin-1 conversion would garble Turkish letters
// such as "ş", so the messages use QStringLiteral instead.
QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// The registry lookups of the stages: every value is bound, and each leads
// with an indexed column (Vergi_Numarasi, Ad_Soyad or E26).
const QString kStage1 = QStringLiteral("Vergi_Numarasi = ? and Vergi_Dairesi = ? and Soyadi = ? and E25 = ?");
// No belt in this condition, nor in those of stages 5 and 6: the person is found whatever belt the
// registry holds, and oneFound compares the belts afterwards.
const QString kStage2 = QStringLiteral("Vergi_Numarasi = ? and Vergi_Dairesi = ? and Ad_Soyad = ?");
// A beginner registered before its old belt was kept holds the lowest belt as
// its current one and no old belt: it is the same white belt.
const QString kStage3 =
    QStringLiteral("Ad_Soyad = ? and Vergi_Dairesi = ? and (E75 = ? or (coalesce(E75, '') = '' and E25 = ?))");
// The value bound to E25 is the candidate's old belt: before the promotion is written, the
// registry's current belt should still be the one the candidate held before the exam.
const QString kStage4 = QStringLiteral("Ad_Soyad = ? and Vergi_Dairesi = ? and E25 = ?");
const QString kStage5 = QStringLiteral("E26 = ? and Ad_Soyad = ? and Vergi_Dairesi = ?");
const QString kStage6 = QStringLiteral("Ad_Soyad = ? and Vergi_Dairesi = ?");

// The column list must cover all that is read from a found row later, here and in the Merger,
// which takes Tip, E16 and Client_Key from it. The order by key makes first() the same person on
// each run when several match.
QString lookupQuery(const QString& where)
{
    return QStringLiteral(
               "select Musteri_Key, Vergi_Numarasi, Ad_Soyad, Soyadi, Vergi_Dairesi, E16, E25, E26, E42, "
               "E75, Tip, M7, Client_Key from C_MUSTERI where ") +
           where + QStringLiteral(" order by Musteri_Key");
}
}  // namespace

// A name is returned as stored, blanks included, since the lookups compare it with Ad_Soyad as it
// is; trimming serves only to detect a name made of nothing but blanks.
QString candidateName(const QSqlRecord& candidate)
{
    const QString name = db::text(candidate, L("Ad_Soyad"));
    if (!name.trimmed().isEmpty())
        return name;
    return QStringLiteral("(Adı Soyadı Boş Aday, Paketteki Kayıt No: %1)")
        .arg(db::integer(candidate, L("Musteri_Key")));
}

// The candidate's values, read once from its package row. Belts, region and registry number stay
// exactly as the package wrote them; only the two identity fields are filtered.
struct Matcher::Cand {
    QSqlRecord row;
    QString name;      // Ad_Soyad
    QString surname;   // Soyadi
    QString registry;  // Vergi_Numarasi (J)
    QString region;    // Vergi_Dairesi
    QString oldBelt;   // E75
    QString newBelt;   // E25
    QString licence;   // E26
    QString examDate;  // M7, dd.mm.yyyy
    QString identity;  // E42 when it passes its checksum, else empty
    QString own;       // E42 when it is a number of the person's own (also a passport number)

    // Members are initialised in the order they are declared, so own can be built from identity,
    // which stands above it. The body may then clear identity without touching own: a passport
    // number fails the checksum, yet still counts as the person's own number.
    explicit Cand(const QSqlRecord& r)
        : row(r),
          name(candidateName(r)),
          surname(db::text(r, L("Soyadi"))),
          registry(db::text(r, L("Vergi_Numarasi"))),
          region(db::text(r, L("Vergi_Dairesi"))),
          oldBelt(db::text(r, L("E75"))),
          newBelt(db::text(r, L("E25"))),
          licence(db::text(r, L("E26"))),
          examDate(db::date(r, L("M7"))),
          identity(db::text(r, L("E42"))),
          own(identity.trimmed())
    {
        if (!identity.isEmpty() && !person::TCKimlikDogrula(identity))
            identity.clear();
        if (!fitIdentityNumber(own, db::text(r, L("E24"))))
            own.clear();
    }
};

// The sport settings are copied, while the context, the connection and the merger are kept as
// references and must outlive the matcher.
Matcher::Matcher(Context& ctx, db::Connection& office, const SportSettings& sport, Merger& merger)
    : ctx_(ctx), office_(office), sport_(sport), merger_(merger)
{}

// Needs lines_ to be set, so it may be called only below beltsPass or cascade. Black is the colour
// of a candidate that was not written.
void Matcher::line(const Cand& c, const QString& text)
{
    lines_->add(c.name + text, StatusColour::Black);
}

// A grade the rules can read. Under a sport code that names its belts only
// the names of its table are belts; otherwise a grade is written exactly as
// number, ".", "GIP". Anything else is refused here, so that no text that is
// not a belt reaches the registry (a grade number outside 1 to 10 is left to
// the grade rules, which name it).
std::optional<int> Matcher::grade(const Cand& c, bool old)
{
    const QString& belt = old ? c.oldBelt : c.newBelt;
    const QString which = old ? QStringLiteral("Eski") : QStringLiteral("Yeni");
    const QString unfit = QStringLiteral(" --> ") + which + QStringLiteral(" Kuşağı Uyumsuz.");
    const QString notAccepted = QStringLiteral(" --> ") + which + QStringLiteral(" Kuşak Derecesinin ") +
                                sport_.acceptedBelts + QStringLiteral(" Olması Gerekmektedir.");
    if (belt.isEmpty()) {
        line(c, QStringLiteral(" --> ") + which + QStringLiteral(" Kuşağı Belirtilmemiş."));
        return std::nullopt;
    }
    // For these sport codes the name is looked up in the code's own table and then turned into a
    // grade number, so that the later rules can compare numbers for either kind of sport.
    if (namesBelts(sport_.sportCode)) {
        if (!isBeltName(sport_.sportCode, belt)) {
            // Both texts refuse the belt; the length only picks the wording. Under five characters
            // it is called unfit, from five on the message lists the belts the sport accepts.
            line(c, belt.size() < 5 ? unfit : notAccepted);
            return std::nullopt;
        }
        return exactGradeNumber(beltGrade(sport_.sportCode, belt));
    }
    // Five characters is the shortest complete grade, as in "5.GIP"; "10.GIP" has six.
    if (belt.size() < 5) {
        line(c, unfit);
        return std::nullopt;
    }
    if (!belt.endsWith(QStringLiteral("GIP"))) {
        line(c, notAccepted);
        return std::nullopt;
    }
    const auto n = exactGradeNumber(belt);
    if (!n)
        line(c, unfit);
    return n;
}

// Here h is the old grade and i the new one, and a smaller number is a higher belt, so h - i is
// the number of steps climbed. beltsPass has already made sure that both lie in 1 to 10 and that i
// is below h.
bool Matcher::promotionAllowed(const Cand& c, int h, int i)
{
    bool tooBig = false;
    // The step allowed depends on the old grade. From 10 the new grade may go down to 7, and 6 is
    // refused; from 4 to 9 two steps pass, so 8 to 6 is fine and 8 to 5 is not; from 3 or 2 only
    // one step passes.
    if (sport_.sportCode == QLatin1String("038")) {
        if (h == 10)
            tooBig = i >= 1 && i <= 6;
        else if (h >= 4)
            tooBig = h - i > 2;
        else
            tooBig = h - i > 1;
    } else if (sport_.sportCode == QLatin1String("028")) {
        // One step at a time, without a question: 7 to 6 passes, 7 to 5 is refused.
        tooBig = h - i > 1;
    } else if (sport_.sportCode == QLatin1String("049") && h - i > 1) {
        // Here a larger step is left to the office: 7 to 5 asks, and a "no" becomes the same
        // refusal line as in the other sports. A code not named in this chain has no step limit.
        Question q{c.name + QStringLiteral(" --> Yeni Kuşak Derecesi (") + c.newBelt +
                   QStringLiteral(")\rEski Kuşak Derecesine (") + c.oldBelt +
                   QStringLiteral(") Göre Çok Büyük Gönderilmiş.\rDevam Edilsin mi?")};
        q.raisePixels = 8;
        tooBig = !ctx_.prompts.confirm(q);
    }
    if (tooBig)
        line(c, QStringLiteral(" --> Yeni Kuşak Derecesi Eski Kuşak Derecesine Göre Çok Büyük."));
    return !tooBig;
}

// The exam date goes into the person's belt history: a candidate without one,
// or with one that is no date, cannot be promoted.
bool Matcher::examDateFits(const Cand& c)
{
    // Cand holds an empty date both for a missing value and for one that cannot be read as a date,
    // so the raw text is fetched again below to tell the two apart in the message.
    if (!c.examDate.isEmpty())
        return true;
    const QString stored = db::text(c.row, L("M7")).trimmed();
    if (stored.isEmpty())
        line(c, QStringLiteral(" --> Sınav Tarihi Belirtilmemiş."));
    else
        line(c, QStringLiteral(" --> Sınav Tarihi (") + stored.left(40) + QStringLiteral(") Hatalı."));
    return false;
}

bool Matcher::beltsPass(const QSqlRecord& candidate, Lines& lines)
{
    lines_ = &lines;
    const Cand c(candidate);
    // Every value is looked at, so the office sees every fault of a candidate at once.
    const bool named = !db::text(candidate, L("Ad_Soyad")).trimmed().isEmpty();
    // The column itself is tested, not c.name, because candidateName puts a substitute text there
    // and c.name is therefore never empty.
    if (!named)
        line(c, QStringLiteral(" --> Adı Soyadı Belirtilmemiş."));
    const auto h = grade(c, true);
    const auto i = grade(c, false);
    const bool dated = examDateFits(c);
    // Decided only after the four checks have run. From here on both grades hold a value and may
    // be dereferenced.
    if (!named || !h || !i || !dated)
        return false;
    // grade leaves numbers outside the range to this test, so a text such as "12.GIP" is named
    // here as a wrong number.
    if (*h < 1 || *h > 10 || *i < 1 || *i > 10) {
        line(c, QStringLiteral(" --> Hatalı Kuşak Numarası."));
        return false;
    }
    // Grade numbers fall as belts rise: old 5 with new 4 is a promotion, while new 5 or new 6 is
    // refused.
    if (*i >= *h) {
        line(c, QStringLiteral(" --> Eski Kuşak Derecesi Yeni Kuşak Derecesinden Büyük veya Eşit."));
        return false;
    }
    return promotionAllowed(c, *h, *i);
}

// Builds its own Cand and sets lines_ afresh, so nothing carries over from beltsPass except the
// duty to have called it: the stages compare belts without checking them again.
void Matcher::cascade(const QSqlRecord& candidate, Lines& lines)
{
    lines_ = &lines;
    run(Cand(candidate));
}

// Built from the same constants that run uses, in stage order, so a changed condition shows up
// here by itself.
QStringList Matcher::lookupQueries()
{
    QStringList out;
    for (const QString* where : {&kStage1, &kStage2, &kStage3, &kStage4, &kStage5, &kStage6})
        out.append(lookupQuery(*where));
    return out;
}

// The values are bound by position and must be listed in the order of the question marks in the
// stage's condition.
QList<QSqlRecord> Matcher::lookup(const QString& where, const QVariantList& values)
{
    return office_.rows(lookupQuery(where), values);
}

// Only two numbers that differ speak against the match. A missing number on either side proves
// nothing, and a package number that failed its checksum was emptied in Cand, so it cannot refuse
// anyone.
bool Matcher::identityRefuses(const Cand& c, const QSqlRecord& found)
{
    const QString held = db::text(found, L("E42"));
    if (c.identity.isEmpty() || held.isEmpty() || held == c.identity)
        return false;
    lines_->add(c.name + QStringLiteral(" (Sistemde: ") + db::text(found, L("Ad_Soyad")) + u',' +
                    db::text(found, L("Vergi_Numarasi")) +
                    QStringLiteral(") --> T.C. Kimlik Numarası Sistemdeki Kayıttan Farklıdır."),
                StatusColour::Black);
    return true;
}

// Called for a person found by licence or by name. The question is whether someone other than that
// person holds the package's registry number; if nobody does, a number that merely differs from
// the found person's is no obstacle.
bool Matcher::otherRegistryNumberAllowed(const Cand& c, const QSqlRecord& found)
{
    if (c.registry.isEmpty())
        return true;
    const auto holder = office_.first(QStringLiteral("select Ad_Soyad from C_MUSTERI where Vergi_Numarasi = ? and "
                                                     "Musteri_Key <> ? order by Musteri_Key"),
                                      {c.registry, db::integer(found, L("Musteri_Key"))});
    if (!holder)
        return true;
    // The identity numbers settle it where both sides have one (a refusal is
    // the identity check's own line).
    if (!c.identity.isEmpty() && !db::text(found, L("E42")).isEmpty())
        return true;
    const QString held = db::text(found, L("Vergi_Numarasi"));
    const QString details =
        db::text(found, L("E25")) + u',' + db::date(found, L("M7")) + u',' + db::text(found, L("E16"));
    Question q{c.name + QStringLiteral(" (Sistemde: ") + details +
               QStringLiteral(")\rAdı Soyadı ve Bölgesi Uyuşmaktadır, Ancak Pakette Gelen Sicil Numarası (") +
               c.registry + QStringLiteral(") Sistemde Başka Bir Kişiye (") + db::text(*holder, L("Ad_Soyad")) +
               QStringLiteral(") Aittir.\rGüncellensin mi?")};
    q.raisePixels = 8;
    // Saying yes goes ahead although the number belongs to someone else, so Enter must not choose
    // it.
    q.noByDefault = true;
    if (ctx_.prompts.confirm(q))
        return true;
    lines_->add(c.name + QStringLiteral(" (Sistemde: ") + held +
                    QStringLiteral(") --> Adı Soyadı ve Bölgesi Uyuşmaktadır, Ancak Pakette Gelen Sicil Numarası "
                                   "Başka Bir Kişiye Aittir."),
                StatusColour::Black);
    return false;
}

bool Matcher::newPersonAllowed(const Cand& c)
{
    // A misspelt name must not make a second person of someone the registry
    // knows by a number that is a person's own.
    struct Own {
        QString column;
        QString value;
        QString text;
    };
    // Identity number first, then licence; the first holder found ends the check, so at most one
    // line is added.
    for (const Own& own : {Own{L("E42"), c.own, QStringLiteral("T.C. Kimlik Numaralı")},
                           Own{L("E26"), c.licence.trimmed(), QStringLiteral("Lisans Numaralı")}}) {
        // An empty value must be skipped, or it would match people whose column is empty.
        if (own.value.isEmpty())
            continue;
        // The same number in another letter case is the same number.
        const QStringList spellings = numberSpellings(own.value);
        // The column name put into the text comes from the two constants above, never from the
        // package; the value is bound in each of its four spellings.
        const auto holder = office_.first(QStringLiteral("select Ad_Soyad, Vergi_Numarasi from C_MUSTERI where %1 in "
                                                         "(?, ?, ?, ?) order by Musteri_Key")
                                              .arg(own.column),
                                          {spellings[0], spellings[1], spellings[2], spellings[3]});
        if (holder) {
            lines_->add(c.name + QStringLiteral(" (Sistemde: ") + db::text(*holder, L("Ad_Soyad")) + u',' +
                            db::text(*holder, L("Vergi_Numarasi")) + QStringLiteral(") --> Aynı ") + own.text +
                            QStringLiteral(" Kayıt Sistemde Bulunmaktadır."),
                        StatusColour::Black);
            return false;
        }
    }
    return true;
}

// The path of stage 3, which registers a beginner without asking. Stage 6 makes the same check
// itself, because it puts a question between the check and the writing.
void Matcher::newPerson(const Cand& c)
{
    if (newPersonAllowed(c))
        merger_.KayitYeniGir(c.row, *lines_);
}

// Belt ranks to compare a registry belt with the exam's: the grades from the
// lowest (1) up, the dan grades above them all. Nothing for a text that is
// neither.
std::optional<int> Matcher::rank(const QString& belt) const
{
    // Dan grades rank upwards from 11: "1.DAN" gives 11 and "3.DAN" gives 13, above the 10 of the
    // highest coloured grade.
    static const QRegularExpression dan(QStringLiteral("^([1-9][0-9]?)\\.DAN$"));
    if (const auto m = dan.match(belt); m.hasMatch())
        return 10 + m.captured(1).toInt();
    if (namesBelts(sport_.sportCode) && !isBeltName(sport_.sportCode, belt))
        return std::nullopt;
    const auto n = exactGradeNumber(beltGrade(sport_.sportCode, belt));
    if (!n || *n < 1 || *n > 10)
        return std::nullopt;
    // Turns the falling grade numbers into rising ranks: grade 10 becomes 1 and grade 1 becomes
    // 10.
    return 11 - *n;
}

// The rule of the 038 stages, whose lookups have already matched the belt, so only the identity
// number and the date of the last promotion are left to check.
void Matcher::m7Rule(const Cand& c, const QSqlRecord& found)
{
    if (identityRefuses(c, found))
        return;
    const QString stored = db::date(found, L("M7"));
    // Dates are dd.mm.yyyy, and mid(3) drops the day: 05.03.2024 and 28.03.2024 both leave
    // "03.2024" and count as one promotion period. A person without a stored date passes.
    if (!stored.isEmpty() && stored.mid(3) == c.examDate.mid(3)) {
        line(c, QStringLiteral(" --> Aynı Yıl ve Ay içerisinde Kuşağı Güncellenmiştir."));
        return;
    }
    merger_.KayitGuncelle(c.row, found, *lines_);
}

// Weighs the registry's belt against the exam's two belts. The new belt already there means
// nothing is left to do, the old belt is the plain promotion, and anything else is put to the
// office.
void Matcher::oneFound(const Cand& c, const QSqlRecord& found, const Texts& t)
{
    if (identityRefuses(c, found))
        return;
    const QString s = db::text(found, L("E25"));
    const QString details = s + u',' + db::date(found, L("M7")) + u',' + db::text(found, L("E16"));
    // Tested first, so that a candidate whose promotion is already in the registry ends here and
    // is not written again.
    if (s == c.newBelt) {
        line(c, t.already.arg(details));
        return;
    }
    if (s == c.oldBelt) {
        merger_.KayitGuncelle(c.row, found, *lines_);
        return;
    }
    Question q{c.name + QStringLiteral(" (Sistemde: ") + details + QStringLiteral(")\r") + t.question +
               QStringLiteral("\rAncak Kuşağı Sistemdekinden Farklıdır. Güncellensin mi?")};
    q.raisePixels = 8;
    // "Evet" would take the person down: the question says so, and Enter
    // does not do it.
    const auto held = rank(s), sent = rank(c.newBelt);
    // The warning needs a rank on both sides. Registry "3.GIP" ranks 8 and exam "5.GIP" ranks 6,
    // so the person would go down; a belt text without a rank leaves the plain question.
    if (held && sent && *sent < *held) {
        q.text += QStringLiteral("\rDİKKAT: Yeni Kuşak (") + c.newBelt + QStringLiteral(") Sistemdeki Kuşaktan (") + s +
                  QStringLiteral(") Düşüktür.");
        q.noByDefault = true;
    }
    if (ctx_.prompts.confirm(q))
        merger_.KayitGuncelle(c.row, found, *lines_);
    else
        lines_->add(c.name + QStringLiteral(" (Sistemde: ") + s + QStringLiteral(") --> ") + t.refused,
                    StatusColour::Black);
}

// The order of the stages is the rule itself: registry number first, then beginners, then the
// stricter or looser search by name. At most one stage reaches the Merger, because each one that
// settles the candidate returns.
void Matcher::run(const Cand& c)
{
    const QString& code = sport_.sportCode;
    const bool e038 = code == QLatin1String("038");
    const bool e028or049 = code == QLatin1String("028") || code == QLatin1String("049");
    // Not constant: stage 2 clears it when nobody holds the number, which lets the candidate go on
    // to the stages for those without one.
    bool hasRegistry = !c.registry.isEmpty();

    // Stage 1.
    if (e038 && hasRegistry) {
        const auto found = lookup(kStage1, {c.registry, c.region, c.surname, c.oldBelt});
        if (found.size() == 1)
            m7Rule(c, found.first());
        else if (found.size() > 1)
            line(c,
                 QStringLiteral(" --> Aynı Sicil, Bölge, Soyad ve Kuşaklı Kayıt Sistemde Birden Fazla Bulunmaktadır."));
        else
            line(c, QStringLiteral(" --> Aynı Sicil, Bölge, Soyad ve Kuşaklı Kayıt Sistemde Bulunamadı."));
        // In this sport a registry number is decisive: a candidate with one is never looked for by
        // name, even when the lookup found nobody.
        return;
    }

    // Stage 2.
    if (e028or049 && hasRegistry) {
        const auto found = lookup(kStage2, {c.registry, c.region, c.name});
        if (found.size() == 1) {
            oneFound(c, found.first(),
                     {QStringLiteral(" --> Aynı Sicil Numarası, Bölge, Ad Soyadlı ve Kuşaklı (%1) Kayıt Sistemde "
                                     "Bulunmaktadır."),
                      QStringLiteral("Sicil Numarası, Adı Soyadı ve Bölgesi Uyuşmaktadır."),
                      QStringLiteral("Sicil Numarası, Adı Soyadı ve Bölgesi Uyuşmaktadır. Ancak Kuşağı "
                                     "Sistemdekinden Farklıdır.")});
            return;
        }
        if (found.size() > 1) {
            line(c, QStringLiteral(" --> Aynı Sicil Numarası, Bölge, Ad Soyadlı ve Kuşaklı Kayıt Sistemde Birden "
                                   "Fazla Bulunmaktadır."));
            return;
        }
        // Nobody has that number: the candidate is looked for as one without.
        hasRegistry = false;
    }
    // Only sport codes outside the three handled above get here with a number still standing.
    if (hasRegistry) {
        line(c, QStringLiteral(" --> Bu Spor Dalında Sicil Numarası ile Eşleştirme Yapılmadığından Aktarılmadı."));
        return;
    }

    // The emptiness test keeps a sport without a configured lowest belt from having beginners at
    // all.
    const bool lowest = !sport_.lowestBelt.isEmpty() && c.oldBelt == sport_.lowestBelt;

    // Stage 3.
    if (lowest) {
        // The lowest belt is bound twice, once for the old belt and once for the current belt of a
        // person without an old one.
        const auto found = lookup(kStage3, {c.name, c.region, sport_.lowestBelt, sport_.lowestBelt});
        if (found.isEmpty()) {
            newPerson(c);
        } else {
            // Any match stops a beginner from being registered a second time, and one is enough to
            // show. Nobody is updated in this stage.
            const QSqlRecord& p = found.first();
            line(c, QStringLiteral(" --> Aynı Ad Soyad, Bölge ve Kuşaklı (") + db::text(p, L("E25")) + u',' +
                        db::date(p, L("M7")) + u',' + db::text(p, L("E16")) +
                        QStringLiteral(") Kayıt Sistemde Bulunmaktadır."));
        }
        return;
    }

    // Stage 4.
    if (e038) {
        const auto found = lookup(kStage4, {c.name, c.region, c.oldBelt});
        if (found.size() == 1)
            m7Rule(c, found.first());
        else if (found.size() > 1)
            line(c, QStringLiteral(" --> Aynı Ad Soyad, Bölge ve Kuşaklı Kayıt Sistemde Birden Fazla Bulunmaktadır."));
        else
            line(c, QStringLiteral(" --> Aynı Ad Soyad, Bölge ve Kuşaklı Kayıt Sistemde Bulunamadı."));
        return;
    }
    // For the remaining sport codes only beginners can be imported, through stage 3.
    if (!e028or049) {
        line(c, QStringLiteral(" --> Bu Spor Dalında Eşleştirme Yapılmadığından Aktarılmadı."));
        return;
    }

    // Stage 5.
    if (!c.licence.isEmpty()) {
        const auto found = lookup(kStage5, {c.licence, c.name, c.region});
        if (found.size() == 1) {
            if (!otherRegistryNumberAllowed(c, found.first()))
                return;
            oneFound(c, found.first(),
                     {QStringLiteral(" --> Aynı Lisans Numarası, Bölge, Ad Soyadlı ve Kuşaklı (%1) Kayıt Sistemde "
                                     "Bulunmaktadır."),
                      QStringLiteral("Lisans Numarası, Adı Soyadı ve Bölgesi Uyuşmaktadır."),
                      QStringLiteral("Lisans Numarası, Adı Soyadı ve Bölgesi Uyuşmaktadır. Ancak Kuşağı "
                                     "Sistemdekinden Farklıdır.")});
            return;
        }
        // Two or more matches are refused rather than guessed at; with none at all the candidate
        // goes on to the search by name and region.
        if (found.size() > 1) {
            line(c, QStringLiteral(" --> Aynı Lisans Numarası, Bölge ve Ad Soyadlı Kayıt Sistemde Birden Fazla "
                                   "Bulunmaktadır."));
            return;
        }
    }

    // Stage 6.
    const auto found = lookup(kStage6, {c.name, c.region});
    if (found.size() == 1) {
        // c.registry can still be filled here although stage 2 found nobody: the number may belong
        // to a person of another name or region, which is what this check looks for.
        if (!otherRegistryNumberAllowed(c, found.first()))
            return;
        oneFound(c, found.first(),
                 {QStringLiteral(" --> Aynı Ad Soyad, Bölge ve Kuşaklı (%1) Kayıt Sistemde Bulunmaktadır."),
                  QStringLiteral("Adı Soyadı ve Bölgesi Uyuşmaktadır."),
                  QStringLiteral("Adı Soyadı ve Bölgesi Uyuşmaktadır, Ancak Kuşağı Sistemdekinden Farklıdır.")});
        return;
    }
    if (found.size() > 1) {
        line(c, QStringLiteral(" --> Aynı Ad Soyad, Bölge ve Kuşaklı Kayıt Sistemde Birden Fazla Bulunmaktadır."));
        return;
    }
    // Checked before the question, so the office is not asked about a person who would be refused
    // anyway.
    if (!newPersonAllowed(c))
        return;
    Question q{c.name + QStringLiteral(" (Lisans No:") + c.licence +
               QStringLiteral(")\rAd Soyad ve Bölgesi Uyuşan Kayıt Bulunamamıştır. Yeni Kayıt Olarak Girilsin mi ?")};
    q.raisePixels = 8;
    if (ctx_.prompts.confirm(q))
        merger_.KayitYeniGir(c.row, *lines_);
    else
        line(c, QStringLiteral(" --> Ad Soyad ve Bölgesi Uyuşan Kayıt Sistemde Bulunmamaktadır."));
}

}  // namespace zep::import

/*
 * Checks a person's form before it is saved and stops at the first rule that fails. checkPerson
 * builds a Checker for one pass, whose run() calls the single checks in a fixed order; a failed
 * one tells the user, may focus a field and returns false, which ends the pass. The order matters,
 * as later checks lean on earlier ones and on values the pass itself writes into FormState, such
 * as a filled-in weight. Region mode adds the belt, registry, required-field, identity and licence
 * checks. Import mode skips the identity number's form, the branch rules, the duplicate question
 * and the focusing.
 */
#include "person/checks.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/numbers.h"
#include "core/text.h"
#include "data/binnumbers.h"
#include "data/db.h"
#include "data/nameorder.h"
#include "person/details/visayear.h"
#include "person/duplicate.h"
#include "person/save.h"
#include "person/tckimlik.h"

namespace zep::person {

namespace {

using K = MessageKind;

QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A number held by a person in the recycle bin: the number's name, the
// person's name.
const QString kInBin = QStringLiteral(
    "Aynı %1 Silinen Kayıtlar Arasında Bulunmaktadır (%2). Lütfen O Kaydı Silinen Kayıtlardan Geri Alınız ...!");

// Lives for one pass and owns nothing: its four members are references, so the context,
// connection, form and view must outlive it. In the checks, an early "return true" means that the
// rule does not apply.
class Checker {
public:
    Checker(Context& ctx, db::Connection& c, FormState& s, FormView& view) : ctx(ctx), c(c), s(s), view(view) {}

    bool run();

private:
    Context& ctx;
    db::Connection& c;
    FormState& s;
    FormView& view;

    bool region() const { return ctx.edition.regionMode; }
    bool is(const char* code) const { return ctx.edition.is(code); }
    // Anything in E50 makes the person an athlete; the branch checks, the sex requirement and the
    // default weight depend on it.
    bool athlete() const { return !f("E50").isEmpty(); }
    // Reads the form state at each call, so a check sees what set() wrote earlier in the same
    // pass.
    QString f(const char* column) const { return s.field(QLatin1String(column)); }
    void set(const char* column, const QString& text)
    {
        // The state is changed before the view is told, so that the view finds the new text when
        // it looks.
        s.set(QLatin1String(column), text);
        view.fieldsChanged();
    }

    // Shows the message of a failed check and focuses the field (if any).
    bool stop(K kind, const QString& text, const char* focus = nullptr)
    {
        ctx.prompts.message(kind, text);
        // An import still gets the message, but no focus is moved.
        if (focus && !s.importMode)
            view.focusField(QLatin1String(focus));
        // The result is false in every case, so a check can end with "return stop(...)".
        return false;
    }

    bool firstName();
    bool belts();
    bool registryNumber();
    bool visaYears();
    bool identityNumber();
    bool branches();
    bool branchRules();
    bool dateFields();
    bool detailsWithoutGrade();
    bool uniqueRegistry();
    bool regionKnown();
    bool requiredFields();
    bool uniqueIdentity();
    bool licenceRequired();
    bool uniqueLicence();
    bool possibleDuplicate();
};

// The tests run from the start of the name to its end. A name made only of blanks is caught by the
// leading-blank test, and "038" accepts a trailing blank but none of the other faults. Only the
// empty name moves the focus.
bool Checker::firstName()
{
    const QString a = f("Adi");
    if (a.isEmpty())
        return stop(K::Error, S("Adını Girmediniz ...!"), "Adi");
    if (a.startsWith(u' '))
        return stop(K::Plain, S("Adını Hatalı Girdiniz. Başta Boşluk var ...!"));
    if (a.contains(QStringLiteral("  ")))
        return stop(K::Plain, S("Adını Hatalı Girdiniz. Ad İçerisinde Çift Boşluk Kullanılmış ...!"));
    if (a.endsWith(u' ') && !is("038"))
        return stop(K::Plain, S("Adını Hatalı Girdiniz. Sonda Boşluk var ...!"));
    return true;
}

// Lets a person rise by at most one grade. E25 holds the new belt and E75 the old one; both must
// be filled, and equal belts pass because nothing was gained. Edition "038" needs both fields but
// not the one-grade step.
bool Checker::belts()
{
    const QString newBelt = f("E25");
    const QString oldBelt = f("E75");
    if (newBelt.isEmpty())
        return stop(K::Error, S("Yeni Kuşağını Grimediniz ...!"), "E25");
    if (oldBelt.isEmpty())
        return stop(K::Error, S("Eski Kuşağını Girmediniz ...!"));
    if (newBelt == oldBelt || is("038"))
        return true;
    // The order by Kusak_Key is the ladder of grades: the row before a grade counts as the one
    // directly below it.
    const db::Rows grades = c.rows(QStringLiteral("select Kusak_Key, Kusak_Adi from KUSAK order by Kusak_Key"));
    int at = -1;
    // The new belt is matched as the beginning of a grade's name, and the first match in key order
    // wins. The old belt is compared in full further down.
    for (int i = 0; i < grades.size(); ++i)
        if (db::text(grades[i], QStringLiteral("Kusak_Adi")).startsWith(newBelt)) {
            at = i;
            break;
        }
    // Covers two cases: -1 when no grade matches, and 0 when the new belt is the lowest grade,
    // which has none below it that the old belt could be.
    if (at <= 0)
        return stop(K::Error, S("Eski Kuşağı Yeni Kuşağından Büyük Girdiniz ...!"));
    // With grades A, B and C in key order, a new belt C is at index 2, so the old belt must be B
    // at index 1; A is refused as two steps away.
    if (db::text(grades[at - 1], QStringLiteral("Kusak_Adi")) != oldBelt)
        return stop(K::Error, S("Eski Kuşağı ile Yeni Kuşağı Arasında 1 Kuşak Fark Olmalıdır ...!"));
    return true;
}

// Optional here: an empty number passes. Otherwise the length is tested before the content, so six
// digits bring the message about seven characters, and seven characters that do not parse bring
// the one about digits. Whether the number is already taken is asked later, in uniqueRegistry.
bool Checker::registryNumber()
{
    const QString n = f("Vergi_Numarasi");
    if (n.isEmpty())
        return true;
    if (n.size() != 7)
        return stop(K::Plain, S("Sicil Numarasını 7 Haneli Giriniz ..."), "Vergi_Numarasi");
    if (!numbers::parseInteger(n))
        return stop(K::Plain, S("Sicil Numarasını Hatalı Girdiniz. Lütfen Sayısal Değer Giriniz ..."),
                    "Vergi_Numarasi");
    return true;
}

// A visa year is read as it stands: a blank before or after makes it no number.
std::optional<qint64> exactInteger(const QString& text)
{
    if (text != text.trimmed())
        return std::nullopt;
    return numbers::parseInteger(text);
}

bool Checker::visaYears()
{
    // Edition "052" has its own rule for E67, visaYearValid. That is why E67 is left out of the
    // general list below, along with E68 and E69.
    if (is("052")) {
        const QString v = f("E67");
        if (!v.isEmpty() && !details::visaYearValid(v))
            return stop(K::Plain, S("Vize Yılını hatalı girdiniz ...!"), "E67");
    }
    // The order of this list decides which column is reported and focused when several are wrong;
    // E69 comes after E81.
    QList<const char*> order;
    if (!is("052"))
        order << "E67"
              << "E68";
    order << "E77"
          << "E78"
          << "E79"
          << "E80"
          << "E81";
    if (!is("052"))
        order << "E69";
    for (const char* column : order) {
        const QString v = f(column);
        if (v.isEmpty())
            continue;
        const auto year = exactInteger(v);
        // Both limits are allowed: 1900 and 2100 pass, 1899 and 2101 do not. An empty column was
        // skipped above, so a missing year is no error here.
        if (!year || *year < 1900 || *year > 2100)
            return stop(K::Plain, S("Hatalı Vize Yılı Girdiniz. Lütfen Vize Yılını 4 Hane Yıl Olarak Giriniz ..."),
                        column);
    }
    return true;
}

bool Checker::identityNumber()
{
    const QString id = f("E42");
    const QString passport = f("E24");
    // A passport number of six or more characters that is repeated in E42 is accepted as it
    // stands. This must come before the length test, which would refuse it unless it had 11
    // characters. Both sides are put into Turkish capitals, so the case typed does not matter.
    if (passport.size() > 5 && turkishUpper(passport) == turkishUpper(id))
        return true;
    // An empty number passes here; in region mode requiredFields refuses it later.
    if (id.isEmpty())
        return true;
    if (id.size() != 11)
        return stop(K::Error, S("T.C. Kimlik Numarasını 11 hane ve rakam olarak giriniz ...!"));
    // The length comes first, so the check of the number itself sees 11 characters.
    if (!TCKimlikDogrula(id))
        return stop(K::Error, S("T.C. Kimlik Numarasını Hatalı ...!"));
    return true;
}

// Looks only at how the three branch columns are filled, without the database; branchRules
// compares them with the branch table afterwards. E53 is the main branch and must be filled, while
// E54 and E55 are optional but filled in that order.
bool Checker::branches()
{
    if (!athlete())
        return true;
    if (f("E53").isEmpty())
        return stop(K::Error, S("Sporcunun Branşı/Kategorisini Girmeniz Gerekmektedir ...!"), "E53");
    if (is("052") && dates::isEmpty(f("M3")))
        return stop(K::Error, S("Sporcunun Doğum Tarihini Girmeniz Gerekmektedir ...!"));
    if (f("E54").isEmpty() && !f("E55").isEmpty())
        return stop(K::Error, S("Diğer Branşları Sıralı Giriniz. (Branş 2'yi Branş 1'e Yazınız) ...!"), "E54");
    const char* cols[] = {"E53", "E54", "E55"};
    for (int i = 0; i < 3; ++i) {
        const QString v = f(cols[i]);
        // Without this skip, an empty E54 and an empty E55 would count as the same branch chosen
        // twice.
        if (v.isEmpty())
            continue;
        // The focus goes to the earlier column of a pair: if E53 and E55 are equal, i is 0 and j
        // is 2, so E53 gets it.
        for (int j = 0; j < 3; ++j)
            if (j != i && f(cols[j]) == v)
                return stop(K::Error, S("Aynı Branş 2 Defa Seçilmiş. Lütfen Düzeltiniz ...!"), cols[i]);
    }
    return true;
}

// Compares an athlete's branches with the rows of C_BRANS. A name that differs from the row found
// only brings a warning, a branch for the other sex is refused, and a weight outside the limits is
// put to the user. Import mode does not come here, since there would be nobody to answer.
bool Checker::branchRules()
{
    if (!athlete())
        return true;
    // One row for each branch column, with its own texts. A null weightFocus means that a declined
    // weight question leaves the focus where it is.
    struct Branch {
        const char* column;
        const char* mismatch;
        const char* weight;
        const char* weightFocus;
    };
    const Branch all[] = {
        {"E53", "DİKKAT! Sporcu Branşında Uyuşmazlık Bulunmaktadır.",
         "Sporcunun Kilosu Branşın Kilo Limitleri Arasında Değildir.\rBilgiler Kaydedilsinmi ...?", nullptr},
        {"E54", "DİKKAT! Sporcu Branşında Uyuşmazlık Bulunmaktadır (Branş1).",
         "Sporcunun Kilosu Branş 1'in Kilo Limitleri Arasında Değildir.\rBilgiler Kaydedilsinmi ...?", "E54"},
        {"E55", "DİKKAT! Sporcu Branşında Uyuşmazlık Bulunmaktadır (Branş2).",
         "Sporcunun Kilosu Branş 2'nin Kilo Limitleri Arasında Değildir.\rBilgiler Kaydedilsinmi ...?", "E55"},
    };
    const QString sex = f("E15");
    // Step 10 has made sure a filled weight reads; an athlete's empty weight is "0" by now.
    const double weight = numbers::parseDecimalComma(f("E38")).value_or(0);
    for (const Branch& b : all) {
        // Region mode does not hold the main branch against the table, though it still counts in
        // the comparison with competeCount below.
        if (region() && qstrcmp(b.column, "E53") == 0)
            continue;
        const QString v = f(b.column);
        if (v.isEmpty())
            continue;
        // The row found may bear another name than the text in the form, which is why the two are
        // compared below.
        const auto row = c.locatePrefix(QStringLiteral("select Durum, E_B, AltKilo, UstKilo from C_BRANS order by ") +
                                            db::nameOrderKey(QStringLiteral("Durum")),
                                        {}, QStringLiteral("Durum"), v);
        // A branch without a row in the table has no sex or weight limits to test and is passed
        // over.
        if (!row)
            continue;
        const QString name = db::text(*row, QStringLiteral("Durum"));
        if (name != v)
            ctx.prompts.warning(S(b.mismatch));
        const QString eb = db::text(*row, QStringLiteral("E_B"));
        // "E" bars BAYAN and "B" bars ERKEK; any other value in E_B leaves the branch open to
        // both.
        if ((eb == QStringLiteral("E") && sex == QStringLiteral("BAYAN")) ||
            (eb == QStringLiteral("B") && sex == QStringLiteral("ERKEK")))
            return stop(K::Error,
                        sex + QStringLiteral(" Sporcu ") + name + S(" Branşında Yarışamaz. Lütfen Düzeltiniz ...!"),
                        b.column);
        // The limits themselves are allowed: with 60 to 70, a weight of 70 passes and 70,5 brings
        // the question. An athlete's empty weight counts as 0 and brings it too.
        if (weight < db::number(*row, QStringLiteral("AltKilo")) ||
            weight > db::number(*row, QStringLiteral("UstKilo"))) {
            // Declining ends the save; agreeing goes on with the next branch, so up to three
            // questions can follow one another.
            if (!ctx.prompts.ask(S(b.weight))) {
                if (b.weightFocus && !s.importMode)
                    view.focusField(QLatin1String(b.weightFocus));
                return false;
            }
        }
    }
    // Only a count from 1 to 3 is held against the filled columns. With a count of 2 and just E53
    // filled, filled is 1 and the save is refused.
    if (s.competeCount >= 1 && s.competeCount <= 3) {
        int filled = 0;
        for (const char* col : {"E53", "E54", "E55"})
            filled += f(col).isEmpty() ? 0 : 1;
        if (filled != s.competeCount)
            return stop(K::Plain,
                        S("Seçilen Branş Adeti ile Katılacağı Branş Sayısı Tutmamaktadır. Lütfen Düzeltiniz ...!"));
    }
    return true;
}

// Tests the nine date columns by one table. Each row gives the column's range, its two messages
// and whether the column is focused. An empty date is skipped, since requiredFields decides which
// dates must be there.
bool Checker::dateFields()
{
    struct DateRule {
        const char* column;
        QDate low;
        QDate high;
        K invalidKind;
        const char* invalid;
        const char* outside;
        bool focus;
    };
    const QDate y1950(1950, 1, 1), y2050(2050, 1, 1), y1890(1890, 1, 1), y1900(1900, 1, 1), y2099(2099, 1, 1);
    const DateRule rules[] = {
        {"M1", y1950, y2050, K::Error, "Hatalı Tarih ...!", "Çok Büyük yada Çok Küçük Tarih ...!", false},
        {"M2", y1950, y2050, K::Error, "Hatalı Tarih ...!", "Çok Büyük yada Çok Küçük Tarih ...!", false},
        {"M3", y1890, y2099, K::Error, "Doğum Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!",
         "Doğum Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", false},
        {"M4", y1890, y2099, K::Error, "Verildiği Tarihi Hatalı Girdiniz. Lütfen Düzeltiniz ...!",
         "Verildiği Tarihi çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", false},
        {"M5", y1900, y2099, K::Error, "Antrenörlük Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!",
         "Antrenörlük Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", false},
        {"M6", y1900, y2099, K::Error, "Hakemlik Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!",
         "Hakemlik Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", false},
        {"M7", y1900, y2099, K::Error, "Tarihi Hatalı Girdiniz. Lütfen Düzeltiniz ...!",
         "Tarihi çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", true},
        {"M8", y1900, y2099, K::Error, "Son Seminer Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!",
         "Son Seminer Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", false},
        {"M9", y1900, y2099, K::Error, "Tarihi Hatalı Girdiniz. Lütfen Düzeltiniz ...!",
         "Tarihi çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", true},
    };
    for (const DateRule& r : rules) {
        const QString v = f(r.column);
        if (dates::isEmpty(v))
            continue;
        // Text that is no date gets the "invalid" message, a real date beyond the limits gets the
        // "outside" one.
        const auto d = dates::parse(v);
        if (!d)
            return stop(r.invalidKind, S(r.invalid), r.focus ? r.column : nullptr);
        if (!dates::within(*d, r.low, r.high))
            return stop(K::Plain, S(r.outside), r.focus ? r.column : nullptr);
        // A birth date still to come would give a negative age, and the
        // licence rule that reads the age would let the person through.
        if (qstrcmp(r.column, "M3") == 0 && *d > ctx.clock.today())
            return stop(K::Plain, S("Doğum Tarihini bugünden ileri bir tarih yazdınız. Kontrol Ediniz ...!"), "M3");
    }
    return true;
}

// Refuses details of a grade when the grade itself is not chosen: place and date of the trainer's
// grade without E52, of the referee's without E51, and place, date or style of the belt without
// E25. The reverse, a grade without its details, passes.
bool Checker::detailsWithoutGrade()
{
    auto filledDate = [&](const char* col) { return !dates::isEmpty(f(col)); };
    if (f("E52").isEmpty() && (!f("E56").isEmpty() || filledDate("M5")))
        return stop(K::Plain,
                    S("Antrenörlüğün Verildiği Yer ve Tarihi ile İlgili Bilgiler Girdiniz. Fakat Herhangi bir "
                      "Antrenörlük Pozisyonu Seçilmemiş Bulumaktadır.\rLütfen Kontrol Ediniz ...!"),
                    "E52");
    if (f("E51").isEmpty() && (!f("E57").isEmpty() || filledDate("M6")))
        return stop(K::Plain,
                    S("Hakemliğin Verildiği Yer ve Tarihi ile İlgili Bilgiler Girdiniz. Fakat Herhangi bir "
                      "Hakemlik Pozisyonu Seçilmemiş Bulumaktadır.\rLütfen Kontrol Ediniz ...!"),
                    "E51");
    // In region mode belts() has already refused an empty E25, so this case arises only outside
    // it.
    if (f("E25").isEmpty() && (!f("E58").isEmpty() || filledDate("M7") || !f("Stil").isEmpty())) {
        const QString caption = beltCaption(ctx);
        return stop(K::Plain,
                    caption + S(" ile ilgili bazı bilgiler girdiniz. Fakat herhangi bir ") + caption +
                        S(" seçimi yapmadınız.") + u'\r' + S("Lütfen kontrol ediniz ...!"),
                    "E25");
    }
    return true;
}

// Looks for the number first among the other persons, then in the recycle bin. The person's own
// row is left out by its key; otherwise saving someone again with an unchanged number would be
// refused.
bool Checker::uniqueRegistry()
{
    const QString n = f("Vergi_Numarasi");
    if (n.isEmpty())
        return true;
    const auto other =
        c.first(QStringLiteral("select Musteri_Key, Vergi_Numarasi from C_MUSTERI where Musteri_Key <> ? "
                               "and Vergi_Numarasi <> '' and Vergi_Numarasi = ?"),
                {s.personKey, n});
    if (other)
        return stop(K::Plain, S("Aynı Sicil Numarası Kayıtlı Bulunmaktadır ...!"), "Vergi_Numarasi");
    // A person in the recycle bin keeps its number: it can be brought back.
    if (const auto holder = db::binHolder(c, db::PersonNumber::Registry, n))
        return stop(K::Plain, kInBin.arg(S("Sicil Numarası"), *holder), "Vergi_Numarasi");
    return true;
}

// The region must be a full name from C_UYELIKTURU. The lookup may find a row by the beginning of
// its name, so the second comparison refuses a shortened or differing text. run() has already
// refused an empty region.
bool Checker::regionKnown()
{
    const QString r = f("Vergi_Dairesi");
    const auto row = c.locatePrefix(
        QStringLiteral("select Durum from C_UYELIKTURU order by ") + db::nameOrderKey(QStringLiteral("Durum")), {},
        QStringLiteral("Durum"), r);
    if (!row || db::text(*row, QStringLiteral("Durum")) != r)
        return stop(K::Plain, S("Lütfen Bölgesini Tekrar Seçiniz ...!"));
    return true;
}

// Applies the required fields of region mode in two lists, with the mobile number judged and
// rewritten between them. Rules marked only038 are skipped in other editions, and the first
// missing field ends the check.
bool Checker::requiredFields()
{
    struct Rule {
        const char* column;
        int atLeast;  // characters needed; 1 means "not empty"
        bool only038;
        const char* message;
    };
    // A rule with atLeast 3 refuses "AB" and accepts "ABC"; blanks count as characters. Date
    // columns go through dates::isEmpty, which also decides elsewhere in this class whether a date
    // is filled.
    auto check = [&](const Rule& r) {
        if (r.only038 && !is("038"))
            return true;
        const QString v = f(r.column);
        const bool empty = isDateColumn(QLatin1String(r.column)) ? dates::isEmpty(v) : v.isEmpty();
        if ((r.atLeast <= 1 && empty) || (r.atLeast > 1 && v.size() < r.atLeast))
            return stop(K::Error, S(r.message), r.column);
        return true;
    };

    // run() writes "0" for an athlete whose weight was left empty, so a missing weight shows up
    // here as "0", not as an empty text.
    if (is("038") && f("E38") == QStringLiteral("0"))
        return stop(K::Error, S("Kilosunu Girmediniz ...!"), "E38");
    const QString surname = f("Soyadi");
    if (surname.isEmpty())
        return stop(K::Error, S("Soyadını Girmediniz ...!"), "Soyadi");
    if (surname.startsWith(u' '))
        return stop(K::Plain, S("Soyadını Hatalı Girdiniz. Başta Boşluk var ...!"), "Soyadi");
    if (surname.endsWith(u' '))
        return stop(K::Plain, S("Soyadını Hatalı Girdiniz. Sonda Boşluk var ...!"), "Soyadi");

    // The order of the rows is the order in which missing fields are reported.
    const Rule beforeMobile[] = {
        {"Adres", 3, false, "Posta Adresini Doğru Girmediniz ...!"},
        {"Sokak", 3, false, "Posta Adresinin İlçe/İl Kısmını Doğru Girmediniz ...!"},
        {"Semt", 1, true, "Ev Adresini Girmediniz ...!"},
        {"Cadde", 1, true, "Ev Adresinin İlçe/İl Kısmını Girmediniz ...!"},
        {"E70", 1, true, "Mesleğini Girmediniz ...!"},
        {"E49", 3, false, "Salonunu Doğru Girmediniz ...!"},
        {"E48", 3, false, "Antrenörünü Doğru Girmediniz ...!"},
        {"E14", 1, true, "Bitirdiği Okul ve Eğitimini Girmediniz ...!"},
        {"Telefonlar", 1, true, "İrtibat Telefonunu Girmediniz ...!"},
        {"E62", 1, false, "Cep Telefonunu Girmediniz ...!"},
    };
    for (const Rule& r : beforeMobile)
        if (!check(r))
            return false;
    // The list above has made sure that E62 is not empty, so an empty result here means a number
    // that cannot be read as a mobile number.
    const QString mobile = normalMobile(f("E62"));
    if (mobile.isEmpty())
        return stop(K::Error, S("Cep Telefonunu Hatalı Girdiniz...!"), "E62");
    // The form takes over the uniform spelling, but only when it differs, which spares the view a
    // needless update. The change stays even if a later check fails.
    if (mobile != f("E62"))
        set("E62", mobile);

    const Rule afterMobile[] = {
        {"E21", 1, true, "Nüfus Cüzdanı Seri Numarasını Girmediniz ...!"},
        {"E23", 2, false, "Baba Adını Doğru Girmediniz ...!"},
        {"E22", 2, false, "Ana Adını Doğru Girmediniz ...!"},
        {"E17", 2, false, "Doğum Yerini Doğru Girmediniz ...!"},
        {"M3", 1, false, "Doğum Tarihini Girmediniz ...!"},
        {"E39", 1, false, "Kan Grubunu Girmediniz ...!"},
        {"E44", 1, true, "Dinini Girmediniz ...!"},
        {"E18", 1, false, "Medeni Halini Seçmediniz ...!"},
        {"E27", 3, false, "Nüfusa Kayıtlı Olduğu İli Doğru Girmediniz ...!"},
        {"E28", 2, false, "Nüfusa Kayıtlı Olduğu İlçeyi Doğru Girmediniz ...!"},
        {"E29", 2, false, "Nüfusa Kayıtlı Olduğu Mahalleyi Doğru Girmediniz ...!"},
        {"E40", 1, true, "Nüfusa Kayıtlı Olduğu Köyü Girmediniz ...!"},
        {"E31", 1, false, "Cilt No'yu Girmediniz ...!"},
        {"E30", 1, false, "Hane No'yu Girmediniz ...!"},
        {"E32", 1, false, "Sıra No'yu Girmediniz ...!"},
        {"E19", 1, true, "Veriliş Nedenini Girmediniz ...!"},
        {"E41", 1, true, "Verildiği Yeri Girmediniz ...!"},
        {"M4", 1, true, "Verildiği Tarihi Girmediniz ...!"},
        {"E42", 1, false, "T.C. Kimlik Numarasını Giriniz ...!"},
    };
    for (const Rule& r : afterMobile)
        if (!check(r))
            return false;
    return true;
}

// No test for an empty E42 is needed, because requiredFields runs first and refuses it. Called
// without that step, the query would match every other person with an empty number.
bool Checker::uniqueIdentity()
{
    const auto other = c.first(QStringLiteral("select Musteri_Key from C_MUSTERI where Musteri_Key <> ? and E42 = ?"),
                               {s.personKey, f("E42")});
    if (other)
        return stop(K::Error, S("Aynı T.C. Kimlik Numarası Kayıtlı Bulunmaktadır ...!"), "E42");
    if (const auto holder = db::binHolder(c, db::PersonNumber::Identity, f("E42")))
        return stop(K::Error, kInBin.arg(S("T.C. Kimlik Numarası"), *holder), "E42");
    return true;
}

// Demands licence number and visa year from a person above the edition's age limit. With both
// filled, nothing more is looked at here.
bool Checker::licenceRequired()
{
    const QString number = f("E26");
    const QString visa = f("E67");
    if (!number.isEmpty() && !visa.isEmpty())
        return true;
    const auto birth = dates::parse(f("M3"));
    // Without a readable birth date there is no age to judge by, so no licence is demanded.
    if (!birth)
        return true;
    const int age = dates::ageByDayCount(*birth, ctx.clock.today());
    // The limit itself is still free: with a limit of 10, a person aged 10 passes and one aged 11
    // needs the licence. Ages outside 0 to 130 are treated as unusable and pass.
    if (age < 0 || age > 130 || age <= ctx.edition.licenceAgeLimit())
        return true;
    // From here on at least one of the two fields is empty. The number is judged first, then the
    // year.
    if (number.isEmpty())
        return stop(K::Error,
                    S("Lisans Numarasını Girmediniz ...!\rLütfen Lisans Numarasını Tam Uzunlukta ve Doğru "
                      "Girdiğinizden Emin Olunuz."),
                    "E26");
    if (number.size() < 7)
        return stop(K::Error, S("Lütfen Lisans Numarasını Tam Uzunlukta ve Doğru Girdiğinizden Emin Olunuz."), "E26");
    if (number.startsWith(u' '))
        return stop(K::Plain, S("Lisans Numarasını Hatalı Girdiniz. Başta Boşluk var ...!"), "E26");
    if (number.endsWith(u' '))
        return stop(K::Plain, S("Lisans Numarasını Hatalı Girdiniz. Sonda Boşluk var ...!"), "E26");
    // Edition "028" accepts a licence number without a visa year.
    if (visa.isEmpty() && !is("028"))
        return stop(K::Error, S("Lisans Vize Yılını Girmediniz ...!"), "E67");
    return true;
}

// An empty number passes, since licenceRequired does not demand one from everybody. A filled one
// must belong to no other person, in the list or in the recycle bin.
bool Checker::uniqueLicence()
{
    const QString number = f("E26");
    if (number.isEmpty())
        return true;
    const auto other = c.first(
        QStringLiteral("select Musteri_Key, E26 from C_MUSTERI where Musteri_Key <> ? and E26 <> '' and E26 = ?"),
        {s.personKey, number});
    if (other)
        return stop(K::Plain, S("Aynı Lisans Numarası Kayıtlı Bulunmaktadır ...!"), "E26");
    if (const auto holder = db::binHolder(c, db::PersonNumber::Licence, number))
        return stop(K::Plain, kInBin.arg(S("Lisans Numarası"), *holder), "E26");
    return true;
}

// Asked, not refused: two persons may well share a name and a birth date.
bool Checker::possibleDuplicate()
{
    const auto other = findPossibleDuplicate(c, s);
    // Without a match the question is never built, so *other is read only when there is one.
    return !other || ctx.prompts.confirm(Question{possibleDuplicateQuestion(*other), QStringLiteral("Evet"),
                                                  QStringLiteral("Hayır"), 8});
}

bool Checker::run()
{
    if (!firstName())
        return false;
    // belts() and registryNumber() run before the general fields, so in region mode their messages
    // come ahead of the one about a missing region.
    if (region() && !belts())
        return false;
    if (region() && !registryNumber())
        return false;
    if (!visaYears())
        return false;
    if (f("Vergi_Dairesi").isEmpty())
        return stop(K::Error, S("Bölgesini Seçmediniz ...!"), "Vergi_Dairesi");
    // The person needs at least one of the four roles: title, athlete, referee or trainer.
    if (f("E43").isEmpty() && f("E50").isEmpty() && f("E51").isEmpty() && f("E52").isEmpty())
        return stop(K::Error, S("Girmiş Olduğunuz Kişi ile İlgili; Unvan, Sporcu, Antrenör veya Hakem "
                                "Kısımlarından en az Birini Seçmeniz Gerekmektedir ...!"));
    if (athlete() && f("E15").isEmpty())
        return stop(K::Error, S("Sporcunun Cinsiyetinin Girmeniz Gerekmektedir ...!"), "E15");
    // Must come before the weight is parsed, before branchRules compares it with the limits and
    // before requiredFields looks for "0".
    if (athlete() && f("E38").isEmpty())
        set("E38", QStringLiteral("0"));
    if (!s.importMode && !identityNumber())
        return false;
    // Applies to everyone with a weight, athlete or not. branchRules relies on it when it reads
    // E38 without an error path.
    if (!f("E38").isEmpty() && !numbers::parseDecimalComma(f("E38")))
        return stop(K::Error,
                    S("Hatalı Kilo Girdiniz. Lütfen Düzeltiniz ...!\r(Not: Ondalık ayıracında virgül kullanınız)"));
    if (!branches())
        return false;
    if (!s.importMode && !branchRules())
        return false;
    // The count of branches has no meaning for someone who is not an athlete, so it is set to 0
    // instead of refusing the save. The user is told; an import gets the change silently.
    if (!athlete() && s.competeCount != 0) {
        s.competeCount = 0;
        view.fieldsChanged();
        if (!s.importMode)
            ctx.prompts.plain(
                S("Bilgiler Kaydedilecektir. Ancak Kaydedilecek Olan Kişi SPORCU olmadığından "
                  "Katılacağı Branş Sayısı \"YARIŞMAYACAK\" olarak düzeltilecektir ...!"));
    }
    if (!dateFields())
        return false;
    if (!detailsWithoutGrade())
        return false;
    if (region() && !uniqueRegistry())
        return false;
    if (!regionKnown())
        return false;
    if (region()) {
        // Evaluated from left to right and ended by the first failure: the required fields come
        // first because uniqueIdentity relies on a filled E42.
        if (!requiredFields() || !uniqueIdentity() || !licenceRequired() || !uniqueLicence())
            return false;
        // Set only when the registry, identity and licence numbers have all passed in region mode;
        // elsewhere it stays false, as checkPerson left it.
        s.numbersChecked = true;
    }
    // Last, once every check has passed and before anything is written; a
    // save the import drives has nobody to ask.
    if (!s.importMode && !possibleDuplicate())
        return false;
    return true;
}

}  // namespace

QString beltCaption(const Context& ctx)
{
    return ctx.edition.regionMode ? QStringLiteral("Yeni Kuşağı") : QStringLiteral("Kuşak");
}

// Brings a mobile number into the spelling "0555 123 45 67", or returns an empty text. Everything
// but the digits 0 to 9 is dropped, so "0 (555) 123-45-67" gives 05551234567, and without its
// leading zero 5551234567.
QString normalMobile(const QString& typed)
{
    QString digits;
    for (QChar ch : typed)
        if (ch >= u'0' && ch <= u'9')
            digits += ch;
    if (digits.startsWith(u'0'))
        digits.remove(0, 1);
    // Ten digits beginning with 5 must remain. A number with the country code 90 in front has
    // twelve and is refused.
    if (digits.size() != 10 || digits.at(0) != u'5')
        return {};
    return u'0' + digits.left(3) + u' ' + digits.mid(3, 3) + u' ' + digits.mid(6, 2) + u' ' + digits.mid(8, 2);
}

bool checkPerson(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    // Cleared before each pass, so that a result from an earlier one cannot stand for a form that
    // has changed since.
    s.numbersChecked = false;
    return Checker(ctx, c, s, view).run();
}

}  // namespace zep::person

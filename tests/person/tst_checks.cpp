/*
 * Runs the person form's check-and-save call against a fresh club database and compares what the
 * user would see with what was stored. The largest test is a table: a row names the edition, the
 * start person, the fields changed on it and the expected message, and one body builds the form,
 * queues the answers, makes the call and looks at prompts, focus and tables. Edition settings and
 * answers have to be in place before the call. Smaller tests cover corrections kept on the form, a
 * database fault, numbers that may not be shared, and the mobile and identity number rules by
 * themselves.
 */
#include "data/db.h"
#include "data/keys.h"
#include "person/checks.h"
#include "person/save.h"
#include "person/tckimlik.h"
#include "personfixture.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;
using person::FormState;

// Both enums travel through QVariant as data columns, so Qt has to know them as metatypes. The
// macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed before Base is registered.
Q_DECLARE_METATYPE(zep::MessageKind)

namespace {

// Chooses two things at once in checks(): the edition's region mode and the start person that a
// row's fields are laid over.
enum class Base { Region, Club };

}  // namespace
Q_DECLARE_METATYPE(Base)

// Every check in its order: the case that stops with its text, box and focus,
// and the neighbouring case that passes. A stopped save writes nothing.
class ChecksTest : public QObject {
    Q_OBJECT
private slots:
    // A row changes as little as it can on a person that would otherwise pass, so the expected
    // message can come from one cause. The group numbers give the position of a check in the order
    // of the checks; a new row has to leave all earlier checks satisfied, or the wrong message
    // appears.
    void checks_data()
    {
        // The columns are filled by position from the stream in the row helper below, so a column
        // added or moved here needs the same change there and a matching QFETCH in checks().
        QTest::addColumn<Base>("base");
        QTest::addColumn<QString>("sportCode");
        QTest::addColumn<bool>("importMode");
        // Form column name to new value; columns not named keep the value of the start person, and
        // an empty string clears one.
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<int>("competeCount");
        QTest::addColumn<QString>("answers");  // "y"/"n" for each question, in order
        QTest::addColumn<QString>("text");     // empty: the save goes through
        QTest::addColumn<MessageKind>("kind");
        // Column expected to get the focus, empty when the stop sets none. For import rows
        // checks() expects no focus whatever stands here.
        QTest::addColumn<QString>("focus");

        const auto E = MessageKind::Error;
        const auto P = MessageKind::Plain;
        // Stands for "no message" in the text column, which means the save must succeed, and for
        // "no focus" in the last one.
        const QString none;
        // Keeps the stream in column order in a single place. Code and answers are plain ASCII and
        // go through fromLatin1, while the Turkish texts convert from const char* to QString as
        // UTF-8.
        auto row = [](const char* name, Base b, const char* code, bool imp, QVariantMap f, int count,
                      const char* answers, const QString& text, MessageKind kind, const QString& focus) {
            QTest::newRow(name) << b << QString::fromLatin1(code) << imp << f << count << QString::fromLatin1(answers)
                                << text << kind << focus;
        };
        const Base R = Base::Region;
        const Base C = Base::Club;

        row("valid region athlete", R, "049", false, {}, 0, "", none, P, none);
        row("valid club official", C, "049", false, {}, 0, "", none, P, none);

        // 1. first name
        row("name empty", R, "049", false, {{"Adi", ""}}, 0, "", "Adını Girmediniz ...!", E, "Adi");
        row("name leading blank", R, "049", false, {{"Adi", " ALİ"}}, 0, "",
            "Adını Hatalı Girdiniz. Başta Boşluk var ...!", P, none);
        // The doubled blank sits inside the name, so neither the leading nor the trailing test can
        // be the one that speaks.
        row("name two blanks", R, "049", false, {{"Adi", "ALİ  RIZA"}}, 0, "",
            "Adını Hatalı Girdiniz. Ad İçerisinde Çift Boşluk Kullanılmış ...!", P, none);
        row("name one blank passes", R, "049", false, {{"Adi", "ALİ RIZA"}}, 0, "", none, P, none);
        row("name trailing blank", R, "049", false, {{"Adi", "ALİ "}}, 0, "",
            "Adını Hatalı Girdiniz. Sonda Boşluk var ...!", P, none);
        // Under 038 the trailing blank passes; the next stop is the home address 038 requires.
        row("name trailing blank 038", R, "038", false, {{"Adi", "ALİ "}}, 0, "", "Ev Adresini Girmediniz ...!", E,
            "Semt");
        // The focus given here is what the window would get; in import mode checks() replaces it
        // by an empty one, so the row shows that the message still comes but no field is focused.
        row("import mode stops without focus", R, "049", true, {{"Adi", ""}}, 0, "", "Adını Girmediniz ...!", E, "Adi");
        row("club name empty", C, "049", false, {{"Adi", ""}}, 0, "", "Adını Girmediniz ...!", E, "Adi");

        // 2. belts (region)
        row("new belt empty", R, "049", false, {{"E25", ""}}, 0, "", "Yeni Kuşağını Grimediniz ...!", E, "E25");
        row("old belt empty", R, "049", false, {{"E75", ""}}, 0, "", "Eski Kuşağını Girmediniz ...!", E, none);
        // A difference of zero is allowed: the new belt need not be higher than the old one, it
        // may not be lower.
        row("equal belts pass", R, "049", false, {{"E25", "3.DAN"}, {"E75", "3.DAN"}}, 0, "", none, P, none);
        row("new belt lowest", R, "049", false, {{"E25", "BEYAZ KUŞAK"}, {"E75", "SARI KUŞAK"}}, 0, "",
            "Eski Kuşağı Yeni Kuşağından Büyük Girdiniz ...!", E, none);
        // White to green skips yellow, a distance of two. The row after it goes from yellow to
        // green, a distance of one, and passes.
        row("two steps apart", R, "049", false, {{"E25", "YEŞİL KUŞAK"}, {"E75", "BEYAZ KUŞAK"}}, 0, "",
            "Eski Kuşağı ile Yeni Kuşağı Arasında 1 Kuşak Fark Olmalıdır ...!", E, none);
        // "YEŞİL" is not a full belt name; it has to be found as YEŞİL KUŞAK, one step above SARI
        // KUŞAK, for this row to pass.
        row("one step by prefix", R, "049", false, {{"E25", "YEŞİL"}, {"E75", "SARI KUŞAK"}}, 0, "", none, P, none);
        row("club makes no belt test", C, "049", false, {{"E25", ""}}, 0, "", none, P, none);

        // 3. registry number (region)
        row("registry 5 long", R, "049", false, {{"Vergi_Numarasi", "12345"}}, 0, "",
            "Sicil Numarasını 7 Haneli Giriniz ...", P, "Vergi_Numarasi");
        // Seven characters long, so the length test lets it through and the digit test has to
        // catch the letter.
        row("registry letters", R, "049", false, {{"Vergi_Numarasi", "12A4567"}}, 0, "",
            "Sicil Numarasını Hatalı Girdiniz. Lütfen Sayısal Değer Giriniz ...", P, "Vergi_Numarasi");
        // Leading zeros count towards the seven digits, so the number has to be handled as text;
        // as an integer it would be 42.
        row("registry 7 digits", R, "049", false, {{"Vergi_Numarasi", "0000042"}}, 0, "", none, P, none);

        // 4. visa years
        const QString visa =
            QStringLiteral("Hatalı Vize Yılı Girdiniz. Lütfen Vize Yılını 4 Hane Yıl Olarak Giriniz ...");
        const QVariantMap licensed = {{"E26", "1234567"}};
        // Works on a copy of the licensed map, so rows do not affect each other and differ in the
        // one visa column and its value.
        auto withVisa = [&](const char* col, const char* year) {
            QVariantMap m = licensed;
            m.insert(QString::fromLatin1(col), QString::fromLatin1(year));
            return m;
        };
        // This row and the next three pin both limits from either side: 1899 and 2101 are refused,
        // 1900 and 2100 pass.
        row("visa 1899", R, "049", false, withVisa("E67", "1899"), 0, "", visa, P, "E67");
        row("visa 1900", R, "049", false, withVisa("E67", "1900"), 0, "", none, P, none);
        row("visa 2100", R, "049", false, withVisa("E67", "2100"), 0, "", none, P, none);
        row("visa 2101", R, "049", false, withVisa("E67", "2101"), 0, "", visa, P, "E67");
        // The third character is a capital O, not a zero, so four characters are not enough: each
        // has to be a digit.
        row("visa letter O", R, "049", false, withVisa("E67", "2O24"), 0, "", visa, P, "E67");
        // A year is read as it stands, never trimmed.
        row("visa blank after", R, "049", false, withVisa("E67", "2024 "), 0, "", visa, P, "E67");
        row("visa blank before", R, "049", false, withVisa("E67", " 2024"), 0, "", visa, P, "E67");
        row("052 blank in four", R, "052", false, withVisa("E67", "202 "), 0, "", "Vize Yılını hatalı girdiniz ...!", P,
            "E67");
        // Nine characters, the right length for a season such as 2024-2025, but the last place is
        // a blank. Together with the next row this shows that a correct length does not excuse a
        // blank at either end.
        row("052 blank at the end", R, "052", false, withVisa("E67", "2024-202 "), 0, "",
            "Vize Yılını hatalı girdiniz ...!", P, "E67");
        row("052 blank first", R, "052", false, withVisa("E67", " 024-2025"), 0, "", "Vize Yılını hatalı girdiniz ...!",
            P, "E67");
        // The first two visa columns hold good years, so the checks have to reach the third before
        // they stop. A loop that ended early would let this row through.
        row("coach visa last", C, "049", false, {{"E68", "2020"}, {"E81", "2020"}, {"E69", "3000"}}, 0, "", visa, P,
            "E69");
        // Both columns are wrong and the message is the same for both; the focus on E81 is what
        // proves that it is tested before E69.
        row("regional visa before coach", C, "049", false, {{"E81", "19"}, {"E69", "3000"}}, 0, "", visa, P, "E81");
        // Sport code 052 takes a season of two years. The separator may be a hyphen or, as the
        // next row shows, a blank, while blanks in place of digits are refused.
        row("052 season passes", R, "052", false, withVisa("E67", "2011-2012"), 0, "", none, P, none);
        row("052 two years with blank", R, "052", false, withVisa("E67", "2011 2012"), 0, "", none, P, none);
        row("052 wrong length", R, "052", false, withVisa("E67", "11-12"), 0, "", "Vize Yılını hatalı girdiniz ...!", P,
            "E67");
        // Text that could never be read as a year passes in E69 under 052, where the same column
        // is held to the year rule under 049.
        row("052 coach visa untested", C, "052", false, {{"E69", "KIDEMLİ(12)"}}, 0, "", none, P, none);

        // 5. to 8.
        row("region empty", C, "049", false, {{"Vergi_Dairesi", ""}}, 0, "", "Bölgesini Seçmediniz ...!", E,
            "Vergi_Dairesi");
        // Clearing this one column leaves the club person without any role, so it is the only role
        // that person starts with.
        row("no role", C, "049", false, {{"E43", ""}}, 0, "",
            "Girmiş Olduğunuz Kişi ile İlgili; Unvan, Sporcu, Antrenör veya Hakem Kısımlarından en az Birini "
            "Seçmeniz Gerekmektedir ...!",
            E, none);
        row("athlete without sex", R, "049", false, {{"E15", ""}}, 0, "",
            "Sporcunun Cinsiyetinin Girmeniz Gerekmektedir ...!", E, "E15");

        // 9. identity number
        row("identity 10 digits", R, "049", false, {{"E42", "1234567890"}}, 0, "",
            "T.C. Kimlik Numarasını 11 hane ve rakam olarak giriniz ...!", E, none);
        // Eleven digits, so the format test passes. The first ten give 45 + 5 = 50, which asks for
        // a last digit of 0, and the 1 fails the checksum.
        row("identity checksum", R, "049", false, {{"E42", "12345678951"}}, 0, "", "T.C. Kimlik Numarasını Hatalı ...!",
            E, none);
        // A passport number is accepted in the identity field when the passport field E24 holds
        // the same one. The two differ in case here, so the comparison has to ignore it.
        row("passport in identity field", R, "049", false, {{"E42", "AB123456"}, {"E24", "ab123456"}}, 0, "", none, P,
            none);
        // Six characters is the shortest passport number shown to pass; the next row has five and
        // falls back to the identity number test, although both fields agree.
        row("passport of six", R, "049", false, {{"E42", "AB1234"}, {"E24", "AB1234"}}, 0, "", none, P, none);
        row("short passport is no passport", R, "049", false, {{"E42", "AB123"}, {"E24", "AB123"}}, 0, "",
            "T.C. Kimlik Numarasını 11 hane ve rakam olarak giriniz ...!", E, none);
        // The same number fails the checksum on the form, so the pass comes from import mode
        // alone.
        row("import skips identity test", R, "049", true, {{"E42", "12345678951"}}, 0, "", none, P, none);

        // 10. weight
        row("weight with point", R, "049", false, {{"E38", "72.5"}}, 0, "",
            "Hatalı Kilo Girdiniz. Lütfen Düzeltiniz ...!\r(Not: Ondalık ayıracında virgül kullanınız)", E, none);
        row("weight with comma", R, "049", false, {{"E38", "72,5"}}, 0, "", none, P, none);

        // 11. to 14. branches
        row("athlete without branch", R, "049", false, {{"E53", ""}}, 0, "",
            "Sporcunun Branşı/Kategorisini Girmeniz Gerekmektedir ...!", E, "E53");
        // The club person has to be made an athlete through E50 first, and brings no birth date
        // along. Under 049 the club athletes further down get past this point without one.
        row("052 athlete without birth date", C, "052", false, {{"E50", "SPORCU"}, {"E53", "KATA"}, {"E15", "ERKEK"}},
            0, "", "Sporcunun Doğum Tarihini Girmeniz Gerekmektedir ...!", E, none);
        // Branches have to be filled without gaps. The focus goes to the empty E54, where the
        // entry belongs, and not to E55, where it was typed.
        row("branch 2 without 1", R, "049", false, {{"E55", "YILDIZLAR KUMITE"}}, 0, "",
            "Diğer Branşları Sıralı Giriniz. (Branş 2'yi Branş 1'e Yazınız) ...!", E, "E54");
        // The region person already has KATA as main branch, so setting it as branch 1 makes the
        // pair. The focus goes to the earlier of the two fields, as it does in the next row.
        row("main branch repeated", R, "049", false, {{"E54", "KATA"}}, 0, "",
            "Aynı Branş 2 Defa Seçilmiş. Lütfen Düzeltiniz ...!", E, "E53");
        row("branch 1 repeats branch 2", R, "049", false, {{"E54", "YILDIZLAR KUMITE"}, {"E55", "YILDIZLAR KUMITE"}}, 0,
            "", "Aynı Branş 2 Defa Seçilmiş. Lütfen Düzeltiniz ...!", E, "E54");

        // 15. branch rules
        row("sex not allowed in branch 1", R, "049", false, {{"E54", "BAYANLAR -50 KG"}}, 0, "",
            "ERKEK Sporcu BAYANLAR -50 KG Branşında Yarışamaz. Lütfen Düzeltiniz ...!", E, "E54");
        // In club mode the main branch E53 itself is tested against the athlete's sex. The weight
        // of 50 fits under 60 kg, so only the sex can stop the save.
        row("club main branch sex", C, "049", false,
            {{"E50", "SPORCU"}, {"E53", "ERKEKLER -60 KG"}, {"E15", "BAYAN"}, {"E38", "50"}}, 0, "",
            "BAYAN Sporcu ERKEKLER -60 KG Branşında Yarışamaz. Lütfen Düzeltiniz ...!", E, "E53");
        // A branch typed as a prefix is warned about and tested as the branch found.
        row("branch 1 by prefix", R, "049", false, {{"E54", "BAYANLAR"}}, 0, "",
            "ERKEK Sporcu BAYANLAR +61 KG Branşında Yarışamaz. Lütfen Düzeltiniz ...!", E, "E54");
        // Region mode tests branch 1 and upwards but not the main branch: a male athlete with a
        // women's main branch goes through, while the same branch in E54 was refused above.
        row("region main branch untested", R, "049", false, {{"E53", "BAYANLAR -50 KG"}}, 0, "", none, P, none);
        // 70 kg lies outside the -60 class, which is a question and not a refusal. Answering no
        // stops the save, with the question as last prompt; the next row answers yes and the
        // person is stored.
        row("weight outside branch 1, no", R, "049", false, {{"E54", "ERKEKLER -60 KG"}, {"E38", "70"}}, 0, "n",
            "Sporcunun Kilosu Branş 1'in Kilo Limitleri Arasında Değildir.\rBilgiler Kaydedilsinmi ...?", P, "E54");
        row("weight outside branch 1, yes", R, "049", false, {{"E54", "ERKEKLER -60 KG"}, {"E38", "70"}}, 0, "y", none,
            P, none);
        // Club mode asks the same about the main branch, with a wording that has no branch number,
        // and sets no focus after a no.
        row("weight outside main branch, no", C, "049", false,
            {{"E50", "SPORCU"}, {"E53", "ERKEKLER -60 KG"}, {"E15", "ERKEK"}, {"E38", "70"}}, 0, "n",
            "Sporcunun Kilosu Branşın Kilo Limitleri Arasında Değildir.\rBilgiler Kaydedilsinmi ...?", P, none);
        row("import skips branch rules", R, "049", true, {{"E54", "BAYANLAR -50 KG"}}, 0, "", none, P, none);
        // The region person has the main branch alone, so a count of 2 disagrees with 1 chosen
        // branch. Adding E54 in the next row makes the numbers meet.
        row("count 2, one branch", R, "049", false, {}, 2, "",
            "Seçilen Branş Adeti ile Katılacağı Branş Sayısı Tutmamaktadır. Lütfen Düzeltiniz ...!", P, none);
        row("count 2, two branches", R, "049", false, {{"E54", "YILDIZLAR KUMITE"}}, 2, "", none, P, none);
        // A count of 0 means not competing and is not compared with the chosen branches, so three
        // of them pass.
        row("not competing, three branches", R, "049", false, {{"E54", "YILDIZLAR KUMITE"}, {"E55", "MİNİKLER KUMITE"}},
            0, "", none, P, none);

        // 17. dates
        row("birth 31.12.1889", R, "049", false, {{"M3", "31.12.1889"}}, 0, "",
            "Doğum Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", P, none);
        row("birth 01.01.1890", R, "049", false, {{"M3", "01.01.1890"}}, 0, "", none, P, none);
        // A birth date after today is refused; today is the last day that passes.
        const QString future = QStringLiteral("Doğum Tarihini bugünden ileri bir tarih yazdınız. Kontrol Ediniz ...!");
        // These rows take 21.12.2026 as the program's current day. If the fixture's day changes,
        // this row, the next two and the age rows of group 23 have to move with it.
        row("birth today", R, "049", false, {{"M3", "21.12.2026"}}, 0, "", none, P, none);
        row("birth tomorrow", R, "049", false, {{"M3", "22.12.2026"}}, 0, "", future, P, "M3");
        row("birth tomorrow, club", C, "049", false, {{"M3", "22.12.2026"}}, 0, "", future, P, "M3");
        // Upper end of the allowed range. The date passes the range test and is stopped as a
        // future date; one day later the range message comes instead, which shows that the range
        // is tested first.
        row("birth 01.01.2099", R, "049", false, {{"M3", "01.01.2099"}}, 0, "", future, P, "M3");
        row("birth 02.01.2099", R, "049", false, {{"M3", "02.01.2099"}}, 0, "",
            "Doğum Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", P, none);
        // Within the range by its year, but no such day exists, so the calendar test has to refuse
        // it.
        row("birth 30.02.2010", R, "049", false, {{"M3", "30.02.2010"}}, 0, "",
            "Doğum Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!", E, none);
        row("belt date invalid", C, "049", false, {{"E25", "SARI KUŞAK"}, {"M7", "32.01.2020"}}, 0, "",
            "Tarihi Hatalı Girdiniz. Lütfen Düzeltiniz ...!", E, "M7");
        row("poomse date too early", C, "049", false, {{"M9", "31.12.1899"}}, 0, "",
            "Tarihi çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!", P, "M9");
        row("registration date 2051", C, "049", false, {{"M2", "01.01.2051"}}, 0, "",
            "Çok Büyük yada Çok Küçük Tarih ...!", P, none);

        // 18. details without a grade
        row("coach place without grade", C, "049", false, {{"E56", "ANKARA"}}, 0, "",
            "Antrenörlüğün Verildiği Yer ve Tarihi ile İlgili Bilgiler Girdiniz. Fakat Herhangi bir Antrenörlük "
            "Pozisyonu Seçilmemiş Bulumaktadır.\rLütfen Kontrol Ediniz ...!",
            P, "E52");
        row("referee date without grade", C, "049", false, {{"M6", "01.02.2020"}}, 0, "",
            "Hakemliğin Verildiği Yer ve Tarihi ile İlgili Bilgiler Girdiniz. Fakat Herhangi bir Hakemlik Pozisyonu "
            "Seçilmemiş Bulumaktadır.\rLütfen Kontrol Ediniz ...!",
            P, "E51");
        // The missing belt is reported, not the style: the focus goes to the grade the detail
        // depends on, as in the two rows above.
        row("style without belt", C, "049", false, {{"Stil", "SHOTOKAN"}}, 0, "",
            "Kuşak ile ilgili bazı bilgiler girdiniz. Fakat herhangi bir Kuşak seçimi yapmadınız.\rLütfen kontrol "
            "ediniz ...!",
            P, "E25");

        // 20. region known
        row("region by prefix only", C, "049", false, {{"Vergi_Dairesi", "ANK"}}, 0, "",
            "Lütfen Bölgesini Tekrar Seçiniz ...!", P, none);

        // 21. required fields (region)
        row("surname empty", R, "049", false, {{"Soyadi", ""}}, 0, "", "Soyadını Girmediniz ...!", E, "Soyadi");
        row("surname leading blank", R, "049", false, {{"Soyadi", " YILMAZ"}}, 0, "",
            "Soyadını Hatalı Girdiniz. Başta Boşluk var ...!", P, "Soyadi");
        row("postal address 2 long", R, "049", false, {{"Adres", "AB"}}, 0, "", "Posta Adresini Doğru Girmediniz ...!",
            E, "Adres");
        row("coach 2 long", R, "049", false, {{"E48", "AB"}}, 0, "", "Antrenörünü Doğru Girmediniz ...!", E, "E48");
        // Length rules at their limit and one below it.
        struct Least {
            // Column to change, which is also the field expected to get the focus on a stop, with
            // the shortest length that passes and the message for anything shorter.
            const char* column;
            int least;
            const char* message;
        };
        const Least least[] = {
            {"Adres", 3, "Posta Adresini Doğru Girmediniz ...!"},
            {"Sokak", 3, "Posta Adresinin İlçe/İl Kısmını Doğru Girmediniz ...!"},
            {"E49", 3, "Salonunu Doğru Girmediniz ...!"},
            {"E48", 3, "Antrenörünü Doğru Girmediniz ...!"},
            {"E23", 2, "Baba Adını Doğru Girmediniz ...!"},
            {"E22", 2, "Ana Adını Doğru Girmediniz ...!"},
            {"E17", 2, "Doğum Yerini Doğru Girmediniz ...!"},
            {"E27", 3, "Nüfusa Kayıtlı Olduğu İli Doğru Girmediniz ...!"},
            {"E28", 2, "Nüfusa Kayıtlı Olduğu İlçeyi Doğru Girmediniz ...!"},
            {"E29", 2, "Nüfusa Kayıtlı Olduğu Mahalleyi Doğru Girmediniz ...!"},
        };
        // Makes two rows per entry. For Adres with 3 the values are "ABC", which must be saved,
        // and "AB", which must stop with the focus on Adres.
        for (const Least& l : least) {
            // The filler has eight letters and left() returns no more than that, so a limit above
            // 8 would need a longer string here.
            const QString atLimit = QStringLiteral("ABCDEFGH").left(l.least);
            row(qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(l.column)).arg(l.least)), R, "049", false,
                {{QLatin1String(l.column), atLimit}}, 0, "", none, P, none);
            row(qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(l.column)).arg(l.least - 1)), R, "049", false,
                {{QLatin1String(l.column), atLimit.left(l.least - 1)}}, 0, "", QString::fromUtf8(l.message), E,
                QLatin1String(l.column));
        }
        row("mobile empty", R, "049", false, {{"E62", ""}}, 0, "", "Cep Telefonunu Girmediniz ...!", E, "E62");
        // After the leading zero the number goes on with 2, not 5, so it is taken as a landline
        // and refused although its length is right.
        row("mobile not 5", R, "049", false, {{"E62", "0232 123 45 67"}}, 0, "", "Cep Telefonunu Hatalı Girdiniz...!",
            E, "E62");
        // Brackets and hyphens are ignored and the number is brought to its normal form, so how
        // the digits are grouped does not matter.
        row("mobile written loosely", R, "049", false, {{"E62", "(0) 532-123 45-67"}}, 0, "", none, P, none);
        row("father 1 long", R, "049", false, {{"E23", "A"}}, 0, "", "Baba Adını Doğru Girmediniz ...!", E, "E23");
        // This is what an empty date mask holds: blanks and points. It has to count as no date,
        // not as an invalid one.
        row("birth date empty", R, "049", false, {{"M3", "  .  .    "}}, 0, "", "Doğum Tarihini Girmediniz ...!", E,
            "M3");
        row("marital status empty", R, "049", false, {{"E18", ""}}, 0, "", "Medeni Halini Seçmediniz ...!", E, "E18");
        row("line number empty", R, "049", false, {{"E32", ""}}, 0, "", "Sıra No'yu Girmediniz ...!", E, "E32");
        // An empty number is passed over by the identity test in group 9 and is asked for only
        // here, among the fields region mode requires.
        row("identity empty", R, "049", false, {{"E42", ""}}, 0, "", "T.C. Kimlik Numarasını Giriniz ...!", E, "E42");

        // 23. licence age limit (049: 7 years)
        row("eight years, no licence", R, "049", false, {{"M3", "01.06.2018"}}, 0, "",
            "Lisans Numarasını Girmediniz ...!\rLütfen Lisans Numarasını Tam Uzunlukta ve Doğru Girdiğinizden Emin "
            "Olunuz.",
            E, "E26");
        row("seven years, no licence", R, "049", false, {{"M3", "01.06.2019"}}, 0, "", none, P, none);
        // Ages count days from 30.12.1899: on the eighth birthday the count
        // still gives 7, one day later 8.
        row("eighth birthday today", R, "049", false, {{"M3", "21.12.2018"}}, 0, "", none, P, none);
        // Up to the current day this makes 2923 days, which counted from 30.12.1899 end on
        // 01.01.1908, the eighth year after 1900. The row above has 2922 days and ends on
        // 31.12.1907, still the seventh.
        row("eighth birthday yesterday", R, "049", false, {{"M3", "20.12.2018"}}, 0, "",
            "Lisans Numarasını Girmediniz ...!\rLütfen Lisans Numarasını Tam Uzunlukta ve Doğru Girdiğinizden Emin "
            "Olunuz.",
            E, "E26");
        // With a licence number and no visa year this person passes under 028; the same fields
        // under 049 stop at the missing visa in the row "licence without visa".
        row("028 needs no visa year", R, "028", false, {{"M3", "01.06.2018"}, {"E26", "1234567"}}, 0, "", none, P,
            none);
        row("licence short", R, "049", false, {{"M3", "01.06.2018"}, {"E26", "12345"}}, 0, "",
            "Lütfen Lisans Numarasını Tam Uzunlukta ve Doğru Girdiğinizden Emin Olunuz.", E, "E26");
        // Six characters are still refused and seven pass, which fixes the shortest length; the
        // row with five alone would leave that open.
        row("licence one short", R, "049", false, {{"M3", "01.06.2018"}, {"E26", "123456"}}, 0, "",
            "Lütfen Lisans Numarasını Tam Uzunlukta ve Doğru Girdiğinizden Emin Olunuz.", E, "E26");
        row("licence leading blank", R, "049", false, {{"M3", "01.06.2018"}, {"E26", " 1234567"}}, 0, "",
            "Lisans Numarasını Hatalı Girdiniz. Başta Boşluk var ...!", P, "E26");
        row("licence without visa", R, "049", false, {{"M3", "01.06.2018"}, {"E26", "1234567"}}, 0, "",
            "Lisans Vize Yılını Girmediniz ...!", E, "E67");
        row("licence with visa", R, "049", false, {{"M3", "01.06.2018"}, {"E26", "1234567"}, {"E67", "2026"}}, 0, "",
            none, P, none);

        // The order of the checks: two faults at once, each pair one step apart
        // in the order; the earlier check speaks.
        row("order: name before visa", R, "049", false, {{"Adi", ""}, {"E67", "1899"}}, 0, "", "Adını Girmediniz ...!",
            E, "Adi");
        row("order: visa before region", R, "049", false, {{"E67", "1899"}, {"Vergi_Dairesi", ""}}, 0, "", visa, P,
            "E67");
        // Both texts differ, so the message alone shows which check spoke. If a check is moved,
        // the order row on each side of it tells between which two it went wrong.
        row("order: region before sex", R, "049", false, {{"Vergi_Dairesi", ""}, {"E15", ""}}, 0, "",
            "Bölgesini Seçmediniz ...!", E, "Vergi_Dairesi");
        row("order: sex before identity", R, "049", false, {{"E15", ""}, {"E42", "12345678951"}}, 0, "",
            "Sporcunun Cinsiyetinin Girmeniz Gerekmektedir ...!", E, "E15");
        row("order: identity before weight", R, "049", false, {{"E42", "12345678951"}, {"E38", "72.5"}}, 0, "",
            "T.C. Kimlik Numarasını Hatalı ...!", E, none);
        row("order: weight before dates", R, "049", false, {{"E38", "72.5"}, {"M3", "30.02.2010"}}, 0, "",
            "Hatalı Kilo Girdiniz. Lütfen Düzeltiniz ...!\r(Not: Ondalık ayıracında virgül kullanınız)", E, none);
        row("order: dates before known region", R, "049", false, {{"M3", "30.02.2010"}, {"Vergi_Dairesi", "ANK"}}, 0,
            "", "Doğum Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!", E, none);
        // "ANK" is not empty, so the early region test lets it pass and only the later lookup,
        // which wants the full name, refuses it.
        row("order: known region before surname", R, "049", false, {{"Vergi_Dairesi", "ANK"}, {"Soyadi", ""}}, 0, "",
            "Lütfen Bölgesini Tekrar Seçiniz ...!", P, none);
        row("order: surname before mobile", R, "049", false, {{"Soyadi", ""}, {"E62", ""}}, 0, "",
            "Soyadını Girmediniz ...!", E, "Soyadi");
        // The birth date makes the athlete old enough to need a licence number, and none is given,
        // so a licence check that ran earlier would be heard first.
        row("order: required fields before licence", R, "049", false, {{"E18", ""}, {"M3", "01.06.2018"}}, 0, "",
            "Medeni Halini Seçmediniz ...!", E, "E18");
    }

    // Each row gets a program folder and database of its own, which is why the counts below can be
    // compared with exact numbers.
    void checks()
    {
        QFETCH(Base, base);
        QFETCH(QString, sportCode);
        QFETCH(bool, importMode);
        QFETCH(QVariantMap, fields);
        QFETCH(int, competeCount);
        QFETCH(QString, answers);
        QFETCH(QString, text);
        QFETCH(MessageKind, kind);
        QFETCH(QString, focus);

        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        pf.edition().sportCode = sportCode;
        pf.edition().regionMode = base == Base::Region;
        FormState s = base == Base::Region ? test::regionPerson() : test::clubPerson();
        // The row's fields are laid over the start person, so the base has to be chosen before
        // this.
        test::apply(s, fields);
        s.competeCount = competeCount;
        s.importMode = importMode;
        // Queued before the call because a question is answered while the save is running.
        for (QChar a : answers)
            pf.prompts().answer(a == u'y');
        test::RecordingView view;
        // The detail counter need not start at zero in a new database, so its value is taken
        // before the save and compared afterwards. The person counter is compared with 0 directly.
        const qint64 detailBefore = db::counterValue(c, db::Counter::Detail);

        const bool saved = person::checkAndSave(pf.context(), c, s, view);

        // Catches a question that was expected and not asked; without this a row answering "y"
        // would pass even if the weight test had disappeared.
        QVERIFY(pf.prompts().allAnswersUsed());
        if (text.isEmpty()) {
            QVERIFY2(saved, qPrintable(pf.prompts().texts().join(u'|')));
            // An import that succeeds stays silent, so no success message may be there.
            QCOMPARE(pf.prompts().lastText(), importMode ? QString() : QStringLiteral("Bilgiler Kaydedildi ...!"));
            QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
            return;
        }
        QVERIFY(!saved);
        QCOMPARE(pf.prompts().lastText(), text);
        QCOMPARE(pf.prompts().lastKind(), kind);
        // The last prompt is a question exactly when the row supplies answers, as in the "no"
        // rows, where the refused question itself is what stops the save.
        QCOMPARE(pf.prompts().lastWasQuestion(), !answers.isEmpty());
        QCOMPARE(view.lastFocus(), importMode ? QString() : focus);
        // Nothing written: no person, no key taken.
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 0);
        QCOMPARE(db::counterValue(c, db::Counter::Person), 0);
        QCOMPARE(db::counterValue(c, db::Counter::Detail), detailBefore);
        // A stopped save must leave the form as a new person. A key left behind would make the
        // next attempt look like a change to a stored one.
        QCOMPARE(s.personKey, 0);
    }

    // The three corrections stay on the form even when a later check stops.
    void correctionsStayWhenLaterCheckStops()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::regionPerson();
        // The first two values get corrected on the way, and the empty identity number is asked
        // for late enough that both corrections have been made by then.
        test::apply(s, {{"E38", ""}, {"E62", "0532-123-45-67"}, {"E42", ""}});
        test::RecordingView view;
        QVERIFY(!person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().lastText(), QStringLiteral("T.C. Kimlik Numarasını Giriniz ...!"));
        // An empty weight becomes "0" on the form.
        QCOMPARE(s.field("E38"), QStringLiteral("0"));
        QCOMPARE(s.field("E62"), QStringLiteral("0532 123 45 67"));

        // A non-athlete's count goes back with its message; the save goes on.
        pf.edition().regionMode = false;
        FormState o = test::clubPerson();
        o.competeCount = 3;
        // Without this the first prompt read below would be the identity message of the save
        // above.
        pf.prompts().clear();
        QVERIFY(person::checkAndSave(pf.context(), c, o, view));
        QCOMPARE(o.competeCount, 0);
        QCOMPARE(pf.prompts().texts().first(),
                 QStringLiteral("Bilgiler Kaydedilecektir. Ancak Kaydedilecek Olan Kişi SPORCU olmadığından Katılacağı "
                                "Branş Sayısı \"YARIŞMAYACAK\" olarak düzeltilecektir ...!"));
        // The stop above stored nobody, so the table holds one row and the query needs no
        // condition.
        QCOMPARE(c.scalar(QStringLiteral("select Kullanici from C_MUSTERI")).toInt(), 0);
        // A null and an empty QString compare equal, so this holds for a NULL column as well as
        // for an empty text.
        QCOMPARE(c.scalar(QStringLiteral("select E62 from C_MUSTERI")).toString(), QString());
    }

    // A database fault during the checks is reported, not thrown at the window.
    void databaseErrorDuringChecks()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // The belt test of the region person needs this table, so removing it makes a real SQL
        // error in the middle of the checks.
        c.exec(QStringLiteral("drop table KUSAK"));
        FormState s = test::regionPerson();
        test::RecordingView view;
        QVERIFY(!person::checkAndSave(pf.context(), c, s, view));
        // Only the fixed beginning is compared, since the text after it depends on the fault.
        QVERIFY(pf.prompts().lastText().startsWith(QStringLiteral("Bilgiler kaydedilemedi ...!\r")));
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 0);
    }

    // An empty result stands for a number that is no mobile number.
    void mobileRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normal");
        QTest::newRow("brackets and hyphens") << "(0532) 123-45 67"
                                              << "0532 123 45 67";
        // Ten digits starting with 5 are accepted and the leading zero is added.
        QTest::newRow("without leading zero") << "5321234567"
                                              << "0532 123 45 67";
        // With the country code the digits are 905321234567; the 90 is not cut off, so the number
        // does not fit and comes back empty.
        QTest::newRow("country code is not dropped") << "+90 532 123 45 67"
                                                     << "";
        QTest::newRow("landline") << "0312 123 45 67"
                                  << "";
        QTest::newRow("nine digits") << "0532 123 45 6"
                                     << "";
    }
    void mobileRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normal);
        QCOMPARE(person::normalMobile(typed), normal);
    }

    // Uniqueness in region mode: the other person's number stops the save,
    // the person's own row does not; club mode makes none of the three tests.
    void uniqueNumbers_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<MessageKind>("kind");
        QTest::newRow("registry") << "Vergi_Numarasi"
                                  << "0000042"
                                  << "Aynı Sicil Numarası Kayıtlı Bulunmaktadır ...!" << MessageKind::Plain;
        // The helper completes nine digits with their check digits, so the number passes the
        // checksum and the save gets as far as the uniqueness test.
        QTest::newRow("identity") << "E42" << db::identityNumberFrom("123456789")
                                  << "Aynı T.C. Kimlik Numarası Kayıtlı Bulunmaktadır ...!" << MessageKind::Error;
        QTest::newRow("licence") << "E26"
                                 << "1234567"
                                 << "Aynı Lisans Numarası Kayıtlı Bulunmaktadır ...!" << MessageKind::Plain;
    }
    void uniqueNumbers()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(MessageKind, kind);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // For the identity row both E42 entries carry the same value, so neither can undo the
        // other. For the other rows "x" keeps the stored identity number different from the one on
        // the form, and the tested column is the only one in conflict.
        const qint64 other =
            test::addPerson(c, {{"Adi", "VELİ"}, {column, value}, {"E42", value.size() == 11 ? value : "x"}});
        FormState s = test::regionPerson();
        // The visa year is given in every row so that the licence row cannot be stopped by a
        // missing visa instead of the duplicate.
        test::apply(s, {{column, value}, {"E67", "2026"}});
        test::RecordingView view;
        QVERIFY(!person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().lastText(), text);
        QCOMPARE(pf.prompts().lastKind(), kind);
        QCOMPARE(view.lastFocus(), column);
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 1);

        // The other person itself may keep its number.
        pf.prompts().clear();
        FormState self = test::regionPerson();
        test::apply(self, {{column, value}, {"E67", "2026"}});
        // With this key the form stands for the stored person, so the row holding the number is
        // its own and must not count as a duplicate.
        self.personKey = other;
        QVERIFY2(person::checkAndSave(pf.context(), c, self, view), qPrintable(pf.prompts().lastText()));

        // Club mode has no such check: two persons may share an identity or
        // licence number there. The automatic registry number passes over
        // one that is held (the counter one behind the other person's).
        pf.edition().regionMode = false;
        // The next automatic number would be 0000042. In the registry row that one is taken, so
        // the save has to go on to 0000043.
        c.exec(QStringLiteral("update C_SAYI set SonSicil = '0000041'"));
        pf.prompts().clear();
        FormState club = test::clubPerson();
        test::apply(club, {{column, value}});
        QVERIFY(person::checkAndSave(pf.context(), c, club, view));
        if (column == QLatin1String("Vergi_Numarasi")) {
            // The number typed on the form was 0000042 too. The save replaces it on the form, and
            // the database still has a single person with the old one.
            QCOMPARE(club.field(column), QStringLiteral("0000043"));
            QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI where %1 = ?").arg(column), {value}), 1);
        } else {
            QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI where %1 = ?").arg(column), {value}), 2);
        }
    }

    // The tenth digit is seven times the sum of the digits in odd places minus the sum of those in
    // even places, modulo 10; the eleventh is the sum of the first ten modulo 10. For 123456789
    // that is 7 * 25 - 20 = 155, so 5, then 45 + 5 = 50, so 0.
    void identityNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("published example") << "12345678950" << true;
        QTest::newRow("first digit 0") << "02345678950" << false;
        // Check digits right for 023456789 (c10 8, c11 2): only the first digit refuses it.
        QTest::newRow("first digit 0, checksum right") << "02345678982" << false;
        QTest::newRow("same check rule, first digit 1") << "12345678950" << true;
        // Eleven characters, but the last is a capital O; each place has to be a digit before any
        // sum is made.
        QTest::newRow("letter O for zero") << "1234567895O" << false;
        QTest::newRow("wrong tenth digit") << "12345678960" << false;
        QTest::newRow("wrong eleventh digit") << "12345678951" << false;
        // A negative difference (7 - 36 = -29) takes the non-negative
        // remainder 1, as the published checksum does.
        QTest::newRow("negative difference, published digits") << "19090909018" << true;
        // Taking 29 for -29 would give 9 as tenth digit and, from 37 + 9 = 46, 6 as eleventh.
        // These digits have to be refused.
        QTest::newRow("negative difference, absolute value") << "19090909096" << false;
        // Ties the test helper to the program's rule: if the two disagreed, rows built with the
        // helper would stop at the checksum.
        QTest::newRow("generated") << db::identityNumberFrom("987654321") << true;
    }
    void identityNumber()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(person::TCKimlikDogrula(number), valid);
    }
};
ZEP_TEST_BOTH(ChecksTest)

#include "tst_checks.moc"

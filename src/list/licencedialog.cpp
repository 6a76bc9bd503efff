/*
 * Carries one licence or transfer entry from request to answer. open() has to run first, because
 * the club and region in the answer are taken from the request it stores, not from anything the
 * user types. accept() stops at the first problem, so the user sees one message per attempt, and
 * it fills the answer only after the last check.
 */
#include "list/licencedialog.h"

#include "core/dates.h"

namespace zep::list {

namespace {
const QDate kLowest(1950, 1, 1);
const QDate kHighest(2050, 1, 1);

QString normalDate(const QString& text)
{
    // An empty date stays an empty string instead of being passed to normalize().
    return dates::isEmpty(text) ? QString() : dates::normalize(text);
}
}  // namespace

LicenceDialog::LicenceDialog(Prompts& prompts) : prompts_(prompts) {}

QString LicenceDialog::prompt()
{
    return QStringLiteral(
        "Lisans veya Transfer işlemi yapmak istiyorsanız. Lütfen aşağıdaki bilgileri dikkatlice "
        "doldurup \"Tamam\" düğmesine basınız.");
}

void LicenceDialog::open(const LicenceRequest& request)
{
    request_ = request;
    answer_ = LicenceAnswer{};
    focus_ = Field::None;
    // The only field prefilled from the request; the others start empty, so nothing typed for an
    // earlier athlete remains.
    licenceNumber = request.licenceNumber;
    licenceDate.clear();
    visaDate.clear();
    transferDate.clear();
    category.clear();
    note.clear();
}

// Returns false every time, so that a check can show its message, set the focus and leave accept()
// in one statement.
bool LicenceDialog::fail(MessageKind kind, const QString& text, Field f)
{
    prompts_.message(kind, text);
    focus_ = f;
    return false;
}

bool LicenceDialog::accept()
{
    focus_ = Field::None;
    if (licenceNumber.isEmpty())
        return fail(MessageKind::Error, QStringLiteral("Lisans Numarası Girmediniz ...!"), Field::LicenceNumber);
    // This also catches a number made up of spaces only, which the empty check lets through.
    if (licenceNumber.startsWith(u' '))
        return fail(MessageKind::Plain, QStringLiteral("Hatalı Lisans Numarası Girdiniz ..."), Field::LicenceNumber);

    // Unlike the visa and transfer dates, this one gets no empty check of its own; the message
    // covers both an empty and an unreadable date.
    const auto licence = dates::parse(licenceDate);
    if (!licence)
        return fail(MessageKind::Error, QStringLiteral("Boş veya Hatalı Lisans Tarihi. Lütfen Düzeltiniz ...!"),
                    Field::LicenceDate);
    if (!dates::within(*licence, kLowest, kHighest))
        return fail(MessageKind::Plain,
                    QStringLiteral("Lisans Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!"),
                    Field::LicenceDate);

    // Refers to the dialog's own text without copying it; the array lives only within this call.
    struct Optional {
        const QString& text;
        const char* name;
        Field field;
    };
    // The name begins both messages, as in "Vize Tarihini ...". It is read as Latin-1, so a
    // Turkish letter such as "ş" would not come through.
    const Optional optional[] = {{visaDate, "Vize", Field::VisaDate}, {transferDate, "Transfer", Field::TransferDate}};
    for (const Optional& o : optional) {
        if (dates::isEmpty(o.text))
            continue;
        const auto d = dates::parse(o.text);
        const QString name = QString::fromLatin1(o.name);
        if (!d)
            return fail(MessageKind::Error, name + QStringLiteral(" Tarihini Hatalı Girdiniz. Lütfen Düzeltiniz ...!"),
                        o.field);
        if (!dates::within(*d, kLowest, kHighest))
            return fail(MessageKind::Plain,
                        name + QStringLiteral(" Tarihini çok büyük yada çok küçük yazdınız. Kontrol Ediniz ...!"),
                        o.field);
    }

    // Reached only when all checks passed; after a failure the answer stays as it was before the
    // call.
    answer_ = LicenceAnswer{};
    answer_.confirmed = true;
    answer_.licenceNumber = licenceNumber;
    answer_.licenceDate = normalDate(licenceDate);
    answer_.visaDate = normalDate(visaDate);
    answer_.transferDate = normalDate(transferDate);
    // Category and note are passed on as typed, without any check.
    answer_.category = category;
    answer_.note = note;
    answer_.clubKey = request_.clubKey;
    answer_.regionKey = request_.regionKey;
    return true;
}

}  // namespace zep::list

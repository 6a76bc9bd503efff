#include "import/merge.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "data/db.h"
#include "data/dialect.h"
#include "data/keys.h"
#include "person/personform.h"
#include "person/tckimlik.h"
#include "reports/status.h"

#include <QDir>

namespace zep::import {

using reports::StatusColour;

namespace {

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// The candidate's columns that go into the form, in order; new-only columns
// are left alone for an update, so the registry person keeps its own.
struct Copied {
    QStringList columns;
    bool newOnly;
};

const QList<Copied>& copiedColumns()
{
    static const QList<Copied> list = [] {
        auto cols = [](std::initializer_list<const char*> names) {
            QStringList out;
            for (const char* n : names)
                out.append(QLatin1String(n));
            return out;
        };
        QStringList fourth = cols({"Sokak", "Cadde", "No1", "Semt", "Mahalle", "Adres", "E10", "E16", "E19", "E14",
                                   "E17", "E15", "E18", "E21", "E22", "E23", "E24"});
        for (int i = 26; i <= 42; ++i)
            fourth.append(QStringLiteral("E%1").arg(i));
        fourth += cols({"E44", "E47", "E48", "E49"});
        QStringList eighth;
        for (int i = 59; i <= 67; ++i)
            eighth.append(QStringLiteral("E%1").arg(i));
        eighth += cols({"E70", "E75", "M3", "M4", "M7"});
        return QList<Copied>{
            {cols({"Ad_Soyad"}), true},      {cols({"Telefonlar", "Fax"}), false},
            {cols({"Vergi_Dairesi"}), true}, {fourth, false},
            {cols({"E53"}), true},           {cols({"E58"}), false},
            {cols({"Adi", "Soyadi"}), true}, {eighth, false},
            {cols({"E50"}), true},           {cols({"E25"}), false},
        };
    }();
    return list;
}

// The names the status list gives the columns it says were kept.
QString caption(const QString& column)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("E26"), QStringLiteral("Lisans No")},
        {QStringLiteral("E42"), QStringLiteral("TC Kimlik No")},
        {QStringLiteral("Telefonlar"), QStringLiteral("Telefon")},
        {QStringLiteral("Fax"), QStringLiteral("Fax")},
        {QStringLiteral("Adres"), QStringLiteral("Adres")},
        {QStringLiteral("E16"), QStringLiteral("Kulüp")},
        {QStringLiteral("E48"), QStringLiteral("Antrenör")},
        {QStringLiteral("E49"), QStringLiteral("Salon")},
        {QStringLiteral("E25"), QStringLiteral("Kuşak")},
        {QStringLiteral("E75"), QStringLiteral("Eski Kuşak")},
        {QStringLiteral("E15"), QStringLiteral("Cinsiyet")},
        {QStringLiteral("E38"), QStringLiteral("Kilo")},
        {QStringLiteral("M3"), QStringLiteral("Doğum Tarihi")},
        {QStringLiteral("M7"), QStringLiteral("Sınav Tarihi")},
    };
    return names.value(column, column);
}

// A package's identity number that a registry may hold: empty, or one that
// passes the checksum, or a foreign passport number written in its place.
bool fitIdentityNumber(const QString& number, const QString& passport)
{
    if (number.isEmpty())
        return true;
    if (passport.size() > 5 && passport.toUpper() == number.toUpper())
        return true;
    return person::TCKimlikDogrula(number);
}

}  // namespace

Merger::Merger(Context& ctx, db::Connection& office, person::PersonForm& form, reports::StatusReport& status,
               const QString& packageFolder, RunFiles& files, const QString& packageId)
    : ctx_(ctx),
      office_(office),
      form_(form),
      status_(status),
      folder_(packageFolder),
      files_(files),
      packageId_(packageId)
{
    // The package may come from a system that does not keep the case of
    // names, and an archiver that keeps folders leaves the photos in the
    // club's staging folder "Resim"; the package folder's own photos win.
    const QDir dir(folder_);
    QList<QDir> places;
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!sub.isSymLink() && sub.fileName().compare(QStringLiteral("Resim"), Qt::CaseInsensitive) == 0)
            places.append(QDir(sub.absoluteFilePath()));
    places.append(dir);
    for (const QDir& place : places)
        for (const QFileInfo& f : place.entryInfoList(QDir::Files))
            // A link in the package would copy whatever it points at into the
            // photo folder.
            if (!f.isSymLink() && f.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
                photos_.insert(f.fileName().toLower(), f.absoluteFilePath());
}

QString Merger::candidatePhoto(qint64 packageKey) const
{
    return photos_.value(QStringLiteral("r%1.jpg").arg(packageKey));
}

QString Merger::personPhoto(qint64 key) const
{
    return ctx_.host(joinLogical(ctx_.dataFolder(), QStringLiteral("R%1.jpg").arg(key)));
}

void Merger::KayitGuncelle(const QSqlRecord& candidate, const QSqlRecord& found)
{
    const QString name = db::text(candidate, L("Ad_Soyad"));
    const qint64 key = db::integer(found, L("Musteri_Key"));
    if (ctx_.edition.is("028")) {
        if (db::integer(found, L("Tip")) == 0) {
            Question q{name + QStringLiteral(" Sistemde Faal Olarak Kayıtlı Değildir.\rDevam Edilsinmi ?")};
            q.raisePixels = 8;
            if (!ctx_.prompts.confirm(q)) {
                status_.append(name + QStringLiteral(" --> Sistemde Faal Olarak Kayıtlı Değildir."),
                               StatusColour::Black);
                return;
            }
        }
        if (office_.count(QStringLiteral("select count(*) from TURSORGU where Turnuva_Key = ? and Musteri_Key = ?"),
                          {1, key}) > 0) {
            Question q{name + QStringLiteral(" Sistemde Ceza Bilgisi Bulunmaktadır.\rDevam Edilsinmi ?")};
            q.raisePixels = 8;
            if (!ctx_.prompts.confirm(q)) {
                status_.append(name + QStringLiteral(" --> Sistemde Ceza Bilgisi Bulunmaktadır."), StatusColour::Black);
                return;
            }
        }
    }
    KayitIslemK(true, candidate, key);
}

void Merger::KayitYeniGir(const QSqlRecord& candidate)
{
    KayitIslemK(false, candidate, 0);
}

QStringList Merger::copyColumns(bool update, const QSqlRecord& candidate)
{
    QStringList kept;
    for (const Copied& group : copiedColumns()) {
        if (update && group.newOnly)
            continue;
        for (const QString& col : group.columns) {
            const bool date = person::isDateField(col);
            const QString value = date ? db::date(candidate, col) : db::text(candidate, col);
            if (col == QLatin1String("E42") && !fitIdentityNumber(value, db::text(candidate, L("E24"))))
                continue;  // the registry's own (or none) stays; the caller says so
            // What the club left empty is no news: the registry keeps what it knows.
            if (update && value.trimmed().isEmpty()) {
                const QString held = form_.state().field(col);
                if (!(date ? dates::isEmpty(held) : held.trimmed().isEmpty()))
                    kept.append(caption(col));
                continue;
            }
            form_.edit(col, date && value.isEmpty() ? dates::kEmptyMask : value);
        }
    }
    form_.setIndividual(!db::isEmpty(candidate, L("Ferdi")) && !db::text(candidate, L("Ferdi")).isEmpty());
    return kept;
}

void Merger::raiseRegistryCounter()
{
    if (!heldMax_)
        heldMax_ = office_
                       .scalar(QStringLiteral("select max(%1) from C_MUSTERI where %2")
                                   .arg(db::dialect::integerKey(office_.engine(), QStringLiteral("Vergi_Numarasi")),
                                        db::dialect::allDigits(office_.engine(), QStringLiteral("Vergi_Numarasi"))))
                       .toLongLong();
    const QString last = db::lastRegistryNumber(office_);
    const auto counter = numbers::parseInteger(last);
    if (!counter || *counter < *heldMax_)
        office_.exec(QStringLiteral("update C_SAYI set SonSicil = ?"), {numbers::zeroPadded(*heldMax_, 7)});
}

void Merger::markResult(qint64 packageKey, const QString& registry, const QString& date)
{
    // On a server the result copy is marked from the run's log at its end.
    if (files_.marksNow())
        import::markResult(office_, RunFiles::kResult, packageKey, registry, date);
    else if (packageId_.isEmpty())
        pendingMarks_.append({packageKey, registry, date});
}

void Merger::resultLine(bool update, bool saved, const QString& name, const QString& registry)
{
    if (!update) {
        if (saved)
            status_.append(name + QStringLiteral(" (") + registry + QStringLiteral(") --> Yeni Kayıt Olarak Girildi."),
                           StatusColour::DarkGreen);
        else
            status_.append(name + QStringLiteral(" --> Kayıtta Problem Oluştu."), StatusColour::Red);
    } else {
        if (saved)
            status_.append(name + QStringLiteral(" (") + registry + QStringLiteral(") --> Güncellendi."),
                           StatusColour::DarkGreen);
        else
            status_.append(name + QStringLiteral(" --> Güncellemede Problem Oluştu."), StatusColour::Red);
    }
}

bool Merger::resume(const QSqlRecord& candidate, const RunFiles::Done& done)
{
    // A registry put back from a copy since no longer holds what the note
    // says: the candidate is then imported as if no run had been before.
    if (office_.count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = ? and "
                                     "coalesce(Vergi_Numarasi, '') = ?"),
                      {done.personKey, done.registry}) != 1)
        return false;
    const qint64 packageKey = db::integer(candidate, L("Musteri_Key"));
    {
        db::Transaction tx(office_);
        markResult(packageKey, done.registry, done.date);
        tx.commit();
    }
    // The copy may not have been made before the stop.
    const QString photo = candidatePhoto(packageKey);
    if (!photo.isEmpty())
        files::copyOver(photo, personPhoto(done.personKey));
    resultLine(!done.isNew, true, db::text(candidate, L("Ad_Soyad")), done.registry);
    return true;
}

void Merger::KayitIslemK(bool update, const QSqlRecord& candidate, qint64 targetKey)
{
    const QString name = db::text(candidate, L("Ad_Soyad"));
    const qint64 packageKey = db::integer(candidate, L("Musteri_Key"));
    const QString photo = candidatePhoto(packageKey);

    // 1. Every person the office registers from an exam has a photo: the
    // package's, or for an update the one the registry already holds.
    if (photo.isEmpty() && !(update && files::exists(personPhoto(targetKey)))) {
        status_.append(name + QStringLiteral(" --> Sporcuya Ait Fotoğraf Dosyası Bulunamadı."), StatusColour::Black);
        return;
    }

    // 2. to 7. The person, its mark in the result copy and the run's note go
    // in one transaction over the registry and the attached files: a stop
    // anywhere leaves all or none of them.
    const QString today = dates::format(ctx_.clock.today());
    QStringList kept;
    bool saved = false;
    QString registry;
    qint64 writtenKey = 0;
    QString failure;
    try {
        db::Transaction tx(office_);
        if (!update && ctx_.edition.clubMode())
            raiseRegistryCounter();
        form_.setImportMode(true);
        form_.setPersonKey(targetKey);
        form_.load();
        kept = copyColumns(update, candidate);
        form_.state().saveSucceeded = false;
        saved = form_.save() && form_.state().saveSucceeded;
        writtenKey = form_.state().personKey;
        registry = form_.state().field(L("Vergi_Numarasi"));
        if (saved) {
            // The number of a new person is its own: a registry that holds
            // it twice takes nothing of this candidate.
            if (!update && !registry.isEmpty() &&
                office_.count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = ?"), {registry}) >
                    1)
                throw db::DbError(
                    QStringLiteral("Sicil numarası %1 sistemde başka bir kişide de kayıtlı.").arg(registry));
            // Only a candidate that was written counts as promoted in the
            // result copy: the office's records file later hands Terfi 2 to
            // the club as registered, so a failed candidate keeps Terfi 1.
            markResult(packageKey, registry, today);
            if (!packageId_.isEmpty())
                files_.note(packageId_, packageKey, {writtenKey, registry, !update, today});
            if (beforeCommit)
                beforeCommit(packageKey);
            tx.commit();
            // A server's run without a log marks the result copy once the
            // candidate is in.
            for (const auto& m : std::exchange(pendingMarks_, {}))
                files_.markAlone(m.packageKey, m.registry, m.date);
        }
    } catch (const db::DbError& e) {
        // Rolled back whole: the form shows no person that is not stored.
        pendingMarks_.clear();
        saved = false;
        failure = e.text();
        form_.setImportMode(false);
        form_.setPersonKey(update ? targetKey : 0);
        form_.setImportMode(true);
        form_.load();
    }
    if (saved && !update && ctx_.edition.clubMode() && heldMax_) {
        if (const auto n = numbers::parseInteger(registry))
            heldMax_ = std::max(*heldMax_, *n);
    }

    // 5. The exam photo is the newest one of the person: it replaces the
    // registry's. A failed save leaves the registry's photo alone too.
    if (saved && !photo.isEmpty())
        files::copyOver(photo, personPhoto(writtenKey));

    // 6.
    form_.setImportMode(false);

    // 8.
    resultLine(update, saved, name, registry);
    if (!failure.isEmpty())
        status_.append(name + QStringLiteral(" --> ") + failure, StatusColour::Red);
    const QString identity = db::text(candidate, L("E42"));
    if (!fitIdentityNumber(identity, db::text(candidate, L("E24"))))
        status_.append(name + QStringLiteral(" --> T.C. Kimlik Numarası (") + identity +
                           QStringLiteral(") Hatalı Olduğundan Aktarılmadı."),
                       StatusColour::Black);
    if (saved && !kept.isEmpty())
        status_.append(name + QStringLiteral(" --> Pakette Boş Gelen Bilgilerin Sistemdeki Değerleri Korundu: ") +
                           kept.join(QStringLiteral(", ")) + u'.',
                       StatusColour::Black);
}

}  // namespace zep::import

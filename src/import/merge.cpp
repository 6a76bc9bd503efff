#include "import/merge.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/paths.h"
#include "data/db.h"
#include "person/personform.h"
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

}  // namespace

Merger::Merger(Context& ctx, db::Connection& office, person::PersonForm& form, db::Connection& resultCopy,
               reports::StatusReport& status, const QString& packageFolder)
    : ctx_(ctx), office_(office), form_(form), result_(resultCopy), status_(status), folder_(packageFolder)
{
    // The package may come from a system that does not keep the case of
    // names, and an archiver that keeps folders leaves the photos in the
    // club's staging folder "Resim"; the package folder's own photos win.
    const QDir dir(folder_);
    QList<QDir> places;
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (sub.compare(QStringLiteral("Resim"), Qt::CaseInsensitive) == 0)
            places.append(QDir(dir.filePath(sub)));
    places.append(dir);
    for (const QDir& place : places)
        for (const QString& name : place.entryList(QDir::Files))
            if (name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
                photos_.insert(name.toLower(), place.filePath(name));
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

void Merger::copyColumns(bool update, const QSqlRecord& candidate)
{
    for (const Copied& group : copiedColumns()) {
        if (update && group.newOnly)
            continue;
        for (const QString& col : group.columns) {
            if (person::isDateField(col)) {
                const QString d = db::date(candidate, col);
                form_.edit(col, d.isEmpty() ? dates::kEmptyMask : d);
            } else {
                form_.edit(col, db::text(candidate, col));
            }
        }
    }
    form_.setIndividual(!db::isEmpty(candidate, L("Ferdi")) && !db::text(candidate, L("Ferdi")).isEmpty());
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

    // 2. to 4. The form as a user would fill it.
    form_.setImportMode(true);
    form_.setPersonKey(targetKey);
    form_.load();
    copyColumns(update, candidate);
    form_.state().saveSucceeded = false;
    const bool saved = form_.save() && form_.state().saveSucceeded;
    const qint64 writtenKey = form_.state().personKey;

    // 5. The exam photo is the newest one of the person: it replaces the
    // registry's. A failed save leaves the registry's photo alone too.
    if (saved && !photo.isEmpty())
        files::copyOver(photo, personPhoto(writtenKey));

    // 6.
    form_.setImportMode(false);

    // 7. Only a candidate that was written counts as promoted in the result
    // copy: the office's records file later hands Terfi 2 to the club as
    // registered, so a failed candidate keeps Terfi 1 and its row as it was.
    const QString registry = form_.state().field(L("Vergi_Numarasi"));
    if (saved) {
        const QString today = dates::format(ctx_.clock.today());
        result_.exec(QStringLiteral("update C_MUSTERI set Vergi_Numarasi = ?, E75 = E25, M1 = ?, User = ?, Terfi = ? "
                                    "where Musteri_Key = ?"),
                     {registry, db::dateValue(today), QStringLiteral("FEDERASYON, ") + today, 2, packageKey});
    }

    // 8.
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

}  // namespace zep::import

/*
 * Builds a club database in a work folder, adds candidates and members to it, and turns it into a
 * package folder or a zip archive for import tests. The constructor creates and seeds the
 * database, the setters and add methods change it, and writeDatabase copies its state at that
 * moment, so a test makes its changes before writing. writeArchive runs writeDatabase into a
 * scratch folder and packs the result. Club name, region and exam date are copied into rows as
 * they are added, so a later change leaves earlier rows as they were.
 */
#include "packagefixture.h"

#include "core/dates.h"
#include "data/archive.h"
#include "data/clubs.h"
#include "data/keys.h"
#include "data/reference.h"
#include "data/rows.h"
#include "data/schema.h"
#include "reports/rtf.h"
#include "support/pictures.h"

#include <QDir>
#include <QFile>
#include <QSqlField>

namespace zep::test {

ExamPackage::ExamPackage(const QString& workFolder, const QString& sportCode) : work_(workFolder), sportCode_(sportCode)
{
    QDir().mkpath(work_);
    club_ = db::Connection::open(work_ + QStringLiteral("/PLT.MDB"), db::OpenMode::Create);
    // The tables must exist before the reference rows and the club can be inserted.
    db::schema::ensureClub(*club_);
    db::fillReference(*club_);
    clubName_ = QStringLiteral("KARTAL SPOR KULÜBÜ");
    region_ = QStringLiteral("İSTANBUL");
    clubKey_ = db::addClub(*club_, clubName_, region_, QStringLiteral("HASAN ÇELİK"));
    // Under "028" the exam screen shows the payment rows in place of the
    // members, so its packages carry the head alone.
    if (sportCode_ == QLatin1String("028"))
        setCommission(QStringLiteral("0000101"), QString());
    else
        setCommission(QStringLiteral("0000101"), QStringLiteral("0000102"), QStringLiteral("0000103"));
}

ExamPackage::~ExamPackage() = default;

void ExamPackage::setClub(const QString& name, const QString& region)
{
    clubName_ = name;
    region_ = region;
    // Rows already added keep the old name in E16 and E49 and the old region in Vergi_Dairesi and
    // E58, so call this before addCandidate if they are to agree.
    club_->exec(QStringLiteral("update C_UYELIKSURESI set Durum = ?, E1 = ? where Durum_Key = ?"),
                {name, region, clubKey_});
}

void ExamPackage::setCommission(const QString& head, const QString& member1, const QString& member2,
                                const QString& member3)
{
    // All four columns are written on every call, so a member left out clears the one set before.
    club_->exec(QStringLiteral("update C_UYELIKSURESI set Sokak = ?, Cadde = ?, No1 = ?, Ilce = ? where Durum_Key = ?"),
                {head, member1, member2, member3, db::kFederationLinkKey});
}

qint64 ExamPackage::addCandidate(const QString& first, const QString& last, const QString& oldBelt,
                                 const QString& newBelt, const QVariantMap& columns, bool photo)
{
    QVariantMap row = {
        {"Adi", first},
        {"Soyadi", last},
        {"Ad_Soyad", first + u' ' + last},
        {"Vergi_Dairesi", region_},
        {"Vergi_Numarasi", QString()},
        {"E16", clubName_},
        {"E49", clubName_},
        {"E48", QStringLiteral("HASAN ÇELİK")},
        {"E50", QStringLiteral("SPORCU")},
        {"E53", QStringLiteral("KATA")},
        {"E15", QStringLiteral("ERKEK")},
        {"E38", QStringLiteral("40")},
        {"E58", region_},
        {"E75", oldBelt},
        {"E25", newBelt},
        {"E26", QString()},
        {"Adres", QStringLiteral("BAĞDAT CAD. 12")},
        {"Sokak", QStringLiteral("KADIKÖY/İSTANBUL")},
        {"E62", QStringLiteral("0532 123 45 67")},
        {"M3", QStringLiteral("2014-05-01")},
        {"Tip", 1},
        {"Terfi", 1},
        {"M7", db::dateValue(examDate_)},
    };
    // Overrides come after the defaults and replace them, and an unlisted key adds a column.
    // Ad_Soyad is already joined from first and last, so overriding Adi alone leaves the full name
    // unchanged.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        row.insert(it.key(), it.value());
    db::Transaction tx(*club_);
    const qint64 key = db::takeKey(*club_, db::Counter::Person);
    // Set after the overrides, so a Musteri_Key in columns cannot displace the key taken from the
    // counter.
    row.insert(QStringLiteral("Musteri_Key"), key);
    db::insertRow(*club_, QStringLiteral("C_MUSTERI"), row);
    tx.commit();
    if (photo)
        photos_.append(key);
    return key;
}

qint64 ExamPackage::addMember(const QString& first, const QString& last)
{
    db::Transaction tx(*club_);
    const qint64 key = db::takeKey(*club_, db::Counter::Person);
    // Terfi and M7 are left out, which keeps this person from being a candidate.
    db::insertRow(*club_, QStringLiteral("C_MUSTERI"),
                  {{"Musteri_Key", key},
                   {"Adi", first},
                   {"Soyadi", last},
                   {"Ad_Soyad", first + u' ' + last},
                   {"Vergi_Dairesi", region_},
                   {"E25", QStringLiteral("SARI KUŞAK")}});
    tx.commit();
    return key;
}

QByteArray ExamPackage::photoBytes(qint64 key)
{
    return jpegPhoto(quint32(key));
}

QString ExamPackage::writeDatabase(const QString& folder)
{
    QDir().mkpath(folder);
    const QString mdb = QDir(folder).filePath(QStringLiteral("BG%1.mdb").arg(clubKey_));
    club_->copyTo(mdb);
    {
        // Users are deleted from the copy, so club_ keeps its own. The block ends the copy's
        // connection before the file is packed.
        auto copy = db::Connection::open(mdb);
        copy->exec(QStringLiteral("delete from C_SIFRE"));
    }
    for (qint64 key : photos_) {
        // Truncate keeps the tail of a longer, older photo out of the new file.
        QFile f(QDir(folder).filePath(QStringLiteral("R%1.jpg").arg(key)));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(photoBytes(key));
    }
    if (sportCode_ == QLatin1String("028") || sportCode_ == QLatin1String("038")) {
        reports::RtfDocument list;
        list.setFont(QStringLiteral("Tahoma"));
        list.addLine(QStringLiteral("Kuşak İmtihan Sonuçları Listesi"));
        list.save(QDir(folder).filePath(QStringLiteral("Liste.rtf")));
    }
    return mdb;
}

QString ExamPackage::writeArchive(const QString& folder)
{
    const QString parts = work_ + QStringLiteral("/parts");
    // Clears what an earlier call left, such as the photos and the database copy.
    QDir(parts).removeRecursively();
    writeDatabase(parts);
    QList<archive::Entry> entries;
    entries.append(
        {QStringLiteral("BG%1.mdb").arg(clubKey_), QDir(parts).filePath(QStringLiteral("BG%1.mdb").arg(clubKey_))});
    // Testing for the file follows writeDatabase's choice without repeating the sport codes here.
    if (QFile::exists(QDir(parts).filePath(QStringLiteral("Liste.rtf"))))
        entries.append({QStringLiteral("Liste.rtf"), QDir(parts).filePath(QStringLiteral("Liste.rtf"))});
    for (qint64 key : photos_)
        entries.append({QStringLiteral("R%1.jpg").arg(key), QDir(parts).filePath(QStringLiteral("R%1.jpg").arg(key))});
    QDir().mkpath(folder);
    const QString zip = QDir(folder).filePath(QStringLiteral("F%1.zip").arg(clubKey_));
    // A failed pack gives an empty path, which the caller can test for.
    const archive::Result r = archive::pack(zip, entries);
    return r.ok ? zip : QString();
}

QVariantMap packageRow(const QString& dbHost, qint64 key, const QStringList& columns)
{
    QVariantMap out;
    auto c = db::Connection::open(dbHost, db::OpenMode::ReadOnly);
    // An unknown key gives an empty map, while a row that is found gives an entry for every
    // requested column.
    const auto row = c->first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {key});
    if (!row)
        return out;
    // Two-character names starting with M, such as M3 and M7, are read as dates. Musteri_Key also
    // starts with M but is longer, so its raw value is returned.
    for (const QString& col : columns)
        out.insert(col, col.size() == 2 && col.startsWith(u'M') ? QVariant(db::date(*row, col)) : row->value(col));
    return out;
}

}  // namespace zep::test

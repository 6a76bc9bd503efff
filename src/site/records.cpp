#include "site/records.h"

#include "data/db.h"
#include "data/schema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>

namespace zep::site {

namespace {

const QString kPersons = QStringLiteral("C_MUSTERI");

// The person columns the office registry and a club database both have, in
// the club schema's order: the records file carries nothing the club's own
// table could not take.
QStringList sharedColumns(db::Connection& office)
{
    const QStringList have = office.columns(kPersons);
    QStringList out;
    for (const QString& c : db::schema::clubTable(kPersons)->columnNames())
        for (const QString& h : have)
            if (h.compare(c, Qt::CaseInsensitive) == 0) {
                out.append(c);
                break;
            }
    return out;
}

QString personsQuery(const QStringList& columns)
{
    // Client_Key is the club's Durum_Key: the person record keeps it in step with the club name E16.
    return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") + kPersons +
           QStringLiteral(" where Client_Key = ? order by Musteri_Key");
}

// Walks the club's persons one row at a time: a club of 20,000 persons is never held in memory whole.
template <typename Row>
int forEachPerson(db::Connection& c, const QStringList& columns, qint64 clubKey, Row row)
{
    const QString statement = personsQuery(columns);
    QSqlQuery q(c.sql());
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        throw db::DbError(db::engineText(q), statement);
    q.addBindValue(clubKey);
    if (!q.exec())
        throw db::DbError(db::engineText(q), statement);
    int n = 0;
    QVariantList values(columns.size());
    while (q.next()) {
        ++n;
        for (int i = 0; i < columns.size(); ++i)
            values[i] = q.value(i);
        row(values);
    }
    db::throwIfStopped(q, statement);
    return n;
}

void syncFile(const QString& hostPath)
{
    const int fd = ::open(QFile::encodeName(hostPath).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

RecordsStore::RecordsStore(const OfficeRegistry& office, QString folderHost)
    : office_(office), folder_(std::move(folderHost))
{
    QDir().mkpath(folder_);
}

QString RecordsStore::fileFor(const Club& club) const
{
    return QDir(folder_).filePath(QStringLiteral("Fed") + club.federationKey() + QStringLiteral(".ZIP"));
}

QString RecordsStore::digestOf(const Club& club, int* persons) const
{
    reads_.fetchAndAddRelaxed(1);
    db::Connection& c = office_.connection();
    const QStringList columns = sharedColumns(c);
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The layout of the file is part of its content: a new schema gives new files.
    h.addData(QByteArray::number(db::schema::currentVersion()));
    h.addData(columns.join(u',').toUtf8());
    const int n = forEachPerson(c, columns, club.key, [&](const QVariantList& r) {
        for (const QVariant& v : r) {
            // Type and length before every value, so no two rows can run together into the same bytes.
            const QByteArray bytes = v.isNull() ? QByteArray() : v.toString().toUtf8();
            h.addData(v.isNull() ? QByteArrayLiteral("N") : QByteArray::number(v.typeId()));
            h.addData(QByteArrayLiteral(":") + QByteArray::number(bytes.size()) + QByteArrayLiteral(":"));
            h.addData(bytes);
        }
    });
    if (persons)
        *persons = n;
    return QString::fromLatin1(h.result().toHex().toUpper());
}

void RecordsStore::build(const Club& club, const QString& targetHost) const
{
    db::Connection& office = office_.connection();
    const QStringList columns = sharedColumns(office);

    {
        auto out = db::Connection::open(targetHost, db::OpenMode::Create);
        db::schema::ensureClub(*out);
        db::Transaction tx(*out);
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        const QString insert = QStringLiteral("insert into ") + kPersons + QStringLiteral(" (") +
                               columns.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                               marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        const int terfi = columns.indexOf(QStringLiteral("Terfi"));
        // The office's selection marks and titles are its own; a person the
        // club takes in arrives unmarked and with no second title, the two
        // meanings the column has (an "o" would show as a title in club mode).
        const int mark = columns.indexOf(QStringLiteral("Klup_Yetkilisi"));
        forEachPerson(office, columns, club.key, [&](const QVariantList& r) {
            db::Params values = r;
            // The club's merge takes the rows marked 2 and above: every registered person is offered.
            if (terfi >= 0)
                values[terfi] = 2;
            if (mark >= 0)
                values[mark] = QString();
            out->exec(insert, values);
        });
        tx.commit();
    }
    syncFile(targetHost);
}

RecordsFile RecordsStore::current(const Club& club)
{
    if (club.federationKey().isEmpty())
        throw db::DbError(QStringLiteral("Kulüp anahtarı dört haneyi aşıyor: ") + QString::number(club.key));
    // Taken before the registry is read: a change after it gives the next request another stamp.
    const QByteArray stamp = office_.changeStamp();
    std::shared_ptr<QMutex> clubLock;
    {
        QMutexLocker l(&lock_);
        const auto it = known_.constFind(club.key);
        if (!stamp.isEmpty() && it != known_.cend() && it->registry == stamp &&
            QFileInfo(it->file.hostPath).size() == it->file.size)
            return it->file;
        auto& slot = clubLocks_[club.key];
        if (!slot)
            slot = std::make_shared<QMutex>();
        clubLock = slot;
    }
    // One club's file is made by one thread at a time; other clubs go on meanwhile.
    QMutexLocker building(clubLock.get());
    const RecordsFile f = refreshed(club);
    QMutexLocker l(&lock_);
    if (stamp.isEmpty())
        known_.remove(club.key);
    else
        known_.insert(club.key, {stamp, f});
    return f;
}

RecordsFile RecordsStore::refreshed(const Club& club)
{
    if (club.federationKey().isEmpty())
        throw db::DbError(QStringLiteral("Kulüp anahtarı dört haneyi aşıyor: ") + QString::number(club.key));
    RecordsFile f;
    f.hostPath = fileFor(club);
    const QString digest = digestOf(club, &f.persons);
    const QString digestFile = f.hostPath + QStringLiteral(".digest");

    QFile kept(digestFile);
    const bool fresh = QFileInfo(f.hostPath).isFile() && kept.open(QIODevice::ReadOnly) &&
                       QString::fromLatin1(kept.readAll()).trimmed() == digest;
    kept.close();
    if (!fresh) {
        // Made beside the target under a name of its own and renamed over it when whole, so a
        // download never sees half a file; the digest follows only once the file is in place.
        const QString partial =
            QDir(folder_).filePath(partialPrefix_ + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".db"));
        QFile::remove(digestFile);
        try {
            build(club, partial);
        } catch (...) {
            QFile::remove(partial);
            throw;
        }
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(f.hostPath).constData()) != 0) {
            QFile::remove(partial);
            throw db::DbError(QStringLiteral("Kayıt dosyası yazılamadı: ") + f.hostPath);
        }
        QSaveFile d(digestFile);
        if (!d.open(QIODevice::WriteOnly) || d.write(digest.toLatin1()) < 0 || !d.commit())
            throw db::DbError(QStringLiteral("Kayıt dosyası yazılamadı: ") + digestFile);
    }
    f.stamp = digest.left(14);
    f.size = QFileInfo(f.hostPath).size();
    return f;
}

}  // namespace zep::site

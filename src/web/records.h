#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace zep {
struct Context;
}

namespace zep::web {

class Exchange;
class Surface;

// The records page's answer, read from its title by character positions:
// "KODX", the records stamp (14 characters), the federation club key (4) and
// the file's size in bytes (the rest).
struct RecordsTitle {
    QString stamp;
    QString clubKey;
    QString sizeText;
};

// Nothing when the title announces no file (shorter than 22 characters or not
// beginning with "KODX").
std::optional<RecordsTitle> readRecordsTitle(const QString& title);

// A size written as a decimal whole number (digits only); nothing otherwise.
std::optional<qint64> wholeNumber(const QString& text);

// What a records merge did.
struct MergeOutcome {
    enum Status {
        Merged,   // the club database took the file's persons, E3, E4 and the counter
        Refused,  // the records file did not pass the checks of a file from outside
        Failed,   // writing the club database failed; nothing of it changed
    };
    // A federation row the closing message names.
    struct Noted {
        QString name;    // Adi and Soyadi of the federation row, trimmed
        QString number;  // its identity number (E42), trimmed
        QString holder;  // refusedNumbers: the name of the club's person who holds that number
    };
    Status status = Failed;
    bool sameName = false;  // a federation row met two or more persons of that name
    int skipped = 0;        // federation rows of a repeated name that could not be told apart
    int updated = 0;
    int added = 0;
    // Rows not added: their identity number is another person's already
    // (under another name), and two persons never share one.
    QList<Noted> refusedNumbers;
    // Rows added as a new person beside a person of the club of the same
    // name: the two identity numbers say they are two persons.
    QList<Noted> addedBeside;
    QString error;
};

// The records merge: every federation row with Terfi 2 or above, in the
// file's order, is matched by its names trimmed at both ends. Where the name
// is unique on both sides (one federation row, one person) the name decides,
// unless both hold identity numbers (E42) that differ. Where it repeats on
// either side, the identity number decides when both have one; a row it
// cannot tell apart from a person of that name changes nothing and counts
// for the same-name note. A person found gets the registry number, the belt
// and M1 and User; a row that is nobody of the club becomes a new person with
// every column the two tables share (by name, without regard to case), the
// next key above the larger of the person counter and the largest key, Terfi
// empty and the club identity record's key as Client_Key, unless its identity
// number is held already by a person of another name (of the club, or added
// by this merge): that row is refused and named. E4 and E3 of the
// federation link row and the person counter follow. All of it is one
// transaction on a private connection of the club database: a failure
// leaves the database as it was.
MergeOutcome mergeRecords(const QString& clubHostPath, const QString& recordsHostPath, const QString& stamp,
                          const QString& clubKey);

// The merge's closing message: done, with the note on same names and the
// persons refused or added beside another of their name (a few of each, in
// Turkish order of their names).
QString mergeClosingText(const MergeOutcome& outcome);

// The records page handler of the main window.
class RecordsExchange {
public:
    RecordsExchange(Context& context, Exchange& exchange, Surface& surface);

    // The records page has arrived with this title.
    void pageArrived(const QString& title);

    // The results request, made after a merge.
    std::function<void()> requestResults;

private:
    void mergeDownloaded(const RecordsTitle& t);

    Context& ctx_;
    Exchange& ex_;
    Surface& surface_;
};

namespace texts {
inline const QString kRecordsAnnounce = QStringLiteral(
    "Federasyon kayıtlarından sporcularınızın Kuşak ve Sicil No bilgileri güncellenecektir.\r"
    "Federasyonda kayıtlı olup sizde bulunmayan sporcular sisteminize ilave edilecektir.\r"
    "Lütfen OK'e basınız...!");
inline const QString kRecordsReceived = QStringLiteral("   Bilgiler Alındı...!   ");
inline const QString kRecordsMissing = QStringLiteral("YÜKLEME BAŞARISIZ...!");
inline const QString kRecordsWrongSize = QStringLiteral("YÜKLEME HATASI...!");
// A file of the announced size that is not a records file the program can use: what was refused, and why.
inline const QString kRefusedNotDatabase = QStringLiteral("Dosya bir veritabanı dosyası değil.");
inline const QString kRefusedDamaged = QStringLiteral("Dosya bozuk veya eksik; indirme yarıda kesilmiş olabilir.");
inline const QString kRecordsRefused = QStringLiteral(
    "YÜKLEME HATASI...!\rFederasyondan gelen kayıt dosyası (%1) kullanılamaz; bilgileriniz değiştirilmedi:\r%2");
inline const QString kMergeDone = QStringLiteral("Güncelleme tamamlanmıştır.");
inline const QString kMergeDoneSameName =
    QStringLiteral("Güncelleme tamamlanmıştır.\rNot: Aynı isimde olan sporcularınız güncellenmemiş olabilir.");
inline const QString kMergeRefusedNumbers = QStringLiteral(
    "Not: T.C. Kimlik Numarası kulübünüzde başka bir sporcuya ait olduğu için şu federasyon kayıtları "
    "eklenmemiştir:");
// One refused row: its name, its number, the name of the person who holds the number.
inline const QString kMergeRefusedLine = QStringLiteral("   %1 (T.C. %2; kulübünüzde %3)");
inline const QString kMergeAddedBeside = QStringLiteral(
    "Not: Kulübünüzde aynı isimde fakat başka T.C. Kimlik Numaralı bir sporcu bulunduğu için şu sporcular ayrı bir "
    "kişi olarak eklenmiştir:");
inline const QString kMergeAddedLine = QStringLiteral("   %1 (T.C. %2)");
inline const QString kMergeMore = QStringLiteral("   ... ve %1 kayıt daha");
// How many persons of each note the message names.
inline constexpr int kMergeNotedShown = 10;
// Not a whole number where the title gives the file's size.
inline const QString kRecordsBadSize =
    QStringLiteral("Federasyon kayıt dosyasının boyutu okunamadı: '%1' bir tam sayı değildir ...!");
inline const QString kNoFederationLink =
    QStringLiteral("Kulüp veritabanında federasyon bağlantı kaydı (Durum_Key = 1) bulunamadı.");
inline const QString kMergeFailed =
    QStringLiteral("Federasyon kayıtları aktarılamadı, bilgileriniz değiştirilmedi ...!\r%1");
}  // namespace texts

}  // namespace zep::web

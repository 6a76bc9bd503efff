#pragma once

#include <QString>

// The texts of the backup window, as its users know them.
namespace zep::backup::text {

inline const QString kCaption = QStringLiteral("Yedekleme");
inline const QString kDriveLabel = QStringLiteral("Sürücü :");
inline const QString kSave = QStringLiteral("Kaydet");
inline const QString kClose = QStringLiteral("Kapat");

inline const QString kChooseDrive = QStringLiteral("Sürücüye kayıt yapacaksanız, Lütfen aşağıdan sürücüyü seçiniz.");
inline const QString kNoDrive = QStringLiteral("Lütfen Yedeği Kaydedeceğiniz Sürücüyü Seçiniz ...!");
inline const QString kFailed = QStringLiteral("KAYIT YAPILAMADI");

inline const QString kNotWritableA =
    QStringLiteral("Lütfen Disketin Yazım Korumasını Açıp Disket Sürücüye Yerleştirin ...!");
inline const QString kNotWritable =
    QStringLiteral("Lütfen Seçtiğiniz Sürücüye Kayıt Yapılabildiğinden Emin Olunuz ...!");

inline const QString kDoneStatusA = QStringLiteral("Disket Sürücüyü Takip Ediniz");
inline const QString kDoneA = QStringLiteral("Lütfen Sürücü Çalışırken Çıkmayınız ..!");
inline const QString kDone = QStringLiteral("Lütfen Kaydet'e Bastıktan Hemen Sonra Çıkmayınız ..!");

inline const QString kMissingA = QStringLiteral("Disketin Dolu Olmadığından Emin Olunuz ..!");
inline const QString kMissing =
    QStringLiteral("Diskin Dolu Olmadığından Emin Olunuz. Kaydet'e Bastıktan Hemen Sonra Çıkmayınız ..!");

// The club database itself cannot be read whole: no backup of it can be made,
// and the drive is not to blame.
inline const QString kDamaged =
    QStringLiteral("Veritabanı dosyası bozuk olduğundan yedek alınamadı. Lütfen en son yedeğinizi saklayınız ...!");

inline const QString kMissingAtCloseA =
    QStringLiteral("Disketin Dolu veya Dosyanın Çok Büyük Olmadığından Emin Olunuz ...!");
inline const QString kMissingAtClose =
    QStringLiteral("Disk Dolu Olabilir veya Kaydet'e Bastıktan Hemen Sonra Çıkmış Olabilirsiniz!");

// The drive list's entry for a folder of the user's choice, and the line that
// says where a backup was written.
inline const QString kChooseFolder = QStringLiteral("Klasör Seç ...");
inline const QString kChooseFolderTitle = QStringLiteral("Yedeğin Kaydedileceği Klasörü Seçiniz");
inline const QString kWritten = QStringLiteral("Yedek yazıldı ve denetlendi (%3):\n%1 (%2)");
// Another program makes a backup of the same folder at this moment.
inline const QString kOtherBackup =
    QStringLiteral("Başka Bir Programda Şu Anda Yedek Alınıyor. Lütfen O Bittikten Sonra Tekrar Deneyiniz ...!");

// Putting a backup back.
inline const QString kRestore = QStringLiteral("Geri Yükle");
inline const QString kBackupLabel = QStringLiteral("Yedek :");
inline const QString kNoBackup = QStringLiteral("Seçtiğiniz Sürücüde Yedek Bulunamadı ...!");
inline const QString kRestoreRefused = QStringLiteral("Bu Yedek Geri Yüklenemez ...!\r");
inline const QString kRestoreQuestion = QStringLiteral(
    "%1\rkulübünün %2 kişilik yedeği geri yüklenecek. Şu anki veritabanı tarihli bir kopya olarak saklanacak.\r"
    "Devam Etmek İstiyormusunuz ...?");
inline const QString kRestored = QStringLiteral("Yedek Geri Yüklendi ...!");
inline const QString kRestoreFailed =
    QStringLiteral("Yedek Geri Yüklenemedi. Şu Anki Veritabanı Kullanılmaya Devam Ediyor ...!\r");

// Files on the chosen drive and in the backup folder.
inline const QString kArchive = QStringLiteral("Vud.zip");
inline const QString kPreviousArchive = QStringLiteral("Vud_1.zip");
inline const QString kProbe = QStringLiteral("RecLog.dat");
// Also the entry Restore::prepare() asks the archive for. Restore::backupOnDrive() passes it to
// QDir::entryList as a name filter, where * ? and [ would act as wildcards, so the name must stay
// free of them.
inline const QString kCopy = QStringLiteral("Backup.mdb");
inline const QString kPreviousCopy = QStringLiteral("Backup_1.mdb");

}  // namespace zep::backup::text

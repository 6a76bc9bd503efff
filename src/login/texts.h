/*
 * Holds the Turkish messages, titles and notices of the login, club identity and first-start
 * windows as inline constants, one shared object each across the program. In the message texts \r
 * starts a new line. Some texts are complete, some have %1 or %2 to be filled with arg(), and some
 * end in \r because a reason is to follow, so the ending of a text is part of how it is used.
 */
#pragma once

#include <QString>

// The login window's and the club identity window's own texts.
namespace zep::login::texts {

inline const QString kLoginTitle = QStringLiteral("Programa Giriş");
inline const QString kNotice =
    QStringLiteral("Bu Yazılımı Sadece Türkiye Zorvan Federasyonuna Bağlı Yer ve Kulüpler Kullanabilir.");
inline const QString kWrongFolder = QStringLiteral("PROGRAMI KENDİ ADI VE KLASÖRÜ DIŞINDA ÇALIŞTIRMAYINIZ...!");
inline const QString kDatabaseMissing = QStringLiteral("VERİTABANI DOSYASI BULUNAMADI ...!");
// A headline without a closing \r: Login::open() adds the \r and the reason itself.
inline const QString kDatabaseUnusable = QStringLiteral("VERİTABANI DOSYASI AÇILAMADI ...!");
// A warning only: the login goes on and the data can be looked at.
inline const QString kReadOnly = QStringLiteral(
    "Veritabanı dosyası salt okunur açıldı. Bilgileri görebilirsiniz, fakat yaptığınız değişiklikler "
    "kaydedilemez ...!");
// Thrown as the text of a DbError, so the user sees it as the second line under kDatabaseUnusable,
// and the opening ends there.
inline const QString kReadOnlyOld =
    QStringLiteral("Veritabanı dosyası salt okunur ve bu sürüme güncellenmesi gerekiyor. Dosyaya yazma izni veriniz.");
// The same on an office's registry on a database server.
inline const QString kServerUnusable = QStringLiteral("SUNUCUDAKİ VERİTABANI AÇILAMADI ...!");
// The two read-only texts for a server split as those for a file do: this one warns and lets the
// session go on, the next one stops the opening because an upgrade would have to write.
inline const QString kServerReadOnly = QStringLiteral(
    "Sunucudaki veritabanına bu bağlantının yazma izni yok. Bilgileri görebilirsiniz, fakat yaptığınız "
    "değişiklikler kaydedilemez ...!");
inline const QString kServerReadOnlyOld = QStringLiteral(
    "Sunucudaki veritabanının bu sürüme güncellenmesi gerekiyor, ama bu bağlantının yazma izni yok. Programı bir "
    "kez yazma izni olan bir kullanıcıyla açınız.");
// The promise that nothing was changed rests on migrateProvinceNames() doing all its writing in
// one transaction.
inline const QString kMigrationFailed =
    QStringLiteral("İL ADI GÜNCELLEMESİ YAPILAMADI. VERİTABANINDA HİÇBİR DEĞİŞİKLİK YAPILMADI ...!");
// Login::enter() uses it for three cases: no users listed, no name chosen, and a name that is not
// among the rows read.
inline const QString kChooseUser = QStringLiteral("Lütfen Kullanıcı Seçiniz ...!");
inline const QString kWrongPassword = QStringLiteral("Hatalı Şifre Girdiniz ...");
inline const QString kProvincesRenamed = QStringLiteral("Sisteminizde İl Adı Güncellemesi Yapılmıştır.");

inline const QString kClubTitle = QStringLiteral("Kulüp Bilgileri Girişi");
inline const QString kNoClubName = QStringLiteral("Kulüp Adını Girmediniz ...!");
inline const QString kLeadingBlank =
    QStringLiteral("Kulüp Adını Hatalı Girdiniz. Adın Başında Boşluk Olmamalıdır. ...");
inline const QString kTrailingBlank =
    QStringLiteral("Kulüp Adını Hatalı Girdiniz. Adın Sonunda Boşluk Olmamalıdır. ...");
inline const QString kShortName = QStringLiteral("Kulüp Adını Kısa Girdiniz. Lütfen Tam Adını Yazınız ...!");
// The doubled backslash is C++ escaping; the user sees a single one.
inline const QString kSlashes = QStringLiteral("Lütfen Kulüp Adı İçinde \\ ve / Karakterleri Kullanmayınız ...!");
// Differs from the next text only in the ending, "its region" here and "your region" there, so the
// two are not duplicates.
inline const QString kNoRegion = QStringLiteral("Bölgesini Seçmediniz ...!");
inline const QString kLookupNoRegion = QStringLiteral("Bölgenizi Seçmediniz ...!");
// The leading blank separates it from whatever is put in front. The next text differs only in its
// ending.
inline const QString kRegistered = QStringLiteral(" Kayıtlı Bulunmaktadır ...!");
inline const QString kPersonRegistered = QStringLiteral(" Kayıtlı Bulunmaktadır.");
inline const QString kContinue = QStringLiteral("Devam Etmek İstiyormusunuz ...?");
// Names the buttons "Kaydet" and "Kapat" of TKlupGiris2 in capitals; a new caption there needs a
// change here and in kSaveFirst.
inline const QString kSaved = QStringLiteral(
    "BİLGİLER KAYDEDİLDİ.\rBİR HATA OLUP OLMADIĞINI BİR KERE DAHA KONTROL EDİNİZ. HATA VARSA DÜZELTİP KAYDET "
    "DÜĞMESİNE TEKRAR BASINIZ. HATA YOKSA KAPAT DÜĞMESİNE BASIP PROGRAMA GİRİNİZ ...!");
// TKlupGiris2::opening() also uses it as the headline when reading the club's record fails.
inline const QString kSaveFailed =
    QStringLiteral("BİLGİLER KAYDEDİLEMEDİ. VERİTABANINDA HİÇBİR DEĞİŞİKLİK YAPILMADI ...!");
inline const QString kSaveFirst =
    QStringLiteral("Lütfen Kulüp Adını, Bölgesini ve Diğer Bilgileri Doğru Olarak Girip KAYDET Düğmesine Basınız ...!");
// Broken by hand with \n, as it fills a text box of fixed height in TKlupGiris2; a longer text
// would have to be scrolled.
inline const QString kClubNotice = QStringLiteral(
    " Ö N E M L İ  :\n"
    " BU EKRAN SADECE PROGRAM İLK ÇALIŞTIRILDIĞINDA GELMEKTEDİR. BU\n"
    " SEBEPTEN KULÜP ADI, BÖLGESİ VE DİĞER BİLGİLERİ DOĞRU YAZDIKTAN\n"
    " SONRA KAYDET DÜĞMESİNE BASIP PROGRAMA GİRMELİSİNİZ. HATALI\n"
    " YAZDIĞINIZ TAKTİRDE DEĞİŞTİRMEZSİNİZ.");

// The first-start window of an installed program that finds no club database.
inline const QString kFirstTitle = QStringLiteral("Kulüp Veritabanı Kurulumu");
// Has no line breaks because its label wraps words. The names in capitals are the captions of the
// buttons in TIlkKurulum.
inline const QString kFirstNotice = QStringLiteral(
    "Bu bilgisayarda kulüp veritabanı bulunamadı. Kulübünüzün bilgilerini ve programa girecek ilk kullanıcıyı "
    "yazıp OLUŞTUR düğmesine basınız; ya da daha önce aldığınız bir yedeği (Vud.zip veya Backup.mdb) YEDEKTEN GERİ "
    "YÜKLE düğmesiyle yükleyiniz.");
inline const QString kNoUserName = QStringLiteral("Kullanıcı Adını Girmediniz ...!");
inline const QString kUserNameBlank =
    QStringLiteral("Kullanıcı Adını Hatalı Girdiniz. Adın Başında ve Sonunda Boşluk Olmamalıdır. ...");
inline const QString kNoPassword = QStringLiteral("Şifreyi Girmediniz ...!");
// The minimum length is left open as %1, so the text must pass through arg() before it is shown.
inline const QString kShortPassword = QStringLiteral("Şifre En Az %1 Karakter Olmalıdır ...!");
inline const QString kPasswordIsName = QStringLiteral("Şifre Kullanıcı Adıyla Aynı Olmamalıdır ...!");
inline const QString kPasswordsDiffer = QStringLiteral("Şifre Tekrarı Şifreyle Aynı Değil ...!");
inline const QString kCreated = QStringLiteral(
    "KULÜP VERİTABANI OLUŞTURULDU.\rŞimdi seçtiğiniz kullanıcı adı ve şifreyle programa girebilirsiniz.");
// Ends in \r so that the reason can be appended directly; a caller that adds its own \r, as is
// done with kDatabaseUnusable, would get an empty line. The same goes for kRestoreNotDone.
inline const QString kCreateFailed =
    QStringLiteral("KULÜP VERİTABANI OLUŞTURULAMADI. HİÇBİR DOSYA DEĞİŞTİRİLMEDİ ...!\r");
inline const QString kMadeMeanwhile = QStringLiteral(
    "Bu arada programın başka bir açılışı kulüp veritabanını oluşturdu; o kullanılacak. Girdiğiniz bilgiler "
    "kaydedilmedi.");
inline const QString kRestoreTitle = QStringLiteral("Geri Yüklenecek Yedeği Seçiniz");
// A bar parts the description from the patterns and a semicolon parts the patterns. QFileDialog
// expects another form, "Name (*.zip *.mdb)", so this one has to be converted before it goes
// there.
inline const QString kRestoreFilter = QStringLiteral("Yedek (Vud.zip, Backup.mdb)|*.zip;*.mdb");
// %1 is the name of the backup's club and %2 the number of people in it.
inline const QString kRestoreQuestion = QStringLiteral(
    "%1\rkulübünün %2 kişilik yedeği kulüp veritabanı olarak yüklenecek.\rDevam Etmek İstiyormusunuz ...?");
inline const QString kRestoreNotDone = QStringLiteral("YEDEK GERİ YÜKLENEMEDİ. HİÇBİR DOSYA DEĞİŞTİRİLMEDİ ...!\r");
inline const QString kRestored =
    QStringLiteral("YEDEK GERİ YÜKLENDİ.\rYedekteki kullanıcı adı ve şifreyle programa girebilirsiniz.");

}  // namespace zep::login::texts

/*
 * Holds the wording of one dialog as shared constants: captions, grid headings, questions,
 * refusals, and the messages for the two ways a package leaves, by drive or by web. Two texts that
 * carry numbers inside are small functions. Several others are pieces, ending or beginning with a
 * blank, a colon or an apostrophe, which the caller joins around a name, a period or a path. A few
 * are more than display, because the dialog stores or compares them. As inline constants they are
 * one object each in the whole program, however many files include them.
 */
#pragma once

#include <QString>

// The texts of the exam screen, as its users know them.
namespace zep::exam::text {

// QStringLiteral becomes a UTF-16 literal while compiling, so the compiler has to read this file
// in the encoding it is saved in. Otherwise letters such as İ, ş and ğ turn into other characters
// on the screen.
inline const QString kCaption = QStringLiteral("İmtihan Listesi ve Aktarım Ekranı");
// The blank at the end is needed because the number is appended straight to it: the dialog starts
// with this prefix and '0', which reads "Sporcu Sayısı : 0".
inline const QString kCountPrefix = QStringLiteral("Sporcu Sayısı : ");
inline const QString kExamDate = QStringLiteral("İmtihan Tarihi / Dönemi");
inline const QString kHeadName = QStringLiteral("Sınav Komisyonu Başkanı");
inline const QString kRegistry = QStringLiteral("Sicil Numarası");
inline const QString kDan = QStringLiteral("Dan Derecesi");
inline const QString kCertificate = QStringLiteral("Antrenörlük Belge No");
inline const QString kRepresentative = QStringLiteral("İl Temsilcisi");
// Ends in a dash because the dialog appends the member's number, the loop index plus one: index 0
// gives "Sınav Komisyonu Üyesi -1", index 2 gives "Sınav Komisyonu Üyesi -3".
inline const QString kMember = QStringLiteral("Sınav Komisyonu Üyesi -");
inline const QString kNote = QStringLiteral("Açıklama");
inline const QString kDrive = QStringLiteral("Sürücü :");
inline const QString kPayment = QStringLiteral("Ücret Gönderim Şekli");
// This and kPost are the captions of the two payment choices and also the values the dialog writes
// into the form's paymentMethod. Rewording one changes the data as well as the button.
inline const QString kBank = QStringLiteral("BANKA");
inline const QString kPost = QStringLiteral("POSTA");
inline const QString kReceiptDate = QStringLiteral("Dekont Tarihi");
inline const QString kReceiptDescription = QStringLiteral("Dekont Açıklaması");
inline const QString kWeb = QStringLiteral(" Web'den Aktar");
inline const QString kList = QStringLiteral(" Listele / Aktar");
inline const QString kClose = QStringLiteral("Kapat");
inline const QString kWebWindow = QStringLiteral("Web Durum Penceresi");
inline const QString kPleaseWait = QStringLiteral("LÜTFEN BEKLEYİNİZ");

// Grid columns.
inline const QString kColRegistry = QStringLiteral("Sicil No");
// The headings are handed to the grid in the order of the dialog's Column enum, so a heading that
// is added or moved here has to be added or moved there too.
inline const QString kColName = QStringLiteral("Adı Soyadı");
inline const QString kColOldBelt = QStringLiteral("Eski Kuşak");
inline const QString kColNewBelt = QStringLiteral("Yeni Kuşak");
inline const QString kColLicence = QStringLiteral("Lisans No");
inline const QString kColPhoto = QStringLiteral("Resim");
inline const QString kPhotoYes = QStringLiteral("VAR");
// The photo column's painter compares the cell with this text: an equal cell gets a centred dash,
// a different one gets the small picture and its text. It must therefore stay different from
// kPhotoYes.
inline const QString kPhotoNo = QStringLiteral("-");

// Photos.
inline const QString kAddPhoto = QStringLiteral("Fotoğraf Ekle");
inline const QString kShowPhoto = QStringLiteral("Fotoğrafı Göster");
inline const QString kDeletePhoto = QStringLiteral("Fotoğrafı Sil");
// Description and pattern stand on either side of a bar. Qt's own file dialogs expect the pattern
// in brackets instead, so this text has to be split at the bar before it can be given to one. The
// pixel size is a hint for the user; the pattern matches the extension alone.
inline const QString kPhotoFilter = QStringLiteral("Fotoğraf (*.jpg, 100x120 pixel)|*.jpg");
inline const QString kPhotoTitle = QStringLiteral("Lütfen Fotoğraf Seçiniz.");
inline const QString kNoPhotoViewer = QStringLiteral("Fotoğrafı gösterecek bir program bulunamadı ...!");
// The figure is written into the text, so it has to change together with the size limit applied
// when a photo is added.
inline const QString kPhotoTooBig = QStringLiteral("Fotoğraf boyutu 100 KB'dan küçük olmalıdır...!");
inline const QString kPhotoDelete = QStringLiteral("Seçilen Sporcunun Fotoğrafı Silinecektir. Eminmisiniz ...?");

// The exam sequence.
inline const QString kSystemDate = QStringLiteral(
    "Bilgisayarınızın Sistem Tarihi Hatalı olabilir.\rLütfen programı kapatınız, Bilgisayarınızın tarihini "
    "düzeltip yeniden giriniz...!");
// Covers a field left empty as well as one that holds no date. A date that can be read but lies
// too far away has its own text, kDateRange.
inline const QString kBadDate = QStringLiteral("Boş veya Hatalı Tarih...!");
inline const QString kDateRange = QStringLiteral("Çok Büyük yada Çok Küçük Tarih ...!");
// A period message is prefix, period name, tail. The pieces bring their own blanks, so nothing is
// put between them: this prefix, kJanuary and kPeriodTail give a sentence asking for a date within
// 01-31 OCAK.
inline const QString kPeriodPrefix = QStringLiteral("İmtihan Tarihi ");
inline const QString kPeriodTail = QStringLiteral(" arası olmalıdır.");
inline const QString kPeriodAskPrefix = QStringLiteral("UYARI: İmtihan tarihi ");
// The line ends are carriage returns without a line feed, so splitting at "\n" would leave the
// text in one piece. The run of blanks after the last one indents the third line under the words
// that follow "NOT:".
inline const QString kPeriodAskTail = QStringLiteral(
    " arası olmalıdır. Devam etmek istiyormusunuz ?\rNOT: Sonraki sınavları ilgili dönemlerinde göndermediğiniz "
    "takdirde,\r          sınav ücreti yatırılmış olsa dahi, sistem devam etmeyecektir...!");
// The three exam periods as the user reads them. These are wording alone: the days and months a
// date is tested against have to be kept in step with them.
inline const QString kJanuary = QStringLiteral("01-31 OCAK ");
inline const QString kMay = QStringLiteral("01-31 MAYIS ");
inline const QString kSeptember = QStringLiteral("01-30 EYLÜL ");
inline const QString kBadReceiptDate = QStringLiteral("Boş veya Hatalı Dekont Tarihi...!");
inline const QString kReceiptRange = QStringLiteral("Dekont Tarihini Çok Büyük yada Çok Küçük Girdiniz ...!");

inline const QString kNoHeadName = QStringLiteral("Sınav Komisyonu Başkanının Adını Girmediniz ...!");
inline const QString kNoHeadRegistry = QStringLiteral("Sınav Komisyonu Başkanının Sicil Numarasını Girmediniz ...!");
inline const QString kNoHeadDan = QStringLiteral("Sınav Komisyonu Başkanının Dan Derecesini Girmediniz ...!");
inline const QString kNoHeadCertificate =
    QStringLiteral("Sınav Komisyonu Başkanının Antrenörlük Belge Numarasını Girmediniz ...!");
inline const QString kNoRepresentative = QStringLiteral("İl Temsilcisinin Adını Girmediniz ...!");
// The messages for the three members are written out instead of being built from a number, because
// the Turkish ending changes with it: 1'in, 2'nin, 3'ün.
inline const QString kNoMember1Name = QStringLiteral("Sınav Komisyonu Üyesi-1'in Adını Girmediniz ...!");
inline const QString kNoMember1Registry = QStringLiteral("Sınav Komisyonu Üyesi-1'in Sicil Numarasını Girmediniz ...!");
inline const QString kNoMember1Dan = QStringLiteral("Sınav Komisyonu Üyesi-1'in Dan Derecesini Girmediniz ...!");
inline const QString kNoMember2Name = QStringLiteral("Sınav Komisyonu Üyesi-2'nin Adını Girmediniz ...!");
inline const QString kNoMember2Registry =
    QStringLiteral("Sınav Komisyonu Üyesi-2'nin Sicil Numarasını Girmediniz ...!");
inline const QString kNoMember2Dan = QStringLiteral("Sınav Komisyonu Üyesi-2'nin Dan Derecesini Girmediniz ...!");
inline const QString kNoMember3Registry = QStringLiteral("Sınav Komisyonu Üyesi-3'ün Sicil Numarasını Girmediniz ...!");
inline const QString kNoMember3Name = QStringLiteral("Sınav Komisyonu Üyesi-3'ün Adını Girmediniz ...!");
inline const QString kNoMember3Dan = QStringLiteral("Sınav Komisyonu Üyesi-3'ün Dan Derecesini Girmediniz ...!");

// The dialog limits the registry fields to seven characters, so a longer number cannot be typed
// there; what is left for this message is a shorter one.
inline const QString kHeadSevenDigits =
    QStringLiteral("Sınav Komisyonu Başkanının Sicil Numarasını 7 Haneli Giriniz ...!");
inline const QString kHeadNumeric =
    QStringLiteral("Sınav Komisyonu Başkanının Sicil Numarasını Hatalı Girdiniz. Lütfen Sayısal Değer Giriniz ...!");
// The first member's length message keeps its doubled "n": it is the text
// the clubs have always been shown.
inline const QString kMemberSevenDigits[3] = {
    QStringLiteral("Sınav Komisyonu Üyesi-1'inn Sicil Numarasını 7 Haneli Giriniz ...!"),
    QStringLiteral("Sınav Komisyonu Üyesi-2'nin Sicil Numarasını 7 Haneli Giriniz ...!"),
    QStringLiteral("Sınav Komisyonu Üyesi-3'ün Sicil Numarasını 7 Haneli Giriniz ...!"),
};
// Indexed from zero like the form's members, so element 0 speaks of member 1 and element 2 of
// member 3.
inline const QString kMemberNumeric[3] = {
    QStringLiteral("Sınav Komisyonu Üyesi-1'in Sicil Numarasını Hatalı Girdiniz. Lütfen Sayısal Değer Giriniz ...!"),
    QStringLiteral("Sınav Komisyonu Üyesi-2'nin Sicil Numarasını Hatalı Girdiniz. Lütfen Sayısal Değer Giriniz ...!"),
    QStringLiteral("Sınav Komisyonu Üyesi-3'ün Sicil Numarasını Hatalı Girdiniz. Lütfen Sayısal Değer Giriniz ...!"),
};

// The messages that open with a blank and an arrow read as the second half of a line: the text in
// front of the arrow has to say which athlete is meant.
inline const QString kNoPhoto = QStringLiteral(" --> Lütfen Fotoğrafını Kaydediniz ...!");
inline const QString kNoCoach =
    QStringLiteral(" --> Sporcunun Antrenörünü Girmediniz. Lütfen Sicil Kaydına Girip Güncelleyiniz ...!");
inline const QString kIdentityLength = QStringLiteral(
    " --> Sporcunun T.C. Kimlik Numarasını 11 hane ve rakam olarak giriniz. Lütfen Sicil Kaydına Girip "
    "Güncelleyiniz ...!");
// Separate from kIdentityLength, which is about the form of the number (eleven characters, all
// digits); this one is for a number that has the form and is still not valid.
inline const QString kIdentityInvalid =
    QStringLiteral(" --> Sporcunun T.C. Kimlik numarası hatalı. Lütfen Sicil Kaydına Girip Güncelleyiniz ...!");
inline const QString kNoLicence = QStringLiteral(" --> Lütfen Lisans Numarasını Giriniz ...!");
inline const QString kNewBeltPrefix = QStringLiteral(" --> Yeni Kuşağı ");
// Begins with the apostrophe of the Turkish ending, so the belt name goes directly before it. A
// belt called SARI gives "Yeni Kuşağı SARI'dan Büyük Olmalıdır ...!".
inline const QString kNewBeltTail = QStringLiteral("'dan Büyük Olmalıdır ...!");
inline const QString kBeltStep =
    QStringLiteral(" --> Eski Kuşağı ile Yeni Kuşağı Arasında 1 Kuşak Fark Olmalıdır ...!");
inline const QString kNoVisaYear = QStringLiteral(" --> Lütfen Lisans Vize Yılını Giriniz ...!");
// More candidates than one package may bring: the office would refuse the package.
inline QString tooManyCandidates(int limit, qsizetype count)
{
    // Each arg() fills the lowest marker still open, so the limit must come first and the count
    // second. With a limit of 50 and 63 candidates the text says that at most 50 may be sent and
    // that the list has 63.
    return QStringLiteral(
               "Bir imtihanda en fazla %1 sporcu gönderilebilir. Listede %2 sporcu var; lütfen "
               "sporcuları birden fazla imtihana bölünüz ...!")
        .arg(limit)
        .arg(count);
}

inline const QString kToDrive = QStringLiteral(
    "İmtihan Sonuçları Federasyona Gönderilmek Üzere Sürücüye Aktarılacaktır.\rDiskete Kaydedecekseniz Yazım "
    "Korumasını Açıp Sürücüye Yerleştirmeyi Unutmayınız ...!");
inline const QString kContinue = QStringLiteral("Devam");
inline const QString kCancel = QStringLiteral("İptal");
// The club database holds no club identity record: the package would name no club.
inline const QString kNoClub = QStringLiteral("Kulüp Bilgileri Bulunamadı. Lütfen Kulüp Bilgilerini Giriniz ...!");
// Ends in a colon and a blank so that the reason can be appended; shown alone it would break off.
inline const QString kStoreFailed = QStringLiteral("İmtihan bilgileri kaydedilemedi: ");
// The commission's registry numbers live in the federation link row; a database without it keeps nothing of the exam.
inline const QString kNoLinkRow = QStringLiteral(
    "Veritabanında Federasyon Bağlantı Kaydı (C_UYELIKSURESI, Durum_Key = 1) Bulunamadı.\rSınav Komisyonunun Sicil "
    "Numaraları Kaydedilemediği İçin İmtihan Bilgileri Kaydedilmedi ...!");

// The package.
inline const QString kChooseDrive = QStringLiteral("Sürücüye kayıt yapacaksanız, Lütfen aşağıdan sürücüyü seçiniz.");
inline const QString kNoDrive = QStringLiteral("Lütfen Bilgileri Aktaracağınız Sürücüyü Seçiniz ...!");
inline const QString kFailed = QStringLiteral("KAYIT YAPILAMADI");
// The texts whose names end in A speak of a diskette and its write protection, their partners of
// whichever drive was chosen. The pairs have to be changed together.
inline const QString kNotWritableA =
    QStringLiteral("Lütfen Disketin Yazım Korumasını Açıp Disket Sürücüye Yerleştirin ...!");
inline const QString kNotWritable =
    QStringLiteral("Lütfen Seçtiğiniz Sürücüye Kayıt Yapılabildiğinden Emin Olunuz ...!");
inline const QString kDoneStatusA = QStringLiteral("Disket Sürücüyü Takip Ediniz");
inline const QString kDoneA = QStringLiteral("Lütfen Sürücü Çalışırken Bu Ekranı Kapatmayınız ..!");
inline const QString kDone = QStringLiteral("Seçtiğiniz Sürücüye Kayıt Devam Ettiği Sürece Bu Ekranı Kapatmayınız ..!");
inline const QString kMissingA = QStringLiteral("Disketin Dolu Olmadığından Emin Olunuz ..!");
inline const QString kMissing =
    QStringLiteral("Diskin Dolu Olmadığından Emin Olunuz. Kayıt Başladıktan Hemen Sonra Çıkmayınız ..!");
inline const QString kMissingAtCloseA =
    QStringLiteral("Disketin Dolu veya Dosyanın Çok Büyük Olmadığından Emin Olunuz ...!");
inline const QString kMissingAtClose =
    QStringLiteral("Disk Dolu Olabilir veya Kayıt Başladıktan Hemen Sonra Çıkmış Olabilirsiniz!");

// The web submission.
inline const QString kResend = QStringLiteral("Yeniden göndermek için lütfen bu ekranı kapatıp tekrar giriniz ...!");
inline const QString kToWeb = QStringLiteral(
    "İmtihan Sonuçları Açılacak Olan Web Ekranından Federasyona Gönderilecektir.\rLütfen İnternet Bağlantınızın "
    "Çalışır Durumda Olduğundan Emin Olunuz ...!");
inline const QString kSending = QStringLiteral("BİLGİLER AKTARILIYOR, LÜTFEN BEKLEYİNİZ...!");
// This text and the next are in English and name a routine: they report two lists of different
// length handed over by the program, which nothing typed on the screen can put right.
inline const QString kNamesValues = QStringLiteral("UploadFilesHttpPost: Names and Values must have the same length.");
inline const QString kFileNamesValues =
    QStringLiteral("UploadFilesHttpPost: FileNames and FileValues must have the same length.");
inline const QString kUnreadableArchive = QStringLiteral("Gönderilecek dosya okunamadı: ");
// A post that reached no site, or got no answer in time: the package stays where it was written.
inline const QString kNotReached = QStringLiteral("İmtihan Bilgileri Federasyona Ulaşmadı ...!\rGönderilecek paket ");
// Follows kNotReached with the package's location between the two, so that the user learns where
// the kept package lies.
inline const QString kNotReachedTail =
    QStringLiteral(" olarak saklanmaktadır.\rLütfen İnternet Bağlantınızı Kontrol Edip Yeniden Gönderiniz.");
inline const QString kNoAnswer = QStringLiteral("Federasyon sitesinden belirlenen süre içinde cevap gelmedi.");
// The post went out whole and no answer came: the federation may well hold the
// package, and a second one would be a duplicate there.
inline const QString kMayHaveArrived = QStringLiteral(
    "Federasyon Sitesinden Cevap Alınamadı. İmtihan Bilgileri Federasyona Ulaşmış Olabilir ...!\rLütfen Yeniden "
    "Göndermeden Önce Federasyondan Bilgilerin Ulaşıp Ulaşmadığını Öğreniniz.\rGönderilen paket ");
inline const QString kMayHaveArrivedTail =
    QStringLiteral(" olarak saklanmaktadır. Yeniden göndermek için lütfen bu ekranı kapatıp tekrar giriniz.");
// "Kapat" while the post waits for the federation's answer.
inline QString closeAfterAnswer(int seconds)
{
    // The waiting time is passed in, so the promise on the screen follows the real limit: 30 gives
    // "En Geç 30 Saniye İçinde".
    return QStringLiteral(
               "Bilgiler Federasyona Gönderilmektedir. Federasyonun Cevabı Geldiğinde (En Geç %1 Saniye İçinde) Bu "
               "Ekran Kapanacaktır, Lütfen Bekleyiniz ...!")
        .arg(seconds);
}
inline const QString kNoSite = QStringLiteral("Bu sürüm için web aktarımı tanımlı değildir ...!");

}  // namespace zep::exam::text

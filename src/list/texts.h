/*
 * Holds the Turkish captions, questions and messages of the person list as shared constants. Some
 * are whole sentences, others are pieces: a prefix ends in a space, a tail begins with one, and %1
 * or %2 marks a place to be filled in. A failure text that ends in \r closes its line, so a detail
 * can follow on the next one.
 */
#pragma once

#include <QString>

// The person list's own texts, as the users know them.
namespace zep::list::texts {

inline const QString kCaption = QStringLiteral("Sporcu Listesi");
inline const QString kCountPrefix = QStringLiteral("Kayıt Sayısı : ");
inline const QString kMarkedPrefix = QStringLiteral("İşaretli : ");
inline const QString kSelectAll = QStringLiteral("Hepsini Seç");
inline const QString kClearAll = QStringLiteral("Seçimi Kaldır");
inline const QString kExamGip = QStringLiteral("GIP İmtihanı");
inline const QString kExamBelt = QStringLiteral("Kuşak İmtihanı");

// This text and the next two quote the caption 'Kayıt Bul', which has no constant here; if that
// caption is changed, all three must be edited by hand.
inline const QString kSearchFirst = QStringLiteral("Lütfen 'Kayıt Bul' Düğmesine Basarak Sporcuları Listeleyiniz ...!");
inline const QString kSearchFirstExam = QStringLiteral(
    "Lütfen 'Kayıt Bul' Düğmesine Basarak Listelenen Sporcular İçinden GIP İmtihanına Girenleri Seçiniz ...!");
inline const QString kSearchFirstDelete = QStringLiteral(
    "Lütfen 'Kayıt Bul' Düğmesine Basarak Sporcuları Listeleyiniz. Sonra Silecek Olduğunuz Sporcuyu Seçiniz ...!");
inline const QString kNobodyListed = QStringLiteral("Liste Alanında Herhangibir Sporcu Bulunmamaktadır ...!");
inline const QString kNobodyMarked =
    QStringLiteral("Lütfen 'Seç' Kısmından İmtihan Listesinde Bulunacak Sporcuları Seçiniz ...!");
// The leading space parts this from whatever is put before it; the sentence has no subject of its
// own.
inline const QString kDeleteQuestionTail = QStringLiteral(" Kaydı Silinecektir. Eminmisiniz ...?");
inline const QString kDeleted = QStringLiteral("Kayıt Silindi ...!");
inline const QString kDeleteMarkedButton = QStringLiteral("İşaretlileri Sil");
inline const QString kNobodyMarkedToDelete =
    QStringLiteral("Lütfen 'Seç' Kısmından Silinecek Sporcuları İşaretleyiniz ...!");
// %1 takes the number of marked persons. The text also promises that deleted records can be
// brought back from the window it names, so it holds only for a deletion that keeps them.
inline const QString kDeleteMarkedQuestion = QStringLiteral(
    "İşaretli %1 Sporcunun Kaydı Silinecektir.\rSilinen kayıtlar \"Silinen Kayıtlar\" penceresinden geri "
    "getirilebilir.\r"
    "Eminmisiniz ...?");
inline const QString kDeletedMarked = QStringLiteral("%1 Kayıt Silindi ...!");

inline const QString kRegistryTitleTail = QStringLiteral(" SPORCU SİCİL BİLGİLERİ");
inline const QString kGeneralTitleTail = QStringLiteral(" SPORCU LİSTESİ");

// Failures of our own making (the database refused a statement).
inline const QString kSearchFailed = QStringLiteral("Sporcu listesi okunamadı.\r");
// Suits a search for which criteriaFit() is false. That limit counts UTF-8 bytes of the finished
// pattern, not letters: 25,000 times ş makes 50,000 bytes, and the two % signs bring it to 50,002,
// over the limit.
inline const QString kCriterionTooLong =
    QStringLiteral("Arama bilgisi çok uzun. Lütfen aradığınız adı veya numarayı kısaltarak yazınız ...!");
inline const QString kMarksReadOnly = QStringLiteral(
    "Veritabanı dosyası salt okunur açıldı. Seçim işaretleri kaydedilemez; sporcuları seçemezsiniz ...!");
// This text and the next say that no record changed, which is true only when the whole operation
// was undone or never began.
inline const QString kMarkFailed = QStringLiteral("Seçim işareti kaydedilemedi; hiçbir kayıt değişmedi.\r");
inline const QString kDeleteFailed = QStringLiteral("Kayıt silinemedi; hiçbir kayıt değişmedi.\r");
// Unlike kDeleteFailed, this reports a half-done result: the person is gone from the list's
// database while the record in the member database remains.
inline const QString kCompanionFailed = QStringLiteral("Sporcu silindi, fakat üye veritabanındaki kaydı silinemedi.\r");

// The spreadsheet export.
inline const QString kExportButton = QStringLiteral("Excel'e Aktar");
inline const QString kExportGeneralButton = QStringLiteral("Genel Listeyi Excel'e Aktar");
// The numbers stand in reverse order in the sentence, and QString::arg() fills the lowest one
// first: the marked count goes in before the listed count. With 3 and then 120 it reads
// "Listelenen 120 sporcudan 3 tanesi işaretli."
inline const QString kExportWhich = QStringLiteral(
    "Listelenen %2 sporcudan %1 tanesi işaretli.\rExcel dosyasına yalnız işaretli sporcular mı, listelenen bütün "
    "sporcular mı aktarılsın ...?");
// This and the next are the two answers to kExportWhich: the marked persons alone, or everyone
// listed.
inline const QString kExportMarked = QStringLiteral("İşaretliler");
inline const QString kExportAll = QStringLiteral("Hepsi");
inline const QString kExportTitle = QStringLiteral("Excel Dosyasına Aktar");
// A bar parts the label from the pattern, whereas Qt's own filter strings carry the pattern in the
// label's parentheses.
inline const QString kExportFilter = QStringLiteral("Excel Dosyası (*.xlsx)|*.xlsx");
inline const QString kExportPersonsFile = QStringLiteral("Sporcu Listesi.xlsx");
inline const QString kExportGeneralFile = QStringLiteral("Genel Liste.xlsx");
inline const QString kExportFailed = QStringLiteral("Excel dosyası yazılamadı; dosya oluşturulmadı.\r");
inline const QString kExported = QStringLiteral("Liste Excel dosyasına aktarıldı ...!");
inline const QString kExporting = QStringLiteral("Liste Excel dosyasına aktarılıyor ...");

}  // namespace zep::list::texts

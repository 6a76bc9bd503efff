/*
 * Keeps the Turkish texts for refused input, repeated grades, deletion and database errors in one
 * place. As inline constants they are one object each, shared by the sources that include them.
 */
#pragma once

#include <QString>

// Texts the detail grids and the grade reactions show.
namespace zep::person::details {

inline const QString kIncomplete = QStringLiteral("Eksik veya hatalı giriş yaptınız ...!");
inline const QString kIncompleteGym = QStringLiteral("Eksik giriş yaptınız ...!");
inline const QString kDuplicateCoach =
    QStringLiteral("Aynı Antrenörlük Bilgisi Kayıtlıdır. Lütfen Düzeltme ve İlavenizi Onun Üzerinde Yapınız ...!");
inline const QString kDuplicateReferee =
    QStringLiteral("Aynı Hakemlik Bilgisi Kayıtlıdır. Lütfen Düzeltme ve İlavenizi Onun Üzerinde Yapınız ...!");
inline const QString kWrongVisaYear = QStringLiteral("Vize Yılını hatalı girdiniz ...!");
inline const QString kWrongPoints = QStringLiteral("Puanı Hatalı Girdiniz ...");
inline const QString kWrongDate = QStringLiteral("Tarihi Hatalı Girdiniz. Lütfen Düzeltiniz ...!");
// Starts with a blank because it is the tail of a question: the name of what is to be deleted goes
// in front.
inline const QString kDeleteQuestion = QStringLiteral(" Silinecektir. Eminmisiniz ...?");
inline const QString kStyleNeedsSave = QStringLiteral("Bilgileri kaydettikten sonra Stil ekleyebilirsiniz...!");

// A database error met while detail rows were written: nothing was kept.
inline QString databaseErrorText(const QString& engine)
{
    // The engine's own message follows unaltered on a new line of its own, after the \r and the
    // label.
    return QStringLiteral("Bilgiler kaydedilemedi, hiçbir değişiklik yapılmadı.\rVeritabanı hatası: ") + engine;
}

}  // namespace zep::person::details

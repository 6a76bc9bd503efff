#pragma once

#include "core/edition.h"
#include "data/db.h"
#include "data/personset.h"
#include "reports/band.h"
#include "reports/captions.h"
#include "reports/document.h"
#include "reports/numbering.h"

#include <QString>
#include <array>

namespace zep::reports {

// The general list TPrintMenu41: one line per person of a person set. The
// document lives as long as the program, so its running number carries the
// restart mark between uses as the person list sets it.
class GeneralList {
public:
    void setTitle(const QString& title) { title_ = title; }
    void setDate(const QString& date) { date_ = date; }
    void setPersons(const db::PersonSet& persons) { persons_ = persons; }
    void restartNumbering() { number_.setRestart(); }

    // One print of the list, its lines read as their pages are needed; the
    // connection must outlive it. Throws db::DbError.
    Document document(db::Connection& connection);
    // The same, built whole at once.
    Report build(db::Connection& connection);

private:
    QString title_;
    QString date_;
    db::PersonSet persons_;
    RunningNumber number_;
};

// One member of the exam commission.
struct ExamMember {
    QString name;
    QString registryNumber;
    QString danGrade;
};

// What the exam screen fills in before the exam result list prints.
struct ExamDetails {
    QString region;  // "İli"
    QString place;   // "İmtihan Yeri/Adresi": the club name
    QString date;    // "İmtihan Tarihi", dd.mm.yyyy
    std::array<ExamMember, 3> members;
    ExamMember head;
    QString headCoachCertificate;  // "Ant.Bel.No"
    QString representative;        // "İl Temsilcisi"
    QString noteCaption = QStringLiteral("Açıklama");
    QString note;
    QString paymentMethod;  // "BANKA", "POSTA" or empty
    QString receiptDate;
    QString receiptDescription;
};

// The optional bands of the exam result list.
struct ExamBands {
    bool commission = true;
    bool payment = false;
    bool note = true;

    // The switches the exam screen sets: the commission band unless the names
    // and registry numbers of all three members are empty; the payment band
    // only in edition "028"; the note band unless the note is empty or a
    // single blank.
    static ExamBands forDetails(const ExamDetails& details, const Edition& edition);
};

// The exam result list document TGenelBelge.
class ExamResultList {
public:
    explicit ExamResultList(const Edition& edition) : captions_(ReportCaptions::forEdition(edition)) {}

    // The candidates: Musteri_Key, Vergi_Numarasi, Ad_Soyad, E75, E25 and E26
    // of the set, in its order.
    void setCandidates(const db::PersonSet& candidates) { candidates_ = candidates; }
    void setDetails(const ExamDetails& details) { details_ = details; }
    void setBands(const ExamBands& bands) { bands_ = bands; }
    void setCaptions(const ReportCaptions& captions) { captions_ = captions; }
    void restartNumbering() { number_.setRestart(); }
    const ReportCaptions& captions() const { return captions_; }

    // Throws db::DbError.
    Report build(db::Connection& connection);

private:
    ReportCaptions captions_;
    db::PersonSet candidates_;
    ExamDetails details_;
    ExamBands bands_;
    RunningNumber number_;
};

}  // namespace zep::reports

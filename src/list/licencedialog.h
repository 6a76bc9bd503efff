#pragma once

#include "core/prompts.h"

#include <QString>

namespace zep::list {

// The logic of the licence dialog TBilgi_Giris_1 "Sporcu Lisans Bilgileri":
// the licence or transfer details of an athlete for the club and region the
// person record form holds. Typed as it is (no case conversion).
class LicenceDialog {
public:
    enum class Field { None, LicenceNumber, LicenceDate, VisaDate, TransferDate, Category, Note };

    explicit LicenceDialog(Prompts& prompts);

    // The fixed text at the top of the dialog.
    static QString prompt();

    // Starts the dialog: keeps the caller's licence number, empties the
    // dates, the category and the note, remembers the club and the region.
    void open(const LicenceRequest& request);

    const LicenceRequest& request() const { return request_; }

    QString licenceNumber, licenceDate, visaDate, transferDate, category, note;

    // "Tamam": the checks in order; the first failure shows its message, and
    // focus() names the field to correct. True when confirmed.
    bool accept();
    void cancel() { answer_ = LicenceAnswer{}; }
    Field focus() const { return focus_; }
    const LicenceAnswer& answer() const { return answer_; }

private:
    bool fail(MessageKind kind, const QString& text, Field f);

    Prompts& prompts_;
    LicenceRequest request_;
    LicenceAnswer answer_;
    Field focus_ = Field::None;
};

}  // namespace zep::list

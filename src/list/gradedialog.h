#pragma once

#include "core/prompts.h"

#include <QList>
#include <QString>

namespace zep {
namespace db {
class Connection;
}

namespace list {

// The logic of the grade dialog TBilgi_Giris "Giriş": what the caller asked
// for, the fields as typed, the lists it offers and the checks of "Tamam".
class GradeDialog {
public:
    struct Belt {
        qint64 key = 0;
        QString name;
    };

    // The fields a failed check puts the focus on.
    enum class Field { None, Belt, Place, Date, Number, Diploma, Last };

    GradeDialog(Prompts& prompts, db::Connection& c);

    // Starts the dialog for a request: empties the belt and the date, fills
    // the place, number, diploma and last field from the request, reads the
    // belt list (from the first belt key up) and the style list when shown.
    void open(const GradeRequest& request);

    const GradeRequest& request() const { return request_; }
    const QList<Belt>& belts() const { return belts_; }
    const QStringList& styles() const { return styles_; }
    // The field that has the focus when the dialog opens.
    Field firstField() const { return request_.showBelt ? Field::Belt : Field::Place; }

    // Field values, as typed.
    QString place, date, number, diploma, last;
    QString belt;
    qint64 beltKey = 0;

    void pickBelt(int index);

    // "Tamam": runs the checks in order; true when the answer is confirmed
    // (the dialog closes). A failure has shown its message.
    bool accept();
    void cancel() { answer_ = GradeAnswer{}; }
    Field focus() const { return focus_; }

    const GradeAnswer& answer() const { return answer_; }

private:
    Prompts& prompts_;
    db::Connection& c_;
    GradeRequest request_;
    QList<Belt> belts_;
    QStringList styles_;
    GradeAnswer answer_;
    Field focus_ = Field::None;
};

}  // namespace list
}  // namespace zep

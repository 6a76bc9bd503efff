#pragma once

#include "data/db.h"
#include "data/nameorder.h"

#include <QString>

namespace zep::db {

// A set of persons as the person list hands it to the reports and the exam
// screen: a condition on C_MUSTERI with its bound values, and the order column.
struct PersonSet {
    QString condition;  // empty: every person; otherwise an SQL condition with ? marks
    Params params;      // the values for the ? marks, in order
    // Turkish name order, then the key (data/nameorder.h).
    QString orderBy = nameOrderKey(QStringLiteral("Ad_Soyad")) + QStringLiteral(", Musteri_Key");

    // "select <columns> from C_MUSTERI [where <condition>] order by <orderBy>"
    QString select(const QString& columns = QStringLiteral("*")) const
    {
        QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from C_MUSTERI");
        if (!condition.isEmpty())
            sql += QStringLiteral(" where ") + condition;
        return sql + QStringLiteral(" order by ") + orderBy;
    }
};

}  // namespace zep::db

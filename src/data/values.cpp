/*
 * Reads record fields as plain values, so that NULL, a missing column and unreadable numbers come
 * out as an empty string or 0. Callers that must tell NULL from 0 have to look at the record
 * itself.
 */
#include "data/db.h"

#include "core/dates.h"

namespace zep::db {

QString text(const QSqlRecord& r, const QString& column)
{
    const QVariant v = r.value(column);
    return v.isNull() ? QString() : v.toString();
}

qint64 integer(const QSqlRecord& r, const QString& column)
{
    const QVariant v = r.value(column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

double number(const QSqlRecord& r, const QString& column)
{
    const QVariant v = r.value(column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok ? n : 0;
}

bool isEmpty(const QSqlRecord& r, const QString& column)
{
    // NULL and an empty string count alike, but blanks do not.
    const QVariant v = r.value(column);
    return v.isNull() || v.toString().isEmpty();
}

QString date(const QSqlRecord& r, const QString& column)
{
    return dates::fromStored(r.value(column));
}

QVariant dateValue(const QString& ddmmyyyy)
{
    return dates::toStored(ddmmyyyy);
}

QVariant null()
{
    // A null that still carries the string type.
    return QVariant(QMetaType(QMetaType::QString));
}

}  // namespace zep::db

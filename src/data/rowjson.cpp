/*
 * Turns a database row into a JSON object and its values back into bindable ones, wrapping the
 * kinds plain JSON cannot tell apart.
 */
#include "data/rowjson.h"

#include "data/db.h"

namespace zep::db {

QJsonObject rowToJson(const QSqlRecord& r)
{
    QJsonObject o;
    for (int i = 0; i < r.count(); ++i) {
        const QVariant v = r.value(i);
        QJsonValue j;
        // Tested before the types, since a null can carry a column type and would otherwise be
        // written as 0 or empty text.
        if (v.isNull())
            j = QJsonValue::Null;
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            j = v.toLongLong();
        else if (v.typeId() == QMetaType::Double)
            j = QJsonObject{{QStringLiteral("real"), v.toDouble()}};
        else if (v.typeId() == QMetaType::QByteArray)
            j = QJsonObject{{QStringLiteral("blob"), QString::fromLatin1(v.toByteArray().toBase64())}};
        else
            j = v.toString();
        o.insert(r.fieldName(i), j);
    }
    return o;
}

QVariant valueFromJson(const QJsonValue& j)
{
    if (j.isString())
        return j.toString();
    if (j.isDouble())
        return QVariant(j.toInteger());
    // Reals come wrapped, so 5.0 is not read back as the integer 5; an object without "real" is
    // taken as a blob.
    if (j.isObject()) {
        const QJsonObject o = j.toObject();
        if (o.contains(QStringLiteral("real")))
            return o.value(QStringLiteral("real")).toDouble();
        return QByteArray::fromBase64(o.value(QStringLiteral("blob")).toString().toLatin1());
    }
    return null();
}

}  // namespace zep::db

#include "list/search.h"

#include "core/text.h"
#include "data/dialect.h"
#include "data/nameorder.h"

#include <QStringList>

namespace zep::list {

QString containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar ch : text) {
        // The backslash is escaped as well, being the escape sign itself: 50%_a becomes %50\%\_a%.
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            escaped += u'\\';
        escaped += ch;
    }
    return u'%' + escaped + u'%';
}

bool criteriaFit(const Criteria& criteria)
{
    // The size counts after escaping and in UTF-8, outer signs included: 25,000 times "ş" makes
    // 50,002 bytes and does not fit.
    for (const QString* t : {&criteria.name, &criteria.number})
        if (!t->isEmpty() && containsPattern(*t).toUtf8().size() > kMaxPatternBytes)
            return false;
    return true;
}

QString ftsPhrase(const QString& text)
{
    QString inner = text;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

bool nameCanUseIndex(const QString& name)
{
    // Code points are counted, as a character outside the basic plane takes two QChars.
    const qsizetype letters = name.toUcs4().size();
    return letters >= kIndexedNameLength && letters <= kIndexedNameMaxLength;
}

NamePath pagePathFor(qint64 matches)
{
    return matches <= kIndexPageLimit ? NamePath::Index : NamePath::Scan;
}

QVariant indexMatchValue(const QString& name)
{
    return ftsPhrase(db::nameFolded(name));
}

QVariant exactMatchValue(const QString& name)
{
    return ftsPhrase(db::nameCapitals(name));
}

namespace {

const QString& foldedName()
{
    static const QString e = db::nameFoldedExpr(QStringLiteral("Ad_Soyad"));
    return e;
}

const QString& nameCapitals()
{
    static const QString e = db::nameCapitalsExpr(QStringLiteral("Ad_Soyad"));
    return e;
}

}  // namespace

// Values are cast to text in the statement: the Qt driver binds UTF-16, and a
// UTF-16 pattern would be converted again for every row LIKE looks at.
Condition searchCondition(const Criteria& criteria, NamePath path, db::Engine engine)
{
    QStringList parts;
    Condition c;
    // The folded forms are capitals on both sides. The file's LIKE folds
    // ASCII letters, the server's does not: there the registry number is
    // compared in ASCII capitals (upper() of the server's byte-ordered text
    // folds ASCII only, as the file's LIKE does). The server's trigram index
    // serves the folded name's condition itself.
    const bool server = engine == db::Engine::Server;
    if (!criteria.name.isEmpty()) {
        if (!server && path == NamePath::Index && nameCanUseIndex(criteria.name)) {
            parts << QStringLiteral(
                "Musteri_Key IN (SELECT rowid FROM C_MUSTERI_ARAMA "
                "WHERE C_MUSTERI_ARAMA MATCH CAST(? AS TEXT))");
            c.params << indexMatchValue(criteria.name);
        } else {
            // The name order index holds the folded names, and a walk along
            // it tests them there.
            parts << foldedName() + QStringLiteral(" LIKE CAST(? AS TEXT) ESCAPE '\\'");
            c.params << containsPattern(db::nameFolded(criteria.name));
        }
    }
    if (!criteria.number.isEmpty()) {
        if (server) {
            parts << QStringLiteral("upper(Vergi_Numarasi) LIKE CAST(? AS TEXT) ESCAPE '\\'");
            c.params << asciiUpper(containsPattern(criteria.number));
        } else {
            parts << QStringLiteral("Vergi_Numarasi LIKE CAST(? AS TEXT) ESCAPE '\\'");
            c.params << containsPattern(criteria.number);
        }
    }
    c.sql = parts.join(QStringLiteral(" AND "));
    return c;
}

Condition exactCondition(const QString& name)
{
    return {nameCapitals() + QStringLiteral(" LIKE CAST(? AS TEXT) ESCAPE '\\'"),
            {containsPattern(db::nameCapitals(name))}};
}

bool exactMayDiffer(const QString& name)
{
    // The letters whose folded form is shared with a Turkish letter.
    static const QString twins = QStringLiteral("ACGIOSU");
    for (const QChar ch : db::nameFolded(name))
        if (twins.contains(ch))
            return true;
    return false;
}

db::PersonSet personSet(const Criteria& criteria, const QString& markedKeys, db::Engine engine)
{
    const Condition search = searchCondition(criteria, NamePath::Scan, engine);
    db::PersonSet set;
    set.orderBy =
        db::dialect::orderTerm(engine, db::nameOrderKey(QStringLiteral("Ad_Soyad"))) + QStringLiteral(", Musteri_Key");
    set.condition = search.sql;
    set.params = search.params;
    if (markedKeys.isEmpty())
        return set;

    const QStringList keys = markedKeys.split(u',', Qt::SkipEmptyParts);
    QString inList;
    if (keys.size() <= kMaxKeyParams) {
        QStringList marks;
        for (const QString& k : keys) {
            marks << QStringLiteral("?");
            set.params << k.toLongLong();
        }
        inList = QStringLiteral("Musteri_Key IN (") + marks.join(u',') + u')';
    } else {
        inList = QStringLiteral("Musteri_Key IN (") + db::dialect::keyListQuery(engine) + u')';
        QList<qint64> numbers;
        for (const QString& k : keys)
            numbers << k.toLongLong();
        set.params << db::dialect::keyListValue(engine, numbers);
    }
    set.condition = set.condition.isEmpty() ? inList : u'(' + set.condition + QStringLiteral(") AND ") + inList;
    return set;
}

}  // namespace zep::list

/*
 * Decides which person field each sheet column feeds. matchHeaders proposes a mapping by looking
 * headers up in a table keyed by headerKey; mappingProblem tests a mapping, proposed or changed by
 * hand, before rows are read with it. Which fields are on offer depends on the edition's mode.
 */
#include "sheets/mapping.h"

#include "core/edition.h"
#include "person/fieldinfo.h"
#include "sheets/sheet.h"

#include <QHash>

namespace zep::sheets {

namespace {

bool offered(const person::FieldInfo& f, const Edition& edition)
{
    return edition.regionMode ? f.inRegion : f.inClub;
}

}  // namespace

QList<Target> targets(const Edition& edition)
{
    QList<Target> out{{kFullName, QStringLiteral("Adı Soyadı")}};
    for (const person::FieldInfo& f : person::formFields())
        if (offered(f, edition))
            out.append(Target{f.column, f.captionIn(edition)});
    return out;
}

QStringList matchHeaders(const QStringList& headers, const Edition& edition)
{
    // Captions first, then the further headers, then column names, so that a
    // caption is never taken by another field's alias.
    QHash<QString, QString> byKey;
    // The first text to claim a key keeps it, so the order of the calls below is the order of
    // precedence.
    auto add = [&byKey](const QString& text, const QString& target) {
        const QString key = headerKey(text);
        if (!key.isEmpty() && !byKey.contains(key))
            byKey.insert(key, target);
    };
    for (const Target& t : targets(edition))
        add(t.caption, t.key);
    // The field's general caption is accepted beside the one targets gives for this mode.
    for (const person::FieldInfo& f : person::formFields())
        if (offered(f, edition))
            add(f.caption, f.column);
    for (const QString& alias : {QStringLiteral("Ad Soyad"), QStringLiteral("Adı ve Soyadı"),
                                 QStringLiteral("İsim Soyisim"), QStringLiteral("Ad_Soyad")})
        add(alias, kFullName);
    for (const person::FieldInfo& f : person::formFields())
        if (offered(f, edition))
            for (const QString& alias : f.aliases)
                add(alias, f.column);
    for (const person::FieldInfo& f : person::formFields())
        if (offered(f, edition))
            add(f.column, f.column);

    // The result has one entry per header, so its index is the column. With the headers "Adı
    // Soyadı" and "ADI SOYADI" the first gets Ad_Soyad and the second stays empty.
    QStringList out;
    QStringList used;
    for (const QString& h : headers) {
        const QString target = byKey.value(headerKey(h));
        if (target.isEmpty() || used.contains(target)) {
            out.append(QString());
            continue;
        }
        used.append(target);
        out.append(target);
    }
    return out;
}

QString mappingProblem(const QStringList& mapping, const Edition& edition)
{
    QHash<QString, int> seen;
    for (const QString& t : mapping) {
        if (t.isEmpty())
            continue;
        // The first access creates the count at 0, so the second column with the same target
        // brings it to 2.
        if (++seen[t] > 1) {
            QString caption = t;
            for (const Target& x : targets(edition))
                if (x.key == t)
                    caption = x.caption;
            return QStringLiteral("\"%1\" alanı birden çok sütuna eşlenmiş. Her alanı tek bir sütuna eşleyiniz.")
                .arg(caption);
        }
    }
    // The full name is split into Adi and Soyadi when a row is read, so a column of its own for
    // either would give that field two sources.
    if (seen.contains(kFullName) && (seen.contains(QStringLiteral("Adi")) || seen.contains(QStringLiteral("Soyadi"))))
        return QStringLiteral("\"Adı Soyadı\" sütunu ile \"Adı\" ya da \"Soyadı\" sütunu birlikte seçilemez.");
    // A surname alone does not pass: a row needs a name, or a number (E42 or Vergi_Numarasi) by
    // which a registered person can be found.
    if (!seen.contains(kFullName) && !seen.contains(QStringLiteral("Adi")) && !seen.contains(QStringLiteral("E42")) &&
        !seen.contains(QStringLiteral("Vergi_Numarasi")))
        return QStringLiteral("Kişilerin adı, T.C. kimlik numarası ya da sicil numarası olan bir sütun seçiniz.");
    return {};
}

}  // namespace zep::sheets

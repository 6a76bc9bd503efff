/*
 * Finds the active persons whose visa has run out and turns them into a count, a list or a printed
 * report. The constructor fixes the year and the season once, and both ways of judging a row use
 * them: lapsedSet() builds the SQL condition that picks persons, while missingFor() and behind()
 * apply the same rule in C++ to say what each one lacks. read() runs the first and feeds its rows
 * to the second, so a rule changed on one side must change on the other, or persons are listed
 * with nothing missing. report() only lays out what read() returned.
 */
#include "list/visawatch.h"

#include "data/dialect.h"

#include "reports/band.h"

namespace zep::list {

namespace {

// Null and blank both come back empty, so callers need only isEmpty() to tell a missing value.
QString trimmed(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// "Filled" as the person record reads a field: not null and not blank.
QString filled(const QString& column)
{
    return QStringLiteral("TRIM(COALESCE(CAST(%1 AS TEXT), '')) <> ''").arg(column);
}

// A visa year behind the given one, or none at all (a year that does not read
// as a number is none too: the record's checks never let one in).
QString yearBehind(db::Engine engine, const QString& column)
{
    // Leaves one ? open: the caller must bind a year for it, in the order the text takes within
    // the whole condition.
    return QStringLiteral("(TRIM(COALESCE(CAST(%1 AS TEXT), '')) = '' OR %2 < ?)")
        .arg(column, db::dialect::integerKey(engine, column));
}

}  // namespace

QString currentVisaSeason(const Edition& edition, const QDate& today)
{
    const int y = today.year();
    if (!edition.is("052"))
        return QString::number(y);
    // From 1 October the season starts in the current year, before that in the previous one:
    // 2026-09-30 gives "2025-2026", 2026-10-01 gives "2026-2027".
    const int first = today >= QDate(y, 10, 1) ? y : y - 1;
    return QStringLiteral("%1-%2").arg(first).arg(first + 1);
}

// seasonStart_ is cut from season_, so season_ must stay declared before it in the class.
// "2025-2026" gives 2025.
VisaWatch::VisaWatch(const Edition& edition, const QDate& today)
    : edition_(edition),
      season_(currentVisaSeason(edition, today)),
      year_(today.year()),
      seasonStart_(season_.left(4).toInt())
{}

db::PersonSet VisaWatch::lapsedSet(db::Engine engine) const
{
    db::PersonSet set;
    QStringList lapsed;
    if (edition_.is("052")) {
        // A season of this turn or a later one; a plain year is from before the seasons began.
        lapsed << QStringLiteral("(%1 AND (LENGTH(TRIM(COALESCE(CAST(E67 AS TEXT), ''))) <> 9 OR %2 < ?))")
                      .arg(filled(QStringLiteral("E26")),
                           db::dialect::integerKey(engine, QStringLiteral("SUBSTR(TRIM(CAST(E67 AS TEXT)), 1, 4)")));
        set.params << seasonStart_;
    } else {
        // Three alternatives with one ? each, hence the year bound three times below. An
        // alternative added here needs its own parameter in the same position.
        lapsed << QStringLiteral("(%1 AND %2)")
                      .arg(filled(QStringLiteral("E26")), yearBehind(engine, QStringLiteral("E67")))
               << QStringLiteral("(%1 AND %2)")
                      .arg(filled(QStringLiteral("E52")), yearBehind(engine, QStringLiteral("E69")))
               << QStringLiteral("(%1 AND %2)")
                      .arg(filled(QStringLiteral("E51")), yearBehind(engine, QStringLiteral("E68")));
        set.params << year_ << year_ << year_;
    }
    // The brackets around the joined alternatives matter: AND binds tighter than OR, so without
    // them the Tip test would cover only the first and inactive persons would match through the
    // others.
    set.condition =
        QStringLiteral("COALESCE(Tip, 0) <> 0 AND (") + lapsed.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return set;
}

// Counts in the database with the condition read() uses, without fetching the persons.
qint64 VisaWatch::count(db::Connection& connection) const
{
    const db::PersonSet set = lapsedSet(connection.engine());
    return connection.count(QStringLiteral("select count(*) from C_MUSTERI where ") + set.condition, set.params);
}

QString VisaWatch::behind(const QString& what, const QVariant& visa) const
{
    const QString v = trimmed(visa);
    if (v.isEmpty())
        return what + QStringLiteral(" vizesi yok");
    // With seasonStart_ 2025, "2024-2025" is behind (2024 < 2025), "2025" is behind for its
    // length, and "2026-2027" passes. Outside "052" a text that is no number reads as 0 and so
    // counts as behind.
    if (edition_.is("052") ? v.size() != 9 || v.left(4).toInt() < seasonStart_ : v.toInt() < year_)
        return what + QStringLiteral(" vizesi ") + v;
    return QString();
}

QStringList VisaWatch::missingFor(const QVariant& licenceNumber, const QVariant& licenceVisa,
                                  const QVariant& coachGrade, const QVariant& coachVisa, const QVariant& refereeGrade,
                                  const QVariant& refereeVisa, const QVariant& active) const
{
    QStringList missing;
    if (active.isNull() || active.toInt() == 0)
        return missing;
    // Without a number or grade the person does not hold that role, so its visa is not looked at.
    auto add = [&](const QVariant& holder, const QString& what, const QVariant& visa) {
        if (trimmed(holder).isEmpty())
            return;
        const QString m = behind(what, visa);
        if (!m.isEmpty())
            missing << m;
    };
    add(licenceNumber, QStringLiteral("Lisans"), licenceVisa);
    if (!edition_.is("052")) {
        add(coachGrade, QStringLiteral("Antrenörlük"), coachVisa);
        add(refereeGrade, QStringLiteral("Hakemlik"), refereeVisa);
    }
    return missing;
}

QList<VisaLapse> VisaWatch::read(db::Connection& connection) const
{
    const db::PersonSet set = lapsedSet(connection.engine());
    QList<VisaLapse> out;
    // missingFor() below takes these columns by position: each holder column is followed by its
    // visa column, and Tip comes last. Reordering the select silently pairs a grade with the wrong
    // visa.
    const db::Rows rows = connection.rows(
        set.select(QStringLiteral("Musteri_Key, Ad_Soyad, Vergi_Numarasi, E26, E67, E52, E69, E51, E68, Tip")),
        set.params);
    for (const QSqlRecord& r : rows) {
        VisaLapse l;
        l.key = r.value(0).toLongLong();
        l.name = trimmed(r.value(1));
        l.registryNumber = trimmed(r.value(2));
        l.licenceNumber = trimmed(r.value(3));
        l.missing = missingFor(r.value(3), r.value(4), r.value(5), r.value(6), r.value(7), r.value(8), r.value(9));
        out << l;
    }
    return out;
}

reports::Report VisaWatch::report(const QList<VisaLapse>& lapses, const QString& date) const
{
    using reports::Align;
    using reports::Band;
    const double W = reports::page::kContentWidth;
    struct Col {
        const char* caption;
        double x, w;
    };
    // Each column starts 2 after the previous one ends (28 + 170 = 198, next at 200), and the
    // texts are drawn 2 narrower still. The last column takes whatever width is left.
    const Col cols[] = {
        {"Adı Soyadı", 28, 170}, {"Sicil No", 200, 62}, {"Lisans No", 264, 62}, {"Eksik Olan", 328, W - 328}};
    reports::Report r;
    r.name = QStringLiteral("TVizeTakip");
    r.title = QStringLiteral("%1 Vizesi Eksik Olanlar").arg(season_);
    r.pageHeader.name = QStringLiteral("pageHeader");
    r.pageHeader.text(0, 0, W, 18, r.title, 12, true);
    // The running number prints without a caption; an empty one stands over
    // it so that an exported header has a field for each field of a row.
    r.pageHeader.text(0, 24, 24, 12, QString(), 8, true, Align::Right);
    for (const Col& c : cols)
        r.pageHeader.text(c.x, 24, c.w - 2, 12, QString::fromUtf8(c.caption), 8, true);
    r.pageHeader.line(0, 37, W, 37, 1);
    r.pageHeader.height = 40;
    r.pageFooter.name = QStringLiteral("pageFooter");
    r.pageFooter.line(0, 4, W, 4, 0.5);
    reports::TextItem& n = r.pageFooter.text(0, 8, W, 12, QString(), 8, false, Align::Center);
    n.field = reports::Field::PageNumber;
    r.pageFooter.text(W - 150, 8, 150, 12, date, 8, false, Align::Right);
    r.pageFooter.height = 22;
    int number = 0;
    for (const VisaLapse& l : lapses) {
        Band b;
        b.name = QStringLiteral("row");
        b.line(0, 0, W, 0, 0.3);
        b.text(0, 2, 24, 12, QString::number(++number), 8, false, Align::Right);
        // Same order and number as cols, since the loop below uses one index for both.
        const QString values[] = {l.name, l.registryNumber, l.licenceNumber, l.missing.join(QStringLiteral(", "))};
        for (int i = 0; i < 4; ++i)
            b.text(cols[i].x, 2, cols[i].w - 2, 12, values[i], 8);
        b.height = 16;
        r.bands << b;
    }
    return r;
}

}  // namespace zep::list

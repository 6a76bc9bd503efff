/*
 * Lays out the exam list from top to bottom: heading, exam details, candidate table, signature
 * blocks and the optional bands. The document object carries the current format, so font, tab
 * stops, size and bold are set before the lines meant to have them, and a later block must set
 * again whatever an earlier one changed. Columns are made with tab characters, so the number of
 * tabs in a line has to fit the stops in force.
 */
#include "exam/listdocument.h"

namespace zep::exam {

namespace {
// Turns multiples of kBaseWidth into points: {4, 10, 34, 41.5, 49.5} gives 32, 80, 272, 332 and
// 396.
QList<double> stops(std::initializer_list<double> multiples)
{
    QList<double> out;
    for (double m : multiples)
        out.append(m * kBaseWidth);
    return out;
}
const QChar kTab = u'\t';
}  // namespace

reports::RtfDocument listDocument(const reports::ReportCaptions& captions, const reports::ExamDetails& d,
                                  const reports::ExamBands& bands, const QList<ListLine>& lines)
{
    using Alignment = reports::RtfDocument::Alignment;
    reports::RtfDocument doc;
    doc.setFont(QStringLiteral("Tahoma"));
    doc.setTabStops(stops({11}));
    doc.setAlignment(Alignment::Center);
    doc.setColour(QColor(0, 0, 128));
    doc.setSize(12);
    doc.setBold(true);
    doc.addLine(captions.federationSpaced);
    doc.setSize(11);
    doc.setBold(false);
    doc.addLine(captions.examListTitle);
    doc.addLine(QString());

    doc.setAlignment(Alignment::Left);
    doc.setColour(Qt::black);
    doc.setSize(10);
    doc.addLine(QStringLiteral("İli") + kTab + QStringLiteral(": ") + d.region);
    doc.addLine(QStringLiteral("İmtihan Yeri/Adresi") + kTab + QStringLiteral(": ") + d.place);
    doc.addLine(QStringLiteral("İmtihan Tarihi") + kTab + QStringLiteral(": ") + d.date);
    doc.addLine(QString());

    // Five stops serve six columns, because the first column starts at the margin without a tab.
    doc.setTabStops(stops({4, 10, 34, 41.5, 49.5}));
    doc.setBold(true);
    doc.addLine(QStringList{QStringLiteral("S.No"), QStringLiteral("Sicil No"), QStringLiteral("Adı Soyadı"),
                            QStringLiteral("Eski Kuşağı"), QStringLiteral("Yeni Kuşağı"), QStringLiteral("Lisans No")}
                    .join(kTab));
    doc.setBold(false);
    // The rule is plain text, so its printed length follows the font and size, not the tab stops.
    const QString rule(125, u'-');
    doc.addLine(rule);
    // Raised before use, so the first candidate is number 1; with no candidates the two rules
    // stand together.
    int number = 0;
    for (const ListLine& l : lines)
        doc.addLine(
            QStringList{QString::number(++number), l.registry, l.name, l.oldBelt, l.newBelt, l.licence}.join(kTab));
    doc.addLine(rule);

    if (bands.commission) {
        doc.addLine(QString());
        doc.setTabStops(stops({20, 40}));
        doc.setBold(true);
        doc.addLine(QStringLiteral("Sınav Komisyonu Üyesi -1") + kTab + QStringLiteral("Sınav Komisyonu Üyesi -2") +
                    kTab + QStringLiteral("Sınav Komisyonu Üyesi -3"));
        doc.setBold(false);
        // Three members are read by index, so d.members must hold at least three.
        doc.addLine(d.members[0].name + kTab + d.members[1].name + kTab + d.members[2].name);
        // Each member has a caption stop and a value stop 6 units further: captions at 0, 20 and
        // 40, values at 6, 26 and 46.
        doc.setTabStops(stops({6, 20, 26, 40, 46}));
        // Puts the same caption before each member's value. Three members give five tabs, one for
        // each stop above.
        auto row = [&](const QString& caption, auto value) {
            QStringList parts;
            for (const reports::ExamMember& m : d.members)
                parts << caption + kTab + QStringLiteral(": ") + value(m);
            doc.addLine(parts.join(kTab));
        };
        row(QStringLiteral("Sicil No"), [](const reports::ExamMember& m) { return m.registryNumber; });
        row(QStringLiteral("Dan Der."), [](const reports::ExamMember& m) { return m.danGrade; });
    }

    doc.addLine(QString());
    doc.setTabStops(stops({20, 40}));
    doc.setBold(true);
    doc.addLine(QStringLiteral("Sınav Komisyonu Başkanı") + kTab + QStringLiteral("İl Temsilcisi") + kTab +
                captions.federationUpper);
    doc.setBold(false);
    doc.addLine(d.head.name + kTab + d.representative + kTab + QStringLiteral("TASTİK OLUNUR"));
    doc.setTabStops(stops({6}));
    doc.addLine(QStringLiteral("Sicil No") + kTab + QStringLiteral(": ") + d.head.registryNumber);
    doc.addLine(QStringLiteral("Dan Der.") + kTab + QStringLiteral(": ") + d.head.danGrade);
    doc.addLine(QStringLiteral("Ant.Bel.No") + kTab + QStringLiteral(": ") + d.headCoachCertificate);
    // The single stop of the head's rows is replaced again; the leading tab below leaves the first
    // column empty, so the dates stand under the second and third.
    doc.setTabStops(stops({20, 40}));
    const QString signDate = QStringLiteral("......./......./20......");
    doc.addLine(kTab + signDate + kTab + signDate);

    if (bands.payment) {
        doc.addLine(QString());
        doc.setTabStops(stops({18, 34}));
        doc.addLine(QStringLiteral("Ücret Gönderim Şekli : ") + d.paymentMethod + kTab +
                    QStringLiteral("Dekont Tarihi : ") + d.receiptDate + kTab + QStringLiteral("Açıklama : ") +
                    d.receiptDescription);
    }
    if (bands.note) {
        doc.addLine(QString());
        doc.setBold(true);
        doc.addLine(d.noteCaption);
        doc.setBold(false);
        doc.addLine(d.note);
    }
    return doc;
}

}  // namespace zep::exam

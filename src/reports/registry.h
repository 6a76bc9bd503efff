#pragma once

#include "core/context.h"
#include "data/db.h"
#include "data/personset.h"
#include "reports/band.h"
#include "reports/captions.h"
#include "reports/document.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace zep::reports {

// The two layouts of the registry document.
enum class RegistryLayout {
    Second,  // TPrintMenu1S1: region mode, this edition
    First,   // TPrintMenu1S: club mode, with the person's detail lists
};

struct RegistryInputs {
    QString title;  // empty: the default title
    QString date;   // page footer, right
    db::PersonSet persons;
    RegistryLayout layout = RegistryLayout::Second;
    // First layout: the captions of the profession and health lines as the
    // person record form hands them over (a blank, then its own captions).
    QString professionCaption = QStringLiteral(" Mesleği");
    QString healthCaption = QStringLiteral(" Sağlık Bilgileri");
    // Each photo's JPEG data is decoded (at an eighth of its size) before it
    // goes into the document as it is, so that a damaged file is left out
    // rather than spoiling the print. The benchmark's floor writes the same
    // pages without the check, to say what it costs.
    bool checkPhotos = true;
};

// The registry document: one person band per person of the set, with the
// first layout's detail lists after each band.
class RegistryDocument {
public:
    RegistryDocument(Context& context, db::Connection& connection);

    // The document, its persons read as their pages are needed: the keys of
    // the set now, the persons' rows (and their detail lists) a few dozen at a
    // time later. The connection must outlive it. Throws db::DbError.
    Document document(const RegistryInputs& inputs);

    // The whole report at once. Throws db::DbError.
    Report build(const RegistryInputs& inputs);

private:
    friend class RegistrySource;

    QList<Band> personBands(const QSqlRecord& person, const RegistryInputs& inputs);
    Band secondLayout(const QSqlRecord& person);
    Band firstLayout(const QSqlRecord& person, const RegistryInputs& inputs);
    void readDetailLists(const QList<qint64>& keys);
    void addDetailLists(QList<Band>& bands, qint64 personKey);
    struct Photo {
        QImage image;
        QByteArray encoded;  // the JPEG file, when it is one
    };
    Photo photo(qint64 personKey);

    // A photo folder's names that differ from the program's own spelling
    // "R<key>.jpg" (those are opened by their name), read once per document
    // when a photo is not found by its name.
    struct PhotoFolder {
        QString host;  // with a trailing slash; empty: no such folder
        bool listed = false;
        QHash<QString, QString> folded;  // case-folded name: the first name of that spelling
    };

    Context& ctx_;
    db::Connection& db_;
    ReportCaptions captions_;
    QHash<QString, PhotoFolder> photoFolders_;
    bool checkPhotos_ = true;
    // The first layout's detail rows of the persons at hand: list name,
    // person key, rows in print order.
    QHash<QString, QHash<qint64, db::Rows>> details_;
};

// The keys of a person set in its order, read in one pass without holding
// its rows. Throws db::DbError.
QList<qint64> personKeys(db::Connection& connection, const db::PersonSet& persons);
// The rows of these persons (the columns named, Musteri_Key among them) in the
// keys' order; an empty record stands for a person no longer there. Throws
// db::DbError.
db::Rows personRows(db::Connection& connection, const QString& columns, const QList<qint64>& keys);

// The title the person list gives the registry document when the title
// dialog was left empty; the person record form in club mode says less.
QString registryDefaultTitle(const Edition& edition, bool recordFormInClubMode = false);
// The general list's default title.
QString generalListDefaultTitle(const Edition& edition);
// The typed title, or the default when it is empty.
QString titleOrDefault(const QString& typed, const QString& fallback);

// A joined line: every part that is not empty, separated by ", ".
QString joinedLine(const QStringList& parts);
// A line that always starts with its first part (even when empty), followed
// by ", " and each further part that is not empty.
QString leadingLine(const QString& first, const QStringList& rest);

// The lines of one person worked out before the band prints.
struct PersonLines {
    QString postal, work, home, gym, poomse;
    QString belt, coach, referee;
    QString clubRegion;
};
PersonLines personLines(const QSqlRecord& person, const Edition& edition);

// The first layout's captions of the profession and health lines: in edition
// "038" a club (E43 "KLUP", "KLÜP", "KULUP", "KULÜP", "İPTAL KULÜP") shows its
// registration and branch dates there.
QPair<QString, QString> professionHealthCaptions(const QString& title, const Edition& edition,
                                                 const QString& profession, const QString& health);

}  // namespace zep::reports

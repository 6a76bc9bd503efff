/*
 * Gives import tests a throwaway club database, a temporary folder and an import bound to both.
 * Rows start as a full valid athlete, have single cells replaced, become CSV bytes and then a
 * file, which the spreadsheet reader turns back into the sheet handed to the import. Going through
 * a real file means the reader is exercised along with the import. The query helpers read the same
 * connection the import writes to, so a test can compare the database before and after a preview
 * or a commit.
 */
#pragma once

#include "data/db.h"
#include "data/reference.h"
#include "sheets/personimport.h"
#include "support/fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace zep::test {

// A club database in region mode and a spreadsheet to import into it,
// written as a UTF-8 CSV file from a header row and rows.
struct ImportFixture {
    // Members are built in this order and destroyed in reverse: the connection comes from the
    // program folder, and the import takes both, so neither may be declared after it.
    ProgramFolder pf;
    db::Connection& c = pf.createClubDatabase();
    QTemporaryDir dir;
    sheets::PersonImport import{pf.context(), c};

    // The columns of an athlete the region's checks take, by their captions.
    static QStringList athleteHeaders()
    {
        // The order here is a contract: athlete() lists its values in the same order, and with()
        // finds a cell by its position in this list.
        return {QStringLiteral("Adı"),          QStringLiteral("Soyadı"),
                QStringLiteral("TC Kimlik No"), QStringLiteral("Sicil No"),
                QStringLiteral("Yeni Kuşağı"),  QStringLiteral("Eski Kuşağı"),
                QStringLiteral("Cinsiyet"),     QStringLiteral("Kilo"),
                QStringLiteral("Posta Adresi"), QStringLiteral("Posta Adresi İlçe/İl"),
                QStringLiteral("Antrenörü"),    QStringLiteral("Cep Tel"),
                QStringLiteral("Baba Adı"),     QStringLiteral("Ana Adı"),
                QStringLiteral("Doğum Yeri"),   QStringLiteral("Doğum Tarihi"),
                QStringLiteral("Kan Grubu"),    QStringLiteral("Med.Hali"),
                QStringLiteral("İl"),           QStringLiteral("İlçe"),
                QStringLiteral("Mahalle"),      QStringLiteral("Cilt No"),
                QStringLiteral("Hane No"),      QStringLiteral("Sıra No")};
    }
    // An athlete of six (no licence needed) that passes every check; the
    // nine digits make its identity number.
    static QStringList athlete(const QString& name, const QString& surname, const QString& nine,
                               const QString& registry)
    {
        // One value for each caption of athleteHeaders(), in that order. An empty nine leaves the
        // identity cell empty instead of computing a number from it.
        return {name,
                surname,
                nine.isEmpty() ? QString() : db::identityNumberFrom(nine),
                registry,
                QStringLiteral("SARI KUŞAK"),
                QStringLiteral("BEYAZ KUŞAK"),
                QStringLiteral("ERKEK"),
                QStringLiteral("40"),
                QStringLiteral("ATATÜRK CAD. 5"),
                QStringLiteral("ÇANKAYA/ANKARA"),
                QStringLiteral("MEHMET DEMİR"),
                QStringLiteral("0532 123 45 67"),
                QStringLiteral("VELİ"),
                QStringLiteral("AYŞE"),
                QStringLiteral("ANKARA"),
                QStringLiteral("01.01.2020"),
                QStringLiteral("A RH+"),
                QStringLiteral("BEKAR"),
                QStringLiteral("ANKARA"),
                QStringLiteral("ÇANKAYA"),
                QStringLiteral("KIZILAY"),
                QStringLiteral("12"),
                QStringLiteral("34"),
                QStringLiteral("56")};
    }
    static QStringList with(QStringList row, const QString& header, const QString& value)
    {
        // The row is a copy, so the caller's list stays as it was. The header must be spelled as
        // in athleteHeaders(), since indexOf gives -1 for another one, and the row must still have
        // its full set of columns.
        row[athleteHeaders().indexOf(header)] = value;
        return row;
    }

    static QByteArray csv(const QStringList& headers, const QList<QStringList>& rows)
    {
        auto line = [](const QStringList& cells) {
            QStringList quoted;
            // Quoting each cell keeps a semicolon or line break inside it from splitting the row;
            // a quote within a cell is doubled, so a"b is written as "a""b".
            for (const QString& c : cells)
                quoted << u'"' + QString(c).replace(u'"', QStringLiteral("\"\"")) + u'"';
            return quoted.join(u';');
        };
        QString text = line(headers) + QStringLiteral("\r\n");
        for (const QStringList& r : rows)
            text += line(r) + QStringLiteral("\r\n");
        return text.toUtf8();
    }

    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("liste.csv"))
    {
        // A second write under the same name replaces the first file. The file is closed, and its
        // buffer flushed, when f goes out of scope on return.
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

    // Reads the file into the import; false when the reader refused it.
    bool load(const QString& path)
    {
        const sheets::ReadResult r = sheets::readSpreadsheet(path);
        if (!r.ok()) {
            qWarning() << r.error;
            return false;
        }
        import.setSheet(r.sheet, QFileInfo(path).fileName());
        return true;
    }
    bool load(const QList<QStringList>& rows, const QStringList& headers = athleteHeaders())
    {
        // The file gets the default name liste.csv, which the tests find again in the origin of
        // the history entries.
        return load(write(csv(headers, rows)));
    }

    qint64 persons() { return c.count(QStringLiteral("select count(*) from C_MUSTERI")); }
    qint64 historyRows() { return c.count(QStringLiteral("select count(*) from C_DEGISIKLIK")); }
    QString counters()
    {
        // Joins the three counters into one text, so a single comparison shows whether a number
        // was taken. The table must hold a row.
        const auto r = c.first(QStringLiteral("select sayi_uye, Sayiu, SonSicil from C_SAYI"));
        return r->value(0).toString() + u'/' + r->value(1).toString() + u'/' + r->value(2).toString();
    }
    QSqlRecord person(const QString& where, const db::Params& params = {})
    {
        // The condition is pasted into the SQL, with values bound through params. No match gives
        // an empty record, whose fields read as empty texts.
        const auto r = c.first(QStringLiteral("select * from C_MUSTERI where ") + where, params);
        return r ? *r : QSqlRecord();
    }
};

inline QString actions(const QList<sheets::RowPlan>& rows)
{
    // Makes one line of the plan, such as "2 ekle, 4 ret". The numbers are sheet rows with the
    // header as row 1, so the first person is row 2.
    QStringList out;
    for (const sheets::RowPlan& r : rows) {
        switch (r.action) {
            case sheets::RowAction::Add:
                out << QStringLiteral("%1 ekle").arg(r.sheetRow);
                break;
            case sheets::RowAction::Update:
                out << QStringLiteral("%1 güncelle").arg(r.sheetRow);
                break;
            case sheets::RowAction::Unchanged:
                out << QStringLiteral("%1 aynı").arg(r.sheetRow);
                break;
            case sheets::RowAction::Refused:
                out << QStringLiteral("%1 ret").arg(r.sheetRow);
                break;
        }
    }
    return out.join(QStringLiteral(", "));
}

}  // namespace zep::test

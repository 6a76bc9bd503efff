#include "data/external.h"

#include "data/filecheck.h"
#include "data/schema.h"

#include <QFile>

namespace zep::db {

namespace {

// The first required table or column the file lacks, as the message that
// names it; empty when all are there.
QString requirementMissing(Connection& c, const QList<Requirement>& required)
{
    for (const Requirement& r : required) {
        if (!c.hasTable(r.table))
            return QStringLiteral("Veritabanı dosyasında %1 tablosu bulunamadı ...!").arg(r.table);
        QStringList want = r.columns;
        if (want.isEmpty())
            if (const TableDef* t = schema::clubTable(r.table))
                want = t->columnNames();
        const QStringList have = c.columns(r.table);
        for (const QString& col : want)
            if (!have.contains(col, Qt::CaseInsensitive))
                return QStringLiteral("Veritabanı dosyasının %1 tablosunda %2 alanı bulunamadı ...!").arg(r.table, col);
    }
    return {};
}

}  // namespace

ExternalFile openExternal(const QString& hostPath, bool readOnly, const QList<Requirement>& required)
{
    ExternalFile out;
    // Header, quick check and schema are checked on a reader before the file
    // is opened for writing, so a refused file is left byte for byte as it was.
    const FileCheck check = checkDatabaseFile(hostPath, false);
    out.problem = check.problem;
    switch (check.problem) {
        case FileProblem::None:
            break;
        case FileProblem::Missing:
            out.error = QStringLiteral("Veritabanı dosyası bulunamadı ...!\r") + hostPath;
            return out;
        case FileProblem::Empty:
        case FileProblem::NotDatabase:
            out.error = QStringLiteral("Seçilen dosya bir veritabanı dosyası değildir ...!\r") + hostPath;
            return out;
        case FileProblem::Busy:
            out.error = QStringLiteral("Veritabanı dosyası kullanılamaz ...!\r") + hostPath + u'\r' + check.message;
            return out;
        case FileProblem::Damaged:
            out.error =
                QStringLiteral("Veritabanı dosyası bozuk, kullanılamaz ...!\r") + hostPath + u'\r' + check.message;
            return out;
        case FileProblem::Foreign:
            // A file that lacks what the caller needs is told so in the
            // caller's own words before the schema's other differences.
            try {
                auto reader = Connection::open(hostPath, OpenMode::ReadOnly);
                out.error = requirementMissing(*reader, required);
            } catch (const DbError&) {
            }
            if (out.error.isEmpty())
                out.error = QStringLiteral("Veritabanı dosyası kullanılamaz ...!\r") + hostPath + u'\r' + check.message;
            return out;
    }
    std::unique_ptr<Connection> c;
    try {
        c = Connection::open(hostPath, readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite);
        out.error = requirementMissing(*c, required);
        if (!out.error.isEmpty())
            return out;
    } catch (const DbError&) {
        out.error = QStringLiteral("Seçilen dosya bir veritabanı dosyası değildir ...!\r") + hostPath;
        return out;
    }
    out.connection = std::move(c);
    return out;
}

}  // namespace zep::db

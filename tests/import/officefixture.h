#pragma once

#include "core/dates.h"
#include "data/reference.h"
#include "import/importrun.h"
#include "packagefixture.h"
#include "person/personform.h"
#include "reports/status.h"
#include "support/files.h"
#include "support/fixture.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <memory>

namespace zep::test {

// The federation office on the day of an import (21.12.2026): its registry
// (club mode, so that the save gives registry numbers), the club of the
// package registered, an exam commission whose head and members pass every
// check, the person record form's logic and the status window's logic. The
// club's package is made on drive D and copied to drive A, from where it is
// chosen.
class Office {
public:
    explicit Office(const QString& sportCode = QStringLiteral("049"))
    {
        pf.edition().sportCode = sportCode;
        pf.edition().regionMode = false;
        office = &pf.createClubDatabase();
        office->exec(QStringLiteral("update C_SAYI set SonSicil = ?"), {QStringLiteral("0001000")});
        package = std::make_unique<ExamPackage>(pf.drive(u'D') + QStringLiteral("/club"), sportCode);
        clubKey = db::addClub(*office, package->clubName(), package->region());
        addRegistryPerson({{"Adi", "AHMET"},
                           {"Soyadi", "KAYA"},
                           {"Vergi_Numarasi", "0000101"},
                           {"E69", "2026"},
                           {"E52", "ANTRENÖR"},
                           {"E25", "4.DAN"}});
        addRegistryPerson({{"Adi", "MERT"}, {"Soyadi", "ŞAHİN"}, {"Vergi_Numarasi", "0000102"}, {"E25", "1.DAN"}});
        addRegistryPerson({{"Adi", "SELİN"}, {"Soyadi", "ÖZ"}, {"Vergi_Numarasi", "0000103"}, {"E25", "2.DAN"}});
        form = std::make_unique<person::PersonForm>(pf.context(), *office, view);
        status = std::make_unique<reports::StatusReport>(pf.prompts());
    }

    // A registry person who passes the form's checks in club mode.
    qint64 addRegistryPerson(const QVariantMap& columns)
    {
        QVariantMap row = {
            {"Vergi_Dairesi", package->region()}, {"E50", "SPORCU"}, {"E53", "KATA"}, {"E15", "ERKEK"}, {"E38", "40"},
            {"E16", package->clubName()},         {"Tip", 1}};
        for (auto it = columns.begin(); it != columns.end(); ++it)
            row.insert(it.key(), it.value());
        return addPerson(*office, row);
    }

    // The package as BG<key>.mdb with its photos on drive A.
    QString packageOnA() { return package->writeDatabase(pf.drive(u'A')); }

    // Runs the import choosing the given file (empty: the dialog is cancelled).
    void run(const QString& chosen)
    {
        pf.prompts().answerFile(chosen);
        // No box may show while a transaction holds the registry's write
        // lock: every other desk would wait for the person to read it.
        int boxesInTransaction = 0;
        pf.prompts().onShown = [&](const ScriptedPrompts::Shown&) {
            if (office->transactionDepth() > 0)
                ++boxesInTransaction;
        };
        QSignalSpy spy(status.get(), &reports::StatusReport::progressChanged);
        importRun = std::make_unique<import::ImportRun>(pf.context(), *office, *form, *status);
        importRun->limits = limits;
        importRun->onLoopStart = [this] { loopStarted = true; };
        importRun->onProgress = onProgress;
        importRun->beforeCommit = beforeCommit;
        importRun->afterCommit = afterCommit;
        importRun->beforeTransaction = beforeTransaction;
        struct Unhook {
            ScriptedPrompts& p;
            ~Unhook() { p.onShown = nullptr; }
        } unhook{pf.prompts()};
        importRun->run();
        QVERIFY2(boxesInTransaction == 0, "a box was shown inside a transaction");
        progress.clear();
        for (const QList<QVariant>& args : spy)
            progress.append(args.at(0).toInt());
    }

    // The candidate lines (the three navy heading lines left out).
    QStringList candidateLines() const
    {
        QStringList out;
        for (const reports::StatusLine& l : status->lines())
            if (l.colour != reports::StatusColour::Navy)
                out.append(l.text);
        return out;
    }
    QList<reports::StatusColour> candidateColours() const
    {
        QList<reports::StatusColour> out;
        for (const reports::StatusLine& l : status->lines())
            if (l.colour != reports::StatusColour::Navy)
                out.append(l.colour);
        return out;
    }

    qint64 persons() { return office->count(QStringLiteral("select count(*) from C_MUSTERI")); }
    std::optional<QSqlRecord> personNamed(const QString& adSoyad)
    {
        return office->first(QStringLiteral("select * from C_MUSTERI where Ad_Soyad = ? order by Musteri_Key"),
                             {adSoyad});
    }
    QString photoOf(qint64 key) const { return pf.programFile(QStringLiteral("R%1.jpg").arg(key)); }
    QString resultCopy() const { return pf.drive(u'A') + QStringLiteral("/fed.mdb"); }

    ProgramFolder pf;
    db::Connection* office = nullptr;
    qint64 clubKey = 0;
    std::unique_ptr<ExamPackage> package;
    person::FormView view;
    std::unique_ptr<person::PersonForm> form;
    std::unique_ptr<reports::StatusReport> status;
    std::unique_ptr<import::ImportRun> importRun;
    archive::Limits limits = import::packageLimits();
    bool loopStarted = false;
    QList<int> progress;
    std::function<void()> onProgress;
    std::function<void(qint64)> beforeCommit;
    std::function<void(qint64)> afterCommit;
    std::function<void(qint64)> beforeTransaction;
};

// Every row of every table of a database file, as text, in a fixed order: two
// files that give the same dump hold the same data, whatever their pages look
// like. The full-text index is compared by what it holds, not by its pages.
inline QStringList dump(const QString& dbHost)
{
    auto c = db::Connection::open(dbHost, db::OpenMode::ReadOnly);
    QStringList out;
    const db::Rows tables = c->rows(QStringLiteral(
        "select name, sql from sqlite_master where type = 'table' and name not like 'sqlite\\_%' escape '\\'"));
    QStringList shadows;
    for (const QSqlRecord& t : tables)
        if (t.value(1).toString().startsWith(QStringLiteral("CREATE VIRTUAL"), Qt::CaseInsensitive))
            for (const char* s : {"_data", "_idx", "_content", "_docsize", "_config"})
                shadows << t.value(0).toString() + QLatin1String(s);
    for (const QSqlRecord& t : tables) {
        const QString name = t.value(0).toString();
        if (shadows.contains(name))
            continue;
        const bool virt = t.value(1).toString().startsWith(QStringLiteral("CREATE VIRTUAL"), Qt::CaseInsensitive);
        QStringList rows;
        for (const QSqlRecord& r : c->rows(
                 QStringLiteral("select %1* from \"%2\"").arg(virt ? QStringLiteral("rowid, ") : QString(), name))) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
            rows << name + u'|' + values.join(u'|');
        }
        rows.sort();
        out << rows;
    }
    return out;
}

// The lines a package imported again gives the candidates an earlier run
// wrote: that run's line, then the note that it was not written again.
inline QStringList writtenBefore(const QStringList& written)
{
    QStringList out;
    for (const QString& l : written)
        out << l
            << l.section(QStringLiteral(" ("), 0, 0) +
                   QStringLiteral(" --> Bu Paketin 21.12.2026 Tarihli Aktarımında Yazılmıştı; Yeniden Yazılmadı.");
    return out;
}

// Every file below a folder with its hash, to show what a run left alone.
inline QMap<QString, QByteArray> treeHashes(const QString& folder, const QString& skipFolder = {})
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skipFolder.isEmpty() && path.startsWith(skipFolder))
            continue;
        out.insert(QDir(folder).relativeFilePath(path), fileHash(path));
    }
    return out;
}

}  // namespace zep::test

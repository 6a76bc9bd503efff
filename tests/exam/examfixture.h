#pragma once

#include "support/pictures.h"

#include "core/files.h"
#include "data/db.h"
#include "data/reference.h"
#include "exam/examscreen.h"
#include "exam/texts.h"
#include "support/files.h"
#include "support/fixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <memory>

namespace zep::test {

// An exam screen over a club database with valid candidates: each has a
// photo, a coach, a valid identity number and a one-step belt change unless a
// test says otherwise. The preview records what it was given.
struct ExamFixture {
    // A club's exam: its database stays on the club's file on a server run too.
    ExamFixture() : c(pf.createClubDatabase(true, true, test::ProgramFolder::Where::OnFile)) { db::addUser(c, QStringLiteral("ADMİN"), QStringLiteral("1234"), 1); }

    qint64 candidate(const QString& name, QVariantMap columns = {}, bool withPhoto = true)
    {
        // Shared by all fixtures in the process, so later tests continue the count. The braces are
        // evaluated left to right: the first candidate gets 1000000 + 0 as Vergi_Numarasi, and
        // only then does ++serial hand 100000001 to identityNumberFrom().
        static int serial = 100000000;
        QVariantMap row{{QStringLiteral("Ad_Soyad"), name},
                        {QStringLiteral("Vergi_Numarasi"), QString::number(1000000 + serial % 1000)},
                        {QStringLiteral("E75"), QStringLiteral("SARI KUŞAK")},
                        {QStringLiteral("E25"), QStringLiteral("YEŞİL KUŞAK")},
                        {QStringLiteral("E26"), QStringLiteral("LIS-") + name.left(3)},
                        {QStringLiteral("E48"), QStringLiteral("KOÇ HASAN")},
                        {QStringLiteral("E42"), db::identityNumberFrom(QString::number(++serial))},
                        {QStringLiteral("Klup_Yetkilisi"), QStringLiteral("ş")}};
        // Insert replaces a key that is already there, so a test's columns win over the defaults
        // above.
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            row.insert(it.key(), it.value());
        const qint64 key = addPerson(c, row);
        if (withPhoto)
            photo(key);
        keys.append(key);
        return key;
    }

    static QByteArray randomBytes(qint64 n)
    {
        QByteArray b(n, Qt::Uninitialized);
        for (qint64 i = 0; i < n; ++i)
            b[i] = char(QRandomGenerator::global()->bounded(256));
        return b;
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    // A photo of exactly that size, one the import at the office takes too.
    void photo(qint64 key, qint64 size = 3000) { writeFile(photoPath(key), jpegPhoto(quint32(key), size)); }
    QString photoPath(qint64 key) { return pf.programFile(QStringLiteral("R%1.jpg").arg(key)); }

    static db::PersonSet setOf(const QList<qint64>& keys)
    {
        db::PersonSet s;
        QStringList marks;
        for (qint64 k : keys) {
            marks << QStringLiteral("?");
            s.params << k;
        }
        // Two keys give "Musteri_Key in (?,?)" with the keys bound in the same order. No keys give
        // "in (-1)", which keeps the SQL valid and stands for an empty list.
        s.condition =
            QStringLiteral("Musteri_Key in (") + (marks.isEmpty() ? QStringLiteral("-1") : marks.join(u',')) + u')';
        return s;
    }

    // Opens the screen for the given candidates (all added ones by default).
    exam::ExamScreen& open(std::optional<QList<qint64>> only = std::nullopt)
    {
        // Later calls keep the same screen and load the candidates again, which is how a test
        // makes changed rows count.
        if (!screen) {
            screen = std::make_unique<exam::ExamScreen>(pf.context(), [this] { return &c; });
            screen->setUploadPause(0);
            screen->setWaitBound(60000);
            screen->setPreview([this](db::Connection&, const db::PersonSet&, const reports::ExamDetails& d,
                                      const reports::ExamBands& b) {
                previews.append(d);
                bands.append(b);
            });
        }
        const db::PersonSet set = setOf(only ? *only : keys);
        screen->setCandidates(set, set);
        screen->open();
        return *screen;
    }

    // Exam details that pass every check of this edition.
    void fillForm() { fillForm(screen->form()); }
    static void fillForm(exam::ExamForm& f)
    {
        f.examDate = QStringLiteral("20.12.2026");
        f.headName = QStringLiteral("MEHMET KAYA");
        f.headRegistry = QStringLiteral("1234567");
        f.headDan = QStringLiteral("5.DAN");
        f.headCertificate = QStringLiteral("AB-77");
        f.representative = QStringLiteral("ALİ DEMİR");
        f.members[0] = {QStringLiteral("AYŞE ÇELİK"), QStringLiteral("2345678"), QStringLiteral("3.DAN")};
        f.members[1] = {QStringLiteral("CAN ÖZ"), QStringLiteral("3456789"), QStringLiteral("2.DAN")};
        f.members[2] = {};
    }

    QByteArray databaseHash() { return fileHash(pf.programFile(QStringLiteral("PLT.MDB"))); }
    qint64 clubKey() { return screen->clubKey(); }
    QString onDrive(QChar d, const QString& name) { return pf.drive(d) + u'/' + name; }

    // Must stay ahead of c, which the constructor binds to the database made by pf. The screen
    // comes later, so it is destroyed while both still exist.
    ProgramFolder pf;
    db::Connection& c;
    QList<qint64> keys;
    std::unique_ptr<exam::ExamScreen> screen;
    QList<reports::ExamDetails> previews;
    QList<reports::ExamBands> bands;
};

}  // namespace zep::test

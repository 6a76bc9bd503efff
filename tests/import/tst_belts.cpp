/*
 * Checks how belt texts are read as grades and which promotions each sport code lets through. The
 * table rows feed grades, which tests beltGrade and gradeNumber, and promotionRules, which stores
 * a candidate in a fixture package, reads the row back and hands it to Matcher::beltsPass. That
 * test compares the verdict, the refusal lines and the use of queued answers. GIP grades count
 * down, so a promotion goes from a higher number to a lower one, as from 10.GIP to 9.GIP.
 */
#include "import/matching.h"
#include "import/merge.h"
#include "import/photos.h"
#include "import/sport.h"
#include "officefixture.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;
using namespace zep::test;

// Reading belts as grades and the promotion rules of each sport code.
class BeltChecks : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs grades once for each row here. The column names and types must match the QFETCH
    // calls there.
    void grades_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("belt");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<int>("number");  // -1: cannot be read
        QTest::newRow("049 white") << "049"
                                   << "BEYAZ KUŞAK"
                                   << "10.GIP" << 10;
        // The prefix separates the two browns: A. gives grade 5 and K. gives grade 4.
        QTest::newRow("049 light brown") << "049"
                                         << "A.KAHVERENGİ KUŞAK"
                                         << "5.GIP" << 5;
        QTest::newRow("049 dark brown") << "049"
                                        << "K.KAHVERENGİ KUŞAK"
                                        << "4.GIP" << 4;
        // A text without a mapping comes back unchanged. Its number is still read, so 1.DAN gives
        // 1 just as 1.GIP would, and the number alone cannot tell a dan from a GIP grade.
        QTest::newRow("049 dan unchanged") << "049"
                                           << "1.DAN"
                                           << "1.DAN" << 1;
        // 049 knows SARI KUŞAK but not the bare SARI, which stays as it is and has no number to
        // read.
        QTest::newRow("049 028's name unchanged") << "049"
                                                  << "SARI"
                                                  << "SARI" << -1;
        QTest::newRow("028 white") << "028"
                                   << "BEYAZ"
                                   << "10.GIP" << 10;
        // The kyu number is not the GIP number: 1. KYU is 3.GIP.
        QTest::newRow("028 first kyu") << "028"
                                       << "1. KYU"
                                       << "3.GIP" << 3;
        QTest::newRow("038 as sent") << "038"
                                     << "7.GIP"
                                     << "7.GIP" << 7;
        // Reading a number does not check its range; 20 is read here and refused later by the
        // promotion rules.
        QTest::newRow("038 twenty") << "038"
                                    << "20.GIP"
                                    << "20.GIP" << 20;
        QTest::newRow("letter first") << "038"
                                      << "A.GIP"
                                      << "A.GIP" << -1;
        // U+0663 is a decimal digit in Unicode, so QChar::isDigit accepts it and its digit value
        // is 3. The reader must still find no number.
        QTest::newRow("Arabic-Indic digit first")
            << "038" << QString::fromUtf8("\u0663.GIP") << QString::fromUtf8("\u0663.GIP") << -1;
    }

    void grades()
    {
        QFETCH(QString, code);
        QFETCH(QString, belt);
        QFETCH(QString, grade);
        QFETCH(int, number);
        QCOMPARE(import::beltGrade(code, belt), grade);
        const auto n = import::gradeNumber(grade);
        // In the table -1 stands for an empty optional. Presence is compared first, and the value
        // is read just when there is one.
        QCOMPARE(n.has_value(), number >= 0);
        if (n)
            QCOMPARE(*n, number);
    }

    void settingsBySportCode()
    {
        const auto s038 = import::SportSettings::forCode(QStringLiteral("038"));
        QCOMPARE(s038.lowestBelt, QStringLiteral("10.GIP"));
        QCOMPARE(s038.acceptedBelts, QStringLiteral("GIP"));
        // Under 038 the first two commission members are required and the third may be missing.
        QVERIFY(s038.memberRequired(1) && s038.memberRequired(2) && !s038.memberRequired(3));
        const auto s028 = import::SportSettings::forCode(QStringLiteral("028"));
        QCOMPARE(s028.lowestBelt, QStringLiteral("BEYAZ"));
        QCOMPARE(s028.acceptedBelts, QStringLiteral("BEYAZ, SARI, TURUNCU, YEŞİL, MAVİ veya KYU"));
        // No member is required under 028, which agrees with ExamPackage giving its commission a
        // head alone.
        QVERIFY(!s028.memberRequired(1) && !s028.memberRequired(2));
        const auto s049 = import::SportSettings::forCode(QStringLiteral("049"));
        QCOMPARE(s049.lowestBelt, QStringLiteral("BEYAZ KUŞAK"));
        // This text is placed inside the refusal lines, so its order and punctuation matter;
        // promotionRules_data repeats it as acc049.
        QCOMPARE(s049.acceptedBelts, QStringLiteral("BEYAZ, SARI, YEŞİL, MAVİ, TURUNCU veya KAHVERENGİ"));
        // A code without settings of its own gets empty texts, not an error. The 052 row of
        // promotionRules_data shows such a code letting a promotion through.
        const auto other = import::SportSettings::forCode(QStringLiteral("052"));
        QVERIFY(other.lowestBelt.isEmpty() && other.acceptedBelts.isEmpty());
    }

    // Steps A to C: every line, in order, and whether the candidate goes on.
    void promotionRules_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("oldBelt");
        QTest::addColumn<QString>("newBelt");
        // Replies to queue for the question, in order: true is Evet, false is Hayır.
        QTest::addColumn<QList<bool>>("answers");
        // Each line is given without the candidate's name, which promotionRules puts in front.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("passes");

        const QString big = QStringLiteral(" --> Yeni Kuşak Derecesi Eski Kuşak Derecesine Göre Çok Büyük.");
        const QString eq = QStringLiteral(" --> Eski Kuşak Derecesi Yeni Kuşak Derecesinden Büyük veya Eşit.");
        const QString acc049 = QStringLiteral("BEYAZ, SARI, YEŞİL, MAVİ, TURUNCU veya KAHVERENGİ");
        QTest::newRow("049 one step") << "049"
                                      << "SARI KUŞAK"
                                      << "YEŞİL KUŞAK" << QList<bool>{} << QStringList{} << true;
        // Under 049 a step that is too big raises a question instead of an outright refusal. With
        // Evet the candidate goes on and no line is written.
        QTest::newRow("049 three steps, Evet") << "049"
                                               << "BEYAZ KUŞAK"
                                               << "MAVİ KUŞAK" << QList<bool>{true} << QStringList{} << true;
        // Hayır to the same question leaves the line that other codes write without asking.
        QTest::newRow("049 three steps, Hayır") << "049"
                                                << "BEYAZ KUŞAK"
                                                << "MAVİ KUŞAK" << QList<bool>{false} << QStringList{big} << false;
        // Equal grades are refused along with lower ones: the new belt must be a real step up.
        QTest::newRow("049 same belt") << "049"
                                       << "SARI KUŞAK"
                                       << "SARI KUŞAK" << QList<bool>{} << QStringList{eq} << false;
        QTest::newRow("049 lower belt") << "049"
                                        << "MAVİ KUŞAK"
                                        << "SARI KUŞAK" << QList<bool>{} << QStringList{eq} << false;
        // As numbers this would be a step from 4 to 1, so the refusal has to come from the belt's
        // name and not from the size of the step.
        QTest::newRow("049 dan as new belt") << "049"
                                             << "K.KAHVERENGİ KUŞAK"
                                             << "1.DAN" << QList<bool>{}
                                             << QStringList{QStringLiteral(" --> Yeni Kuşak Derecesinin ") + acc049 +
                                                            QStringLiteral(" Olması Gerekmektedir.")}
                                             << false;
        // Both belts are checked even when the first one fails, so two lines come out, the old
        // belt's first.
        QTest::newRow("049 both empty") << "049"
                                        << ""
                                        << "" << QList<bool>{}
                                        << QStringList{QStringLiteral(" --> Eski Kuşağı Belirtilmemiş."),
                                                       QStringLiteral(" --> Yeni Kuşağı Belirtilmemiş.")}
                                        << false;
        // The two belts are judged separately: an unknown old belt gets the list of accepted
        // names, an empty new one gets its own line.
        QTest::newRow("049 old unknown, new empty")
            << "049"
            << "PEMBE KUŞAK"
            << "" << QList<bool>{}
            << QStringList{QStringLiteral(" --> Eski Kuşak Derecesinin ") + acc049 +
                               QStringLiteral(" Olması Gerekmektedir."),
                           QStringLiteral(" --> Yeni Kuşağı Belirtilmemiş.")}
            << false;
        // The four-character SARI gets the Uyumsuz line, whereas the longer PEMBE KUŞAK above gets
        // the list of accepted belts.
        QTest::newRow("049 short old belt")
            << "049"
            << "SARI"
            << "YEŞİL KUŞAK" << QList<bool>{} << QStringList{QStringLiteral(" --> Eski Kuşağı Uyumsuz.")} << false;
        // The text ends in GIP, so its kind is accepted, but no number can be read from it.
        QTest::newRow("038 GIP without a number")
            << "038"
            << "X.GIP"
            << "9.GIP" << QList<bool>{} << QStringList{QStringLiteral(" --> Eski Kuşağı Uyumsuz.")} << false;
        QTest::newRow("038 new GIP without a number")
            << "038"
            << "10.GIP"
            << "..GIP" << QList<bool>{} << QStringList{QStringLiteral(" --> Yeni Kuşağı Uyumsuz.")} << false;
        // The number is readable but outside the range. The 038 rows accept 10 and 1 and refuse
        // 20, 11 and 0.
        QTest::newRow("038 grade outside")
            << "038"
            << "20.GIP"
            << "9.GIP" << QList<bool>{} << QStringList{QStringLiteral(" --> Hatalı Kuşak Numarası.")} << false;
        QTest::newRow("038 grade zero") << "038"
                                        << "5.GIP"
                                        << "0.GIP" << QList<bool>{}
                                        << QStringList{QStringLiteral(" --> Hatalı Kuşak Numarası.")} << false;
        // The permitted step under 038 shrinks as the grade rises. From 10 three steps pass (10 to
        // 7) and four fail (10 to 6).
        QTest::newRow("038 10 to 7") << "038"
                                     << "10.GIP"
                                     << "7.GIP" << QList<bool>{} << QStringList{} << true;
        QTest::newRow("038 10 to 6") << "038"
                                     << "10.GIP"
                                     << "6.GIP" << QList<bool>{} << QStringList{big} << false;
        // From 5 two steps pass (5 to 3) and three fail (5 to 2).
        QTest::newRow("038 5 to 3") << "038"
                                    << "5.GIP"
                                    << "3.GIP" << QList<bool>{} << QStringList{} << true;
        QTest::newRow("038 5 to 2") << "038"
                                    << "5.GIP"
                                    << "2.GIP" << QList<bool>{} << QStringList{big} << false;
        // From 4 the limit is still two: 4 to 2 passes and 4 to 1 fails.
        QTest::newRow("038 4 to 2") << "038"
                                    << "4.GIP"
                                    << "2.GIP" << QList<bool>{} << QStringList{} << true;
        QTest::newRow("038 4 to 1") << "038"
                                    << "4.GIP"
                                    << "1.GIP" << QList<bool>{} << QStringList{big} << false;
        // From 3 a single step is left: 3 to 2 passes and 3 to 1 fails, although two steps were
        // fine from 4.
        QTest::newRow("038 3 to 2") << "038"
                                    << "3.GIP"
                                    << "2.GIP" << QList<bool>{} << QStringList{} << true;
        QTest::newRow("038 3 to 1") << "038"
                                    << "3.GIP"
                                    << "1.GIP" << QList<bool>{} << QStringList{big} << false;
        QTest::newRow("038 dan name") << "038"
                                      << "1.DAN"
                                      << "2.GIP" << QList<bool>{}
                                      << QStringList{QStringLiteral(
                                             " --> Eski Kuşak Derecesinin GIP Olması Gerekmektedir.")}
                                      << false;
        QTest::newRow("028 one step") << "028"
                                      << "BEYAZ"
                                      << "SARI" << QList<bool>{} << QStringList{} << true;
        // 028 refuses the second step outright; no answer is queued here, unlike the 049 rows with
        // a big step.
        QTest::newRow("028 two steps") << "028"
                                       << "BEYAZ"
                                       << "TURUNCU" << QList<bool>{} << QStringList{big} << false;
        QTest::newRow("028 kyu step") << "028"
                                      << "3. KYU"
                                      << "2. KYU" << QList<bool>{} << QStringList{} << true;
        // Texts that are no belt of the sport code: refused with their line,
        // never taken to the registry.
        const QString acc028 = QStringLiteral("BEYAZ, SARI, TURUNCU, YEŞİL, MAVİ veya KYU");
        // Builds the one-line list for a belt of the wrong kind. The word passed in must be
        // Latin-1, which Eski and Yeni are.
        auto notBelt = [](const char* which, const QString& accepted) {
            return QStringList{QStringLiteral(" --> ") + QLatin1String(which) + QStringLiteral(" Kuşak Derecesinin ") +
                               accepted + QStringLiteral(" Olması Gerekmektedir.")};
        };
        // beltGrade turns A.KAHVERENGİ KUŞAK into 5.GIP and leaves unknown texts unchanged, so a
        // check made on the grade alone would take this text for that belt.
        QTest::newRow("049 grade text as new belt") << "049"
                                                    << "BEYAZ KUŞAK"
                                                    << "5.GIP" << QList<bool>{} << notBelt("Yeni", acc049) << false;
        // The same for the old belt: 10.GIP is the grade of BEYAZ KUŞAK but not a name 049
        // accepts.
        QTest::newRow("049 grade text as old belt")
            << "049"
            << "10.GIP"
            << "SARI KUŞAK" << QList<bool>{} << notBelt("Eski", acc049) << false;
        // The refusal line lists TURUNCU, yet the bare word is refused, because 049 expects the
        // full name with KUŞAK.
        QTest::newRow("049 028's name") << "049"
                                        << "BEYAZ KUŞAK"
                                        << "TURUNCU" << QList<bool>{} << notBelt("Yeni", acc049) << false;
        // Names are compared exactly; a trailing blank is not trimmed away.
        QTest::newRow("049 name with a blank after")
            << "049"
            << "SARI KUŞAK"
            << "YEŞİL KUŞAK " << QList<bool>{} << notBelt("Yeni", acc049) << false;
        QTest::newRow("028 grade text") << "028"
                                        << "BEYAZ"
                                        << "9.GIP" << QList<bool>{} << notBelt("Yeni", acc028) << false;
        QTest::newRow("028 049's name") << "028"
                                        << "BEYAZ"
                                        << "SARI KUŞAK" << QList<bool>{} << notBelt("Yeni", acc028) << false;
        // 11 is also worse than 2, but the range line is expected and not the one about order, so
        // the range is settled first.
        QTest::newRow("038 eleven") << "038"
                                    << "2.GIP"
                                    << "11.GIP" << QList<bool>{}
                                    << QStringList{QStringLiteral(" --> Hatalı Kuşak Numarası.")} << false;
        // The text starts with 1 and ends in GIP. Reading just the leading digit would make it a
        // valid step from 2 to 1, so the whole text has to have the form of a grade.
        QTest::newRow("038 statement") << "038"
                                       << "2.GIP"
                                       << "1; DROP GIP" << QList<bool>{}
                                       << QStringList{QStringLiteral(" --> Yeni Kuşağı Uyumsuz.")} << false;
        // Stopping at the first non-digit would read 9 here and pass the candidate as 10 to 9.
        QTest::newRow("038 letter after the number")
            << "038"
            << "10.GIP"
            << "9X.GIP" << QList<bool>{} << QStringList{QStringLiteral(" --> Yeni Kuşağı Uyumsuz.")} << false;
        // Text after a grade that still ends in "GIP" is no grade.
        QTest::newRow("038 text after the old grade")
            << "038"
            << "7.GIP.GIP"
            << "6.GIP" << QList<bool>{} << QStringList{QStringLiteral(" --> Eski Kuşağı Uyumsuz.")} << false;
        // Both the start and the end look like a valid grade, so checking the two ends is not
        // enough.
        QTest::newRow("038 text after the new grade")
            << "038"
            << "10.GIP"
            << "9.GIP 9.GIP" << QList<bool>{} << QStringList{QStringLiteral(" --> Yeni Kuşağı Uyumsuz.")} << false;
        // This text does not end in GIP, so it gets the line for a wrong kind of belt and not the
        // Uyumsuz line.
        QTest::newRow("038 grade followed by a letter")
            << "038"
            << "10.GIP"
            << "9.GIPS" << QList<bool>{} << notBelt("Yeni", QStringLiteral("GIP")) << false;
        // Converted to a number this would be 9, a valid step from 10. A grade has one spelling,
        // without a leading zero.
        QTest::newRow("038 leading zero")
            << "038"
            << "10.GIP"
            << "09.GIP" << QList<bool>{} << QStringList{QStringLiteral(" --> Yeni Kuşağı Uyumsuz.")} << false;
        QTest::newRow("038 ten to nine") << "038"
                                         << "10.GIP"
                                         << "9.GIP" << QList<bool>{} << QStringList{} << true;
        QTest::newRow("038 two to one") << "038"
                                        << "2.GIP"
                                        << "1.GIP" << QList<bool>{} << QStringList{} << true;
        // Nine steps at once pass here, where 038 stops at three.
        QTest::newRow("052 no limit") << "052"
                                      << "10.GIP"
                                      << "1.GIP" << QList<bool>{} << QStringList{} << true;
    }

    void promotionRules()
    {
        QFETCH(QString, code);
        QFETCH(QString, oldBelt);
        QFETCH(QString, newBelt);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, lines);
        QFETCH(bool, passes);
        // A new Office for each row keeps prompts and candidates of one row out of the next.
        Office o(code);
        const qint64 key = o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), oldBelt, newBelt);
        // The row is read back from the club database, so beltsPass gets the belts as stored in
        // E75 and E25.
        const auto row =
            o.package->club().first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {key});
        // QVERIFY leaves the test function on failure, so the row can be dereferenced below.
        QVERIFY(row);
        const auto photos = import::PhotoSource::inFolder(o.pf.drive(u'A'));
        import::Merger merger(o.pf.context(), *o.office, *o.form, *photos, {});
        import::Matcher matcher(o.pf.context(), *o.office, import::SportSettings::forCode(code), merger);
        // The question comes up inside beltsPass, so the answers must be queued before that call.
        for (bool a : answers)
            o.pf.prompts().answer(a);

        import::Lines out;
        QCOMPARE(matcher.beltsPass(*row, out), passes);
        // The prefix is the full name addCandidate stored above. If the names there change, this
        // prefix and the question text below must change too.
        QStringList expected, got;
        for (const QString& l : lines)
            expected.append(QStringLiteral("EMRE ÇELİK") + l);
        for (const reports::StatusLine& l : out.list)
            got.append(l.text);
        QCOMPARE(got, expected);
        // An answer left in the queue means the question was never asked, which fails the rows
        // that expect one.
        QVERIFY(o.pf.prompts().allAnswersUsed());
        if (!answers.isEmpty()) {
            const auto& q = o.pf.prompts().shown().first();
            QVERIFY(q.question);
            // The question quotes the belts as sent, for example MAVİ KUŞAK and BEYAZ KUŞAK, and
            // not their grades. Its lines are separated by a bare carriage return.
            QCOMPARE(q.text, QStringLiteral("EMRE ÇELİK --> Yeni Kuşak Derecesi (") + newBelt +
                                 QStringLiteral(")\rEski Kuşak Derecesine (") + oldBelt +
                                 QStringLiteral(") Göre Çok Büyük Gönderilmiş.\rDevam Edilsin mi?"));
        }
    }
};

// The Q_OBJECT class is defined in this source file, so the generated moc code has to be included
// after it.
ZEP_TEST_BOTH(BeltChecks)
#include "tst_belts.moc"

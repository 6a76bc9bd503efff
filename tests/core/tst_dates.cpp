/*
 * Checks how dates and decimal numbers travel between typed text, values and stored form. The
 * table-driven tests work in pairs: Qt Test runs the slot ending in _data first, then the slot of
 * the same name once for each row added, and QFETCH picks up the columns by name and type. Text
 * that can't be converted gives an empty result, which the tests unwrap with a fallback or check
 * before use.
 */
#include "core/dates.h"
#include "core/numbers.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;

class DatesTest : public QObject {
    Q_OBJECT
private slots:
    // Blanks from an input mask are accepted before a one-digit day or month, but don't fill up a
    // year: " 1. 2.2000" is 1 February 2000, while "01.01.20  " is no date. The year needs exactly
    // four digits, so 20, 202 and 20245 all fail.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");  // null: not a date
        QTest::newRow("normal") << "21.12.2026" << QDate(2026, 12, 21);
        QTest::newRow("one-digit day and month") << "1.2.2000" << QDate(2000, 2, 1);
        QTest::newRow("mask blanks") << " 1. 2.2000" << QDate(2000, 2, 1);
        QTest::newRow("leap day") << "29.02.2024" << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << "29.02.2023" << QDate();
        QTest::newRow("month 13") << "01.13.2000" << QDate();
        QTest::newRow("day 32") << "32.01.2000" << QDate();
        QTest::newRow("letter O for zero") << "O1.01.2000" << QDate();
        QTest::newRow("two-digit year") << "01.01.20" << QDate();
        QTest::newRow("four-digit year at the end of the range") << "31.12.9999" << QDate(9999, 12, 31);
        QTest::newRow("five-digit year") << "01.01.20245" << QDate();
        QTest::newRow("three-digit year") << "01.01.202" << QDate();
        QTest::newRow("three-digit day") << "001.01.2000" << QDate();
        QTest::newRow("half-typed year") << "01.01.20  " << QDate();
        QTest::newRow("slashes") << "01/01/2000" << QDate();
        QTest::newRow("empty mask") << "  .  .    " << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const auto got = dates::parse(text);
        // An empty result is folded into a null QDate, so one column serves both outcomes.
        QCOMPARE(got.value_or(QDate()), date);
    }

    // Empty and invalid are separate states: an untouched mask is empty but not invalid, while a
    // half-filled one, or a day that doesn't exist such as 31 April, is invalid.
    void emptyAndInvalid()
    {
        QVERIFY(dates::isEmpty(dates::kEmptyMask));
        QVERIFY(dates::isEmpty(QString()));
        QVERIFY(!dates::isEmpty(QStringLiteral(" 1.  .    ")));
        QVERIFY(!dates::isInvalid(dates::kEmptyMask));
        QVERIFY(dates::isInvalid(QStringLiteral(" 1.  .    ")));
        QVERIFY(dates::isInvalid(QStringLiteral("31.04.2020")));
        QVERIFY(!dates::isInvalid(QStringLiteral("30.04.2020")));
        QCOMPARE(dates::normalize(QStringLiteral("1.2.2000")), QStringLiteral("01.02.2000"));
    }

    void boundsAreInclusive()
    {
        const QDate lo(1890, 1, 1), hi(2099, 1, 1);
        QVERIFY(dates::within(QDate(1890, 1, 1), lo, hi));
        QVERIFY(dates::within(QDate(2099, 1, 1), lo, hi));
        QVERIFY(!dates::within(QDate(1889, 12, 31), lo, hi));
        QVERIFY(!dates::within(QDate(2099, 1, 2), lo, hi));
    }

    // Storage puts the year first, so 05.03.2021 is kept as 2021-03-05. Empty and impossible dates
    // both become null, and a null reads back as empty text.
    void storage()
    {
        QCOMPARE(dates::toStored(QStringLiteral("05.03.2021")).toString(), QStringLiteral("2021-03-05"));
        QVERIFY(dates::toStored(dates::kEmptyMask).isNull());
        QVERIFY(dates::toStored(QStringLiteral("31.02.2021")).isNull());
        QCOMPARE(dates::fromStored(QStringLiteral("2021-03-05")), QStringLiteral("05.03.2021"));
        QCOMPARE(dates::fromStored(QVariant()), QString());
    }

    void dayCount()
    {
        QCOMPARE(dates::dayNumber(QDate(1899, 12, 30)), 0);
        // Day 0 is 30 December 1899, so 31 December is day 1 and 1 January 1900 is day 2.
        QCOMPARE(dates::dayNumber(QDate(1900, 1, 1)), 2);
        QCOMPARE(dates::fromDayNumber(45000), QDate(2023, 3, 15));
    }

    // The rows fit reading the difference in days as a date counted from 30 December 1899 and
    // taking 1900 from its year. From 21.12.2019 to 21.12.2026 it is 2557 days, which lands on
    // 31.12.1906 and gives 6; one day more lands on 1.1.1907 and gives 7. A difference of 0 falls
    // in 1899, hence -1.
    void ageByDayCount_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("age");
        // The count starts two days before 1900, so an age is reached a day
        // or two after the birthday.
        QTest::newRow("seven years to the day") << QDate(2019, 12, 21) << 6;
        QTest::newRow("seven years and a day") << QDate(2019, 12, 20) << 7;
        QTest::newRow("eight years to the day") << QDate(2018, 12, 21) << 7;
        QTest::newRow("eight years and two days") << QDate(2018, 12, 19) << 8;
        QTest::newRow("born today") << QDate(2026, 12, 21) << -1;
    }
    void ageByDayCount()
    {
        QFETCH(QDate, birth);
        QFETCH(int, age);
        QCOMPARE(dates::ageByDayCount(birth, QDate(2026, 12, 21)), age);
    }

    // Digits may be missing before the comma, but a comma alone is no number. The value in the
    // failing rows is a filler that is not compared.
    void decimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "72" << true << 72.0;
        QTest::newRow("comma") << "72,5" << true << 72.5;
        QTest::newRow("blanks") << " 60,25 " << true << 60.25;
        QTest::newRow("leading comma") << ",5" << true << 0.5;
        QTest::newRow("point") << "72.5" << false << 0.0;
        QTest::newRow("two commas") << "7,2,5" << false << 0.0;
        QTest::newRow("letters") << "7O" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("comma only") << "," << false << 0.0;
    }
    void decimals()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto v = numbers::parseDecimalComma(text);
        QCOMPARE(v.has_value(), ok);
        // QCOMPARE leaves the function when it fails, so v is known to hold a value here if ok is
        // true.
        if (ok)
            QCOMPARE(*v, value);
    }

    void integersAndPadding()
    {
        // The fallback differs from the expected number, so a failed parse can't pass as a
        // success.
        QCOMPARE(numbers::parseInteger(QStringLiteral("2024")).value_or(-1), 2024);
        QVERIFY(!numbers::parseInteger(QStringLiteral("2O24")));
        QVERIFY(!numbers::parseInteger(QStringLiteral("")));
        QCOMPARE(numbers::parseInteger(QStringLiteral("-2012")).value_or(0), -2012);
        QCOMPARE(numbers::zeroPadded(42, 7), QStringLiteral("0000042"));
        QCOMPARE(numbers::zeroPadded(10000000, 7), QStringLiteral("10000000"));
        QCOMPARE(numbers::formatDecimalComma(72.5), QStringLiteral("72,5"));
    }

    // What the writer writes, the reader reads back as the same number, also
    // where a general format would switch to an exponent.
    void decimalCommaRoundTrips_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("weight") << 72.5 << QStringLiteral("72,5");
        QTest::newRow("whole") << 80.0 << QStringLiteral("80");
        QTest::newRow("negative") << -0.25 << QStringLiteral("-0,25");
        QTest::newRow("tiny") << 1e-7 << QStringLiteral("0,0000001");
        QTest::newRow("huge") << 1e21 << QStringLiteral("1000000000000000000000");
        QTest::newRow("many digits") << 123456789.125 << QStringLiteral("123456789,125");
        QTest::newRow("binary fraction") << 0.1 + 0.2 << QStringLiteral("0,30000000000000004");
    }
    void decimalCommaRoundTrips()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString written = numbers::formatDecimalComma(value);
        QCOMPARE(written, text);
        const auto back = numbers::parseDecimalComma(written);
        QVERIFY2(back.has_value(), qPrintable(written));
        // QCOMPARE allows doubles a small relative tolerance, so it is the text check above that
        // fixes the exact digits.
        QCOMPARE(*back, value);
    }
};

ZEP_TEST(DatesTest)
#include "tst_dates.moc"
